#include "platform/env_fake.h"

#include <errno.h>

#include <algorithm>

namespace orv::platform {

namespace {

// A file of the target Env whose appends count against the FakeEnv's disk.
class FakeWritableFile final : public WritableFile {
 public:
  FakeWritableFile(FakeEnv* env, std::string path, std::unique_ptr<WritableFile> file)
      : env_(env), path_(std::move(path)), file_(std::move(file)) {}

  Status Append(std::string_view data) override {
    const uint64_t allowed = env_->ReserveBytes(data.size());
    if (allowed < data.size()) {
      if (allowed > 0) {
        Status s = file_->Append(data.substr(0, static_cast<size_t>(allowed)));
        if (!s.ok()) return s;
      }
      return Status::IoError(path_ + ": " + env_->ErrorText(ENOSPC));
    }
    return file_->Append(data);
  }
  Status Flush() override { return file_->Flush(); }
  Status Close() override { return file_->Close(); }

 private:
  FakeEnv* const env_;
  const std::string path_;
  std::unique_ptr<WritableFile> file_;
};

}  // namespace

void FakeEnv::FailOpen(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  failing_.insert(path);
}

void FakeEnv::FailEveryOpen() {
  std::lock_guard<std::mutex> lock(mu_);
  failEvery_ = true;
}

void FakeEnv::ClearFailures() {
  std::lock_guard<std::mutex> lock(mu_);
  failing_.clear();
  failEvery_ = false;
}

void FakeEnv::SetDiskFullAfter(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  diskLimit_ = bytes;
}

void FakeEnv::ClearDiskFull() {
  std::lock_guard<std::mutex> lock(mu_);
  diskLimit_.reset();
}

uint64_t FakeEnv::BytesWritten() const {
  std::lock_guard<std::mutex> lock(mu_);
  return written_;
}

uint64_t FakeEnv::ReserveBytes(uint64_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  uint64_t allowed = n;
  if (diskLimit_) allowed = std::min(n, *diskLimit_ > written_ ? *diskLimit_ - written_ : 0);
  written_ += allowed;
  return allowed;
}

void FakeEnv::SetClockOffset(Clock::duration offset) {
  std::lock_guard<std::mutex> lock(mu_);
  offset_ = offset;
}

void FakeEnv::SetFixedTime(TimePoint t) {
  std::lock_guard<std::mutex> lock(mu_);
  fixed_ = t;
}

void FakeEnv::AdvanceTime(Clock::duration d) {
  std::lock_guard<std::mutex> lock(mu_);
  if (fixed_)
    *fixed_ += d;
  else
    offset_ += d;
}

void FakeEnv::ClearFixedTime() {
  std::lock_guard<std::mutex> lock(mu_);
  fixed_.reset();
}

void FakeEnv::SetEnv(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(mu_);
  envOverrides_[name] = value;
}

void FakeEnv::UnsetEnv(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  envOverrides_[name] = std::nullopt;
}

void FakeEnv::UnsetEnvWithPrefix(const std::string& prefix) {
  std::lock_guard<std::mutex> lock(mu_);
  hiddenPrefixes_.insert(prefix);
}

void FakeEnv::ClearEnvOverrides() {
  std::lock_guard<std::mutex> lock(mu_);
  envOverrides_.clear();
  hiddenPrefixes_.clear();
}

bool FakeEnv::Fails(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mu_);
  return failEvery_ || failing_.count(path) != 0;
}

Status FakeEnv::NewWritableFile(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) {
  out->reset();
  if (Fails(path)) return Status::IoError(path + ": " + ErrorText(EACCES));
  std::unique_ptr<WritableFile> file;
  Status s = EnvWrapper::NewWritableFile(path, mode, &file);
  if (!s.ok()) return s;
  *out = std::make_unique<FakeWritableFile>(this, path, std::move(file));
  return Status::Ok();
}

Status FakeEnv::ReadFileToString(const std::string& path, std::string* out) {
  if (Fails(path)) {
    out->clear();
    return Status::IoError(path + ": " + ErrorText(EACCES));
  }
  return EnvWrapper::ReadFileToString(path, out);
}

Status FakeEnv::RenameFile(const std::string& from, const std::string& to) {
  if (Fails(to)) return Status::IoError(to + ": " + ErrorText(EACCES));
  return EnvWrapper::RenameFile(from, to);
}

std::optional<std::string> FakeEnv::GetEnv(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = envOverrides_.find(name);
    if (it != envOverrides_.end()) return it->second;
    for (const std::string& prefix : hiddenPrefixes_) {
      if (name.compare(0, prefix.size(), prefix) == 0) return std::nullopt;
    }
  }
  return EnvWrapper::GetEnv(name);
}

TimePoint FakeEnv::Now() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (fixed_) return *fixed_;
  }
  TimePoint now = EnvWrapper::Now();
  std::lock_guard<std::mutex> lock(mu_);
  return now + offset_;
}

}  // namespace orv::platform
