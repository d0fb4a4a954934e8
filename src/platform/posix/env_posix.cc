// The POSIX Env: files through open/read/write, the environment through
// getenv, the time from the system clock.
//
// A WritableFile writes each Append with write(2) straight to the kernel, with no
// buffer of its own, so that Flush has nothing left to do and whole appends of two
// threads (or two processes appending to one file) never mix.
//
// The file-system calls with Win32 codes report errno through
// fs_errors_posix.h. Times are kept to the nanosecond the file system keeps;
// a folder's size is 0 whatever the host says.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/env.h"
#include "platform/posix/fs_errors_posix.h"
#include "platform/win_files.h"
#include "util/no_destructor.h"

namespace orv::platform {

namespace {

// strerror_r comes in two forms; both are served here.
[[maybe_unused]] const char* StrerrorResult(int result, const char* buf) { return result == 0 ? buf : nullptr; }
[[maybe_unused]] const char* StrerrorResult(const char* result, const char*) { return result; }

std::string ErrnoText(int error) {
  char buf[256] = {0};
  const char* text = StrerrorResult(strerror_r(error, buf, sizeof buf), buf);
  if (text == nullptr || *text == '\0') return "Unknown error " + std::to_string(error);
  return text;
}

Status PathError(const std::string& path, int error) {
  std::string msg = path + ": " + ErrnoText(error);
  if (error == ENOENT) return Status::NotFound(std::move(msg));
  return Status::IoError(std::move(msg));
}

class PosixWritableFile final : public WritableFile {
 public:
  PosixWritableFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status Append(std::string_view data) override {
    if (fd_ < 0) return Status::IoError(path_ + ": file is closed");
    // One write(2) for the whole text; only a short write (a signal, a full disk)
    // makes a second one.
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return PathError(path_, errno);
      }
      if (n == 0) return PathError(path_, ENOSPC);
      p += n;
      left -= static_cast<size_t>(n);
    }
    return Status::Ok();
  }

  // Appends are already with the kernel, where every reader sees them.
  Status Flush() override {
    if (fd_ < 0) return Status::IoError(path_ + ": file is closed");
    return Status::Ok();
  }

  Status Close() override {
    if (fd_ < 0) return Status::Ok();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return PathError(path_, errno);
    return Status::Ok();
  }

 private:
  const std::string path_;
  int fd_;
};

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens `path` for writing; the errno on failure, else 0 with *out set.
int OpenWritable(const std::string& path, Env::OpenMode mode, std::unique_ptr<WritableFile>* out) {
  out->reset();
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  flags |= mode == Env::OpenMode::kAppend ? O_APPEND : O_TRUNC;
  const int fd = OpenRetrying(path, flags, 0644);
  if (fd < 0) return errno;
  *out = std::make_unique<PosixWritableFile>(path, fd);
  return 0;
}

// Reads the whole of `path`; the errno on failure (and *out empty), else 0.
int ReadWhole(const std::string& path, std::string* out) {
  out->clear();
  const int fd = OpenRetrying(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      out->clear();
      break;
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return error;
}

TimePoint FromTimespec(const struct timespec& ts) {
  return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(ts.tv_sec) +
                                                               std::chrono::nanoseconds(ts.tv_nsec)));
}

struct timespec ToTimespec(TimePoint t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  // Floor division, so that a time before 1970 keeps 0 <= tv_nsec < 1e9.
  long long sec = ns / 1'000'000'000;
  long long rem = ns % 1'000'000'000;
  if (rem < 0) {
    rem += 1'000'000'000;
    --sec;
  }
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(rem);
  return ts;
}

FileInfo InfoOf(std::string name, const struct stat& st) {
  FileInfo info;
  info.name = std::move(name);
  info.isDirectory = S_ISDIR(st.st_mode);
  info.readOnly = (st.st_mode & S_IWUSR) == 0;
  info.size = info.isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
  info.lastWrite = FromTimespec(st.st_mtim);
  return info;
}

// The last component of `path`, trailing slashes ignored.
std::string BaseName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of `data`; the errno on failure (ENOSPC for a write that takes nothing).
int WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return ENOSPC;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

// Closes `fd` on every way out of a scope.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  // Closes now; the errno of a failed close (a late write error), else 0.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) != 0 && errno != EINTR ? errno : 0;
  }

 private:
  int fd_;
};

class PosixEnv final : public Env {
 public:
  Status NewWritableFile(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) override {
    const int error = OpenWritable(path, mode, out);
    return error == 0 ? Status::Ok() : PathError(path, error);
  }

  Status ReadFileToString(const std::string& path, std::string* out) override {
    const int error = ReadWhole(path, out);
    return error == 0 ? Status::Ok() : PathError(path, error);
  }

  bool FileExists(const std::string& path) override { return ::access(path.c_str(), F_OK) == 0; }

  bool IsDirectory(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  Status CreateDir(const std::string& path) override {
    if (::mkdir(path.c_str(), 0755) != 0) return PathError(path, errno);
    return Status::Ok();
  }

  Status RenameFile(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return PathError(from + " -> " + to, errno);
    return Status::Ok();
  }

  Status RemoveFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return PathError(path, errno);
    return Status::Ok();
  }

