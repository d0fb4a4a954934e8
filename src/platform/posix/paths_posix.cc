// The mapping between Windows names and host paths inside the prefix: the
// POSIX backend of paths.h (IsWindowsPath, shared, is in paths.cc).
//
// Windows to host: the name is split at "\" and "/", "." and ".." are resolved
// as text (".." never climbs above the drive root or above \\server\share), and
// the components are then matched one by one against the folders of the prefix:
// a component that exists with its exact name is taken as it is, otherwise the
// directory is searched for a name that differs only in ASCII letter case (the
// smallest such name in byte order wins, so the answer does not depend on the
// order of a directory listing). From the first component that is not found on,
// the components are kept as written; only the server and share of a UNC name
// are lower-cased then, so that a folder created at the returned path is stored
// the way the prefix keeps file servers.
//
// Host to Windows: a path that lies, as written, inside "dosdevices/<x>:" or
// "dosdevices/unc/<server>/<share>" of the prefix gets that drive or share;
// otherwise its real path (links resolved) is compared with the real paths of
// the drive and share folders, the longest match winning, since a drive is often
// a link to a folder elsewhere; anything else is on drive Z:, the host's root.
// Drive Z: is always the host root, whatever the prefix's dosdevices holds.

#include "platform/paths.h"

#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/env.h"

namespace orv::platform {

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string LowerCase(std::string s) {
  for (char& c : s) c = AsciiLower(c);
  return s;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string CurrentDir() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr) return "/";
  return buf;
}

std::string HomeDir() {
  if (auto home = Env::Current()->GetEnv("HOME"); home && !home->empty()) return *home;
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr && found->pw_dir != nullptr)
    return found->pw_dir;
  return "/tmp";
}

// Splits `s` at separators, dropping empty components.
std::vector<std::string> SplitComponents(const std::string& s, bool backslashToo) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '/' || (backslashToo && c == '\\')) {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// Resolves "." and ".." as text; ".." never removes the first `floor` components.
std::vector<std::string> Normalize(const std::vector<std::string>& in, size_t floor) {
  std::vector<std::string> out;
  for (const std::string& c : in) {
    if (c == ".") continue;
    if (c == "..") {
      if (out.size() > floor) out.pop_back();
      continue;
    }
    out.push_back(c);
  }
  return out;
}

std::string JoinHost(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// An absolute host path with "//", "." and ".." resolved as text.
std::string NormalizeHost(const std::string& path) {
  std::string abs = (!path.empty() && path[0] == '/') ? path : CurrentDir() + "/" + path;
  return JoinHost(Normalize(SplitComponents(abs, false), 0));
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return {};
  return buf;
}

// The real path of `path` (already normalised), resolving the longest part of it
// that exists and keeping the rest as written.
std::string RealPathOfLongestExisting(const std::string& path) {
  std::vector<std::string> parts = SplitComponents(path, false);
  std::vector<std::string> rest;
  for (;;) {
    std::string real = RealPath(JoinHost(parts));
    if (!real.empty()) {
      for (auto it = rest.rbegin(); it != rest.rend(); ++it) real += (real == "/" ? "" : "/") + *it;
      return real;
    }
    if (parts.empty()) return path;
    rest.push_back(parts.back());
    parts.pop_back();
  }
}

// The rest of `path` below `root` (both normalised host paths), or false when
// `path` is not inside `root`.
bool RemainderBelow(const std::string& path, const std::string& root, std::vector<std::string>* rest) {
  if (root == "/") {
    *rest = SplitComponents(path, false);
    return true;
  }
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() != root.size() && path[root.size()] != '/') return false;
  *rest = SplitComponents(path.substr(root.size()), false);
  return true;
}

std::string JoinWindows(std::string root, const std::vector<std::string>& rest, bool rootEndsInSeparator) {
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i > 0 || !rootEndsInSeparator) root += '\\';
    root += rest[i];
  }
  return root;
}

bool IsDriveFolderName(const std::string& name) {
  return name.size() == 2 && IsAsciiLetter(name[0]) && name[1] == ':';
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return names;
  while (struct dirent* e = ::readdir(d.get())) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  return names;
}

// One place a host path can lie in: a drive or share folder of the prefix.
struct MappedRoot {
  std::string real;     // the folder's real path
  std::string windows;  // "C:\" or "\\server\share"
  bool endsInSeparator;
};

std::vector<MappedRoot> MappedRoots(const std::string& dosdevices) {
  std::vector<MappedRoot> roots;
  for (const std::string& name : ListDir(dosdevices)) {
    const std::string path = dosdevices + "/" + name;
    if (IsDriveFolderName(name) && AsciiLower(name[0]) != 'z') {
      std::string real = RealPath(path);
      if (!real.empty()) roots.push_back({real, std::string(1, AsciiUpper(name[0])) + ":\\", true});
    } else if (EqualsIgnoringCase(name, "unc")) {
      for (const std::string& server : ListDir(path)) {
        std::string real = RealPath(path + "/" + server);
        if (real.empty()) continue;
        roots.push_back({real, "\\\\" + server, false});
        for (const std::string& share : ListDir(path + "/" + server)) {
          std::string shareReal = RealPath(path + "/" + server + "/" + share);
          if (!shareReal.empty()) roots.push_back({shareReal, "\\\\" + server + "\\" + share, false});
        }
      }
    }
  }
  return roots;
}

