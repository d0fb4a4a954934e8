/*
 * Compares the alert encoders' output byte for byte with blocks written out by hand, and runs the
 * AMS field walk over small hand-made alerts. The Bytes helper builds input and expectation alike,
 * so an expected block does not depend on the encoder it checks, except where a list test embeds a
 * value record that the cooked value test pins down separately. Fields read from an alert only
 * point into it, so the strings that hold the alerts outlive the comparisons. The offsets in the
 * list and enumerate tests count from the subfunction block, not from the start of the bytes
 * compared.
 */
#include "protocol/alert_records.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/body_testing.h"
#include "protocol/ids.h"

namespace orv::protocol {
namespace {

using body_testing::ByteLines;
using body_testing::Bytes;

// An AMS alert of 640 bytes from its leading bytes.
std::string Alert(const Bytes& leading) {
  std::string a = leading.str();
  // The padding is NUL bytes, so a walk that goes on after the leading bytes meets a length byte
  // of 0, which is below 2 and ends it.
  a.resize(kAmsAlertSize, '\0');
  return a;
}

// Borrows the bytes of `s`: the string must outlive the view and the fields read through it.
ByteView View(const std::string& s) { return ByteView(s.data(), s.size()); }

// Owns its alert, so the payload views taken from it stay valid while they are compared.
struct WalkCase {
  const char* what;
  std::string alert;
  std::vector<std::pair<uint16_t, std::string>> fields;  // id, payload
};

TEST(AmsFields, WalkEndsAtTheCountAndAtAFieldThatCannotBe) {
  // A length byte counts payload and identifier: 5 is the three bytes "ab\0" plus 2, and 2 is an
  // identifier with an empty payload. The count 0x80 is -128 as a signed byte, so the well-formed
  // field after it must not be read. The cases that use str() without Alert() have no padding, so
  // the end of the data itself is the limit: a length byte of 9 with three bytes left is refused,
  // while 4 with exactly four left is read.
  const WalkCase cases[] = {
      {"no fields", Alert(Bytes().U8(0)), {}},
      {"negative count", Alert(Bytes().U8(0x80).U8(4).Raw("ab").U16(1)), {}},
      {"two fields",
       Alert(Bytes().U8(2).U8(5).Raw(std::string("ab\0", 3)).U16(6).U8(2).U16(0x4002)),
       {{6, std::string("ab\0", 3)}, {0x4002, ""}}},
      {"count beyond the fields: the zero length byte ends the walk",
       Alert(Bytes().U8(5).U8(4).Raw("xy").U16(3)),
       {{3, "xy"}}},
      {"length byte below 2 ends the walk", Alert(Bytes().U8(3).U8(3).Raw("q").U16(1).U8(1).U8(4).Raw("zz").U16(2)),
       {{1, "q"}}},
      {"a field running past the data ends the walk", Bytes().U8(2).U8(3).Raw("q").U16(1).U8(9).Raw("abc").str(),
       {{1, "q"}}},
      {"a field ending exactly at the data's end is read", Bytes().U8(1).U8(4).Raw("ab").U16(7).str(),
       {{7, "ab"}}},
      {"empty data", std::string(), {}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<AmsField> got = ReadAmsFields(View(c.alert));
    // Stops the test on a wrong count; otherwise the loop below could index past the end of the
    // expected fields.
    ASSERT_EQ(got.size(), c.fields.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].id, c.fields[i].first);
      // Built from pointer and size, so a NUL inside the payload is compared too and nothing
      // relies on a terminator.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[i].payload.data()), got[i].payload.size()),
                c.fields[i].second);
    }
  }
}

TEST(AmsFields, PayloadTextStopsAtItsNulOrItsEnd) {
  // The first payload has a NUL before its end, so the "c" after it must be dropped. The second
  // has none: its text must end at the payload's size of 3, although its identifier and "NEXT"
  // follow directly in the alert.
  const std::string alert = Alert(Bytes().U8(2).U8(6).Raw(std::string("ab\0c", 4)).U16(1).U8(5).Raw("xyz").U16(2)
                                      .Raw("NEXT"));
  const auto fields = ReadAmsFields(View(alert));
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(AmsPayloadText(fields[0].payload), "ab");
  EXPECT_EQ(AmsPayloadText(fields[1].payload), "xyz") << "never runs into the next bytes";
  EXPECT_EQ(AmsPayloadText(ByteView()), "");
}

