// ConsoleModelFile: the current model of one console model file, read again
// when the file changes.
//
// Current() looks at the file's modification time and size at every call and
// parses the file again when either changed; otherwise it answers the model it
// made last. A file changed within the timestamp granularity of the file system
// could keep both, so while the file's modification time is less than
// kSettleTime before the last read, each call also compares the file's content
// with what it read. A missing file gives the empty console; a file that cannot
// be read or parsed gives the empty console and one line on stderr naming the
// problem, once per change of the file. A model read from a file records the
// programs it starts (ConsoleModel::RunApplication) in "run/console-run.log" in
// the file's folder: `$ORV_PREFIX/run/console-run.log` for the prefix's file.
//
// Models handed out are never changed: objects holding one keep answering from
// it after the file changed. Thread safe: calls are serialised by a mutex.
#ifndef ORV_CONSOLE_CONSOLE_MODEL_FILE_H_
#define ORV_CONSOLE_CONSOLE_MODEL_FILE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "landesk/console/console_model.h"
#include "platform/env.h"

namespace orv::console {

class ConsoleModelFile {
 public:
  // How long after a change the file's stamp is trusted alone.
  static constexpr std::chrono::milliseconds kSettleTime{100};

  // The file `path()` gives, asked at every call (so that ORV_PREFIX may change
  // between calls, as tests do).
  explicit ConsoleModelFile(std::function<std::string()> path);

  ConsoleModelFile(const ConsoleModelFile&) = delete;
  ConsoleModelFile& operator=(const ConsoleModelFile&) = delete;

  // The file of the prefix: `$ORV_PREFIX/console.json`. One for the library.
  static ConsoleModelFile& OfPrefix();
  // "$ORV_PREFIX/console.json".
  static std::string PrefixModelPath();

  // The model of the file's current content; never null.
  std::shared_ptr<const ConsoleModel> Current();

 private:
  struct Stamp {
    bool exists = false;
    platform::TimePoint mtime{};
    uint64_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp StampOf(const std::string& path);
  // Reads and parses the file; the empty console, reported, when that fails.
  void Reload(const std::string& path, const Stamp& stamp);

  const std::function<std::string()> pathOf_;
  std::mutex mu_;
  bool loaded_ = false;  // path_ and stamp_ describe model_
  std::string path_;
  Stamp stamp_;
  std::shared_ptr<const ConsoleModel> model_;
  // While the stamp is not settled: the content model_ was made from.
  bool unsettled_ = false;
  std::string text_;
};

}  // namespace orv::console

#endif  // ORV_CONSOLE_CONSOLE_MODEL_FILE_H_
