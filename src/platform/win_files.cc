// The Windows file system over the prefix: Windows names are mapped to host
// paths (paths.h, which already finds each component ignoring case where the
// exact name is missing) and the Env's file-system calls do the work with the
// Win32 code. What Windows decides that POSIX does not is decided here:
//
//   - a read-only file (one whose owner may not write it) cannot be deleted,
//     replaced, written, copied onto or given a time: 5, whoever the caller is;
//   - a find lists "." and ".." in every folder but a drive or share root,
//     first, then the rest by name ignoring ASCII case (byte order between
//     names that differ only in case), as NTFS lists them;
//   - a file's attributes are ARCHIVE (0x20), a folder's DIRECTORY (0x10), with
//     READONLY (0x01) added for a read-only entry; nothing is hidden or system;
//   - a move that only changes the letter case of a name renames it.

#include "platform/win_files.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/win_files_backend.h"

namespace orv::platform {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Plain matching of `name` against `pattern`: "?" one character, "*" any run.
// The last "*" seen is retried one character further on a mismatch, so the
// time is at most the product of the two lengths.
bool MatchPlain(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0;
  size_t star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// "C:\DIR\*.TXT" -> "C:\DIR" and "*.TXT"; "C:*.TXT" -> "C:" and "*.TXT".
void SplitLast(const std::string& path, std::string* folder, std::string* name) {
  size_t cut = std::string::npos;
  for (size_t i = path.size(); i-- > 0;) {
    if (IsSeparator(path[i])) {
      cut = i;
      break;
    }
  }
  if (cut == std::string::npos) {
    const bool drive = path.size() >= 2 && IsLetter(path[0]) && path[1] == ':';
    *folder = drive ? path.substr(0, 2) : std::string();
    *name = drive ? path.substr(2) : path;
    return;
  }
  *folder = path.substr(0, cut == 0 ? 1 : cut);
  *name = path.substr(cut + 1);
  // "C:\" keeps its separator: "C:" alone would be the drive's current folder.
  if (folder->size() == 2 && folder->at(1) == ':') *folder += '\\';
}

// True when the Windows or host folder `folder` is a drive root, a share or
// server of a UNC name, or the host root: folders that have no "." or "..".
bool IsRootFolder(const std::string& folder) {
  size_t start = 0, floor = 0;
  if (folder.size() >= 2 && IsLetter(folder[0]) && folder[1] == ':') {
    start = 2;
  } else if (folder.size() >= 2 && folder[0] == '\\' && IsSeparator(folder[1])) {
    start = 2;
    floor = 2;  // \\server\share
  }
  size_t depth = 0;
  std::string part;
  for (size_t i = start; i <= folder.size(); ++i) {
    if (i == folder.size() || IsSeparator(folder[i])) {
      if (part == "..") {
        if (depth > floor) --depth;
      } else if (!part.empty() && part != ".") {
        ++depth;
      }
      part.clear();
    } else {
      part.push_back(folder[i]);
    }
  }
  return depth <= floor;
}

std::string HostBaseName(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string HostParent(const std::string& host) {
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

FindData ToFindData(const FileInfo& info, std::string name) {
  FindData d;
  d.name = std::move(name);
  d.attributes = info.isDirectory ? kFileAttributeDirectory : kFileAttributeArchive;
  if (info.readOnly) d.attributes |= kFileAttributeReadOnly;
  d.size = info.size;
  d.lastWrite = info.lastWrite;
  return d;
}

// Names as NTFS lists them: ignoring case, then byte order.
bool NameBefore(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// 5 when `host` is an existing file marked read-only, else 0.
uint32_t ReadOnlyRefusal(const std::string& host) {
  FileInfo info;
  if (Env::Current()->GetFileInfo(host, &info).ok() && !info.isDirectory && info.readOnly) return kErrorAccessDenied;
  return kErrorSuccess;
}

// The host path a move of `fromHost` to Windows name `to` goes to. When `to`
// names the source itself in other letter case, the new name as written, so
// that the move renames it.
std::string MoveTarget(const std::string& fromHost, const std::string& to) {
  const std::string toHost = ToHostPath(to);
  if (toHost != fromHost) return toHost;
  std::string folder, name;
  SplitLast(to, &folder, &name);
  if (name.empty() || name == HostBaseName(toHost)) return toHost;
  return HostParent(toHost) + "/" + name;
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  if (MatchPlain(pattern, name)) return true;
  // A trailing ".*" may also match nothing at all, dot included: "*.*" is every
  // name, "README.*" also "README".
  std::string shorter = pattern;
  while (shorter.size() >= 2 && shorter.compare(shorter.size() - 2, 2, ".*") == 0) {
    shorter.resize(shorter.size() - 2);
    if (MatchPlain(shorter, name)) return true;
  }
  return false;
}

uint32_t FsFindFiles(const std::string& pattern, std::vector<FindData>* out) {
  out->clear();
  std::string folder, namePattern;
  SplitLast(pattern, &folder, &namePattern);
  const std::string host = ToHostPath(folder.empty() ? "." : folder);
  Env* env = Env::Current();
  std::vector<FileInfo> entries;
  FsResult r = env->ListDir(host, &entries);
  if (!r.ok()) {
    // A folder that is missing, or is a file, is a path that is not found.
    FileInfo info;
    if ((r.code() == kErrorFileNotFound || r.code() == kErrorDirectory) &&
        !(env->GetFileInfo(host, &info).ok() && info.isDirectory))
      return kErrorPathNotFound;
    return r.code();
  }
  if (namePattern.empty()) return kErrorFileNotFound;

  std::vector<FindData> found;
  for (const FileInfo& e : entries)
    if (WildcardMatch(namePattern, e.name)) found.push_back(ToFindData(e, e.name));
  std::sort(found.begin(), found.end(), [](const FindData& a, const FindData& b) { return NameBefore(a.name, b.name); });

  if (!IsRootFolder(folder.empty() ? "." : folder)) {
    std::vector<FindData> dots;
    FileInfo self, parent;
    if (WildcardMatch(namePattern, ".") && env->GetFileInfo(host, &self).ok()) dots.push_back(ToFindData(self, "."));
    if (WildcardMatch(namePattern, "..")) {
      if (env->GetFileInfo(HostParent(host), &parent).ok() || env->GetFileInfo(host, &parent).ok())
        dots.push_back(ToFindData(parent, ".."));
    }
    found.insert(found.begin(), dots.begin(), dots.end());
  }
  if (found.empty()) return kErrorFileNotFound;
  *out = std::move(found);
  return kErrorSuccess;
}

uint32_t FsGetFileData(const std::string& path, FindData* out) {
  FileInfo info;
  FsResult r = Env::Current()->GetFileInfo(ToHostPath(path), &info);
  if (!r.ok()) return r.code();
  *out = ToFindData(info, info.name);
  return kErrorSuccess;
}

bool FsFileExists(const std::string& path) {
  FileInfo info;
  return Env::Current()->GetFileInfo(ToHostPath(path), &info).ok();
}

bool FsDirectoryExists(const std::string& path) {
  FileInfo info;
  return Env::Current()->GetFileInfo(ToHostPath(path), &info).ok() && info.isDirectory;
}

uint32_t FsCreateDirectory(const std::string& path) { return Env::Current()->MakeDir(ToHostPath(path)).code(); }

uint32_t FsRemoveDirectory(const std::string& path) { return Env::Current()->RemoveDir(ToHostPath(path)).code(); }

uint32_t FsDeleteFile(const std::string& path) {
  const std::string host = ToHostPath(path);
  Env* env = Env::Current();
  FileInfo info;
  FsResult r = env->GetFileInfo(host, &info);
  if (!r.ok()) return r.code();
  if (info.isDirectory || info.readOnly) return kErrorAccessDenied;
  return env->EraseFile(host).code();
}

uint32_t FsCopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  const std::string toHost = ToHostPath(to);
  if (!failIfExists) {
    if (uint32_t refused = ReadOnlyRefusal(toHost)) return refused;
  }
  return Env::Current()->CopyFileTo(ToHostPath(from), toHost, failIfExists).code();
}

uint32_t FsMoveFile(const std::string& from, const std::string& to) {
  const std::string fromHost = ToHostPath(from);
  return Env::Current()->MoveEntry(fromHost, MoveTarget(fromHost, to), /*replaceExisting=*/false).code();
}

uint32_t FsReplaceFile(const std::string& from, const std::string& to) {
  const std::string fromHost = ToHostPath(from);
  const std::string toHost = MoveTarget(fromHost, to);
  Env* env = Env::Current();
  FileInfo target;
  if (toHost != fromHost && env->GetFileInfo(toHost, &target).ok() && (target.isDirectory || target.readOnly))
    return kErrorAccessDenied;
  return env->MoveEntry(fromHost, toHost, /*replaceExisting=*/true).code();
}

uint32_t FsGetLastWriteTime(const std::string& path, TimePoint* out) {
  FileInfo info;
  FsResult r = Env::Current()->GetFileInfo(ToHostPath(path), &info);
  if (!r.ok()) return r.code();
  *out = info.lastWrite;
  return kErrorSuccess;
}

uint32_t FsSetLastWriteTime(const std::string& path, TimePoint lastWrite) {
  const std::string host = ToHostPath(path);
  if (uint32_t refused = ReadOnlyRefusal(host)) return refused;
  return Env::Current()->SetWriteTime(host, lastWrite).code();
}

uint32_t FsSetFileAttributes(const std::string& path, uint32_t attributes) {
  const std::string host = ToHostPath(path);
  Env* env = Env::Current();
  FileInfo info;
  FsResult r = env->GetFileInfo(host, &info);
  if (!r.ok()) return r.code();
  const bool readOnly = (attributes & kFileAttributeReadOnly) != 0;
  if (info.isDirectory || info.readOnly == readOnly) return kErrorSuccess;
  return env->SetReadOnly(host, readOnly).code();
}

uint32_t FsReadWholeFile(const std::string& path, std::string* out) {
  return Env::Current()->ReadWholeFile(ToHostPath(path), out).code();
}

uint32_t FsCreateForWrite(const std::string& path, std::unique_ptr<WritableFile>* out) {
  out->reset();
  const std::string host = ToHostPath(path);
  if (uint32_t refused = ReadOnlyRefusal(host)) return refused;
  return Env::Current()->OpenForWrite(host, Env::OpenMode::kTruncate, out).code();
}

std::vector<std::string> FsLogicalDrives() { return LogicalDriveRoots(); }

uint32_t FsGetVolumeData(const std::string& root, VolumeData* out) {
  VolumeData v;
  if (root.size() >= 2 && IsLetter(root[0]) && root[1] == ':') {
    const char letter = Upper(root[0]);
    v.root = std::string(1, letter) + ":\\";
  } else if (root.size() >= 3 && root[0] == '\\' && IsSeparator(root[1])) {
    // \\server\share: the first two components, whatever follows.
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 2; i <= root.size() && parts.size() < 2; ++i) {
      if (i == root.size() || IsSeparator(root[i])) {
        if (!part.empty()) parts.push_back(part);
        part.clear();
      } else {
        part.push_back(root[i]);
      }
    }
    if (parts.size() < 2) return kErrorInvalidName;
    v.root = "\\\\" + parts[0] + "\\" + parts[1] + "\\";
  } else {
    return kErrorInvalidName;
  }
  DescribeVolume(&v);

  const std::string host = ToHostPath(v.root);
  Env* env = Env::Current();
  FileInfo info;
  FsResult r = env->GetFileInfo(host, &info);
  if (!r.ok() && r.code() != kErrorFileNotFound && r.code() != kErrorDirectory) return r.code();
  if (!r.ok() || !info.isDirectory) return kErrorPathNotFound;  // no such drive or share
  DiskSpace space;
  r = env->GetDiskSpace(host, &space);
  if (!r.ok()) return r.code();
  v.totalSize = space.totalBytes;
  v.freeSpace = space.freeBytes;
  v.maxComponentLength = space.maxNameLength;
  *out = std::move(v);
  return kErrorSuccess;
}

}  // namespace orv::platform
