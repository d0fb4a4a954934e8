// The serve line protocol: requests as their lines, the lines refused, and
// answers with and without a failure's message.
#include "broker/serve_line.h"

#include <gtest/gtest.h>

namespace orv::broker {
namespace {

// Parses each line and formats the result again. Lines already in normal form must come back
// unchanged; the others show what is normalized: leading zeros, the order of flags and the case of
// hex digits.
TEST(ServeLineTest, RequestsAndTheirLines) {
  struct Case {
    const char* line;
    ServeVerb verb;
    const char* formatted;  // FormatServeRequest of the parsed request; null: the line itself
  } cases[] = {
      {"load C:\\Program Files\\Orv2Ld\\Orv2Ld.dll", ServeVerb::kLoad, nullptr},
      {"unload", ServeVerb::kUnload, nullptr},
      {"info", ServeVerb::kInfo, nullptr},
      {"send 5000 - 2c00ff", ServeVerb::kSend, nullptr},
      {"send 0010 no-retry,keep 2C00FF", ServeVerb::kSend, "send 10 keep,no-retry 2c00ff"},
      {"post 120000 keep -", ServeVerb::kPost, nullptr},
      {"await 3", ServeVerb::kAwait, nullptr},
      {"receive 00", ServeVerb::kReceive, nullptr},
      {"receive-repeat 2000 2c00ff", ServeVerb::kReceiveRepeat, nullptr},
      {"receive-repeat 007 2C00", ServeVerb::kReceiveRepeat, "receive-repeat 7 2c00"},
      {"receive-repeat 0 -", ServeVerb::kReceiveRepeat, nullptr},
      {"receive-unreadable 2c00", ServeVerb::kReceiveUnreadable, nullptr},
      {"delete-receive 7FC370068A70", ServeVerb::kDeleteReceive, "delete-receive 7fc370068a70"},
      {"delete-receive foreign", ServeVerb::kDeleteReceive, nullptr},
      {"indication 100", ServeVerb::kIndication, nullptr},
      {"keep-indications 1", ServeVerb::kKeepIndications, nullptr},
      {"return 0", ServeVerb::kReturn, nullptr},
      {"stats", ServeVerb::kStats, nullptr},
      {"hold-callback", ServeVerb::kHoldCallback, nullptr},
      {"held-codes", ServeVerb::kHeldCodes, nullptr},
      {"quit", ServeVerb::kQuit, nullptr},
  };
  for (const Case& c : cases) {
    ServeRequest r;
    const Status s = ParseServeRequest(c.line, &r);
    // Stops the test at the first line that is refused, since the checks after it would look at a
    // request that was never filled.
    ASSERT_TRUE(s.ok()) << c.line << ": " << s.ToString();
    EXPECT_EQ(r.verb, c.verb) << c.line;
    EXPECT_EQ(FormatServeRequest(r), c.formatted ? c.formatted : c.line);
  }
  // One request object is used for several lines. Each successful parse replaces it whole, so
  // nothing from the send is left when the receive-repeat is checked.
  ServeRequest r;
  ASSERT_TRUE(ParseServeRequest("send 10 no-retry,keep 2c00ff", &r).ok());
  EXPECT_EQ(r.timeout.count(), 10);
  EXPECT_TRUE(r.keep);
  EXPECT_FALSE(r.retryNotPosted);
  EXPECT_EQ(r.block, (std::vector<uint8_t>{0x2c, 0x00, 0xff}));
  // The largest count accepted; 1000001 is among the refused lines of the next test.
  ASSERT_TRUE(ParseServeRequest("receive-repeat 1000000 00", &r).ok());
  EXPECT_EQ(r.count, 1000000u);
  EXPECT_EQ(r.block, (std::vector<uint8_t>{0x00}));
  // The first blank ends the verb and the second already belongs to the path, as does the one at
  // the end.
  ASSERT_TRUE(ParseServeRequest("load  two  blanks ", &r).ok());
  EXPECT_EQ(r.path, " two  blanks ") << "a path is the rest of the line, as it stands";
}

TEST(ServeLineTest, LinesThatAreNoRequest) {
  // The lines fail at different stages. "send 10 - " is stopped by the word count, because nothing
  // is left after its last blank, and "send 10 - 00 11" likewise for having four words.
  // 99999999999 fits in 64 bits and so fails on the limit of a day, not as a number.
  const char* const lines[] = {
      "",                          // no verb
      "Send 10 - 00",              // verbs are lower case
      "load",                      // no path
      "unload now",                // a word too many
      "send 10 - ",                // an empty block field
      "send 10 00",                // a word short
      "send 10 keep,twice 00",     // an unknown flag
      "send 10 - 0",               // an odd number of digits
      "send 10 - 00 11",           // a blank inside the block
      "send 99999999999 - 00",     // a wait of more than a day
      "send -5 - 00",              // not a number
      "delete-receive 0x10",       // addresses are bare hex
      "keep-indications yes",
      "await three",
      "return 1ffffffffffffffff",  // beyond 64 bits
      "receive-repeat 00",         // no count
      "receive-repeat 1000001 00", // more than a million
      "receive-repeat x 00",
      "receive-unreadable",        // no block
      "hold-callback 1",           // a word too many
      "held-codes -",
  };
  for (const char* line : lines) {
    ServeRequest r;
    const Status s = ParseServeRequest(line, &r);
    EXPECT_EQ(s.code(), Status::kInvalidArgument) << "'" << line << "'";
    // The reason matters as much as the code, since it is what the message of an answer can tell
    // the other side.
    EXPECT_FALSE(s.message().empty()) << line;
  }
}

TEST(ServeLineTest, AnswersCarryTheirFieldsAndAFailuresMessage) {
  EXPECT_EQ(FormatServeAnswer(Status::Ok(), {"1", "2"}), "0 1 2");
  // The line end inside the message becomes a blank, while the fields before the "#" stay as
  // given.
  EXPECT_EQ(FormatServeAnswer(Status::TimedOut("no answer\nin time"), {"9", "-"}), "7 9 - # no answer in time");
  EXPECT_EQ(FormatServeAnswer(Status::NotFound(""), {}), "1");

  ServeAnswer a;
  // The message has a "#" of its own, which must not end it or start another field.
  ASSERT_TRUE(ParseServeAnswer("7 9 - # no answer # in time", &a).ok());
  EXPECT_EQ(a.code, Status::kTimedOut);
  EXPECT_EQ(a.fields, (std::vector<std::string>{"9", "-"}));
  EXPECT_EQ(a.message, "no answer # in time");
  const Status s = AnswerStatus(a);
  EXPECT_EQ(s.code(), Status::kTimedOut);
  EXPECT_EQ(s.message(), "no answer # in time");

  // The object still holds the fields of the answer before, so this also shows that a parse starts
  // from nothing.
  ASSERT_TRUE(ParseServeAnswer("0", &a).ok());
  EXPECT_TRUE(a.fields.empty());
  EXPECT_TRUE(AnswerStatus(a).ok());
  // In turn: no code at all, a code that is not a number, one past the highest status, and a sign,
  // which is not read.
  for (const char* bad : {"", "x 1", "8 1", "-1"}) EXPECT_FALSE(ParseServeAnswer(bad, &a).ok()) << "'" << bad << "'";
}

TEST(ServeLineTest, FieldForms) {
  const uint8_t bytes[] = {0x00, 0xab};
  EXPECT_EQ(BlockField(protocol::ByteView(bytes, 2)), "00ab");
  EXPECT_EQ(BlockField(protocol::ByteView(bytes, 0)), "-");
  // Starts with a byte in it, so that the check below proves "-" empties the vector.
  std::vector<uint8_t> back{1};
  ASSERT_TRUE(ParseBlockField("-", &back).ok());
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(AddressField(0), "0");
  EXPECT_EQ(AddressField(0x7fc370068a70), "7fc370068a70");
  uint64_t v = 0;
  ASSERT_TRUE(ParseAddressField("7fc370068a70", &v).ok());
  EXPECT_EQ(v, 0x7fc370068a70u);

  EXPECT_EQ(NumberListField({}), "-");
  // 4294967295 is the largest value a list can hold; one more is among the bad lists below.
  EXPECT_EQ(NumberListField({0, 17, 4294967295u}), "0,17,4294967295");
  std::vector<uint32_t> list{9};
  ASSERT_TRUE(ParseNumberListField("-", &list).ok());
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(ParseNumberListField("0,17,4294967295", &list).ok());
  EXPECT_EQ(list, (std::vector<uint32_t>{0, 17, 4294967295u}));
  // An empty number is refused wherever it stands: alone, last, first or in the middle. "1;2"
  // fails because reading stops at the semicolon, short of the end.
  for (const char* bad : {"", "1,", ",1", "1,,2", "4294967296", "1;2", "-1"}) {
    // Filled again for every round, otherwise the list emptied by one failure would hide that the
    // next one left it alone.
    list = {9};
    EXPECT_FALSE(ParseNumberListField(bad, &list).ok()) << "'" << bad << "'";
    EXPECT_EQ(list, std::vector<uint32_t>{}) << "'" << bad << "': nothing half-read";
  }
}

}  // namespace
}  // namespace orv::broker
