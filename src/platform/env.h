// Env: the operating-system services that the provider's files, clock and
// environment come from. Everything above src/platform reaches the OS through an
// Env or through the other facilities of this folder, never directly.
//
// Env::Default() is the backend the build chose: posix/env_posix.cc, or
// win32/env_win32.cc, whose file-system calls are the Win32 API's own and whose
// codes are what GetLastError gives (made to agree with what this header
// promises where Windows answers otherwise). Tests install a wrapper (EnvWrapper with a
// few overrides, see env_fake.h) with Env::SetCurrent() to inject faults: a file
// that fails to open, a disk that is full, a clock that has moved on. Paths given
// to an Env are host paths; the Windows-to-host mapping is in paths.h.
//
// The file-system calls from ListDir on report failures the way a Windows program
// sees them, as a Win32 error code in an FsResult (fs_result.h), because the
// code is what the provider hands on and what its callers branch on; the POSIX
// backend turns errno into the code in one table (posix/fs_errors_posix.cc). A
// missing file or folder is 2 when the folder that should hold it exists and 3
// when it does not. The Windows rules on top of these calls (names ignoring
// case, wildcards, read-only files) are in win_files.h.
#ifndef ORV_PLATFORM_ENV_H_
#define ORV_PLATFORM_ENV_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs_result.h"
#include "util/status.h"

namespace orv::platform {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

// A file opened for writing. Append writes through to the OS buffer; Flush makes
// it visible to readers. Destroying the object closes the file.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual Status Append(std::string_view data) = 0;
  virtual Status Flush() = 0;
  virtual Status Close() = 0;
};

// A file or folder as the file-system calls describe it. A link is described
// by what it points to; a link that points nowhere is a file of size 0.
struct FileInfo {
  std::string name;  // the entry's own name as stored, without its folder
  bool isDirectory = false;
  bool readOnly = false;  // the owner may not write it (no S_IWUSR; FILE_ATTRIBUTE_READONLY on Windows)
  uint64_t size = 0;      // bytes of a file; 0 for a folder
  TimePoint lastWrite;
};

// The size of the file system that holds a path.
struct DiskSpace {
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;  // free to the caller (GetDiskFreeSpaceEx's "available")
  uint32_t maxNameLength = 255;
};

class Env {
 public:
  enum class OpenMode { kTruncate, kAppend };

  virtual ~Env() = default;

  // The build's backend (POSIX or Win32); lives for the whole process.
  static Env* Default();
  // The Env in use: Default() unless a test installed another one.
  static Env* Current();
  // Installs `env` (nullptr restores the default). The caller keeps ownership and
  // must restore before destroying it.
  static void SetCurrent(Env* env);

  virtual Status NewWritableFile(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) = 0;
  virtual Status ReadFileToString(const std::string& path, std::string* out) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  virtual Status CreateDir(const std::string& path) = 0;
  // Puts file `from` in the place of `to` in one step: a reader sees either the
  // old `to` or the whole new one. Both must be in the same folder.
  virtual Status RenameFile(const std::string& from, const std::string& to) = 0;
  virtual Status RemoveFile(const std::string& path) = 0;
  // The value of an environment variable of the process; nullopt when absent.
  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;
  // The current time.
  virtual TimePoint Now() = 0;
  // The system's text for an errno-style error number.
  virtual std::string ErrorText(int error) = 0;

  // ---- The file system with Win32 error codes ----

