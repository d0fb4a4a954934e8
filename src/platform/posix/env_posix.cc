// The POSIX Env: files through open/read/write, the environment through
// getenv, the time from the system clock.
//
// A WritableFile writes each Append with write(2) straight to the kernel, with no
// buffer of its own, so that Flush has nothing left to do and whole appends of two
// threads (or two processes appending to one file) never mix.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/env.h"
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

class PosixEnv final : public Env {
 public:
  Status NewWritableFile(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) override {
    out->reset();
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= mode == OpenMode::kAppend ? O_APPEND : O_TRUNC;
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return PathError(path, errno);
    *out = std::make_unique<PosixWritableFile>(path, fd);
    return Status::Ok();
  }

  Status ReadFileToString(const std::string& path, std::string* out) override {
    out->clear();
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return PathError(path, errno);
    Status s;
    char buf[16384];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        s = PathError(path, errno);
        out->clear();
        break;
      }
      if (n == 0) break;
      out->append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return s;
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
};

std::atomic<Env*> g_current{nullptr};

}  // namespace

Env* Env::Default() {
  // Never destroyed: threads and static destructors may still use it at exit.
  static NoDestructor<PosixEnv> env;
  return env.get();
}

Env* Env::Current() {
  Env* env = g_current.load(std::memory_order_acquire);
  return env != nullptr ? env : Default();
}

void Env::SetCurrent(Env* env) { g_current.store(env, std::memory_order_release); }

}  // namespace orv::platform
