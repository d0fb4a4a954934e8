#include "landesk/agent/command_file.h"

namespace orv::agent {

namespace {

// The next line of `text` from `*pos`, without its LF and one CR before it.
std::string_view NextLine(std::string_view text, size_t* pos) {
  const size_t start = *pos;
  size_t end = text.find('\n', start);
  if (end == std::string_view::npos) {
    end = text.size();
    *pos = text.size();
  } else {
    *pos = end + 1;
  }
  std::string_view line = text.substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsComment(std::string_view line) { return !line.empty() && line.front() == ';'; }

}  // namespace

std::vector<CommandSection> ReadCommandFile(std::string_view text) {
  std::vector<CommandSection> sections;
  CommandSection* open = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view line = NextLine(text, &pos);
    if (open == nullptr) {
      const std::string_view keyword = TrimTrailingBlanks(line);
      // A stray "@END@" closes nothing: it must not open a section that would
      // swallow the next one.
      if (keyword.empty() || IsComment(line) || keyword == "@END@") continue;
      sections.push_back(CommandSection{std::string(keyword), {}});
      open = &sections.back();
    } else if (TrimTrailingBlanks(line) == "@END@") {
      open = nullptr;
    } else if (IsComment(line)) {
      open->values.emplace_back(std::nullopt);
    } else {
      open->values.emplace_back(std::string(line));
    }
  }
  return sections;
}

}  // namespace orv::agent
