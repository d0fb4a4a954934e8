// The event log. The file is opened through the current Env so that tests can make
// the open fail; the path is kept in Windows form and mapped to the host only to
// open it. Each message is formatted in full, then written and flushed in one
// piece under the log's mutex, so messages of different threads never mix.
#include "diag/event_log.h"

#include <atomic>
#include <cstdio>
#include <string_view>

#include "platform/paths.h"

namespace orv::diag {

namespace {

// Messages loaded here and written by the log itself.
constexpr uint32_t kMsgLogCreateError = 3100;  // "Error creating log file %s:  %s.\n"
constexpr uint32_t kMsgProviderStopping = 3001;

// String resources are loaded into a buffer of this size (with the NUL).
constexpr size_t kResourceBufferSize = 256;
// Formatted messages up to this size stay on the stack; longer ones are
// formatted again into a string of the right size.
constexpr size_t kMessageBufferSize = 2048;

std::atomic<EventLog*> g_instance{nullptr};

// The system's text for the error of a failed open: an Env reports it as
// "<path>: <text>".
std::string SystemErrorText(const Status& s, const std::string& hostPath) {
  const std::string& msg = s.message();
  const std::string lead = hostPath + ": ";
  if (msg.compare(0, lead.size(), lead) == 0) return msg.substr(lead.size());
  return msg;
}

}  // namespace

EventLog::EventLog(platform::ModuleHandle module, const std::string& directory)
    : module_(module), path_(directory + kEventLogName) {
  if (directory.empty()) return;
  const std::string hostPath = platform::ToHostPath(path_);
  Status s = platform::Env::Current()->NewWritableFile(hostPath, platform::Env::OpenMode::kTruncate, &file_);
  if (s.ok()) return;
  file_.reset();
  char format[kResourceBufferSize];
  if (platform::LoadString(module_, kMsgLogCreateError, format, sizeof format) > 0) {
    std::fprintf(stderr, format, path_.c_str(), SystemErrorText(s, hostPath).c_str());
    std::fflush(stderr);
  }
}

EventLog::~EventLog() {
  EventLog* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
  std::lock_guard<std::mutex> lock(mu_);
  file_.reset();  // closes the file
}

void EventLog::Write(uint32_t id, ...) {
  va_list args;
  va_start(args, id);
  WriteV(id, args);
  va_end(args);
}

void EventLog::WriteV(uint32_t id, va_list args) {
  char format[kResourceBufferSize];
  if (platform::LoadString(module_, id, format, sizeof format) <= 0) return;

  char buf[kMessageBufferSize];
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  std::string large;
  std::string_view text;
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof buf) {
    text = std::string_view(buf, static_cast<size_t>(n));
  } else {
    large.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    large.resize(static_cast<size_t>(n));
    text = large;
  }
  va_end(again);

  std::lock_guard<std::mutex> lock(mu_);
  if (file_) {
    // A message the file cannot take is lost: the log is the provider's record
    // of its work, not part of it, and has nowhere else to report.
    file_->Append(text).IgnoreError();
    file_->Flush().IgnoreError();
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

void EventLog::Close() {
  Write(kMsgProviderStopping);
  std::lock_guard<std::mutex> lock(mu_);
  file_.reset();  // closes the file; later messages go to standard output
}

EventLog* EventLog::Instance() { return g_instance.load(std::memory_order_acquire); }

void EventLog::SetInstance(EventLog* log) { g_instance.store(log, std::memory_order_release); }

void LogEvent(uint32_t id, ...) {
  EventLog* log = EventLog::Instance();
  if (log == nullptr) return;
  va_list args;
  va_start(args, id);
  log->WriteV(id, args);
  va_end(args);
}

}  // namespace orv::diag
