// FakeEnv: an Env for tests that forwards to a real one (Env::Default() unless
// told otherwise) and injects faults on request:
//
//   FailOpen(path)          NewWritableFile and ReadFileToString of exactly that
//                           path, and RenameFile onto it, fail with an I/O
//                           error, as a locked file would; so do OpenForWrite,
//                           ReadWholeFile and MoveEntry onto it, with 5 (the
//                           Win32 code of that error, EACCES);
//   FailEveryOpen()         the same for every path, as on a medium that refuses
//                           all access (both until ClearFailures);
//   FailFsCall(op, path, code)
//                           the file-system call `op` (FsOp below) on `path`
//                           fails with Win32 code `code` and does nothing; an
//                           empty path means every path, a path given here
//                           wins over the empty one; `path` is a host path or
//                           a Windows path, which is mapped (ToHostPath) each
//                           time a call is checked and then compared ignoring
//                           letter case, so a name that does not exist yet is
//                           matched however it will be written. A call
//                           on two paths (copy, move) fails when either
//                           matches. Code 0 removes the rule. Until
//                           ClearFsFailures or ClearFailures;
//   SetDiskFullAfter(n)     after n bytes in all through files this Env opened,
//                           the disk is full: an Append that does not fit writes
//                           the part that fits and fails with an I/O error
//                           ("No space left on device"), later ones write nothing;
//                           a CopyFileTo whose source does not fit fails with
//                           112 and makes no target;
//   SetClockOffset(d)       Now() is the target's time moved by d;
//   SetFixedTime(t)         Now() is t (until AdvanceTime or ClearFixedTime);
//   SetEnv(name, value)     GetEnv(name) answers value;
//   UnsetEnv(name)          GetEnv(name) answers nullopt whatever the process has;
//   UnsetEnvWithPrefix(p)   GetEnv answers nullopt for every name that begins with
//                           p (a whole family, such as "ORV_DEBUG_"), except the
//                           names SetEnv gives a value, before or after; all
//                           three until ClearEnvOverrides.
//
// Every knob may be turned while other threads use the Env. ScopedCurrentEnv
// installs an Env as Env::Current() for one scope.
#ifndef ORV_PLATFORM_ENV_FAKE_H_
#define ORV_PLATFORM_ENV_FAKE_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"

namespace orv::platform {

// The file-system calls FailFsCall can make fail, each naming the Env call it
// stands for (and the win_files.h functions that make it).
enum class FsOp {
  kFind,             // ListDir: the folder searched (FsFindFiles)
  kGetInfo,          // GetFileInfo (FsGetFileData, FsFileExists, FsGetLastWriteTime ...)
  kCreateDirectory,  // MakeDir
  kRemoveDirectory,  // RemoveDir
  kDelete,           // EraseFile
  kCopy,             // CopyFileTo: source or target
  kMove,             // MoveEntry: source or target (FsMoveFile, FsReplaceFile)
  kSetTime,          // SetWriteTime
  kSetReadOnly,      // SetReadOnly (FsSetFileAttributes)
  kOpenForRead,      // ReadWholeFile
  kOpenForWrite,     // OpenForWrite (FsCreateForWrite)
  kDiskSpace,        // GetDiskSpace (FsGetVolumeData)
};

class FakeEnv : public EnvWrapper {
 public:
  explicit FakeEnv(Env* target = Env::Default()) : EnvWrapper(target) {}

  void FailOpen(const std::string& path);
  void FailEveryOpen();
  // Clears FailOpen, FailEveryOpen and every FailFsCall.
  void ClearFailures();

  void FailFsCall(FsOp op, const std::string& path, uint32_t code);
  void ClearFsFailures();

  // No limit when never called; SetDiskFullAfter(0) makes every write fail.
  void SetDiskFullAfter(uint64_t bytes);
  void ClearDiskFull();
  // Bytes written through files of this Env so far.
  uint64_t BytesWritten() const;

  void SetClockOffset(Clock::duration offset);
  void SetFixedTime(TimePoint t);
  void AdvanceTime(Clock::duration d);  // moves the fixed time, or the offset when no time is fixed
  void ClearFixedTime();

  void SetEnv(const std::string& name, const std::string& value);
  void UnsetEnv(const std::string& name);
  void UnsetEnvWithPrefix(const std::string& prefix);
  void ClearEnvOverrides();

  Status NewWritableFile(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) override;
  Status ReadFileToString(const std::string& path, std::string* out) override;
  Status RenameFile(const std::string& from, const std::string& to) override;
  std::optional<std::string> GetEnv(const std::string& name) override;
  TimePoint Now() override;

  FsResult ListDir(const std::string& dir, std::vector<FileInfo>* out) override;
  FsResult GetFileInfo(const std::string& path, FileInfo* out) override;
  FsResult MakeDir(const std::string& path) override;
  FsResult RemoveDir(const std::string& path) override;
  FsResult EraseFile(const std::string& path) override;
  FsResult CopyFileTo(const std::string& from, const std::string& to, bool failIfExists) override;
  FsResult MoveEntry(const std::string& from, const std::string& to, bool replaceExisting) override;
  FsResult SetWriteTime(const std::string& path, TimePoint lastWrite) override;
  FsResult SetReadOnly(const std::string& path, bool readOnly) override;
  FsResult OpenForWrite(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) override;
  FsResult ReadWholeFile(const std::string& path, std::string* out) override;
  FsResult GetDiskSpace(const std::string& path, DiskSpace* out) override;

  // Used by the files this Env opens: how many of `n` bytes may still be written.
  uint64_t ReserveBytes(uint64_t n);

 private:
  bool Fails(const std::string& path) const;
  // The code FailFsCall set for `op` on `path` (or on `other`, when not empty);
  // 0 when none.
  uint32_t FsFailure(FsOp op, const std::string& path, const std::string& other = std::string()) const;
  // A failed call's result: `code` about `path`.
  static FsResult Injected(uint32_t code, const std::string& path);

  mutable std::mutex mu_;
  std::set<std::string> failing_;
  bool failEvery_ = false;
  std::map<std::pair<FsOp, std::string>, uint32_t> fsFailures_;
  std::optional<uint64_t> diskLimit_;
  uint64_t written_ = 0;
  Clock::duration offset_{0};
  std::optional<TimePoint> fixed_;
  std::map<std::string, std::optional<std::string>> envOverrides_;
  std::set<std::string> hiddenPrefixes_;
};

// Installs `env` as Env::Current() and puts the previous one back on exit.
class ScopedCurrentEnv {
 public:
  explicit ScopedCurrentEnv(Env* env) : previous_(Env::Current()) { Env::SetCurrent(env); }
  ~ScopedCurrentEnv() { Env::SetCurrent(previous_ == Env::Default() ? nullptr : previous_); }
  ScopedCurrentEnv(const ScopedCurrentEnv&) = delete;
  ScopedCurrentEnv& operator=(const ScopedCurrentEnv&) = delete;

 private:
  Env* previous_;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_ENV_FAKE_H_