// The Windows name of `path` when it lies, as written, inside the prefix's
// dosdevices folder; false otherwise.
bool LexicalWindowsName(const std::string& path, const std::string& dosdevices, std::string* out) {
  std::vector<std::string> rest;
  if (!RemainderBelow(path, dosdevices, &rest) || rest.empty()) return false;
  if (IsDriveFolderName(rest[0]) && AsciiLower(rest[0][0]) != 'z') {
    std::string root = std::string(1, AsciiUpper(rest[0][0])) + ":\\";
    *out = JoinWindows(root, std::vector<std::string>(rest.begin() + 1, rest.end()), true);
    return true;
  }
  if (EqualsIgnoringCase(rest[0], "unc") && rest.size() >= 2) {
    *out = JoinWindows("\\", std::vector<std::string>(rest.begin() + 1, rest.end()), false);
    return true;
  }
  return false;
}

}  // namespace

std::string PrefixDir() {
  std::string prefix;
  if (auto value = Env::Current()->GetEnv("ORV_PREFIX"); value && !value->empty())
    prefix = *value;
  else
    prefix = HomeDir() + "/.orv2ld";
  return NormalizeHost(prefix);
}

std::string RunDir() {
  const std::string run = PrefixDir() + "/run";
  Env* env = Env::Current();
  if (env->IsDirectory(run)) return run;
  // Create the prefix too when it is new; a folder made meanwhile by another
  // thread or process is as good as our own, and one that cannot be made fails
  // the creation of the file in it, which reports.
  std::string path;
  for (const std::string& part : SplitComponents(run, false)) {
    path += "/" + part;
    if (!env->IsDirectory(path)) env->CreateDir(path).IgnoreError();
  }
  return run;
}

std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name) {
  if (name.empty()) return {};
  const std::string base = dir.empty() ? "." : dir;
  if (EntryExists(base + "/" + name)) return name;
  std::string best;
  for (const std::string& entry : ListDir(base))
    if (EqualsIgnoringCase(entry, name) && (best.empty() || entry < best)) best = entry;
  return best;
}

std::string ToHostPath(const std::string& windowsPath) {
  if (!IsWindowsPath(windowsPath)) return windowsPath;
  return ToHostPathIn(PrefixDir(), windowsPath);
}

bool IsOwnDrive(char letter) {
  if (!IsAsciiLetter(letter)) return false;
  const std::string drives = NormalizeHost(PrefixDir()) + "/dosdevices/";
  const std::string root = ToHostPath(std::string(1, letter) + ":\\");
  return root.compare(0, drives.size(), drives) == 0;
}

std::string ToHostPathIn(const std::string& prefix, const std::string& windowsPath) {
  if (!IsWindowsPath(windowsPath)) return windowsPath;
  const std::string dosdevices = NormalizeHost(prefix) + "/dosdevices";
  std::string host;             // the path built so far; "" stands for the host root
  std::vector<std::string> parts;
  size_t lowerWhenMissing = 0;  // leading components lower-cased when not found
  if (windowsPath[1] == ':') {
    const char letter = AsciiLower(windowsPath[0]);
    parts = Normalize(SplitComponents(windowsPath.substr(2), true), 0);
    if (letter != 'z') {
      const std::string drive = std::string(1, letter) + ":";
      std::string found = FindEntryIgnoringCase(dosdevices, drive);
      host = dosdevices + "/" + (found.empty() ? drive : found);
    }
  } else {
    parts = Normalize(SplitComponents(windowsPath.substr(2), true), 2);
    std::string unc = FindEntryIgnoringCase(dosdevices, "unc");
    host = dosdevices + "/" + (unc.empty() ? "unc" : unc);
    lowerWhenMissing = 2;
  }
  bool missing = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name;
    if (!missing) {
      name = FindEntryIgnoringCase(host.empty() ? "/" : host, parts[i]);
      missing = name.empty();
    }
    if (missing) name = i < lowerWhenMissing ? LowerCase(parts[i]) : parts[i];
    host += "/" + name;
  }
  return host.empty() ? "/" : host;
}

std::string ToWindowsPath(const std::string& hostPath) {
  if (hostPath.empty()) return {};
  const std::string path = NormalizeHost(hostPath);
  const std::string dosdevices = PrefixDir() + "/dosdevices";
  std::string name;
  if (LexicalWindowsName(path, dosdevices, &name)) return name;

  const std::string real = RealPathOfLongestExisting(path);
  const MappedRoot* best = nullptr;
  std::vector<std::string> bestRest;
  const std::vector<MappedRoot> roots = MappedRoots(dosdevices);
  for (const MappedRoot& root : roots) {
    std::vector<std::string> rest;
    if (!RemainderBelow(real, root.real, &rest)) continue;
    // The deepest folder wins; between equals, the first drive letter.
    if (best == nullptr || root.real.size() > best->real.size() ||
        (root.real.size() == best->real.size() && root.windows < best->windows)) {
      best = &root;
      bestRest = std::move(rest);
    }
  }
  if (best != nullptr) return JoinWindows(best->windows, bestRest, best->endsInSeparator);
  return JoinWindows("Z:\\", SplitComponents(path, false), true);
}

}  // namespace orv::platform
