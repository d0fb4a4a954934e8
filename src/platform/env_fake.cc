/*
 * Puts faults set by a test in front of a target Env: an override consults the knobs, then answers
 * by itself or forwards through EnvWrapper. Fails looks up the open failures and FsFailure the
 * Win32 codes; where a call checks both, the Win32 rule comes first. Files opened here are
 * wrapped, so their appends draw on one byte count shared by the whole Env; a wrapper keeps a
 * plain pointer to the Env, which must therefore outlive it. One mutex guards the knobs and is not
 * held across a call to the target.
 */
#include "platform/env_fake.h"

#include <errno.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/win_files.h"

namespace orv::platform {

namespace {

// A file of the target Env whose appends count against the FakeEnv's disk.
class FakeWritableFile final : public WritableFile {
 public:
  FakeWritableFile(FakeEnv* env, std::string path, std::unique_ptr<WritableFile> file)
      : env_(env), path_(std::move(path)), file_(std::move(file)) {}

  Status Append(std::string_view data) override {
    // Reserving first, under the Env's lock, keeps two files from both taking the last bytes. With
    // a limit of 10 and 8 bytes used, an append of 4 gets 2: those are written and the call still
    // fails. An empty append reserves 0 of 0 and goes on to the file.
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

// Folds only A to Z, whatever the locale; all other bytes must match exactly. The sizes are
// compared first because std::equal reads as many characters of b as a has.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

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
  fsFailures_.clear();
}

void FakeEnv::FailFsCall(FsOp op, const std::string& path, uint32_t code) {
  std::lock_guard<std::mutex> lock(mu_);
  // Code 0 is never stored, since FsFailure returns 0 to say that no rule matched.
  if (code == 0)
    fsFailures_.erase({op, path});
  else
    fsFailures_[{op, path}] = code;
}

void FakeEnv::ClearFsFailures() {
  std::lock_guard<std::mutex> lock(mu_);
  fsFailures_.clear();
}

// Callers must not hold mu_, which is taken here and is not recursive. When a call on two paths
// matches two rules, the one whose path sorts first in the map wins, whichever side it matches.
uint32_t FakeEnv::FsFailure(FsOp op, const std::string& path, const std::string& other) const {
  std::vector<std::pair<std::string, uint32_t>> rules;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [key, code] : fsFailures_)
      if (key.first == op) rules.emplace_back(key.second, code);
  }
  // Windows names are mapped without the lock: the mapping reads ORV_PREFIX,
  // maybe through this very Env.
  uint32_t everyPath = 0;
  for (const auto& [rulePath, code] : rules) {
    // The empty path sorts before all others, so its code is kept aside rather than returned: a
    // later rule for this very path still has to win.
    if (rulePath.empty()) {
      everyPath = code;
      continue;
    }
    if (IsWindowsPath(rulePath)) {
      const std::string host = ToHostPath(rulePath);
      if (SameIgnoringCase(host, path) || (!other.empty() && SameIgnoringCase(host, other))) return code;
    } else if (rulePath == path || (!other.empty() && rulePath == other)) {
      return code;
    }
  }
  return everyPath;
}

FsResult FakeEnv::Injected(uint32_t code, const std::string& path) {
  return FsResult::Error(code, path + ": failure made by the test's FakeEnv");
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

// Grants up to n bytes and counts them at once, before the caller writes them. The count also
// grows while no limit is set, so a limit set later includes earlier appends: after 6 bytes,
// SetDiskFullAfter(10) leaves 4.
uint64_t FakeEnv::ReserveBytes(uint64_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  uint64_t allowed = n;
  // The comparison keeps the unsigned subtraction from wrapping round when the limit is set below
  // what was already written; nothing is left then.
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

// While a time is fixed the offset stays as it is, so these steps vanish with ClearFixedTime;
// steps made on the offset last.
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

// A stored nullopt differs from no entry: GetEnv returns it at once, without asking the target.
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
  // Emptied before the checks, so a failed open does not leave the caller an earlier file.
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
  // Only the target path is checked; a FailOpen on the source does not stop a rename.
  if (Fails(to)) return Status::IoError(to + ": " + ErrorText(EACCES));
  return EnvWrapper::RenameFile(from, to);
}

FsResult FakeEnv::ListDir(const std::string& dir, std::vector<FileInfo>* out) {
  if (uint32_t code = FsFailure(FsOp::kFind, dir)) {
    out->clear();
    return Injected(code, dir);
  }
  return EnvWrapper::ListDir(dir, out);
}

FsResult FakeEnv::GetFileInfo(const std::string& path, FileInfo* out) {
  if (uint32_t code = FsFailure(FsOp::kGetInfo, path)) return Injected(code, path);
  return EnvWrapper::GetFileInfo(path, out);
}

FsResult FakeEnv::MakeDir(const std::string& path) {
  if (uint32_t code = FsFailure(FsOp::kCreateDirectory, path)) return Injected(code, path);
  return EnvWrapper::MakeDir(path);
}

FsResult FakeEnv::RemoveDir(const std::string& path) {
  if (uint32_t code = FsFailure(FsOp::kRemoveDirectory, path)) return Injected(code, path);
  return EnvWrapper::RemoveDir(path);
}

FsResult FakeEnv::EraseFile(const std::string& path) {
  if (uint32_t code = FsFailure(FsOp::kDelete, path)) return Injected(code, path);
  return EnvWrapper::EraseFile(path);
}

FsResult FakeEnv::CopyFileTo(const std::string& from, const std::string& to, bool failIfExists) {
  if (uint32_t code = FsFailure(FsOp::kCopy, from, to)) return Injected(code, to);
  bool limited;
  uint64_t left = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    limited = diskLimit_.has_value();
    if (limited) left = *diskLimit_ > written_ ? *diskLimit_ - written_ : 0;
  }
  FileInfo source;
  // Asks the target directly, so a kGetInfo rule on this Env does not disturb a copy. A source
  // that cannot be described, or is a folder, skips the check and is left to the copy itself. A
  // source of exactly the size left still fits.
  if (limited && EnvWrapper::GetFileInfo(from, &source).ok() && !source.isDirectory && source.size > left)
    return FsResult::Error(kErrorDiskFull, to + ": " + ErrorText(ENOSPC));
  FsResult r = EnvWrapper::CopyFileTo(from, to, failIfExists);
  // Counted only on success and only under a limit: without one the size was never asked for.
  if (r.ok() && limited) ReserveBytes(source.size);
  return r;
}

FsResult FakeEnv::MoveEntry(const std::string& from, const std::string& to, bool replaceExisting) {
  if (uint32_t code = FsFailure(FsOp::kMove, from, to)) return Injected(code, to);
  if (Fails(to)) return FsResult::Error(kErrorAccessDenied, to + ": " + ErrorText(EACCES));
  return EnvWrapper::MoveEntry(from, to, replaceExisting);
}

FsResult FakeEnv::SetWriteTime(const std::string& path, TimePoint lastWrite) {
  if (uint32_t code = FsFailure(FsOp::kSetTime, path)) return Injected(code, path);
  return EnvWrapper::SetWriteTime(path, lastWrite);
}

FsResult FakeEnv::SetReadOnly(const std::string& path, bool readOnly) {
  if (uint32_t code = FsFailure(FsOp::kSetReadOnly, path)) return Injected(code, path);
  return EnvWrapper::SetReadOnly(path, readOnly);
}

FsResult FakeEnv::OpenForWrite(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) {
  out->reset();
  if (uint32_t code = FsFailure(FsOp::kOpenForWrite, path)) return Injected(code, path);
  if (Fails(path)) return FsResult::Error(kErrorAccessDenied, path + ": " + ErrorText(EACCES));
  std::unique_ptr<WritableFile> file;
  FsResult r = EnvWrapper::OpenForWrite(path, mode, &file);
  if (!r.ok()) return r;
  *out = std::make_unique<FakeWritableFile>(this, path, std::move(file));
  return FsResult::Ok();
}

FsResult FakeEnv::ReadWholeFile(const std::string& path, std::string* out) {
  if (uint32_t code = FsFailure(FsOp::kOpenForRead, path)) {
    // Emptied on a refusal too, so the caller does not go on with text from an earlier read.
    out->clear();
    return Injected(code, path);
  }
  if (Fails(path)) {
    out->clear();
    return FsResult::Error(kErrorAccessDenied, path + ": " + ErrorText(EACCES));
  }
  return EnvWrapper::ReadWholeFile(path, out);
}

FsResult FakeEnv::GetDiskSpace(const std::string& path, DiskSpace* out) {
  if (uint32_t code = FsFailure(FsOp::kDiskSpace, path)) return Injected(code, path);
  return EnvWrapper::GetDiskSpace(path, out);
}

std::optional<std::string> FakeEnv::GetEnv(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = envOverrides_.find(name);
    // An override, even one that hides the name, is looked up before the prefixes; this is why
    // SetEnv wins over UnsetEnvWithPrefix in either order.
    if (it != envOverrides_.end()) return it->second;
    for (const std::string& prefix : hiddenPrefixes_) {
      // A name shorter than the prefix compares unequal, so it is not hidden.
      if (name.compare(0, prefix.size(), prefix) == 0) return std::nullopt;
    }
  }
  return EnvWrapper::GetEnv(name);
}

TimePoint FakeEnv::Now() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A fixed time is returned as set; the offset is not added.
    if (fixed_) return *fixed_;
  }
  TimePoint now = EnvWrapper::Now();
  std::lock_guard<std::mutex> lock(mu_);
  return now + offset_;
}

}  // namespace orv::platform
