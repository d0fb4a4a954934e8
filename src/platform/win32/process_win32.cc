// Processes on Win32: CreateProcessW.
//
// The program is started by its path, without a search (the path is given
// whole as the application name). Its command line is the program and the
// arguments quoted as the C runtime reads them back (CommandLineToArgvW's
// rules), so every argument reaches the program as it was given. The
// environment is the caller's with the ProcessSpec's variables set on top, as a
// UTF-16 block sorted as Windows wants it. No handle of the caller is
// inherited but the standard ones RunProcess hands over.
//
// SpawnDetached starts the program without a console and in a process group
// of its own, its standard handles on NUL; the caller never waits for it.
// RunProcess gives the program NUL as standard input and the caller's standard
// output and error, waits for it, and reads its exit code and peak working set.
#include "platform/win32/win32.h"

#include <psapi.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/process.h"
#include "platform/win32/wide.h"

namespace orv::platform {
namespace {

// One argument as CommandLineToArgvW reads it back: quoted when it is empty or
// holds a blank, tab or quote; a run of backslashes is doubled where a quote
// follows it (the argument's own or the closing one).
void AppendQuoted(const std::wstring& arg, std::wstring* line) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    *line += arg;
    return;
  }
  *line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') *line += std::wstring(2 * backslashes + 1, L'\\');
    else *line += std::wstring(backslashes, L'\\');
    backslashes = 0;
    *line += c;
  }
  *line += std::wstring(2 * backslashes, L'\\');
  *line += L'"';
}

std::wstring CommandLine(const ProcessSpec& spec) {
  std::wstring line;
  AppendQuoted(Wide(spec.program), &line);
  for (const std::string& a : spec.arguments) {
    line += L' ';
    AppendQuoted(Wide(a), &line);
  }
  return line;
}

// The caller's environment with the ProcessSpec's variables on top, as the block
// CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT: "name=value" strings,
// sorted by name without regard to case, ended by an empty one. Empty when the
// spec sets nothing (the child then inherits the caller's as it is).
std::wstring EnvironmentBlock(const ProcessSpec& spec) {
  if (spec.environment.empty()) return std::wstring();
  struct IgnoreCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
      return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                    TRUE) == CSTR_LESS_THAN;
    }
  };
  std::map<std::wstring, std::wstring, IgnoreCase> vars;
  if (wchar_t* env = ::GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
      const std::wstring entry(p);
      const size_t eq = entry.find(L'=', 1);  // "=C:=C:\\dir" entries start with '='
      if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    ::FreeEnvironmentStringsW(env);
  }
  for (const auto& [name, value] : spec.environment) vars[Wide(name)] = Wide(value);
  std::wstring block;
  for (const auto& [name, value] : vars) {
    block += name + L"=" + value;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

Status StartError(const std::string& program, DWORD error) {
  const std::string what = "starting " + program + " (error " + std::to_string(error) + ")";
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:  // the working directory is missing
    case ERROR_INVALID_NAME:
      return Status::NotFound(what);
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return Status::Refused(what);
    default:
      return Status::IoError(what);
  }
}

HANDLE OpenNul(bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};  // inherited by the child
  return ::CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       OPEN_EXISTING, 0, nullptr);
}

// A standard handle of the caller made inheritable (a duplicate), or NUL.
HANDLE InheritableStd(DWORD which) {
  HANDLE h = ::GetStdHandle(which);
  HANDLE dup = nullptr;
  if (h && h != INVALID_HANDLE_VALUE &&
      ::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &dup, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return dup;
  return OpenNul(true);
}

// Starts the program with the three handles as its standard ones (and only
// those inherited).
Status Start(const ProcessSpec& spec, HANDLE in, HANDLE out, HANDLE err, DWORD flags, PROCESS_INFORMATION* pi) {
  const std::wstring program = Wide(spec.program);
  // A folder is no program; the systems do not agree on the error CreateProcess
  // gives for one (Windows 5, Wine 6), so it is told apart first.
  const DWORD programAttributes = ::GetFileAttributesW(program.c_str());
  if (programAttributes != INVALID_FILE_ATTRIBUTES && (programAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return Status::Refused("starting " + spec.program + ": a folder");
  std::wstring line = CommandLine(spec);
  std::wstring env = EnvironmentBlock(spec);
  const std::wstring dir = Wide(spec.workingDirectory);

  // The handles the child inherits, each once.
  std::vector<HANDLE> handles;
  for (HANDLE h : {in, out, err})
    if (std::find(handles.begin(), handles.end(), h) == handles.end()) handles.push_back(h);
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<uint8_t> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size))
    return Status::IoError("InitializeProcThreadAttributeList failed");
  ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                              handles.size() * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in;
  si.StartupInfo.hStdOutput = out;
  si.StartupInfo.hStdError = err;
  si.lpAttributeList = attributes;
  const BOOL ok = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                   flags | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                                   env.empty() ? nullptr : env.data(), dir.empty() ? nullptr : dir.c_str(),
                                   &si.StartupInfo, pi);
  const DWORD error = ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  if (!ok) return StartError(spec.program, error);
  return Status::Ok();
}

uint64_t PeakWorkingSet(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize;
}

}  // namespace

Status SpawnDetached(const ProcessSpec& spec) {
  HANDLE in = OpenNul(false), out = OpenNul(true);
  PROCESS_INFORMATION pi{};
  Status s = Start(spec, in, out, out, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, &pi);
  ::CloseHandle(in);
  ::CloseHandle(out);
  if (!s.ok()) return s;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return Status::Ok();
}

Status RunProcess(const ProcessSpec& spec, int* exitCode, ProcessUsage* usage) {
  *exitCode = -1;
  if (usage) *usage = ProcessUsage{};
  HANDLE in = OpenNul(false);
  HANDLE out = InheritableStd(STD_OUTPUT_HANDLE), err = InheritableStd(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  Status s = Start(spec, in, out, err, 0, &pi);
  for (HANDLE h : {in, out, err}) ::CloseHandle(h);
  if (!s.ok()) return s;
  ::CloseHandle(pi.hThread);
  if (::WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0) {
    ::CloseHandle(pi.hProcess);
    return Status::IoError("waiting for " + spec.program + " failed");
  }
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  *exitCode = static_cast<int>(code);
  if (usage) usage->peakResidentBytes = PeakWorkingSet(pi.hProcess);
  ::CloseHandle(pi.hProcess);
  return Status::Ok();
}

ProcessUsage SelfUsage() {
  ProcessUsage u;
  u.peakResidentBytes = PeakWorkingSet(::GetCurrentProcess());
  return u;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(::GetCurrentProcessId()); }

}  // namespace orv::platform