  std::optional<std::string> GetEnv(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  TimePoint Now() override { return Clock::now(); }

  std::string ErrorText(int error) override { return ErrnoText(error); }

  FsResult ListDir(const std::string& dir, std::vector<FileInfo>* out) override {
    out->clear();
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return posix::FsError(errno, dir);
    const int dirFd = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      // A link that points nowhere is still an entry; one removed meanwhile is not.
      if (::fstatat(dirFd, name.c_str(), &st, 0) != 0 && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      FileInfo info = InfoOf(name, st);
      if (S_ISLNK(st.st_mode)) info.size = 0;
      out->push_back(std::move(info));
    }
    ::closedir(d);
    return FsResult::Ok();
  }

  FsResult GetFileInfo(const std::string& path, FileInfo* out) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      const int error = errno;
      if (error != ENOENT || ::lstat(path.c_str(), &st) != 0) return posix::FsError(error, path);
      st.st_size = 0;  // a link that points nowhere
    }
    *out = InfoOf(BaseName(path), st);
    return FsResult::Ok();
  }

  FsResult MakeDir(const std::string& path) override {
    if (::mkdir(path.c_str(), 0755) != 0) return posix::FsError(errno, path);
    return FsResult::Ok();
  }

  FsResult RemoveDir(const std::string& path) override {
    if (::rmdir(path.c_str()) != 0) {
      const int error = errno;
      // POSIX lets rmdir of a folder that is not empty answer EEXIST as well.
      return posix::FsError(error, path, error == EEXIST ? kErrorDirNotEmpty : 0);
    }
    return FsResult::Ok();
  }

  FsResult EraseFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return posix::FsError(errno, path);
    return FsResult::Ok();
  }

  FsResult CopyFileTo(const std::string& from, const std::string& to, bool failIfExists) override {
    const int in = OpenRetrying(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return posix::FsError(errno, from);
    FdCloser inCloser(in);
    struct stat st;
    if (::fstat(in, &st) != 0) return posix::FsError(errno, from);
    if (S_ISDIR(st.st_mode)) return posix::FsError(EISDIR, from);
    if (!failIfExists) {
      // Truncating the target would destroy the source when both are one file;
      // Windows refuses such a copy because the source is open.
      struct stat target;
      if (::stat(to.c_str(), &target) == 0 && target.st_dev == st.st_dev && target.st_ino == st.st_ino)
        return posix::FsError(ETXTBSY, to);
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    const int out = OpenRetrying(to, flags, st.st_mode & 0777);
    if (out < 0) {
      const int error = errno;
      return posix::FsError(error, to, error == EEXIST && failIfExists ? kErrorFileExists : 0);
    }
    FdCloser outCloser(out);
    struct stat target;
    if (::fstat(out, &target) != 0) return posix::FsError(errno, to);
    const bool regular = S_ISREG(target.st_mode);  // never remove or touch a device

    int error = 0;
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      if (n == 0) break;
      error = WriteAll(out, buf, static_cast<size_t>(n));
      if (error != 0) break;
    }
    if (error == 0 && regular) {
      const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
      if (::fchmod(out, st.st_mode & 0777) != 0 || ::futimens(out, times) != 0) error = errno;
    }
    if (error == 0) error = outCloser.Close();
    if (error != 0) {
      outCloser.Close();
      if (regular) ::unlink(to.c_str());
      return posix::FsError(error, to);
    }
    return FsResult::Ok();
  }

  FsResult MoveEntry(const std::string& from, const std::string& to, bool replaceExisting) override {
    int rc;
    if (replaceExisting) {
      rc = ::rename(from.c_str(), to.c_str());
    } else {
      rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
      if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without RENAME_NOREPLACE: look, then rename.
        struct stat st;
        if (::lstat(to.c_str(), &st) == 0) return posix::FsError(EEXIST, to);
        rc = ::rename(from.c_str(), to.c_str());
      }
    }
    if (rc == 0) return FsResult::Ok();
    const int error = errno;
    // Which of the two names is missing decides the path the code is about.
    struct stat st;
    const bool fromMissing = error == ENOENT && ::lstat(from.c_str(), &st) != 0;
    return posix::FsError(error, fromMissing || error == EXDEV ? from : to);
  }

  FsResult SetWriteTime(const std::string& path, TimePoint lastWrite) override {
    const struct timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(lastWrite)};
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return posix::FsError(errno, path);
    if (S_ISDIR(st.st_mode)) {
      if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return posix::FsError(errno, path);
      return FsResult::Ok();
    }
    const int fd = OpenRetrying(path, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return posix::FsError(errno, path);
    FdCloser closer(fd);
    if (::futimens(fd, times) != 0) return posix::FsError(errno, path);
    return FsResult::Ok();
  }

  FsResult SetReadOnly(const std::string& path, bool readOnly) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return posix::FsError(errno, path);
    const mode_t bits = st.st_mode & 07777;
    const mode_t wanted = readOnly ? (bits & ~static_cast<mode_t>(0222)) : (bits | S_IWUSR);
    if (wanted != bits && ::chmod(path.c_str(), wanted) != 0) return posix::FsError(errno, path);
    return FsResult::Ok();
  }

  FsResult OpenForWrite(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) override {
    const int error = OpenWritable(path, mode, out);
    return error == 0 ? FsResult::Ok() : posix::FsError(error, path);
  }

  FsResult ReadWholeFile(const std::string& path, std::string* out) override {
    const int error = ReadWhole(path, out);
    return error == 0 ? FsResult::Ok() : posix::FsError(error, path);
  }

  FsResult GetDiskSpace(const std::string& path, DiskSpace* out) override {
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0) return posix::FsError(errno, path);
    out->totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    out->freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    out->maxNameLength = vfs.f_namemax > 0 ? static_cast<uint32_t>(vfs.f_namemax) : 255;
    return FsResult::Ok();
  }
};

}  // namespace

Env* Env::Default() {
  // Never destroyed: threads and static destructors may still use it at exit.
  static NoDestructor<PosixEnv> env;
  return env.get();
}

}  // namespace orv::platform
