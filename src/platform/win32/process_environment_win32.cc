// The process's environment on Win32. The C runtime keeps a copy of the
// environment for getenv beside the system's block (GetEnvironmentVariable,
// which Env::GetEnv and CreateProcess read): a change goes to both. The C
// runtime holds no empty variables (_wputenv_s with "" removes one), the
// system's block does.
#include "platform/win32/win32.h"

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/process_environment.h"
#include "platform/win32/wide.h"

namespace orv::platform {
namespace {

bool ValidName(const std::string& name) { return !name.empty() && name.find('=') == std::string::npos; }

}  // namespace

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  if (!ValidName(name)) return false;
  const std::wstring n = Wide(name), v = Wide(value);
  if (_wputenv_s(n.c_str(), v.c_str()) != 0) return false;
  return ::SetEnvironmentVariableW(n.c_str(), v.c_str()) != 0;
}

bool RemoveEnvironmentValue(const std::string& name) {
  if (!ValidName(name)) return false;
  const std::wstring n = Wide(name);
  if (_wputenv_s(n.c_str(), L"") != 0) return false;
  return ::SetEnvironmentVariableW(n.c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

Status SplitStandardOutput(const std::string& path, FILE** own) {
  *own = nullptr;
  std::fflush(stdout);
  const int out = _fileno(stdout);
  const int to = path.empty() ? _dup(_fileno(stderr))
                              : _wopen(Wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                                       _S_IREAD | _S_IWRITE);
  if (to < 0) return Status::IoError("cannot open " + (path.empty() ? std::string("standard error") : path));
  const int kept = _dup(out);
  FILE* stream = kept < 0 ? nullptr : _fdopen(kept, "wb");
  if (!stream || _dup2(to, out) != 0) {
    if (stream) std::fclose(stream);
    else if (kept >= 0) _close(kept);
    _close(to);
    return Status::IoError("cannot move standard output");
  }
  _close(to);
  // Programs that ask the system for the handle get the new one too.
  ::SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(out)));
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  *own = stream;
  return Status::Ok();
}

void UseBinaryStandardStreams() {
  std::fflush(stdout);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace orv::platform
