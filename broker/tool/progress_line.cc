/*
 * Builds the text for a wait and redraws it in place on one line. WaitingText shortens what is
 * waited for, and Show cuts whatever is still too wide. Show and Clear share shown_, the length of
 * the last text, which says how many blanks erase it.
 */
#include "broker/tool/progress_line.h"

namespace orv::broker::tool {

std::string SecondsText(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%03lld", ms / 1000, ms % 1000);
  // The remainder is nonzero, so a nonzero digit stops the loop before the point: 1.500 becomes
  // 1.5.
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  return s + " s";
}

std::string WaitingText(const std::string& what, std::chrono::milliseconds waited, std::chrono::milliseconds timeout,
                        size_t columns) {
  static constexpr const char kHead[] = "waiting for ";
  static constexpr const char kEllipsis[] = "...";
  const std::string tail = " (" + std::to_string(waited.count() / 1000) + " s, timeout " + SecondsText(timeout) + ")";
  std::string middle = what;
  const size_t fixed = sizeof kHead - 1 + tail.size();
  if (columns > 0 && fixed + middle.size() >= columns) {
    // 50 columns, 34 of them fixed, leave 49 - 34 - 3 = 12; comparing first avoids unsigned
    // wrap-around.
    const size_t room = columns - 1 > fixed + (sizeof kEllipsis - 1) ? columns - 1 - fixed - (sizeof kEllipsis - 1) : 0;
    middle = middle.substr(0, room) + kEllipsis;
  }
  return kHead + middle + tail;
}

void ProgressLine::Show(std::string text) {
  if (columns_ > 0 && text.size() >= columns_) text.resize(columns_ - 1);
  std::string line = "\r" + text;
  if (text.size() < shown_) line.append(shown_ - text.size(), ' ');
  shown_ = text.size();
  std::fputs(line.c_str(), stream_);
  std::fflush(stream_);
}

void ProgressLine::Clear() {
  if (shown_ == 0) return;
  const std::string line = "\r" + std::string(shown_, ' ') + "\r";
  shown_ = 0;
  std::fputs(line.c_str(), stream_);
  std::fflush(stream_);
}

}  // namespace orv::broker::tool