TEST(CookedValue, EachKindAsWrittenOutByHand) {
  struct Case {
    const char* what;
    AttribValue value;
    std::string expected;
  };
  // Each value sets its type and the one member that kind reads; the rest stay at their defaults.
  AttribValue ulong{}, uchar{}, ushort{}, quad{}, real{}, dbl{}, str{}, oct{}, dt{}, odd{};
  ulong.type = ORV_ULONG, ulong.number = 0x01020304;
  uchar.type = ORV_UCHAR, uchar.number = 0xAB;
  ushort.type = ORV_USHORT, ushort.number = 0x1234;
  quad.type = ORV_QUAD, quad.number = 0x0102030405060708ull;
  real.type = ORV_FLOAT, real.real = 1.0;
  dbl.type = ORV_DOUBLE, dbl.real = 1.0;
  str.type = ORV_STRING, str.text = u"Hi";
  // The length is given because the first octet is NUL; without it the literal would give an empty
  // string.
  oct.type = ORV_OCTET, oct.bytes = std::string("\x00\xA0\x24", 3);
  dt.type = ORV_DATETIME, dt.bytes = "2026-12-16T10:11:12.000+0000";
  odd.type = 42;
  // The zero padding follows the value and its size differs by kind. ULONG is 4 + 4 + 24 = 32
  // bytes and UCHAR 4 + 1 + 29 = 34. "Hi" counts 3 units with its NUL, so its counted string takes
  // 10 bytes and the record 32 + 10 = 42. Three octets give 4 + 4 + 3 + 28 = 39. The date-time
  // fills its 32 bytes without padding.
  const Case cases[] = {
      {"ULONG", ulong, Bytes().U32(0).U32(0x01020304).Zeros(24).str()},
      {"UCHAR", uchar, Bytes().U32(1).U8(0xAB).Zeros(29).str()},
      {"USHORT", ushort, Bytes().U32(2).U16(0x1234).Zeros(26).str()},
      {"QUAD", quad, Bytes().U32(3).U64(0x0102030405060708ull).Zeros(20).str()},
      {"FLOAT", real, Bytes().U32(4).U32(0x3F800000).Zeros(24).str()},
      {"DOUBLE", dbl, Bytes().U32(5).U64(0x3FF0000000000000ull).Zeros(20).str()},
      {"STRING", str, Bytes().U32(6).U32(3).U16('H').U16('i').U16(0).Zeros(28).str()},
      {"OCTET", oct, Bytes().U32(7).U32(3).Raw(std::string("\x00\xA0\x24", 3)).Zeros(28).str()},
      {"DATETIME", dt, Bytes().U32(8).Raw("2026-12-16T10:11:12.000+0000").str()},
      {"unknown type", odd, Bytes().U32(42).str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ByteLines(EncodeCookedValue(c.value)), ByteLines(c.expected));
  }
  // Skips the 4-byte type; 5 characters and 23 blanks make 28.
  EXPECT_EQ(EncodeCookedDateTime("short").substr(4), "short" + std::string(23, ' ')) << "padded to 28";
}

TEST(CookedList, EmptyListIsTheHeadAlone) {
  CookedListBuilder list(100);
  // The 26 zero bytes are the 6 reserved ones and the 20-byte first element record, which is there
  // even without an element. The list offset of 100 appears nowhere, since no string or value has
  // to be located.
  EXPECT_EQ(ByteLines(list.bytes()), ByteLines(Bytes().U32(32).U16(0).Zeros(26).str()));
}

