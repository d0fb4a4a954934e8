// The trace facility: the provider's developer-facing diagnostic output. One
// printf-like call, switched and filtered through the environment of the
// broker's process (ORV_DEBUG_LEVEL, ORV_DEBUG_CATEGORY, ORV_DEBUG_THREADID,
// ORV_DEBUG_TO_SCREEN, ORV_DEBUG_TO_FILE, ORV_DEBUG_FILENAME), written to a trace
// file, to standard output, or both. By default nothing is traced.
//
// Call sites gate every line themselves with a level mask and a category mask:
//   ORV_TRACE(0x1, 0x40, "\nProvider path is %s", dir);
//   ORV_TRACE_LEVEL(0x8, "\nResponse delayed...");   // level only
// A disabled trace costs two bit tests and no call.
#ifndef ORV_DIAG_TRACE_H_
#define ORV_DIAG_TRACE_H_

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orv::diag {

inline constexpr size_t kTraceBufferSize = 1024;
inline constexpr const char* kDefaultTraceName = "orvdebug.log";

class Trace {
 public:
  // Starts the facility unless it is started: reads the environment, opens the
  // trace file, writes the banner and machine information.
  static void Start(const char* name);
  // Writes the closing lines, closes the file, marks the facility not started.
  static void End();
  // Formats into a 1024-byte buffer (cut there), rewrites newlines for
  // ORV_DEBUG_THREADID, and writes. Starts the facility first when needed.
  static void Print(const char* format, ...) __attribute__((format(ORV_PRINTF_ARCHETYPE, 1, 2)));
  static void PrintV(const char* format, va_list args);

  static uint32_t level() { return level_.load(std::memory_order_relaxed); }
  static uint32_t category() { return category_.load(std::memory_order_relaxed); }
  static bool started() { return started_.load(std::memory_order_acquire); }
  // The file name in use (after ORV_DEBUG_FILENAME).
  static std::string fileName();

  // Readers of the environment, as the facility reads its settings. Each returns
  // whether the variable was present; `value` keeps its default otherwise.
  static bool ReadFlag(const char* name, int* value);
  static bool ReadNumber(const char* name, uint32_t* value);
  static bool ReadText(const char* name, const std::string& otherwise, std::string* value);

  static bool Wanted(uint32_t levelMask, uint32_t categoryMask) {
    return (level() & levelMask) && (category() & categoryMask);
  }
  static bool WantedLevel(uint32_t levelMask) { return (level() & levelMask) != 0; }

 private:
  static std::atomic<uint32_t> level_;
  static std::atomic<uint32_t> category_;
  static std::atomic<bool> started_;
};

}  // namespace orv::diag

#define ORV_TRACE(levelMask, categoryMask, ...)                                     \
  do {                                                                              \
    if (::orv::diag::Trace::Wanted((levelMask), (categoryMask))) ::orv::diag::Trace::Print(__VA_ARGS__); \
  } while (0)
#define ORV_TRACE_LEVEL(levelMask, ...)                                             \
  do {                                                                              \
    if (::orv::diag::Trace::WantedLevel(levelMask)) ::orv::diag::Trace::Print(__VA_ARGS__); \
  } while (0)

#endif  // ORV_DIAG_TRACE_H_
