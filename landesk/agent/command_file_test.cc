// The command-file reader over texts as the provider writes them (CR LF) and
// as they may arrive otherwise (LF alone, no final line end, comments, stray
// lines).
#include "landesk/agent/command_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orv::agent {
namespace {

using Values = std::vector<std::optional<std::string>>;

TEST(CommandFileTest, SectionsInOrderWithTheirValues) {
  // The middle section has no value lines at all, which must give an empty list and not take lines
  // from its neighbour.
  const std::string text =
      "@ADD_DIR@\r\nC:\\NEW\r\n@END@\r\n"
      "@GET_FILE_INFO@\r\n@END@\r\n"
      "@REMOTE@\r\nD:\\WORK\r\nD:\\BIN\\TOOL.EXE\r\n-a\r\nb\r\n@END@\r\n";
  const std::vector<CommandSection> s = ReadCommandFile(text);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].keyword, "@ADD_DIR@");
  EXPECT_EQ(s[0].values, (Values{"C:\\NEW"}));
  EXPECT_EQ(s[1].keyword, "@GET_FILE_INFO@");
  EXPECT_TRUE(s[1].values.empty());
  EXPECT_EQ(s[2].keyword, "@REMOTE@");
  // The outer parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(s[2].values, (Values{"D:\\WORK", "D:\\BIN\\TOOL.EXE", "-a", "b"}));
}

TEST(CommandFileTest, ACommentStandsForAnAbsentValue) {
  const std::vector<CommandSection> s = ReadCommandFile(
      "@REMOTE@\r\n; Broker error. Working directory is missing.\r\nC:\\T.EXE\r\n"
      "; Broker error. Command line string is missing.\r\n@END@\r\n");
  ASSERT_EQ(s.size(), 1u);
  // An absent value keeps its place, so the program is still at index 1, where the executor looks
  // for it.
  EXPECT_EQ(s[0].values, (Values{std::nullopt, "C:\\T.EXE", std::nullopt}));
}

TEST(CommandFileTest, LineEndsAndBlanks) {
  // Each text holds exactly one section with the same keyword, so the loop can check count and
  // keyword alike and only the values differ.
  struct Case {
    const char* what;
    std::string text;
    Values values;
  } cases[] = {
      {"LF alone", "@FILE_DELETE@\nC:\\A.TXT\n@END@\n", {"C:\\A.TXT"}},
      {"no final line end", "@FILE_DELETE@\r\nC:\\A.TXT\r\n@END@", {"C:\\A.TXT"}},
      {"the file ends inside the section", "@FILE_DELETE@\r\nC:\\A.TXT", {"C:\\A.TXT"}},
      {"an empty value line is a value", "@FILE_DELETE@\r\n\r\n@END@\r\n", {""}},
      {"a value keeps its blanks", "@FILE_DELETE@\r\nC:\\A B \r\n@END@\r\n", {"C:\\A B "}},
      {"keyword and end with trailing blanks", "@FILE_DELETE@  \r\nC:\\A\r\n@END@ \t\r\n", {"C:\\A"}},
  };
  for (const Case& c : cases) {
    const std::vector<CommandSection> s = ReadCommandFile(c.text);
    ASSERT_EQ(s.size(), 1u) << c.what;
    EXPECT_EQ(s[0].keyword, "@FILE_DELETE@") << c.what;
    EXPECT_EQ(s[0].values, c.values) << c.what;
  }
}

TEST(CommandFileTest, BetweenSectionsOnlyKeywordLinesCount) {
  const std::vector<CommandSection> s = ReadCommandFile(
      "\r\n; a note\r\n@END@\r\n@DELETE_DIR@\r\nC:\\OLD\r\n@END@\r\n\r\n@BOGUS@\r\nx\r\n@END@\r\n@ADD_DIR@\r\nC:\\N\r\n@END@\r\n");
  ASSERT_EQ(s.size(), 3u) << "a stray @END@ opens nothing";
  // Had the stray "@END@" opened a section, that section would have run to the next "@END@" and
  // taken "@DELETE_DIR@" as a value. There would still be three sections, so this keyword is what
  // tells the two readings apart.
  EXPECT_EQ(s[0].keyword, "@DELETE_DIR@");
  EXPECT_EQ(s[1].keyword, "@BOGUS@");
  EXPECT_EQ(s[1].values, (Values{"x"}));
  EXPECT_EQ(s[2].keyword, "@ADD_DIR@");
  EXPECT_EQ(s[2].values, (Values{"C:\\N"}));
}

TEST(CommandFileTest, EmptyText) {
  EXPECT_TRUE(ReadCommandFile("").empty());
  // Text that is not empty may still hold no section: blank lines outside a section are skipped.
  EXPECT_TRUE(ReadCommandFile("\r\n\r\n").empty());
}

}  // namespace
}  // namespace orv::agent
