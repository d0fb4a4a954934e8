// The agent's command-file reader: the text of a STEM.Q00 file as an agent
// finds it in its TRAN directory. Every text reads as some list of sections;
// each has a keyword that is neither empty, a comment nor "@END@", and the
// sections written back in the provider's form (CR LF, a comment for an absent
// value, "@END@" after each) read back as the same sections.
//
// Every value is also read as a put's time stamp: a value the date-time reader
// takes is written back by FormatDateTime as it was (an offset of "-0000" comes
// back as "+0000"), and reading it as a moment does not fail.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "landesk/agent/command_file.h"
#include "platform/clock.h"
#include "protocol/strings.h"

namespace {

void CheckDateTime(const std::string& value) {
  orv::protocol::CalendarTime t;
  int offset = 0;
  if (!orv::protocol::ParseDateTime(value, &t, &offset)) return;
  std::string expected = value;
  if (offset == 0) expected[23] = '+';
  if (orv::protocol::FormatDateTime(t, offset) != expected) std::abort();
  orv::platform::TimePoint moment;
  if (!orv::platform::ParseDateTimeString(value, &moment)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orv::agent::CommandSection;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<CommandSection> sections = orv::agent::ReadCommandFile(text);
  std::string again;
  for (const CommandSection& s : sections) {
    if (s.keyword.empty() || s.keyword[0] == ';' || s.keyword == "@END@") std::abort();
    again += s.keyword + "\r\n";
    for (const auto& v : s.values) {
      again += (v ? *v : std::string("; absent")) + "\r\n";
      if (v) CheckDateTime(*v);
    }
    again += "@END@\r\n";
  }
  const std::vector<CommandSection> reread = orv::agent::ReadCommandFile(again);
  if (reread.size() != sections.size()) std::abort();
  for (size_t i = 0; i < sections.size(); ++i)
    if (reread[i].keyword != sections[i].keyword || reread[i].values != sections[i].values) std::abort();
  return 0;
}
