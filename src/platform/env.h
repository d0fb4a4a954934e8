// Env: the operating-system services that the provider's files, clock and
// environment come from. Everything above src/platform reaches the OS through an
// Env or through the other facilities of this folder, never directly.
//
// Env::Default() is the POSIX backend. Tests install a wrapper (EnvWrapper with a
// few overrides, see env_fake.h) with Env::SetCurrent() to inject faults: a file
// that fails to open, a disk that is full, a clock that has moved on. Paths given
// to an Env are host paths; the Windows-to-host mapping is in paths.h.
#ifndef ORV_PLATFORM_ENV_H_
#define ORV_PLATFORM_ENV_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

class Env {
 public:
  enum class OpenMode { kTruncate, kAppend };

  virtual ~Env() = default;

  // The POSIX backend; lives for the whole process.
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

 private:
  Env* target_;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_ENV_H_
