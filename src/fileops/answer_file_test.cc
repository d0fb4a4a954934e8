/*
 * Checks the answer reader on texts held in memory: first AnswerFile's search for return-code
 * blocks and its bounded line reading, then the number parser, then the splitting of value lines
 * by AnswerFields. The search functions return true when nothing was found, while
 * GetNextReturnCodeLine returns true when it has a line, so the expectations change sense between
 * them.
 */
#include "fileops/answer_file.h"

#include <gtest/gtest.h>

#include <string>

namespace orv::fileops {
namespace {

using Kind = AnswerFields::Kind;

const std::string kStamp = "2026-12-15T11:44:17.000+0000";

TEST(AnswerFileTest, ReturnCodeBlocksInOrder) {
  // The second marker stands inside a longer line and still opens a block. The search for it
  // starts after 22 and passes over the first @END@ line.
  AnswerFile f("junk\r\n@RC@\r\n22\r\n@END@\r\nmore @RC@ here\r\n0\r\n@END@\r\n");
  uint32_t code = 99;
  ASSERT_FALSE(f.GetNextReturnCode(&code));
  EXPECT_EQ(code, 22u);
  ASSERT_FALSE(f.GetNextReturnCode(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(f.GetNextReturnCode(&code));  // no third block
}

TEST(AnswerFileTest, BlocksThatLackTheirCode) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "empty file"},
      {"0\r\n@END@\r\n", "no @RC@ line"},
      {"@RC@\r\n", "the file ends after @RC@"},
      {"@RC@\r\n@END@\r\n", "@END@ where the code belongs"},
  };
  for (const Case& c : cases) {
    AnswerFile f(c.text);
    uint32_t code = 7;
    EXPECT_TRUE(f.GetNextReturnCode(&code)) << c.why;
  }
}

TEST(AnswerFileTest, LineFeedAloneAndCarriageReturnLineFeedBothEndLines) {
  AnswerFile lf("@RC@\n5\n@END@\n");
  AnswerFile crlf("@RC@\r\n5\r\n@END@\r\n");
  uint32_t a = 0, b = 0;
  ASSERT_FALSE(lf.GetNextReturnCode(&a));
  ASSERT_FALSE(crlf.GetNextReturnCode(&b));
  EXPECT_EQ(a, 5u);
  EXPECT_EQ(b, 5u);
}

TEST(AnswerFileTest, LongLinesAreReadInPieces) {
  // 300 characters read with room for 254: one piece of 254, then the rest.
  const std::string longLine(300, 'x');
  // The second piece is 46 characters and the line feed, which is removed, hence the 46 below.
  AnswerFile f("@RC@\r\n0\r\n" + longLine + "\r\n@END@\r\n");
  uint32_t code = 1;
  ASSERT_FALSE(f.GetNextReturnCode(&code));
  std::string line;
  ASSERT_TRUE(f.GetNextReturnCodeLine(&line, kValueLineSize));
  EXPECT_EQ(line.size(), 254u);
  ASSERT_TRUE(f.GetNextReturnCodeLine(&line, kValueLineSize));
  EXPECT_EQ(line.size(), 46u);
  EXPECT_FALSE(f.GetNextReturnCodeLine(&line, kValueLineSize));  // @END@
  EXPECT_FALSE(f.GetNextReturnCodeLine(&line, kValueLineSize));  // end of file
  // Both calls returned false; the empty line is what sets the end of the file apart from an @END@
  // line.
  EXPECT_TRUE(line.empty());
}

TEST(AnswerFileTest, AnRcMarkerPastTheFirstPieceIsNotSeen) {
  // The marker is looked for piece by piece (127 characters): one split across
  // two pieces is missed, as the provider's reader misses it.
  const std::string text = std::string(125, ' ') + "@RC@\r\n";
  // The first piece takes 125 blanks and "@R", the second starts with "C@", so neither holds the
  // whole marker.
  AnswerFile f(text);
  EXPECT_TRUE(f.FindNextReturnCodeBlock());
}

TEST(AnswerFileTest, NumbersAsTheRuntimeReadsThem) {
  EXPECT_EQ(ParseAnswerU32("  42abc"), 42u);
  EXPECT_EQ(ParseAnswerU32("abc"), 0u);
  EXPECT_EQ(ParseAnswerU32(""), 0u);
  EXPECT_EQ(ParseAnswerU32("99999999999"), 0xFFFFFFFFu);
  // This is the largest 64-bit value itself, reached digit by digit without the overflow branch.
  EXPECT_EQ(ParseAnswerU64("18446744073709551615"), UINT64_MAX);
  // One more than 32 bits can hold, so it shows that the 64-bit parser does not clamp early.
  EXPECT_EQ(ParseAnswerU64("4294967296"), 4294967296ull);
}

TEST(AnswerFieldsTest, QueryEntryLine) {
  const std::vector<AnswerFields::Spec> entry = {
      {Kind::kField, 23}, {Kind::kField, 23}, {Kind::kStamp, 28}, {Kind::kLast, 254}};
  const AnswerFields f("1,1024," + kStamp + ",A.TXT", entry);
  EXPECT_EQ(f.count(), 4u);
  EXPECT_EQ(f.u32(0), 1u);
  EXPECT_EQ(f.u64(1), 1024u);
  EXPECT_EQ(f.text(2), kStamp);
  EXPECT_EQ(f.text(3), "A.TXT");

  const AnswerFields spaced("32,10," + kStamp + ",MY FILE.TXT", entry);
  EXPECT_EQ(spaced.text(3), "MY");  // the last field ends at white space
}

TEST(AnswerFieldsTest, MissingAndMalformedFields) {
  const std::vector<AnswerFields::Spec> exec = {{Kind::kField, 23}, {Kind::kLast, 23}};
  struct Case {
    const char* line;
    size_t count;
    uint32_t first;
    uint32_t second;
  } cases[] = {
      {"0,5", 2, 0, 5},
      {"7", 1, 7, 0},       // the second field is missing
      {"x,y", 2, 0, 0},     // fields without digits read 0
      {",5", 0, 0, 0},      // an empty first field ends the line's fields
      {"3'x,5", 1, 3, 0},   // an apostrophe ends a field, and no comma follows it
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const AnswerFields f(c.line, exec);
    // The count is needed beside the values: "7" and "x,y" both give 0 for the second field, but
    // only in "x,y" was that field present.
    EXPECT_EQ(f.count(), c.count) << c.line;
    EXPECT_EQ(f.u32(0), c.first) << c.line;
    EXPECT_EQ(f.u32(1), c.second) << c.line;
  }
}

TEST(AnswerFieldsTest, FieldsAreCutAtTheirRoom) {
  const std::vector<AnswerFields::Spec> volume = {{Kind::kField, 254}, {Kind::kField, 15}, {Kind::kLast, 23}};
  const std::string longName(40, 'N');
  // The 20 slashes are cut to 15, and the name after them is still found because splitting goes on
  // from the uncut end.
  const AnswerFields f("C:\\," + std::string(20, '/') + "," + longName, volume);
  EXPECT_EQ(f.text(1).size(), 15u);
  EXPECT_EQ(f.text(2).size(), 23u);
}

TEST(AnswerFieldsTest, AStampThatEndsEarlyGivesWhatItHolds) {
  // Only 7 characters are left where the stamp begins, so it takes those and still counts as a
  // field.
  const AnswerFields f("0,10,2026-12", {{Kind::kField, 23}, {Kind::kField, 23}, {Kind::kStamp, 28}});
  EXPECT_EQ(f.count(), 3u);
  EXPECT_EQ(f.text(2), "2026-12");
}

}  // namespace
}  // namespace orv::fileops
