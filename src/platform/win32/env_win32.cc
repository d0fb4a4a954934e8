// The Win32 Env: files through CreateFile/ReadFile/WriteFile and the other W
// calls of the Win32 API (paths converted from UTF-8 by wide.h), the
// environment through GetEnvironmentVariable, the time from the system clock.
//
// The file-system calls report the code GetLastError gives, through
// fs_errors_win32.h. Where Windows (or Wine) answers differently from what
// env.h promises, the backend looks at the path and gives env.h's code, the
// one the POSIX backend gives too:
//
//   - a missing folder listed is 2 or 3 as GetFileAttributes answers for the
//     folder itself, and a file listed is 267 (FindFirstFile says 3 or 267);
//   - RemoveDir of a file is 267, EraseFile of a folder 5, OpenForWrite and
//     ReadWholeFile of a folder 5, CopyFileTo from or onto a folder 5 (80 when
//     failIfExists, as the target exists);
//   - a read-only file is never opened for writing, copied onto or given a
//     time (5), as on Windows, also under Wine run by the host's superuser;
//   - EraseFile deletes a read-only file too, clearing the attribute first;
//   - CopyFileTo onto its own source is 32, decided before CopyFile (which would
//     otherwise truncate the source on some systems), and a target the copy
//     left half written is deleted;
//   - an empty folder's listing is empty, not 2.
//
// A WritableFile opened to append holds FILE_APPEND_DATA without
// FILE_WRITE_DATA, so every WriteFile lands at the end of the file. Windows
// writes each such WriteFile in one piece; Wine finds the end and writes in two
// steps, so appends of two handles could overwrite each other there. Every
// Append therefore holds a lock of the file (LockFileEx on one byte far past
// its end) while it writes: whole appends of two threads or two processes
// never mix, whatever handle they use. Files are opened sharing reading,
// writing and deletion, as POSIX files are. Times are FILETIMEs, kept to 100 ns.
// A read-only file is one with FILE_ATTRIBUTE_READONLY.

#include "platform/win32/win32.h"

#include <string.h>

#include <cstdint>
#include <utility>

#include "platform/env.h"
#include "platform/win32/fs_errors_win32.h"
#include "platform/win32/wide.h"
#include "platform/win_files.h"
#include "util/no_destructor.h"

