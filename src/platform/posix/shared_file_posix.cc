// The POSIX SharedFile: pread and pwrite at offsets, and flock as the writer
// lock (it belongs to the open file, so two handles of one process exclude
// each other, which fcntl's record locks would not).
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/shared_file.h"

namespace orv::platform {

namespace {

Status ErrnoStatus(const std::string& what, const std::string& path, int error) {
  return Status::IoError(what + " " + path + ": " + strerror(error));
}

// Owns the descriptor from construction on and closes it at the end, which also drops a lock still
// held unless a duplicate of the descriptor remains. Reads and writes carry their own offsets, so
// no call depends on a shared file position.
class PosixSharedFile final : public SharedFile {
 public:
  PosixSharedFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixSharedFile() override { ::close(fd_); }

  Status Size(uint64_t* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus("cannot stat", path_, errno);
    *out = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  // Reading past the end is no error: *out just comes back shorter. With 80 bytes in the file,
  // offset 50 and n 100, the first pread gives 30, the next gives 0, and *out is cut to 30 bytes.
  // A failure leaves *out empty.
  Status ReadAt(uint64_t offset, size_t n, std::string* out) override {
    out->resize(n);
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(fd_, out->data() + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0) {
        if (errno == EINTR) continue;
        out->clear();
        return ErrnoStatus("cannot read", path_, errno);
      }
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    out->resize(got);
    return Status::Ok();
  }

  // pwrite may take only part of the data, so the loop goes on from offset + done. After an error
  // the bytes already taken stay in the file.
  Status WriteAt(uint64_t offset, std::string_view data) override {
    size_t done = 0;
    while (done < data.size()) {
      ssize_t w = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus("cannot write", path_, errno);
      }
      done += static_cast<size_t>(w);
    }
    return Status::Ok();
  }

  Status Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return ErrnoStatus("cannot truncate", path_, errno);
    return Status::Ok();
  }

  Status Sync() override {
    if (::fsync(fd_) != 0) return ErrnoStatus("cannot sync", path_, errno);
    return Status::Ok();
  }

  // Does not wait. A lock held through another open of the file is reported as Ok with *locked
  // false; an error status means that flock itself failed.
  Status TryLock(bool* locked) override {
    *locked = false;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return Status::Ok();
      return ErrnoStatus("cannot lock", path_, errno);
    }
    *locked = true;
    return Status::Ok();
  }

  Status Unlock() override {
    if (::flock(fd_, LOCK_UN) != 0) return ErrnoStatus("cannot unlock", path_, errno);
    return Status::Ok();
  }

 private:
  std::string path_;
  int fd_;
};

}  // namespace

Status SharedFile::Open(const std::string& path, Mode mode, std::unique_ptr<SharedFile>* out) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kCreateNew:
      // O_EXCL makes the check and the creation one step, so of two callers creating the same path
      // only one succeeds; the other gets EEXIST.
      flags |= O_RDWR | O_CREAT | O_EXCL;
      break;
    case Mode::kReadWrite:
      flags |= O_RDWR;
      break;
    case Mode::kReadOnly:
      flags |= O_RDONLY;
      break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST) return Status::InvalidArgument(path + " exists");
    // A directory gives EISDIR only when opened for writing; a read-only open of one succeeds and
    // is turned away by the fstat check below.
    if (error == ENOENT || error == ENOTDIR || (error == EISDIR && mode != Mode::kCreateNew)) {
      return Status::NotFound(path);
    }
    return ErrnoStatus("cannot open", path, error);
  }
  struct stat st;
  // Past this point the descriptor is a regular file, which Size and the offset calls rely on.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::NotFound(path + " is not a file");
  }
  *out = std::make_unique<PosixSharedFile>(path, fd);
  return Status::Ok();
}

}  // namespace orv::platform
