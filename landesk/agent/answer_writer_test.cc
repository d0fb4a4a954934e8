// The answer blocks, compared with the bytes the provider's reader expects,
// written out by hand.
#include "landesk/agent/answer_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace orv::agent {
namespace {

// It is 28 characters long, the same width as the blank field that stands for a missing time in
// the last block of the first test.
const std::string kStamp = "2026-01-15T10:00:00.000+0000";

TEST(AnswerWriterTest, BlocksOfEveryKind) {
  AnswerWriter w;
  w.Code(20);
  // Attributes go in as bits and come out in decimal: 0x63 is 99, 0x27 is 39.
  w.Query(0, {{0x63, 0, kStamp, "TOOLS"}, {0x27, 1024, kStamp, "A B.EXE"}});
  w.FileSystems(0, {{"C:\\", "\\", "C:", 1000000, 250000, 255, 0x06, "NTFS"}});
  w.Execution(0, 5);
  w.Get(2, 0, std::string(28, ' '));
  EXPECT_EQ(w.text(),
            "@RC@\r\n20\r\n@END@\r\n"
            "@RC@\r\n0\r\n99,0,2026-01-15T10:00:00.000+0000,TOOLS\r\n"
            "39,1024,2026-01-15T10:00:00.000+0000,A B.EXE\r\n@END@\r\n"
            "@RC@\r\n0\r\nC:\\,\\,C:,1000000,250000,255,6,NTFS\r\n@END@\r\n"
            "@RC@\r\n0,5\r\n@END@\r\n"
            "@RC@\r\n2,0,                            \r\n@END@\r\n");
}

TEST(AnswerWriterTest, EmptyListsKeepTheCodeLine) {
  AnswerWriter w;
  w.Query(21, {});
  w.FileSystems(0, {});
  EXPECT_EQ(w.text(), "@RC@\r\n21\r\n@END@\r\n@RC@\r\n0\r\n@END@\r\n");
}

TEST(AnswerWriterTest, NoLineIsLongerThanTheReaderTakes) {
  AnswerWriter w;
  // The length needs more than 32 bits, and the 300-character name pushes the line past its limit.
  w.Query(0, {{0x23, 4294967296ull * 1000, kStamp, std::string(300, 'N')}});
  const std::string& t = w.text();
  // The pattern is five characters long, so `start` is the first character of the value line after
  // the code line.
  const size_t start = t.find("\r\n0\r\n") + 5;
  const std::string line = t.substr(start, t.find("\r\n", start) - start);
  EXPECT_EQ(line.size(), kMaxValueLine);
  EXPECT_EQ(line.substr(0, 50), "35,4294967296000,2026-01-15T10:00:00.000+0000,NNNN");
}

TEST(AnswerWriterTest, FieldsBeforeTheLastCarryNoCommaOrApostrophe) {
  AnswerWriter w;
  w.FileSystems(0, {{"C:\\", "\\", "JOE'S,DISK", 1, 1, 255, 0, "FS,X"}});
  // The comma in "FS,X" stays because no field follows it.
  EXPECT_EQ(w.text(), "@RC@\r\n0\r\nC:\\,\\,JOE_S_DISK,1,1,255,0,FS,X\r\n@END@\r\n");
}

}  // namespace
}  // namespace orv::agent
