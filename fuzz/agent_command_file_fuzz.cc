// The agent's command-file reader: the text of a STEM.Q00 file as an agent
// finds it in its TRAN directory. Every text reads as some list of sections;
// each has a keyword that is neither empty, a comment nor "@END@", and the
// sections written back in the provider's form (CR LF, a comment for an absent
// value, "@END@" after each) read back as the same sections.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "landesk/agent/command_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orv::agent::CommandSection;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<CommandSection> sections = orv::agent::ReadCommandFile(text);
  std::string again;
  for (const CommandSection& s : sections) {
    if (s.keyword.empty() || s.keyword[0] == ';' || s.keyword == "@END@") std::abort();
    again += s.keyword + "\r\n";
    for (const auto& v : s.values) again += (v ? *v : std::string("; absent")) + "\r\n";
    again += "@END@\r\n";
  }
  const std::vector<CommandSection> reread = orv::agent::ReadCommandFile(again);
  if (reread.size() != sections.size()) std::abort();
  for (size_t i = 0; i < sections.size(); ++i)
    if (reread[i].keyword != sections[i].keyword || reread[i].values != sections[i].values) std::abort();
  return 0;
}
