/*
 * Checks the hex parser and formatter with tables of good and bad text and with a round trip from
 * bytes to text and back. The parser cases also pin down what happens to the output vector, which
 * has to be replaced on success and untouched on failure.
 */
#include "broker/hex.h"

#include <gtest/gtest.h>

namespace orv::broker {
namespace {

struct HexCase {
  const char* text;
  std::vector<uint8_t> bytes;
};

TEST(ParseHexTest, AcceptsPairsWithWhiteSpaceAnywhere) {
  const HexCase cases[] = {
      {"", {}},
      {"   \n\t", {}},
      {"2c000000", {0x2c, 0, 0, 0}},
      {"2C 00 01 00", {0x2c, 0, 1, 0}},
      {"ff\nFe\r\n\t0a", {0xff, 0xfe, 0x0a}},
      {"a b", {0xab}},  // a pair may be split by white space
      {"  01  ", {0x01}},
  };
  for (const HexCase& c : cases) {
    // The old content must vanish, even for empty text, which parses to no bytes.
    std::vector<uint8_t> out = {0x99};
    Status s = ParseHex(c.text, &out);
    ASSERT_TRUE(s.ok()) << c.text << ": " << s.ToString();
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}

TEST(ParseHexTest, RejectsBadInputAndLeavesOutputAlone) {
  const struct {
    const char* text;
    const char* mention;
  } cases[] = {
      {"0", "odd"},
      {"01 2", "odd"},
      {"0x2c", "'x' at position 1"},
      {"01,02", "',' at position 2"},
      {"zz", "'z' at position 0"},
      {"01\x01", "\\x01"},
  };
  for (const auto& c : cases) {
    // A marker byte that has to survive the failed parse.
    std::vector<uint8_t> out = {0x99};
    Status s = ParseHex(c.text, &out);
    EXPECT_EQ(s.code(), Status::kInvalidArgument) << c.text;
    // Only a fragment of the message is compared, so its other wording may change.
    EXPECT_NE(s.message().find(c.mention), std::string::npos) << s.message();
    EXPECT_EQ(out, std::vector<uint8_t>{0x99});
  }
}

TEST(FormatHexTest, RoundTripsAndBreaksLines) {
  const uint8_t bytes[] = {0x00, 0x7f, 0x80, 0xff, 0x10};
  EXPECT_EQ(FormatHex(protocol::ByteView(bytes, 5)), "00 7f 80 ff 10");
  EXPECT_EQ(FormatHex(protocol::ByteView(bytes, 5), 2), "00 7f\n80 ff\n10");
  EXPECT_EQ(FormatHex(protocol::ByteView()), "");
  std::vector<uint8_t> back;
  // Three bytes to a line puts a newline into the text, which the parser must skip like a space.
  ASSERT_TRUE(ParseHex(FormatHex(protocol::ByteView(bytes, 5), 3), &back).ok());
  EXPECT_EQ(back, std::vector<uint8_t>(bytes, bytes + 5));
}

}  // namespace
}  // namespace orv::broker