namespace orv::platform {

namespace {

using win32::FsError;
using win32::LastFsError;
using win32::Win32ErrorText;

// 100 ns ticks from 1601-01-01 (FILETIME's epoch) to 1970-01-01.
constexpr int64_t kFiletimeEpochOffset = 116444736000000000LL;
using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;

TimePoint FromFiletime(const FILETIME& ft) {
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  const Ticks since(static_cast<int64_t>(ticks) - kFiletimeEpochOffset);
  return TimePoint(std::chrono::duration_cast<Clock::duration>(since));
}

FILETIME ToFiletime(TimePoint t) {
  // Floor, so that a time before 1970 does not round towards it.
  int64_t ticks = std::chrono::floor<Ticks>(t.time_since_epoch()).count() + kFiletimeEpochOffset;
  if (ticks < 0) ticks = 0;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

uint64_t SizeOf(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The last component of `path`, trailing separators ignored.
std::string BaseName(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A handle closed on every way out of a scope.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
  // Closes now; false when CloseHandle fails (GetLastError tells why).
  bool Close() {
    if (!valid()) return true;
    return ::CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE h_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes of `path`; 0 and *attributes set, else the Win32 code.
DWORD AttributesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  if (::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, data)) return 0;
  const DWORD code = ::GetLastError();
  return code != 0 ? code : kErrorGenFailure;
}

bool IsFolder(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return AttributesOf(path, &data) == 0 && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The Status form of Win32 code `code` on `path`, for the calls that speak
// Status: NotFound for a missing file or folder, IoError for anything else.
Status StatusOf(DWORD code, const std::string& path) {
  std::string message = path + ": " + Win32ErrorText(code);
  if (code == kErrorFileNotFound || code == kErrorPathNotFound) return Status::NotFound(std::move(message));
  return Status::IoError(std::move(message));
}

class Win32WritableFile final : public WritableFile {
 public:
  Win32WritableFile(std::string path, HANDLE h) : path_(std::move(path)), h_(h) {}

  Status Append(std::string_view data) override {
    if (!h_.valid()) return Status::IoError(path_ + ": file is closed");
    if (data.empty()) return Status::Ok();
    OVERLAPPED lock = AppendLockRange();
    if (!::LockFileEx(h_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock)) return StatusOf(::GetLastError(), path_);
    const DWORD code = WriteAll(data);
    lock = AppendLockRange();
    ::UnlockFileEx(h_.get(), 0, 1, 0, &lock);
    return code == 0 ? Status::Ok() : StatusOf(code, path_);
  }

  // WriteFile hands the bytes to the system, where every reader sees them.
  Status Flush() override {
    if (!h_.valid()) return Status::IoError(path_ + ": file is closed");
    return Status::Ok();
  }

  Status Close() override {
    if (!h_.valid()) return Status::Ok();
    if (!h_.Close()) return StatusOf(::GetLastError(), path_);
    return Status::Ok();
  }

 private:
  // The byte that every Append of every handle of the file locks while it
  // writes: far beyond any end of file, so that it keeps no reader or writer
  // of the file's bytes waiting.
  static OVERLAPPED AppendLockRange() {
    OVERLAPPED o{};
    o.Offset = 0;
    o.OffsetHigh = 0x7FFFFFFF;
    return o;
  }

  // Writes all of `data` at the handle's place (the end of the file for a
  // file opened to append); 0 or the Win32 code.
  DWORD WriteAll(std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
      const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
      DWORD written = 0;
      if (!::WriteFile(h_.get(), p, chunk, &written, nullptr)) {
        const DWORD code = ::GetLastError();
        return code != 0 ? code : kErrorGenFailure;
      }
      if (written == 0) return kErrorDiskFull;
      p += written;
      left -= written;
    }
    return 0;
  }

  const std::string path_;
  Handle h_;
};

// 5 when `path` is a folder or a read-only file, which no one may open for
// writing; else 0. Windows refuses both itself, but Wine run by the host's
// superuser would write a read-only file (its attribute is the host's
// permission bits, which the superuser passes).
DWORD WriteRefusal(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (AttributesOf(path, &data) != 0) return 0;
  return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) ? kErrorAccessDenied : 0;
}

// Opens `path` for writing; the Win32 code on failure, else 0 with *out set.
DWORD OpenWritable(const std::string& path, Env::OpenMode mode, std::unique_ptr<WritableFile>* out) {
  out->reset();
  if (DWORD refused = WriteRefusal(path)) return refused;
  const bool append = mode == Env::OpenMode::kAppend;
  // Reading too, which LockFileEx asks for besides appending.
  const DWORD access = append ? (FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE) : GENERIC_WRITE;
  HANDLE h = ::CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    return code != 0 ? code : kErrorGenFailure;
  }
  *out = std::make_unique<Win32WritableFile>(path, h);
  return 0;
}

// Reads the whole of `path`; the Win32 code on failure (and *out empty), else 0.
DWORD ReadWhole(const std::string& path, std::string* out) {
  out->clear();
  Handle h(::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.valid()) {
    const DWORD code = ::GetLastError();
    return IsFolder(path) ? kErrorAccessDenied : (code != 0 ? code : kErrorGenFailure);
  }
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) {
      const DWORD code = ::GetLastError();
      out->clear();
      return code != 0 ? code : kErrorGenFailure;
    }
    if (n == 0) return 0;
    out->append(buf, n);
  }
}

FileInfo InfoOf(std::string name, DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& lastWrite) {
  FileInfo info;
  info.name = std::move(name);
  info.isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.size = info.isDirectory ? 0 : SizeOf(sizeHigh, sizeLow);
  info.lastWrite = FromFiletime(lastWrite);
  return info;
}

