/*
 * Pins the exact bytes of attribute value and detail records, then checks that decoding returns
 * what was encoded. The refusal tests start from a valid record, overwrite one length or count in
 * place and expect kOutOfRange. Extra bytes are put after those records, so a decoder that checked
 * against the whole buffer and not the record would wrongly succeed.
 */
#include "protocol/attrib.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/ids.h"
#include "protocol/strings.h"

namespace orv::protocol {
namespace {

// The loop variable is unsigned, so a byte such as 0xA0 prints as two digits and is not
// sign-extended to eight.
std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

TEST(AttribValue, BuiltKindsAreByteExact) {
  // The four groups are the length 16, attributeID 2, type 0 and the value 7, each with its low
  // byte first.
  EXPECT_EQ(Hex(EncodeULongValue(2, 7)), "10000000" "02000000" "00000000" "07000000");
  // ORV_STRING: 12 + counted string; an empty text is count 1 and one NUL.
  EXPECT_EQ(Hex(EncodeAnsiStringValue(0, "")), "12000000" "00000000" "06000000" "01000000" "0000");
  EXPECT_EQ(EncodeStringValue(1, u"Sales").size(), 12u + CountedStringSizeOf(u"Sales"));
  // ORV_OCTET of 6 octets: 22 bytes — length, attributeID, type 7, count 6, the octets.
  const std::string octet = EncodeOctetValue(9, std::string("\x00\xA0\x24\x12\x34\x56", 6));
  EXPECT_EQ(Hex(octet), "16000000" "09000000" "07000000" "06000000" "00A024123456");
}

TEST(AttribValue, AnsiTextKeepsEachByteAsOneUnit) {
  AttribValue v;
  // The byte E9 must become the single unit U+00E9, not be taken as part of a multi-byte sequence.
  const std::string rec = EncodeAnsiStringValue(0, "caf\xE9");
  ASSERT_TRUE(DecodeAttribValue(ByteView(rec.data(), rec.size()), 0, &v).ok());
  EXPECT_EQ(v.text, u"caf\u00E9");
}

TEST(AttribValue, EveryTypeRoundTrips) {
  // The index doubles as the type number, which relies on the nine types being numbered 0 to 8.
  AttribValue in[9];
  for (uint32_t t = 0; t < 9; ++t) {
    in[t].attributeID = 100 + t;
    in[t].type = t;
  }
  in[ORV_ULONG].number = 0xFFFFFFFFu;
  in[ORV_UCHAR].number = 0xAB;
  in[ORV_USHORT].number = 0xBEEF;
  in[ORV_QUAD].number = 0x0123456789ABCDEFull;
  // 1.5 has an exact float form, so the exact comparison below holds; the double is far beyond
  // float's range and would show a narrowing.
  in[ORV_FLOAT].real = 1.5;
  in[ORV_DOUBLE].real = -2.25e100;
  in[ORV_STRING].text = u"Pentium";
  in[ORV_OCTET].bytes = std::string("\0\1\2", 3);
  in[ORV_DATETIME].bytes = "1997-06-30T14:05:09.250-0500";
  // Unlike cooked values, these carry no padding: a UCHAR record is 12 + 1 = 13 bytes. "Pentium"
  // takes 4 + 2 * 8 = 20 with its NUL, and the date-time 12 + 28 = 40.
  const size_t sizes[] = {16, 13, 14, 20, 16, 20, 12 + 20, 16 + 3, 40};
  for (uint32_t t = 0; t < 9; ++t) {
    const std::string rec = EncodeAttribValue(in[t]);
    EXPECT_EQ(rec.size(), sizes[t]) << AttribTypeName(t);
    AttribValue out;
    ASSERT_TRUE(DecodeAttribValue(ByteView(rec.data(), rec.size()), 0, &out).ok()) << AttribTypeName(t);
    EXPECT_TRUE(out.known);
    EXPECT_EQ(out.length, rec.size());
    EXPECT_EQ(out.attributeID, 100 + t);
    EXPECT_EQ(out.type, t);
    // All four value members are compared for each type, so a decoder that also wrote to another
    // type's member would fail.
    EXPECT_EQ(out.number, in[t].number);
    EXPECT_EQ(out.real, in[t].real);
    EXPECT_EQ(out.text, in[t].text);
    EXPECT_EQ(out.bytes, in[t].bytes);
  }
}

TEST(AttribValue, UndefinedTypeDecodesItsHeadOnly) {
  AttribValue v;
  v.attributeID = 3;
  v.type = 42;
  const std::string rec = EncodeAttribValue(v);
  AttribValue out;
  ASSERT_TRUE(DecodeAttribValue(ByteView(rec.data(), rec.size()), 0, &out).ok());
  EXPECT_FALSE(out.known);
  EXPECT_EQ(out.type, 42u);
  EXPECT_EQ(out.length, 12u);
}

TEST(AttribValue, RecordsReachingOutsideAreRefused) {
  // Each case replaces the uint32 at `patchAt`: 0 is the record's length, 12 the string or octet
  // count. A length of 81 is one more than the 16 + 64 bytes present. A length of 15 covers the
  // head but leaves 3 bytes for a 4-byte value. "abc" is stored with count 4, so 5 needs two bytes
  // more than its record has.
  struct Case {
    const char* name;
    std::string record;
    size_t patchAt;
    uint32_t value;
  } cases[] = {
      {"length below the head", EncodeULongValue(1, 1), 0, 11},
      {"length beyond the bytes", EncodeULongValue(1, 1), 0, 16 + 64 + 1},
      {"length huge", EncodeULongValue(1, 1), 0, 0xFFFFFFFFu},
      {"length leaves no room for the value", EncodeULongValue(1, 1), 0, 15},
      {"string count huge", EncodeStringValue(1, u"abc"), 12, 0xFFFFFFFFu},
      {"string count beyond its record", EncodeStringValue(1, u"abc"), 12, 5},
      {"octet count huge", EncodeOctetValue(1, "abcdef"), 12, 0xFFFFFFFFu},
      {"octet count beyond its record", EncodeOctetValue(1, "abcdef"), 12, 7},
  };
  for (Case& c : cases) {
    // The value must lie within the record, even when more bytes follow it.
    std::string bytes = c.record + std::string(64, 'z');
    MutableByteView(bytes.data(), bytes.size()).PutU32(c.patchAt, c.value);
    // When a count is patched, the length stays the record's true size, so the count alone causes
    // the refusal.
    if (c.patchAt != 0) MutableByteView(bytes.data(), bytes.size()).PutU32(0, static_cast<uint32_t>(c.record.size()));
    AttribValue v;
    EXPECT_EQ(DecodeAttribValue(ByteView(bytes.data(), bytes.size()), 0, &v).code(), Status::kOutOfRange) << c.name;
  }
  // A head that is cut short.
  const std::string rec = EncodeULongValue(1, 1);
  AttribValue v;
  // 11 bytes are one short of the head; in the next check, offset 8 of a 16-byte record leaves 8.
  EXPECT_EQ(DecodeAttribValue(ByteView(rec.data(), 11), 0, &v).code(), Status::kOutOfRange);
  EXPECT_EQ(DecodeAttribValue(ByteView(rec.data(), rec.size()), 8, &v).code(), Status::kOutOfRange);
}

TEST(DetailRecord, EmptyRecordIsSixteenBytes) {
  const std::string rec = DetailRecordBuilder(42).Finish();
  EXPECT_EQ(Hex(rec), "10000000" "2A000000" "00000000" "10000000");
}

TEST(DetailRecord, LengthAndCountFollowTheValues) {
  DetailRecordBuilder b(9);
  // The same attributeID is used twice on purpose: both values must be kept, in the order added.
  b.Add(EncodeULongValue(5, 1));
  b.Add(EncodeULongValue(5, 2));
  b.Add(EncodeAnsiStringValue(0, "WS1"));
  const std::string rec = b.Finish();
  EXPECT_EQ(b.count(), 3u);
  // "WS1" takes 12 + 4 + 8 = 24 bytes, which makes 72 in all.
  EXPECT_EQ(rec.size(), 16u + 16 + 16 + 12 + CountedStringSizeOf(u"WS1"));
  DetailRecord out;
  ASSERT_TRUE(DecodeDetailRecord(ByteView(rec.data(), rec.size()), 0, &out).ok());
  EXPECT_EQ(out.length, rec.size());
  EXPECT_EQ(out.id, 9u);
  EXPECT_EQ(out.firstValueOffset, 16u);
  ASSERT_EQ(out.values.size(), 3u);
  EXPECT_EQ(out.values[1].number, 2u);
  EXPECT_EQ(out.values[2].text, u"WS1");
}

TEST(DetailRecord, ValuesMustStayInsideTheRecord) {
  DetailRecordBuilder b(9);
  b.Add(EncodeULongValue(5, 1));
  // The record proper is 16 + 16 = 32 bytes; the zeros after it lie in the buffer but outside the
  // record.
  std::string rec = b.Finish() + std::string(32, '\0');
  DetailRecord out;
  // A count beyond the values that are there.
  MutableByteView(rec.data(), rec.size()).PutU32(8, 0xFFFFFFFFu);
  // The first value decodes; the second would start at 32, the end of the record, and is refused
  // there despite the bytes that follow.
  EXPECT_EQ(DecodeDetailRecord(ByteView(rec.data(), rec.size()), 0, &out).code(), Status::kOutOfRange);
  // A record length beyond the bytes.
  MutableByteView(rec.data(), rec.size()).PutU32(8, 1);
  // With the count back at 1, only the length is wrong: 1000 against 64 bytes.
  MutableByteView(rec.data(), rec.size()).PutU32(0, 1000);
  EXPECT_EQ(DecodeDetailRecord(ByteView(rec.data(), rec.size()), 0, &out).code(), Status::kOutOfRange);
}

}  // namespace
}  // namespace orv::protocol
