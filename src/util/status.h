// Status: the result of an operation that can fail, carried by value instead of
// an exception. A Status is either OK or holds a code and a message for people.
// Codes are this system's own (not Orv return codes, not errno) so that callers
// can branch on the kind of failure without parsing text.
//
// A Status that is returned must be looked at: the class is [[nodiscard]], so
// dropping one fails the build. Where a failure really changes nothing, say so
// with IgnoreError() and a comment on why.
#ifndef ORV_UTIL_STATUS_H_
#define ORV_UTIL_STATUS_H_

#include <string>
#include <utility>

namespace orv {

class [[nodiscard]] Status {
 public:
  enum Code {
    kOk = 0,
    kNotFound = 1,        // a file, key, value, export or object that is not there
    kInvalidArgument = 2, // input that does not have the required form
    kOutOfRange = 3,      // a read or write that would leave its bounds
    kIoError = 4,         // the operating system refused or failed
    kUnavailable = 5,     // a facility that is not set up yet (no queue, not initialised)
    kRefused = 6,         // a library whose entry point declined the load
    kTimedOut = 7,        // an answer that did not come within the time allowed
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status NotFound(std::string msg) { return Status(kNotFound, std::move(msg)); }
  static Status InvalidArgument(std::string msg) { return Status(kInvalidArgument, std::move(msg)); }
  static Status OutOfRange(std::string msg) { return Status(kOutOfRange, std::move(msg)); }
  static Status IoError(std::string msg) { return Status(kIoError, std::move(msg)); }
  static Status Unavailable(std::string msg) { return Status(kUnavailable, std::move(msg)); }
  static Status Refused(std::string msg) { return Status(kRefused, std::move(msg)); }
  static Status TimedOut(std::string msg) { return Status(kTimedOut, std::move(msg)); }

  bool ok() const { return code_ == kOk; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }
  std::string ToString() const;

  // Drops this Status on purpose: the caller has decided a failure here changes
  // nothing.
  void IgnoreError() const {}

 private:
  Status(Code code, std::string msg) : code_(code), message_(std::move(msg)) {}
  Code code_ = kOk;
  std::string message_;
};

inline std::string Status::ToString() const {
  static const char* const kNames[] = {"OK", "Not found", "Invalid argument", "Out of range",
                                       "I/O error", "Unavailable", "Refused", "Timed out"};
  std::string s = kNames[code_];
  if (!message_.empty()) s += ": " + message_;
  return s;
}

}  // namespace orv

#endif  // ORV_UTIL_STATUS_H_
