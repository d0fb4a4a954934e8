/*
 * Checks the encoded sizes and types of single attribute values, then the totals, order and
 * decoded content of a whole detail list. Lists are read back through the protocol decoder, so the
 * running totals are compared with what the bytes themselves say.
 */
#include "command/attrib_value.h"

#include <gtest/gtest.h>

#include "protocol/attrib.h"
#include "protocol/ids.h"

namespace orv::command {
namespace {

using protocol::ByteView;

// Each size is a 12-byte head plus the value: 4 for a number, or a 4-byte count and the characters
// for text. "PC-7" is four characters and a terminator at two bytes each, so 12 + 4 + 10 = 26;
// null text keeps only the terminator, 18; six octets give 22.
TEST(OrvAttribValueTest, RecordSizes) {
  struct Case {
    OrvAttribValue value;
    uint32_t length;
    uint32_t type;
  } cases[] = {
      {OrvAttribValue(3, 2u), 16, protocol::ORV_ULONG},
      {OrvAttribValue(0, "PC-7"), 12 + 4 + 2 * 5, protocol::ORV_STRING},
      {OrvAttribValue(0, static_cast<const char*>(nullptr)), 18, protocol::ORV_STRING},
      {OrvAttribValue(9, "NETBIOS-NAME", 6), 22, protocol::ORV_OCTET},
  };
  for (const auto& c : cases) {
    ByteView r(c.value.record().data(), c.value.record().size());
    EXPECT_EQ(c.value.length(), c.length);
    EXPECT_EQ(protocol::attrib::kLen.GetOr(r), c.length);
    EXPECT_EQ(protocol::attrib::kType.GetOr(r), c.type);
  }
}

TEST(OrvAttribValueTest, OctetCountNeverReadsPastTheText) {
  OrvAttribValue v(9, "AB", 6);
  protocol::AttribValue d;
  ASSERT_TRUE(protocol::DecodeAttribValue(ByteView(v.record().data(), v.record().size()), 0, &d).ok());
  EXPECT_EQ(d.bytes, "AB");
}

TEST(OrvDetailListTest, CollectsValuesInOrder) {
  OrvSystemDetailList empty(12);
  EXPECT_EQ(empty.length(), 16u);
  EXPECT_EQ(empty.Bytes().size(), 16u);

  OrvSystemDetailList list(12);
  list.AddULong(5, 1);
  list.AddULong(5, 2);
  list.AddString(0, "PC-7");
  list.AddOctet(9, "PC-7", 4);
  EXPECT_EQ(list.count(), 4u);
  EXPECT_EQ(list.length(), 16u + 16 + 16 + 26 + 20);
  const std::string bytes = list.Bytes();
  protocol::DetailRecord rec;
  ASSERT_TRUE(protocol::DecodeDetailRecord(ByteView(bytes.data(), bytes.size()), 0, &rec).ok());
  EXPECT_EQ(rec.length, list.length());
  EXPECT_EQ(rec.id, 12u);
  EXPECT_EQ(rec.firstValueOffset, 16u);
  ASSERT_EQ(rec.values.size(), 4u);
  // Both numbers were added under attribute 5: the second stays a separate entry and does not
  // replace the first.
  EXPECT_EQ(rec.values[1].number, 2u);
  EXPECT_EQ(rec.values[2].text, u"PC-7");
  EXPECT_EQ(rec.values[3].bytes, "PC-7");
}

}  // namespace
}  // namespace orv::command
