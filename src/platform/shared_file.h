// SharedFile: one file that several handles, threads and processes read and
// write at once, at offsets of their choosing, with one writer at a time.
//
// The record manager's file store keeps each keyed file in one such file: its
// readers read at offsets without any lock while a writer appends, and writers
// take turns through the file's writer lock. The lock belongs to the handle:
// two SharedFiles on one file in one process exclude each other as two
// processes do; closing the handle (or the process ending) lets it go. It
// excludes only other holders of the lock: reads and writes never wait for it.
//
// POSIX (posix/shared_file_posix.cc): open, pread, pwrite, ftruncate, fsync and
// flock. Win32 (win32/shared_file_win32.cc): CreateFileW sharing reading,
// writing and deletion, ReadFile and WriteFile at an offset (OVERLAPPED),
// SetEndOfFile, FlushFileBuffers, and LockFileEx on one byte far past any end,
// so that the lock never stands in a reader's way.
//
// A SharedFile is used by one thread at a time.
#ifndef ORV_PLATFORM_SHARED_FILE_H_
#define ORV_PLATFORM_SHARED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/status.h"

namespace orv::platform {

class SharedFile {
 public:
  enum class Mode {
    kCreateNew,  // a new file, read and written; InvalidArgument when the name exists
    kReadWrite,  // an existing file, read and written
    kReadOnly,   // an existing file, read only (writes and the lock fail)
  };

  // Opens `path` (a host path). NotFound when an existing file was asked for and
  // there is none (or it is a folder); IoError when the system refuses (a file
  // that may not be written, for kReadWrite).
  static Status Open(const std::string& path, Mode mode, std::unique_ptr<SharedFile>* out);

  virtual ~SharedFile() = default;

  // The file's size now.
  virtual Status Size(uint64_t* out) = 0;
  // Up to `n` bytes from `offset`: fewer (maybe none) where the file ends.
  virtual Status ReadAt(uint64_t offset, size_t n, std::string* out) = 0;
  // Writes all of `data` at `offset`, growing the file when it goes past the end.
  virtual Status WriteAt(uint64_t offset, std::string_view data) = 0;
  // Cuts the file to `size` bytes.
  virtual Status Truncate(uint64_t size) = 0;
  // Waits until what was written is on the disk.
  virtual Status Sync() = 0;
  // Takes the writer lock when no other handle holds it; *locked says whether
  // it was taken. Never waits.
  virtual Status TryLock(bool* locked) = 0;
  // Lets the writer lock go.
  virtual Status Unlock() = 0;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_SHARED_FILE_H_
