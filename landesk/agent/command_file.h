// The reader of a command file: the text the provider leaves for an agent as
// STEM.Q00 in its server's TRAN directory.
//
// A command file is 8-bit text in lines ending in CR LF (LF alone is accepted
// too). It holds sections: a keyword line ("@ADD_DIR@", "@REMOTE@" ...), the
// section's value lines in the order its kind fixes, and a line "@END@". A line
// beginning with ";" inside a section is a comment the provider writes in place
// of a value it could not supply: the value is absent and its line missing.
//
// Between sections, empty lines, comment lines and a stray "@END@" are passed
// over; any other line opens a section, known keyword or not (the executor
// skips the sections it does not know). A section the file ends inside counts
// as ended there.
// Keyword and "@END@" lines may carry trailing blanks; value lines are kept as
// they are, apart from their line end.
//
// Reading cannot fail: every text is some list of sections.
#ifndef ORV_LANDESK_AGENT_COMMAND_FILE_H_
#define ORV_LANDESK_AGENT_COMMAND_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::agent {

struct CommandSection {
  std::string keyword;  // "@ADD_DIR@", as written
  // One element per value line, in file order; a comment line in place of a
  // value is an absent element (nullopt).
  std::vector<std::optional<std::string>> values;
};

std::vector<CommandSection> ReadCommandFile(std::string_view text);

}  // namespace orv::agent

#endif  // ORV_LANDESK_AGENT_COMMAND_FILE_H_
