// The line orvbroker shows on standard error while it waits long for a
// confirmation (the file and execute commands, whose answers come once an agent
// on each target system has answered):
//
//   waiting for 3 systems to answer ORV_EXEC_REMOTE (12 s, timeout 600 s)
//
// The line overwrites itself (carriage return, then blanks over what is left of
// the longer line before) and is cleared when the wait ends, so nothing of it
// stays among the answer's lines. The context shows it only when standard error
// is a terminal; the line is kept within the terminal's width so that the
// carriage return reaches its start.
#ifndef ORV_BROKER_TOOL_PROGRESS_LINE_H_
#define ORV_BROKER_TOOL_PROGRESS_LINE_H_

#include <chrono>
#include <cstdio>
#include <string>

namespace orv::broker::tool {

// A duration in seconds as the progress line and the time-out message give it:
// "600 s", "1.5 s", "0.05 s".
std::string SecondsText(std::chrono::milliseconds duration);

// "waiting for <what> (<whole seconds waited> s, timeout <timeout>)". With
// `columns` (0: no limit) the text stays below that width: `what` is shortened
// and ends in "...", the times in parentheses are kept.
std::string WaitingText(const std::string& what, std::chrono::milliseconds waited, std::chrono::milliseconds timeout,
                        size_t columns = 0);

// One self-overwriting line on `stream` (which it does not own).
class ProgressLine {
 public:
  // `columns`: the terminal's width (0: unknown); a text is cut below it.
  explicit ProgressLine(std::FILE* stream, size_t columns = 0) : stream_(stream), columns_(columns) {}
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows `text` in place of what the line showed.
  void Show(std::string text);
  // Blanks the line and leaves the cursor at its start; nothing when the line
  // shows nothing.
  void Clear();

 private:
  std::FILE* stream_;
  size_t columns_;
  size_t shown_ = 0;  // characters on the line now
};

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_PROGRESS_LINE_H_
