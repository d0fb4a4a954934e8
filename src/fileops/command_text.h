// CommandText: the text of a command file as the agents read it — sections of a
// keyword line, value lines and "@END@", every line ending in carriage return and
// line feed (the file is written as text on Windows). A value the provider cannot
// supply is replaced by a comment line beginning with ";". A carriage return or
// line feed inside a value is written as a space, so that a request string can
// never end its line early and pass for lines of its own.
#ifndef ORV_FILEOPS_COMMAND_TEXT_H_
#define ORV_FILEOPS_COMMAND_TEXT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::fileops {

// Comments written in place of absent request strings.
inline constexpr const char* kMissingDirectory = "; Broker error. Directory path string is missing.";
inline constexpr const char* kMissingFile = "; Broker error. File path string is missing.";
inline constexpr const char* kMissingWorkingDirectory = "; Broker error. Working directory is missing.";
inline constexpr const char* kMissingApplication = "; Broker error. Application string is missing.";
inline constexpr const char* kMissingCommandLine = "; Broker error. Command line string is missing.";
inline constexpr const char* kMissingSource = "; Broker error. Source path string is missing.";
inline constexpr const char* kMissingTarget = "; Broker error. Target path string is missing.";
inline constexpr const char* kMissingPutSource = "; Broker error. Missing source path string.";
inline constexpr const char* kMissingPutTarget = "; Broker error. Missing target path string.";

class CommandText {
 public:
  explicit CommandText(std::string* out) : out_(out) {}
  void Line(std::string_view line);
  // `value`, or `comment` when it is absent.
  void Value(const std::optional<std::string>& value, const char* comment);
  void End() { Line("@END@"); }

 private:
  std::string* out_;
};

// A section of one path value: keyword, the path (or `comment`), "@END@".
void WritePathSection(std::string* out, const char* keyword, const std::optional<std::string>& path,
                      const char* comment);

// The words of a command line: separated by spaces only (a tab stays inside its
// word), leading white space skipped before each word.
std::vector<std::string> CommandLineWords(const std::string& commandLine);

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_COMMAND_TEXT_H_
