// The process's environment on Win32. The C runtime keeps a copy of the
// environment for getenv beside the system's block (GetEnvironmentVariable,
// which Env::GetEnv and CreateProcess read): a change goes to both. The C
// runtime holds no empty variables (_wputenv_s with "" removes one), the
// system's block does.
#include "platform/win32/win32.h"

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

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

void UseBinaryStandardStreams() {
  std::fflush(stdout);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace orv::platform
