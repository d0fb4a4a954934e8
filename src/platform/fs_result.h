// FsResult: the outcome of one of Env's file-system calls, told the way a
// Windows program learns it: the Win32 error code the matching Win32 call would
// leave in GetLastError (0 on success; the codes are listed in win_files.h), and
// on failure a message for people naming the host path and the system's text.
//
// The code is what callers branch on; the message is only for traces. Like
// Status the class is [[nodiscard]]: a result that is dropped must say so with
// IgnoreError().
#ifndef ORV_PLATFORM_FS_RESULT_H_
#define ORV_PLATFORM_FS_RESULT_H_

#include <cstdint>
#include <string>
#include <utility>

#include "util/status.h"

namespace orv::platform {

class [[nodiscard]] FsResult {
 public:
  FsResult() = default;
  static FsResult Ok() { return FsResult(); }
  // `code` must not be 0.
  static FsResult Error(uint32_t code, std::string message) { return FsResult(code, std::move(message)); }

  bool ok() const { return code_ == 0; }
  // The Win32 error code; 0 on success.
  uint32_t code() const { return code_; }
  const std::string& message() const { return message_; }
  // "Win32 error 32: /p/f: Text file busy", or "OK".
  std::string ToString() const {
    if (ok()) return "OK";
    std::string s = "Win32 error " + std::to_string(code_);
    if (!message_.empty()) s += ": " + message_;
    return s;
  }
  // The same failure as a Status for callers that speak Status: NotFound for a
  // missing file or folder (2, 3), IoError for anything else.
  Status ToStatus() const {
    if (ok()) return Status::Ok();
    if (code_ == 2 || code_ == 3) return Status::NotFound(ToString());
    return Status::IoError(ToString());
  }

  // Drops this result on purpose: the caller has decided a failure changes nothing.
  void IgnoreError() const {}

 private:
  FsResult(uint32_t code, std::string message) : code_(code), message_(std::move(message)) {}
  uint32_t code_ = 0;
  std::string message_;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_FS_RESULT_H_
