// The trace facility. Settings live in process-wide state: the two masks and the
// started flag are atomics that every thread reads for its gate tests; the rest
// (output switches, the open file, the file name) is guarded by one mutex, which
// is also held for the writes, so that each message reaches each destination in
// one piece.
#include "diag/trace.h"

#include "util/no_destructor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "platform/thread.h"

namespace orv::diag {

std::atomic<uint32_t> Trace::level_{0};
std::atomic<uint32_t> Trace::category_{0};
std::atomic<bool> Trace::started_{false};

namespace {

// The level and category masks of the facility's own lines.
constexpr uint32_t kMilestone = 0x1;
constexpr uint32_t kDetail = 0x2;
constexpr uint32_t kTraceCategory = 0x1000;

// Environment values read as flags and numbers are cut at this size (with the NUL).
constexpr size_t kSettingBufferSize = 256;
// Machine information values are cut at this size (with the NUL).
constexpr size_t kMachineInfoBufferSize = 1024;

constexpr const char* kLevelVar = "ORV_DEBUG_LEVEL";
constexpr const char* kCategoryVar = "ORV_DEBUG_CATEGORY";
constexpr const char* kThreadIdVar = "ORV_DEBUG_THREADID";
constexpr const char* kToScreenVar = "ORV_DEBUG_TO_SCREEN";
constexpr const char* kToFileVar = "ORV_DEBUG_TO_FILE";
constexpr const char* kFileNameVar = "ORV_DEBUG_FILENAME";

// Everything but the masks and the started flag.
struct TraceState {
  std::mutex mu;
  bool toFile = false;    // guarded by mu
  bool toScreen = false;  // guarded by mu
  std::string fileName;   // guarded by mu
  std::unique_ptr<platform::WritableFile> file;  // guarded by mu
  // Read by every Print without the lock; written only under mu.
  std::atomic<bool> threadId{false};
};

TraceState& State() {
  static NoDestructor<TraceState> state;  // never destroyed: traces may come late in exit
  return *state;
}

std::optional<std::string> GetSetting(const char* name, size_t bufferSize) {
  std::optional<std::string> v = platform::Env::Current()->GetEnv(name);
  if (v && v->size() >= bufferSize) v->resize(bufferSize - 1);
  return v;
}

// A run of decimal (base 10) or hexadecimal (base 16) digits at *p, accumulated
// modulo 2^32; advances p. False when there is no digit.
bool ScanDigits(const char** p, int base, uint32_t* out) {
  uint32_t v = 0;
  const char* s = *p;
  const char* begin = s;
  for (;; ++s) {
    int d;
    if (*s >= '0' && *s <= '9') d = *s - '0';
    else if (base == 16 && *s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
    else if (base == 16 && *s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
    else break;
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  }
  if (s == begin) return false;
  *p = s;
  *out = v;
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A scanf-style integer conversion (%d for base 10, %X for base 16): leading
// white space, an optional sign, for base 16 an optional "0x"/"0X", digits. The
// result is the 32-bit pattern of the (possibly negated) value.
bool ScanInteger(const char* s, int base, uint32_t* out) {
  while (IsSpace(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = (*s++ == '-');
  if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    const char* after = s + 2;
    uint32_t v;
    if (ScanDigits(&after, 16, &v)) {
      *out = negative ? 0u - v : v;
      return true;
    }
  }
  uint32_t v;
  if (!ScanDigits(&s, base, &v)) return false;
  *out = negative ? 0u - v : v;
  return true;
}

// Formats into a buffer of kTraceBufferSize bytes; returns the text, cut at the buffer.
std::string_view FormatInto(char (&buf)[kTraceBufferSize], const char* format, va_list args) {
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n < 0) return {};
  return std::string_view(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
}

// Rewrites every "\n" of `text` as "\n%5d:" with the calling thread's id, into a
// buffer of kTraceBufferSize bytes; the result is cut at the buffer.
std::string_view RewriteWithThreadId(std::string_view text, char (&buf)[kTraceBufferSize]) {
  char prefix[32];
  int plen = std::snprintf(prefix, sizeof prefix, "\n%5d:", static_cast<int>(platform::CurrentThreadId()));
  const size_t cap = sizeof buf - 1;
  size_t n = 0;
  for (char c : text) {
    if (n == cap) break;
    if (c == '\n') {
      size_t k = std::min(static_cast<size_t>(plen), cap - n);
      std::memcpy(buf + n, prefix, k);
      n += k;
    } else {
      buf[n++] = c;
    }
  }
  buf[n] = '\0';
  return std::string_view(buf, n);
}

// The file-and-screen writer: one write per destination. Caller holds mu.
void WriteLocked(TraceState& st, std::string_view text) {
  if (text.empty()) return;
  if (st.toFile && st.file) {
    // The trace has nowhere to report its own failures, and a message it loses
    // must not change what the traced code does.
    st.file->Append(text).IgnoreError();
    st.file->Flush().IgnoreError();
  }
  if (st.toScreen) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

// Formats, rewrites and writes one message. Caller holds mu.
void PrintLocked(TraceState& st, const char* format, va_list args) {
  char buf[kTraceBufferSize];
  std::string_view text = FormatInto(buf, format, args);
  char rewritten[kTraceBufferSize];
  if (st.threadId.load(std::memory_order_relaxed)) text = RewriteWithThreadId(text, rewritten);
  WriteLocked(st, text);
}

// The facility's own gated lines, written while Start or End holds the lock.
__attribute__((format(ORV_PRINTF_ARCHETYPE, 4, 5))) void OwnLine(TraceState& st, uint32_t levelMask, uint32_t categoryMask,
                                                   const char* format, ...) {
  if (!Trace::Wanted(levelMask, categoryMask)) return;
  va_list args;
  va_start(args, format);
  PrintLocked(st, format, args);
  va_end(args);
}

std::string MachineValue(const char* name) {
  return GetSetting(name, kMachineInfoBufferSize).value_or(std::string());
}

}  // namespace

bool Trace::ReadFlag(const char* name, int* value) {
  std::optional<std::string> v = GetSetting(name, kSettingBufferSize);
  if (!v) return false;
  static const char* const kOn[] = {"TRUE", "YES", "true", "yes", "ON", "on", "1"};
  static const char* const kOff[] = {"FALSE", "NO", "false", "no", "OFF", "off", "0"};
  for (const char* word : kOn) {
    if (v->find(word) != std::string::npos) {
      *value = 1;
      return true;
    }
  }
  for (const char* word : kOff) {
    if (v->find(word) != std::string::npos) {
      *value = 0;
      return true;
    }
  }
  return true;
}

bool Trace::ReadNumber(const char* name, uint32_t* value) {
  std::optional<std::string> v = GetSetting(name, kSettingBufferSize);
  if (!v) return false;
  uint32_t n;
  if (v->find("0x") != std::string::npos) {
    // "0x%X": the value must begin with "0x", then a hexadecimal number.
    if (v->compare(0, 2, "0x") == 0 && ScanInteger(v->c_str() + 2, 16, &n)) *value = n;
  } else if (ScanInteger(v->c_str(), 10, &n)) {
    *value = n;
  }
  return true;
}

bool Trace::ReadText(const char* name, const std::string& otherwise, std::string* value) {
  std::optional<std::string> v = platform::Env::Current()->GetEnv(name);
  *value = v ? *v : otherwise;
  return v.has_value();
}

void Trace::Start(const char* name) {
  TraceState& st = State();
  std::lock_guard<std::mutex> lock(st.mu);
  if (started_.load(std::memory_order_relaxed)) return;
  platform::Env* env = platform::Env::Current();
  const std::string startTime = platform::CTimeString(env->Now());

  const std::string defaultName = (name != nullptr && name[0] != '\0') ? name : kDefaultTraceName;
  ReadText(kFileNameVar, defaultName, &st.fileName);
  int toFile = 0, toScreen = 0, threadId = 0;
  ReadFlag(kToFileVar, &toFile);
  ReadFlag(kToScreenVar, &toScreen);
  ReadFlag(kThreadIdVar, &threadId);
  uint32_t category = 0, level = 0;
  ReadNumber(kCategoryVar, &category);
  ReadNumber(kLevelVar, &level);

  st.toFile = toFile != 0;
  st.toScreen = toScreen != 0;
  st.threadId.store(threadId != 0, std::memory_order_relaxed);
  category_.store(category, std::memory_order_relaxed);
  level_.store(level, std::memory_order_relaxed);

  st.file.reset();
  if (st.toFile) {
    // The name may be given in Windows form; a plain name is relative to the
    // current directory.
    const std::string hostPath =
        platform::IsWindowsPath(st.fileName) ? platform::ToHostPath(st.fileName) : st.fileName;
    if (!env->NewWritableFile(hostPath, platform::Env::OpenMode::kAppend, &st.file).ok()) {
      st.file.reset();
      st.toFile = false;
    }
  }
  started_.store(true, std::memory_order_release);

  OwnLine(st, kMilestone, kTraceCategory,
          "\n\n\n/------------------------------------------------------------------------------\\");
  OwnLine(st, kMilestone, kTraceCategory, "\nStart Time: %s\n", startTime.c_str());
  OwnLine(st, kMilestone, kTraceCategory, "\n\n\t/---------- MACHINE INFO -----------\\");
  OwnLine(st, kDetail, kTraceCategory, "\n\t%s=%s", kFileNameVar, st.fileName.c_str());
  OwnLine(st, kDetail, kTraceCategory, "\n\t%s=%d", kToFileVar, st.toFile ? 1 : 0);
  OwnLine(st, kDetail, kTraceCategory, "\n\t%s=%d", kToScreenVar, st.toScreen ? 1 : 0);
  OwnLine(st, kDetail, kTraceCategory, "\n\t%s=%d", kThreadIdVar, threadId != 0 ? 1 : 0);
  OwnLine(st, kDetail, kTraceCategory, "\n\t%s=x%08X", kCategoryVar, category);
  OwnLine(st, kDetail, kTraceCategory, "\n\t%s=x%08X", kLevelVar, level);
  OwnLine(st, kMilestone, kTraceCategory, "\n\tCOMPUTERNAME=%s", MachineValue("COMPUTERNAME").c_str());
  OwnLine(st, kMilestone, kTraceCategory, "\n\tOS=%s", MachineValue("OS").c_str());
  OwnLine(st, kMilestone, kTraceCategory, "\n\tUSERNAME=%s", MachineValue("USERNAME").c_str());
  OwnLine(st, kMilestone, kTraceCategory, "\n\tUSERDOMAIN=%s", MachineValue("USERDOMAIN").c_str());
  OwnLine(st, kMilestone, kTraceCategory, "\n\t\\-----------------------------------/\n\n");
}

void Trace::End() {
  TraceState& st = State();
  std::lock_guard<std::mutex> lock(st.mu);
  // Ending a facility that is not started writes nothing (and creates no file).
  if (!started_.load(std::memory_order_relaxed)) return;
  const std::string endTime = platform::CTimeString(platform::Env::Current()->Now());
  OwnLine(st, kMilestone, kTraceCategory, "\nEnd   Time: %s\n", endTime.c_str());
  OwnLine(st, kMilestone, kTraceCategory,
          "\n\\------------------------------------------------------------------------------/");
  started_.store(false, std::memory_order_release);
  if (st.file) {
    st.file->Close().IgnoreError();  // the trace has ended: nothing is left to tell
    st.file.reset();
  }
  st.toFile = false;
  st.toScreen = false;
  std::string().swap(st.fileName);  // an idle facility holds no memory
}

void Trace::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintV(format, args);
  va_end(args);
}

void Trace::PrintV(const char* format, va_list args) {
  if (!started()) Start(nullptr);
  TraceState& st = State();
  // Format and rewrite outside the lock; only the writes are serialised.
  char buf[kTraceBufferSize];
  std::string_view text = FormatInto(buf, format, args);
  char rewritten[kTraceBufferSize];
  if (st.threadId.load(std::memory_order_relaxed)) text = RewriteWithThreadId(text, rewritten);
  std::lock_guard<std::mutex> lock(st.mu);
  WriteLocked(st, text);
}

std::string Trace::fileName() {
  TraceState& st = State();
  std::lock_guard<std::mutex> lock(st.mu);
  return st.fileName;
}

}  // namespace orv::diag