TEST(CookedList, FirstRecordInTheHeadLaterRecordsBeforeTheirStrings) {
  // The list lies at offset 100 of the subfunction block.
  CookedListBuilder list(100);
  const std::string v1 = EncodeCookedUShort(7);
  const std::string v2 = EncodeCookedString(u"x");
  ASSERT_TRUE(list.Add(u"A", u"B", v1, 0));
  // The second element makes the first one's next field change from 0 to 180, its position 80 in
  // the list plus the list's offset 100. The hint of 5 tells the two records apart.
  ASSERT_TRUE(list.Add(u"C", u"D", v2, 5));
  EXPECT_EQ(list.count(), 2);
  // Head 0..31: first record at 12; its strings (8 bytes each) at 32 (A) and
  // 40 (B), its value at 48 (32 bytes); the second record at 80..99, C at 100,
  // D at 108, its value at 116 (32 + 8 bytes) to 156.
  const std::string expected = Bytes()
                                   .U32(156)
                                   .U16(2)
                                   .Zeros(6)
                                   .U32(100 + 80)  // next: the second record
                                   .U32(100 + 32)
                                   .U32(100 + 40)
                                   .U32(100 + 48)
                                   .U32(0)
                                   .Str(u"A")
                                   .Str(u"B")
                                   .Raw(v1)
                                   .U32(0)  // the last record
                                   .U32(100 + 100)
                                   .U32(100 + 108)
                                   .U32(100 + 116)
                                   .U32(5)
                                   .Str(u"C")
                                   .Str(u"D")
                                   .Raw(v2)
                                   .str();
  EXPECT_EQ(ByteLines(list.bytes()), ByteLines(expected));
}

TEST(CookedList, CountStopsAtItsLimit) {
  CookedListBuilder list(0);
  const std::string v = EncodeCookedUShort(1);
  // The count is a uint16, so 65535 is the last value before it would wrap to 0. Each element
  // takes 64 bytes here: a 20-byte record, two empty strings of 6 and a value of 32.
  for (int i = 0; i < 65535; ++i) ASSERT_TRUE(list.Add(u"", u"", v, 0));
  // Taken before the refused call, so that a record or string appended ahead of the limit check
  // would show up.
  const size_t size = list.bytes().size();
  EXPECT_FALSE(list.Add(u"", u"", v, 0));
  EXPECT_EQ(list.count(), 65535);
  EXPECT_EQ(list.bytes().size(), size);
}

TEST(EnumerateBody, RecordsWithTheirStringsAsWrittenOutByHand) {
  // Each record starts with the offset of the next one (0 in the last) and its own length
  // including its strings: 24 + 10 + 8 + 8 = 50, hence the second at 20 + 50 = 70. The empty label
  // still takes 6 bytes, a count of 1 and a NUL.
  const std::vector<AlertTypeRecord> records = {{7, u"Ar", u"*", u"L"}, {3, u"Ar", u"U", u""}};
  // From offset 16 of the subfunction block: count at 16, the first record at
  // 20..43, its strings at 44 (Ar, 10), 54 (*, 8), 62 (L, 8); the second
  // record at 70..93, its strings at 94, 104, 112 (empty: 6) to 118.
  const std::string expected = Bytes()
                                   .U32(2)
                                   .U32(70)
                                   .U32(24 + 10 + 8 + 8)
                                   .U32(7)
                                   .U32(44)
                                   .U32(54)
                                   .U32(62)
                                   .Str(u"Ar")
                                   .Str(u"*")
                                   .Str(u"L")
                                   .U32(0)
                                   .U32(24 + 10 + 8 + 6)
                                   .U32(3)
                                   .U32(94)
                                   .U32(104)
                                   .U32(112)
                                   .Str(u"Ar")
                                   .Str(u"U")
                                   .Str(u"")
                                   .str();
  EXPECT_EQ(ByteLines(EncodeEnumerateBody(records)), ByteLines(expected));
  // Without records the body is still 28 bytes: a count of 0 and one blank 24-byte type record.
  EXPECT_EQ(ByteLines(EncodeEnumerateBody({})), ByteLines(Bytes().U32(0).Zeros(24).str()));
}

}  // namespace
}  // namespace orv::protocol
