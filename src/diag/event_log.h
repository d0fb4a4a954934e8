// The event log: the operator-facing record of the provider, "Orv2Ld.log" in the
// provider's own directory, created afresh at every load. Every message is a
// string resource of the library (3000..3115), filled in printf fashion and
// flushed at once.
#ifndef ORV_DIAG_EVENT_LOG_H_
#define ORV_DIAG_EVENT_LOG_H_

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/env.h"
#include "platform/module.h"

namespace orv::diag {

inline constexpr const char* kEventLogName = "Orv2Ld.log";

class EventLog {
 public:
  // Opens "<directory>Orv2Ld.log"; `directory` is a Windows path ending in "\".
  // An empty directory, or a file that cannot be created (reported once on
  // standard error with message 3100), sends the messages to standard output.
  EventLog(platform::ModuleHandle module, const std::string& directory);
  // Closes the file (without writing 3001: see Close).
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Loads string resource `id` of the module (256-byte buffer) and writes it
  // formatted with the arguments, whatever its length, in one write and a flush.
  // An unknown id writes nothing.
  void Write(uint32_t id, ...);
  void WriteV(uint32_t id, va_list args);
  // Writes 3001 and closes the file; later messages go to standard output.
  void Close();

  // The log's path in Windows form ("C:\\Orv\\Orv2Ld.log").
  const std::string& path() const { return path_; }
  bool toStandardOutput() const { return file_ == nullptr; }

  // The single instance every part of the provider writes to (null when none).
  static EventLog* Instance();
  static void SetInstance(EventLog* log);

 private:
  platform::ModuleHandle module_;
  std::string path_;
  std::mutex mu_;
  std::unique_ptr<platform::WritableFile> file_;
};

// Writes to the single instance when there is one.
void LogEvent(uint32_t id, ...);

}  // namespace orv::diag

#endif  // ORV_DIAG_EVENT_LOG_H_