// Sets the attributes of `path` to `attributes`, read as GetFileAttributes
// gives them (the folder bit is ignored, none at all is NORMAL).
bool SetAttributes(const std::wstring& path, DWORD attributes) {
  attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
  return ::SetFileAttributesW(path.c_str(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
}

// Deletes file `path` whatever its read-only attribute says; 0 or the code.
DWORD EraseAnyFile(const std::string& path) {
  const std::wstring wide = Wide(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (DWORD code = AttributesOf(path, &data)) return code;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return kErrorAccessDenied;
  const bool readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly && !SetAttributes(wide, data.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
    return ::GetLastError();
  if (::DeleteFileW(wide.c_str())) return 0;
  const DWORD code = ::GetLastError();
  if (readOnly) SetAttributes(wide, data.dwFileAttributes);
  return code != 0 ? code : kErrorGenFailure;
}

// True when `a` and `b` name one and the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
  auto open = [](const std::string& path) {
    return ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  };
  Handle ha(open(a)), hb(open(b));
  if (!ha.valid() || !hb.valid()) return false;
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!::GetFileInformationByHandle(ha.get(), &ia) || !::GetFileInformationByHandle(hb.get(), &ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

// Notes whether CopyFileEx got as far as the target: it switches to the
// first stream once the target is open.
DWORD CALLBACK CopyProgress(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD reason, HANDLE,
                            HANDLE, LPVOID data) {
  if (reason == CALLBACK_STREAM_SWITCH) *static_cast<bool*>(data) = true;
  return PROGRESS_CONTINUE;
}

// The full path of `path` with "\" separators.
std::wstring FullPath(const std::string& path) {
  std::wstring wide = Wide(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return wide;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

class Win32Env final : public Env {
 public:
  Status NewWritableFile(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) override {
    const DWORD code = OpenWritable(path, mode, out);
    return code == 0 ? Status::Ok() : StatusOf(code, path);
  }

  Status ReadFileToString(const std::string& path, std::string* out) override {
    const DWORD code = ReadWhole(path, out);
    return code == 0 ? Status::Ok() : StatusOf(code, path);
  }

  bool FileExists(const std::string& path) override {
    return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  bool IsDirectory(const std::string& path) override { return IsFolder(path); }

  Status CreateDir(const std::string& path) override {
    if (!::CreateDirectoryW(Wide(path).c_str(), nullptr)) return StatusOf(::GetLastError(), path);
    return Status::Ok();
  }

  Status RenameFile(const std::string& from, const std::string& to) override {
    if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING))
      return StatusOf(::GetLastError(), from + " -> " + to);
    return Status::Ok();
  }

  // As unlink, whatever the file's read-only attribute says.
  Status RemoveFile(const std::string& path) override {
    const DWORD code = EraseAnyFile(path);
    return code == 0 ? Status::Ok() : StatusOf(code, path);
  }

  std::optional<std::string> GetEnv(const std::string& name) override {
    const std::wstring wide = Wide(name);
    std::wstring value(64, L'\0');
    for (;;) {
      ::SetLastError(0);
      const DWORD n = ::GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (n == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
      }
      if (n < value.size()) {
        value.resize(n);
        return Narrow(value);
      }
      value.resize(n);  // n counts the terminating zero here
    }
  }

  TimePoint Now() override { return Clock::now(); }

  std::string ErrorText(int error) override {
    char buf[256] = {0};
    if (strerror_s(buf, sizeof buf, error) != 0 || buf[0] == '\0') return "Unknown error " + std::to_string(error);
    return buf;
  }

  FsResult ListDir(const std::string& dir, std::vector<FileInfo>* out) override {
    out->clear();
    std::string pattern = dir;
    if (!pattern.empty() && !IsSeparator(pattern.back())) pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW fd;
    Handle h(::FindFirstFileExW(Wide(pattern).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
    if (!h.valid()) {
      const DWORD code = ::GetLastError();
      // The folder itself decides: missing (2 or 3 as for any path), a file
      // (267), or there and empty (a drive root has no "." to find).
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (DWORD missing = AttributesOf(dir, &data)) return FsError(missing, dir);
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return FsError(kErrorDirectory, dir);
      if (code == kErrorFileNotFound || code == kErrorNoMoreFiles) return FsResult::Ok();
      return FsError(code != 0 ? code : kErrorGenFailure, dir);
    }
    // FindClose, not CloseHandle, ends a find.
    HANDLE find = h.release();
    std::vector<FileInfo> entries;
    DWORD code = 0;
    do {
      const std::string name = Narrow(fd.cFileName);
      if (name == "." || name == "..") continue;
      entries.push_back(InfoOf(name, fd.dwFileAttributes, fd.nFileSizeHigh, fd.nFileSizeLow, fd.ftLastWriteTime));
    } while (::FindNextFileW(find, &fd));
    code = ::GetLastError();
    ::FindClose(find);
    if (code != kErrorNoMoreFiles) return FsError(code != 0 ? code : kErrorGenFailure, dir);
    *out = std::move(entries);
    return FsResult::Ok();
  }

  FsResult GetFileInfo(const std::string& path, FileInfo* out) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (DWORD code = AttributesOf(path, &data)) return FsError(code, path);
    *out = InfoOf(BaseName(path), data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
    return FsResult::Ok();
  }

  FsResult MakeDir(const std::string& path) override {
    if (!::CreateDirectoryW(Wide(path).c_str(), nullptr)) return LastFsError(path);
    return FsResult::Ok();
  }

  FsResult RemoveDir(const std::string& path) override {
    if (::RemoveDirectoryW(Wide(path).c_str())) return FsResult::Ok();
    const DWORD code = ::GetLastError();
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (AttributesOf(path, &data) == 0 && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return FsError(kErrorDirectory, path);
    return FsError(code != 0 ? code : kErrorGenFailure, path);
  }

  FsResult EraseFile(const std::string& path) override {
    const DWORD code = EraseAnyFile(path);
    return code == 0 ? FsResult::Ok() : FsError(code, path);
  }

  FsResult CopyFileTo(const std::string& from, const std::string& to, bool failIfExists) override {
    WIN32_FILE_ATTRIBUTE_DATA source, target;
    if (DWORD code = AttributesOf(from, &source)) return FsError(code, from);
    if (source.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FsError(kErrorAccessDenied, from);
    const bool targetExisted = AttributesOf(to, &target) == 0;
    if (targetExisted) {
      if (failIfExists) return FsError(kErrorFileExists, to);
      if (SameFile(from, to)) return FsError(kErrorSharingViolation, to);
      if (target.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return FsError(kErrorAccessDenied, to);
    }
    bool targetOpened = false;
    BOOL cancel = FALSE;
    if (::CopyFileExW(Wide(from).c_str(), Wide(to).c_str(), CopyProgress, &targetOpened, &cancel,
                      failIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0))
      return FsResult::Ok();
    DWORD code = ::GetLastError();
    if (code == 0) code = kErrorGenFailure;
    // A target the copy made, or wrote into before it failed, goes; one that
    // someone else made meanwhile (80) stays.
    const bool written = targetOpened || code == kErrorDiskFull || code == kErrorHandleDiskFull;
    const bool made = !targetExisted && code != kErrorFileExists && code != kErrorAlreadyExists &&
                      AttributesOf(to, &target) == 0;
    if (written || made) EraseAnyFile(to);
    return FsError(code, to);
  }

  FsResult MoveEntry(const std::string& from, const std::string& to, bool replaceExisting) override {
    if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0))
      return FsResult::Ok();
    DWORD code = ::GetLastError();
    if (code == 0) code = kErrorGenFailure;
    // Which of the two names is missing decides the path the code is about.
    WIN32_FILE_ATTRIBUTE_DATA data;
    const bool fromMissing = (code == kErrorFileNotFound || code == kErrorPathNotFound) && AttributesOf(from, &data) != 0;
    return FsError(code, fromMissing || code == kErrorNotSameDevice ? from : to);
  }

  FsResult SetWriteTime(const std::string& path, TimePoint lastWrite) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (DWORD code = AttributesOf(path, &data)) return FsError(code, path);
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!folder && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return FsError(kErrorAccessDenied, path);
    Handle h(::CreateFileW(Wide(path).c_str(), folder ? FILE_WRITE_ATTRIBUTES : GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return LastFsError(path);
    const FILETIME ft = ToFiletime(lastWrite);
    if (!::SetFileTime(h.get(), nullptr, nullptr, &ft)) return LastFsError(path);
    if (!h.Close()) return LastFsError(path);
    return FsResult::Ok();
  }

  FsResult SetReadOnly(const std::string& path, bool readOnly) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (DWORD code = AttributesOf(path, &data)) return FsError(code, path);
    const DWORD bits = data.dwFileAttributes;
    const DWORD wanted = readOnly ? (bits | FILE_ATTRIBUTE_READONLY) : (bits & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (wanted != bits && !SetAttributes(Wide(path), wanted)) return LastFsError(path);
    return FsResult::Ok();
  }

  FsResult OpenForWrite(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) override {
    const DWORD code = OpenWritable(path, mode, out);
    return code == 0 ? FsResult::Ok() : FsError(code, path);
  }

  FsResult ReadWholeFile(const std::string& path, std::string* out) override {
    const DWORD code = ReadWhole(path, out);
    return code == 0 ? FsResult::Ok() : FsError(code, path);
  }

  FsResult GetDiskSpace(const std::string& path, DiskSpace* out) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (DWORD code = AttributesOf(path, &data)) return FsError(code, path);
    const std::wstring full = FullPath(path);
    wchar_t root[MAX_PATH + 1] = {0};
    if (!::GetVolumePathNameW(full.c_str(), root, MAX_PATH)) return LastFsError(path);
    // The folder itself where it is one: quotas may differ below the root.
    const std::wstring folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? full : std::wstring(root);
    ULARGE_INTEGER available, total, free;
    if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &free)) return LastFsError(path);
    DWORD maxName = 0, flags = 0;
    if (!::GetVolumeInformationW(root, nullptr, 0, nullptr, &maxName, &flags, nullptr, 0)) maxName = 0;
    out->totalBytes = total.QuadPart;
    out->freeBytes = available.QuadPart;
    out->maxNameLength = maxName > 0 ? maxName : 255;
    return FsResult::Ok();
  }
};

}  // namespace

Env* Env::Default() {
  // Never destroyed: threads and static destructors may still use it at exit.
  static NoDestructor<Win32Env> env;
  return env.get();
}

}  // namespace orv::platform
