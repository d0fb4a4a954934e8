#include "fileops/command_text.h"

namespace orv::fileops {
namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

void CommandText::Line(std::string_view line) {
  // A line end inside a request string would split its value line in two and
  // let the rest pass for lines of the command file: it is written as a space.
  for (char c : line) out_->push_back(c == '\r' || c == '\n' ? ' ' : c);
  out_->append("\r\n");
}

void CommandText::Value(const std::optional<std::string>& value, const char* comment) {
  if (value) {
    Line(*value);
  } else {
    Line(comment);
  }
}

void WritePathSection(std::string* out, const char* keyword, const std::optional<std::string>& path,
                      const char* comment) {
  CommandText text(out);
  text.Line(keyword);
  text.Value(path, comment);
  text.End();
}

std::vector<std::string> CommandLineWords(const std::string& commandLine) {
  std::vector<std::string> words;
  size_t pos = 0;
  for (;;) {
    while (pos < commandLine.size() && IsWhiteSpace(commandLine[pos])) ++pos;
    if (pos >= commandLine.size()) break;
    const size_t space = commandLine.find(' ', pos);
    const size_t end = space == std::string::npos ? commandLine.size() : space;
    words.push_back(commandLine.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

}  // namespace orv::fileops