  // The entries of folder `dir` in no particular order, without "." and "..".
  // 267 when `dir` is a file.
  virtual FsResult ListDir(const std::string& dir, std::vector<FileInfo>* out) = 0;
  // One file or folder.
  virtual FsResult GetFileInfo(const std::string& path, FileInfo* out) = 0;
  // mkdir: 183 when the name exists already, as a file or a folder.
  virtual FsResult MakeDir(const std::string& path) = 0;
  // rmdir: 145 when the folder is not empty, 267 on a file.
  virtual FsResult RemoveDir(const std::string& path) = 0;
  // unlink of a file (whatever its read-only bit says): 5 on a folder.
  virtual FsResult EraseFile(const std::string& path) = 0;
  // Copies file `from` to `to`, created or truncated: its bytes, its permission
  // bits and its last-write time. 80 when `failIfExists` and `to` exists; 32
  // when `to` is a program that is running, or is `from` itself; 5 when either
  // is a folder. A target left half written (a full disk) is removed.
  virtual FsResult CopyFileTo(const std::string& from, const std::string& to, bool failIfExists) = 0;
  // Renames a file or folder, into another folder of the same file system too.
  // Without `replaceExisting`, 183 when `to` exists (decided by the rename
  // itself where the file system can, so no one slips in between); with it, a
  // file `to` is replaced in one step. 17 across file systems.
  virtual FsResult MoveEntry(const std::string& from, const std::string& to, bool replaceExisting) = 0;
  // Sets the last-write time. A file is opened for writing to do so, as
  // SetFileTime needs (5 when the owner may not write it, 32 when it is a
  // running program); a folder's time is set directly.
  virtual FsResult SetWriteTime(const std::string& path, TimePoint lastWrite) = 0;
  // Makes a file or folder read-only (every write permission taken away) or
  // gives it back its owner's write permission (chmod); the other permission
  // bits stay as they are.
  virtual FsResult SetReadOnly(const std::string& path, bool readOnly) = 0;
  // NewWritableFile with the Win32 code: 5 on a folder or a file the caller may
  // not write, 32 on a running program.
  virtual FsResult OpenForWrite(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) = 0;
  // ReadFileToString with the Win32 code: 5 on a folder.
  virtual FsResult ReadWholeFile(const std::string& path, std::string* out) = 0;
  // The file system that holds `path` (statvfs; GetDiskFreeSpaceEx and
  // GetVolumeInformation on Windows).
  virtual FsResult GetDiskSpace(const std::string& path, DiskSpace* out) = 0;
};

// Forwards every call to a target Env; tests override what they fake.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  Status NewWritableFile(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) override {
    return target_->NewWritableFile(path, mode, out);
  }
  Status ReadFileToString(const std::string& path, std::string* out) override {
    return target_->ReadFileToString(path, out);
  }
  bool FileExists(const std::string& path) override { return target_->FileExists(path); }
  bool IsDirectory(const std::string& path) override { return target_->IsDirectory(path); }
  Status CreateDir(const std::string& path) override { return target_->CreateDir(path); }
  Status RenameFile(const std::string& from, const std::string& to) override { return target_->RenameFile(from, to); }
  Status RemoveFile(const std::string& path) override { return target_->RemoveFile(path); }
  std::optional<std::string> GetEnv(const std::string& name) override { return target_->GetEnv(name); }
  TimePoint Now() override { return target_->Now(); }
  std::string ErrorText(int error) override { return target_->ErrorText(error); }

  FsResult ListDir(const std::string& dir, std::vector<FileInfo>* out) override { return target_->ListDir(dir, out); }
  FsResult GetFileInfo(const std::string& path, FileInfo* out) override { return target_->GetFileInfo(path, out); }
  FsResult MakeDir(const std::string& path) override { return target_->MakeDir(path); }
  FsResult RemoveDir(const std::string& path) override { return target_->RemoveDir(path); }
  FsResult EraseFile(const std::string& path) override { return target_->EraseFile(path); }
  FsResult CopyFileTo(const std::string& from, const std::string& to, bool failIfExists) override {
    return target_->CopyFileTo(from, to, failIfExists);
  }
  FsResult MoveEntry(const std::string& from, const std::string& to, bool replaceExisting) override {
    return target_->MoveEntry(from, to, replaceExisting);
  }
  FsResult SetWriteTime(const std::string& path, TimePoint lastWrite) override {
    return target_->SetWriteTime(path, lastWrite);
  }
  FsResult SetReadOnly(const std::string& path, bool readOnly) override {
    return target_->SetReadOnly(path, readOnly);
  }
  FsResult OpenForWrite(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) override {
    return target_->OpenForWrite(path, mode, out);
  }
  FsResult ReadWholeFile(const std::string& path, std::string* out) override {
    return target_->ReadWholeFile(path, out);
  }
  FsResult GetDiskSpace(const std::string& path, DiskSpace* out) override { return target_->GetDiskSpace(path, out); }

 private:
  Env* target_;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_ENV_H_
