/*
 * Checks how an Intel AMS alert turns its raw fields into names, a severity, a topology id and a
 * cooked element list. The tests build the alert bytes from id and payload pairs, wrap them in a
 * view and ask the alert object for its answers. List tests go through WriteCooked, which writes
 * an indication and reads it back with the protocol's decoder, so writer and decoder must agree.
 * Topology tests use a fake source table that answers 0 for a text it does not know and records
 * what it was asked.
 */
#include "alerts/alert.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alerts/alert_testing.h"
#include "alerts/indication.h"
#include "protocol/bodies.h"
#include "protocol/body_testing.h"
#include "protocol/ids.h"
#include "protocol/layout.h"

namespace orv::alerts {
namespace {

using protocol::body_testing::Render;
using testing::AmsAlert;
using testing::FakeSources;
using testing::Text;
using testing::View;

namespace cooked = protocol::layout::alert::cooked;
namespace ind = protocol::layout::alert::indication;

// The indication body of `alert` written cooked, decoded by the protocol's own
// decoder; the cooked list part of the rendering (from "Cooked Elements" on).
struct Cooked {
  // The writer's return value, kept apart from listLength, which is read back from the written
  // list, so that a test can compare the two.
  uint32_t added = 0;
  uint16_t count = 0;
  uint32_t listLength = 0;
  std::string rendered;
};

// Writes the strings first and the list after them, then checks the offset and length stored in
// the body against the indication's own figures before decoding. The list header is read directly
// as well, so count and length do not depend on the decoder.
Cooked WriteCooked(const Alert& alert) {
  OrvIndication indication(0);
  indication.SetAlertFlags(protocol::layout::alert::kCooked);
  indication.AppendStrings(alert.GetArchitecture(), alert.GetUID(), u"L");
  Cooked c;
  // Must be taken after the strings are appended and before the list is written: at that moment
  // the data offset is where the list will begin. Taken later, it could not serve as the base for
  // reading the list header.
  const uint32_t listAt = indication.dataOffset();
  c.added = alert.WriteCooked(&indication);
  const protocol::ByteView sub = indication.subfunction();
  EXPECT_EQ(ind::kData.GetOr(sub), listAt);
  EXPECT_EQ(ind::kAlertLength.GetOr(sub), indication.subfunctionLength());
  c.count = cooked::kCount.GetOr(sub.From(listAt));
  c.listLength = cooked::kLength.GetOr(sub.From(listAt));
  protocol::DecodedBody body;
  const Status st = protocol::DecodeBody(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_INDICATION_CALLBACK,
                                         protocol::BodyForm::kConfirm, sub, &body);
  // EXPECT is used because the ASSERT macros of gtest return without a value, which a function
  // returning Cooked cannot do. The rest therefore still runs after a failed decode.
  EXPECT_TRUE(st.ok()) << st.ToString();
  const std::string all = Render(body.fields);
  const size_t at = all.find("Cooked Elements");
  // Without the marker the whole rendering is kept, so a failing comparison shows what was decoded
  // instead.
  c.rendered = at == std::string::npos ? all : all.substr(at);
  return c;
}

// With no fields, both halves of the UID fall back to "Unknown", and severity and topology id are
// 0. The cooked list is still written: 32 bytes with a count of 0.
TEST(IntelAmsAlert, EmptyAlertHasUnknownNamesAndAnEmptyList) {
  const IntelAmsAlert alert(View(AmsAlert({})));
  EXPECT_EQ(alert.GetArchitecture(), u"IntelAMSV1");
  EXPECT_EQ(alert.GetUID(), u"Unknown.Unknown");
  EXPECT_EQ(alert.GetSeverity(), 0u);
  // The empty text is given id 9 on purpose: a lookup made with an empty location would return 9
  // instead of 0 and also show up in the asked list.
  FakeSources sources({{"", 9}});
  EXPECT_EQ(alert.GetTopologyID(&sources), 0u);
  EXPECT_TRUE(sources.asked.empty()) << "no location, no alert server: nothing to look up";
  const Cooked c = WriteCooked(alert);
  EXPECT_EQ(c.added, 32u);
  EXPECT_EQ(c.listLength, 32u);
  EXPECT_EQ(c.count, 0);
}

// Field 6 supplies the part before the dot and field 5 the part after it, whatever their order in
// the alert. A missing field becomes "Unknown" on its own side only, and a payload without a NUL
// is used to its end.
TEST(IntelAmsAlert, UidIsApplicationAndEventName) {
  struct Case {
    std::vector<testing::AmsFieldBytes> fields;
    std::u16string uid;
  } cases[] = {
      {{{5, Text("Printer Ready")}, {6, Text("Printer Manager")}}, u"Printer Manager.Printer Ready"},
      {{{6, Text("LDMETER")}}, u"LDMETER.Unknown"},
      {{{5, Text("Virus Found")}}, u"Unknown.Virus Found"},
      {{{6, Text("A")}, {6, Text("B")}, {5, "no NUL"}}, u"A.no NUL"},  // the first field of an id counts
  };
  for (const Case& c : cases) EXPECT_EQ(IntelAmsAlert(View(AmsAlert(c.fields))).GetUID(), c.uid);
}

// The comparison takes in case, trailing blanks and the terminator. "Major" with its NUL gives 32,
// while the same five letters without it give 0, unlike the UID parts, which accept a text with no
// NUL.
TEST(IntelAmsAlert, SeverityIsTheExactText) {
  const std::pair<std::string, uint32_t> cases[] = {
      {Text("Critical"), 16}, {Text("Major"), 32},     {Text("Normal"), 4}, {Text("Information"), 2},
      {Text("critical"), 0},  {Text("Critical "), 0},  {"Major", 32},       {Text(""), 0},
  };
  for (const auto& [text, severity] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(IntelAmsAlert(View(AmsAlert({{0x2011, text}}))).GetSeverity(), severity);
  }
  // Field 0x2006 carries a text that would give 16 in field 0x2011, so the 0 shows that the field
  // id decides and not the text.
  EXPECT_EQ(IntelAmsAlert(View(AmsAlert({{0x2006, Text("Critical")}}))).GetSeverity(), 0u)
      << "the generic severity field is not the one read";
}

// Field 3 is looked up first and field 301 only serves when that gives no id. For PC-9 with SRV
// the first lookup answers 0 and the second 22; when PC-1 is known its 11 wins although SRV is
// known too.
TEST(IntelAmsAlert, TopologyFromLocationThenAlertServer) {
  FakeSources sources({{"PC-1", 11}, {"SRV", 22}});
  struct Case {
    const char* what;
    std::vector<testing::AmsFieldBytes> fields;
    uint32_t id;
  } cases[] = {
      {"location known", {{3, Text("PC-1")}, {301, Text("SRV")}}, 11},
      {"location unknown: the alert server", {{3, Text("PC-9")}, {301, Text("SRV")}}, 22},
      {"no location: the alert server", {{301, Text("SRV")}}, 22},
      {"neither known", {{3, Text("PC-9")}, {301, Text("X")}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IntelAmsAlert(View(AmsAlert(c.fields))).GetTopologyID(&sources), c.id);
  }
  // A null lookup gives 0 even though the alert has a location that the fake table knows.
  EXPECT_EQ(IntelAmsAlert(View(AmsAlert({{3, Text("PC-1")}}))).GetTopologyID(nullptr), 0u);
}

// Twelve fields go in and seven elements come out. Ids 0, 16, 109 and 0x2011 give none, and the
// date and time fields merge into one, so 12 - 4 - 1 = 7. That merged element comes last, after
// field 999, although its two fields stand before it in the alert.
TEST(IntelAmsAlert, CookedElementsOfEachFieldKind) {
  // The explicit length is needed because the bytes start with a NUL, at which a plain literal
  // would end. The 12 bytes are rendered as groups of 4, 6 and 2, in the order they are stored.
  const std::string ipx("\x00\x00\x00\x01\x00\xA0\x24\x12\x34\x56\x04\x51", 12);
  const IntelAmsAlert alert(View(AmsAlert({
      {1, Text("PC-1")},
      {0, Text("skipped")},
      {16, Text("skipped")},
      {109, Text("skipped")},
      {0x2011, Text("Major")},
      {4, std::string("\x34\x12", 2)},
      {0x4001, ipx},
      {0x4002, std::string("\xC0\xA8\x01\x0A", 4)},
      {0x4000, std::string("\x00\xA0\x24\x12\x34\x56\x99", 7)},
      {0x2005, Text(" 16/12/2026")},
      {0x2004, Text("10:11:12")},
      {999, "raw"},
  })));
  const Cooked c = WriteCooked(alert);
  EXPECT_EQ(c.count, 7);
  EXPECT_EQ(c.rendered,
            "Cooked Elements  : 7\n"
            "[0]--------------------------------\n"
            "  Label            : Name\n"
            "  Description      : Name\n"
            "  Type             : ORV_STRING\n"
            "  Value            : PC-1\n"
            "  Hint             : 0\n"
            "[1]--------------------------------\n"
            "  Label            : Alert ID\n"
            "  Description      : Alert ID\n"
            "  Type             : USHORT\n"
            "  Value            : 4660\n"
            "  Hint             : 0\n"
            "[2]--------------------------------\n"
            "  Label            : IPX Address\n"
            "  Description      : IPX Address\n"
            "  Type             : ORV_STRING\n"
            "  Value            : 00000001:00A024123456:0451\n"
            "  Hint             : 0\n"
            "[3]--------------------------------\n"
            "  Label            : IP Address\n"
            "  Description      : IP Address\n"
            "  Type             : ORV_STRING\n"
            "  Value            : C0.A8.1.A\n"
            "  Hint             : 0\n"
            "[4]--------------------------------\n"
            "  Label            : Ethernet Address\n"
            "  Description      : Ethernet Address\n"
            "  Type             : OCTET\n"
            "  Value            : 00 A0 24 12 34 56\n"
            "  Hint             : 0\n"
            "[5]--------------------------------\n"
            "  Label            : Unknown\n"
            "  Description      : Unknown\n"
            "  Type             : ORV_STRING\n"
            "  Value            : raw\n"
            "  Hint             : 0\n"
            "[6]--------------------------------\n"
            "  Label            : Date and time\n"
            "  Description      : Date and time of alert\n"
            "  Type             : DATETIME\n"
            "  Value            : 2026-12-16T10:11:12.000+0000\n"
            "  Hint             : 0\n");
}

// Each short payload is one byte or character below what its kind needs. The date " 16/12/202" has
// 10 characters where 11 are needed, and its NUL does not make up for the lost one. Fixed-size
// addresses need their full length, but an empty text payload still makes an element.
TEST(IntelAmsAlert, ShortPayloadsAndDateTextsGiveNoElement) {
  struct Case {
    const char* what;
    std::vector<testing::AmsFieldBytes> fields;
    uint16_t count;
  } cases[] = {
      {"date without time", {{0x2005, Text(" 16/12/2026")}}, 0},
      {"time without date", {{0x2004, Text("10:11:12")}}, 0},
      {"date text too short", {{0x2005, Text(" 16/12/202")}, {0x2004, Text("10:11:12")}}, 0},
      {"time text too short", {{0x2005, Text(" 16/12/2026")}, {0x2004, Text("10:11:1")}}, 0},
      {"both long enough", {{0x2005, Text(" 16/12/2026")}, {0x2004, Text("10:11:12")}}, 1},
      {"alert ID of one byte", {{4, "\x01"}}, 0},
      {"IP address of 3 bytes", {{0x4002, "\x01\x02\x03"}}, 0},
      {"IPX address of 11 bytes", {{0x4001, std::string(11, '\x01')}}, 0},
      {"token ring address of 5 bytes", {{0x4003, std::string(5, '\x01')}}, 0},
      {"token ring address of 6 bytes", {{0x4003, std::string(6, '\x01')}}, 1},
      {"empty text payload", {{2, ""}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriteCooked(IntelAmsAlert(View(AmsAlert(c.fields)))).count, c.count);
  }
}

TEST(IntelAmsAlert, KeepsExactly640BytesOfData) {
  std::string alert = AmsAlert({{6, Text("App")}});
  // The three bytes kept are the field count 1, the size 6 and the letter A. Size 6 means four
  // payload bytes and a two-byte id, so the rest of the field has to come from padding.
  const IntelAmsAlert shortAlert(View(alert.substr(0, 3)));  // the count and a field cut short
  EXPECT_EQ(shortAlert.dataLength(), 640u);
  // The cut field runs into the zero padding: its payload "A\0\0\0", id 0.
  ASSERT_EQ(shortAlert.fields().size(), 1u);
  EXPECT_EQ(shortAlert.fields()[0].id, 0);
  EXPECT_EQ(shortAlert.GetUID(), u"Unknown.Unknown");
  // The built alert already has the full size, so the added bytes lie beyond it. They must be cut
  // off without disturbing the fields in front.
  alert.resize(700, 'x');
  const IntelAmsAlert longAlert(View(alert));
  EXPECT_EQ(longAlert.dataLength(), 640u);
  EXPECT_EQ(longAlert.GetUID(), u"App.Unknown");
}

// Ids without a label, such as 17, read "Unknown". So does 0x2011, although severity is taken from
// it; the cooked list leaves that field out.
TEST(AmsFieldLabel, KnownAndUnknownIdentifiers) {
  EXPECT_STREQ(AmsFieldLabel(1), "Name");
  EXPECT_STREQ(AmsFieldLabel(18), "Database Name");
  EXPECT_STREQ(AmsFieldLabel(0x2006), "Severity");
  EXPECT_STREQ(AmsFieldLabel(0x4003), "Token Ring Address");
  EXPECT_STREQ(AmsFieldLabel(17), "Unknown");
  EXPECT_STREQ(AmsFieldLabel(0x2011), "Unknown");
}

}  // namespace
}  // namespace orv::alerts
