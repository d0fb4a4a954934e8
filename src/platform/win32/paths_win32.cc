// paths.h on Windows: Windows names are the host's own, so the mapping is the
// identity with "\" as the separator; the prefix holds only what the provider
// keeps for itself (run/).

#include "platform/win32/win32.h"

#include <vector>

#include "platform/env.h"
#include "platform/paths.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Backslashed(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The full path of `path` with "\" separators and no trailing one (but a
// drive root's).
std::string FullPath(const std::string& path) {
  const std::wstring wide = Wide(Backslashed(path));
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) {
      full = wide;
      break;
    }
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  std::string out = Narrow(full);
  while (out.size() > 3 && IsSeparator(out.back())) out.pop_back();
  return out;
}

// The folder the prefix is in when ORV_PREFIX does not name one: the user's
// local application data, else the temporary folder.
std::string DefaultPrefixParent() {
  if (auto local = Env::Current()->GetEnv("LOCALAPPDATA"); local && !local->empty()) return *local;
  wchar_t temp[MAX_PATH + 1] = {0};
  const DWORD n = ::GetTempPathW(MAX_PATH, temp);
  if (n > 0 && n <= MAX_PATH) return Narrow(std::wstring_view(temp, n));
  return "C:\\";
}

// The names of the entries of `dir` ("." and ".." left out).
std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileExW(Wide(dir + "\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = Narrow(fd.cFileName);
    if (name != "." && name != "..") names.push_back(std::move(name));
  } while (::FindNextFileW(h, &fd));
  ::FindClose(h);
  return names;
}

}  // namespace

std::string PrefixDir() {
  if (auto value = Env::Current()->GetEnv("ORV_PREFIX"); value && !value->empty()) return FullPath(*value);
  std::string parent = DefaultPrefixParent();
  if (!IsSeparator(parent.back())) parent += '\\';
  return FullPath(parent + "orv2ld");
}

std::string RunDir() {
  const std::string run = PrefixDir() + "\\run";
  Env* env = Env::Current();
  if (env->IsDirectory(run)) return run;
  // Create the prefix too when it is new, folder by folder below the drive or
  // share; a folder made meanwhile by another thread or process is as good as
  // our own, and one that cannot be made fails the creation of the file in it,
  // which reports.
  size_t start = 3;  // past "C:\"
  if (run.size() >= 2 && run[0] == '\\' && run[1] == '\\') {
    // \\server\share\: past the share.
    start = run.find('\\', 2);
    start = start == std::string::npos ? run.size() : run.find('\\', start + 1);
    start = start == std::string::npos ? run.size() : start + 1;
  }
  for (size_t cut = run.find('\\', start); ; cut = run.find('\\', cut + 1)) {
    const std::string path = cut == std::string::npos ? run : run.substr(0, cut);
    if (!env->IsDirectory(path)) env->CreateDir(path).IgnoreError();
    if (cut == std::string::npos) break;
  }
  return run;
}

std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name) {
  if (name.empty() || name.find_first_of("*?\\/") != std::string::npos) return {};
  const std::string base = Backslashed(dir.empty() ? "." : dir);
  const std::string folder = IsSeparator(base.back()) ? base.substr(0, base.size() - 1) : base;
  // The volume ignores case itself: the entry it finds is the one, as stored,
  // unless it matched some other way (a short 8.3 name).
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileExW(Wide(folder + "\\" + name).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                nullptr, 0);
  if (h != INVALID_HANDLE_VALUE) {
    std::string found = Narrow(fd.cFileName);
    ::FindClose(h);
    if (found == name) return found;
  }
  // A folder that tells case apart (a case-sensitive folder, a host folder
  // under Wine): the exact name, else the smallest that differs in case only.
  std::string best;
  for (const std::string& entry : EntryNames(folder)) {
    if (entry == name) return entry;
    if (EqualsIgnoringCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  return best;
}

std::string ToHostPath(const std::string& windowsPath) { return Backslashed(windowsPath); }

std::string ToHostPathIn(const std::string&, const std::string& windowsPath) { return Backslashed(windowsPath); }

std::string ToWindowsPath(const std::string& hostPath) { return Backslashed(hostPath); }

bool IsOwnDrive(char letter) {
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return false;
  const char root[] = {letter, ':', '\\', '\0'};
  const UINT type = GetDriveTypeA(root);
  return type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR;
}

}  // namespace orv::platform
