/*
 * Checks decoding and rendering together. Small helpers build confirmation blocks field by field,
 * from values to rows, tables and systems; DecodeInvAnswer takes the block apart, and the text and
 * JSON made from the result are compared with what a user should see. The record helpers work out
 * their own lengths and offsets, so records are nested by passing strings up. The last test turns
 * to broken blocks and checks the status code they get.
 */
#include "broker/tool/inv_render.h"

#include <gtest/gtest.h>

#include "broker/tool/inv_answer.h"
#include "protocol/attrib.h"
#include "protocol/body_testing.h"
#include "protocol/builder.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

namespace inv = protocol::layout::inv;
using protocol::ByteView;
using protocol::body_testing::Bytes;

// Return codes of the inventory.
constexpr uint32_t kUnsupportedGroupClass = 27;
constexpr uint32_t kTooManyKeys = 31;

ByteView View(const std::vector<uint8_t>& v) { return ByteView(v.data(), v.size()); }

// fixedSize counts the subfunction header, while the builder takes the size without it. It must
// not be smaller than that header, or the unsigned subtraction wraps.
protocol::BlockBuilder Confirmation(uint32_t command, uint32_t fixedSize, uint32_t returnCode = 0) {
  protocol::BlockBuilder b(protocol::ORV_INVENTORY_SUBSYSTEM, command, fixedSize - protocol::kSubFuncHeaderSize);
  b.header().returnCode = returnCode;
  return b;
}

std::string DateTimeValue(uint32_t attributeID, std::string text) {
  protocol::AttribValue v;
  v.attributeID = attributeID;
  v.type = protocol::ORV_DATETIME;
  v.known = true;
  v.bytes = std::move(text);
  return protocol::EncodeAttribValue(v);
}

// The records of a read, field by field: an OrvInvRow (overall_len, offset of its
// first value, num_value_list, the values), an OrvInvAttribTable (overall_len,
// class offset, first row offset, num_row_list, the class, the rows) and an
// OrvInvSysAttribTable (overall_len, systemID, ret_code, numAttribTables, first
// table offset, the tables).
std::string Row(const std::vector<std::string>& values) {
  std::string all;
  for (const std::string& v : values) all += v;
  // The head is three 4-byte numbers, so the values start at 12 and the length is 12 plus theirs.
  // A row without values is 12 bytes long with count 0.
  return Bytes().U32(12 + static_cast<uint32_t>(all.size())).U32(12).U32(static_cast<uint32_t>(values.size())).Raw(all).str();
}

std::string Table(std::u16string_view groupClass, const std::vector<std::string>& rows) {
  std::string all;
  for (const std::string& r : rows) all += r;
  // The class follows the 16 bytes of fields and the rows follow the class. For the class G, which
  // takes 8 bytes, the first row starts at 24.
  const uint32_t first = 16 + protocol::CountedStringSizeOf(groupClass);
  return Bytes()
      .U32(first + static_cast<uint32_t>(all.size()))
      .U32(16)
      .U32(first)
      .U32(static_cast<uint32_t>(rows.size()))
      .Str(groupClass)
      .Raw(all)
      .str();
}

// Five 4-byte fields make the head of 20 bytes, and the first table follows at once. With no
// tables the length is 20 and the offset points to the end of the record.
std::string System(uint32_t systemID, uint32_t returnCode, const std::vector<std::string>& tables) {
  std::string all;
  for (const std::string& t : tables) all += t;
  return Bytes()
      .U32(20 + static_cast<uint32_t>(all.size()))
      .U32(systemID)
      .U32(returnCode)
      .U32(static_cast<uint32_t>(tables.size()))
      .U32(20)
      .Raw(all)
      .str();
}

std::vector<uint8_t> ReadConfirmation(const std::vector<std::string>& systems, uint32_t returnCode = 0) {
  protocol::BlockBuilder b = Confirmation(protocol::ORV_INV_READ_DATA, inv::read_cnf::kFixedSize, returnCode);
  b.Set(inv::read_cnf::kNumSysAttribTablesReturned, static_cast<uint32_t>(systems.size()));
  // The systems are appended right behind the fixed part, so its size is also the offset of the
  // first table.
  b.Set(inv::read_cnf::kFirstTable, inv::read_cnf::kFixedSize);
  for (const std::string& s : systems) b.Append(s);
  return b.Finish();
}

// Two systems: ADMIN-PC with two processors (the second without its type,
// attribute 4) and a mouse group with no rows; system 9, unknown to the provider.
std::vector<uint8_t> TwoSystems() {
  const std::string cpu0 =
      Row({protocol::EncodeULongValue(1, 0), protocol::EncodeULongValue(3, 5), protocol::EncodeStringValue(4, u"Pentium Pro"),
           protocol::EncodeULongValue(6, 200)});
  const std::string cpu1 =
      Row({protocol::EncodeULongValue(1, 1), protocol::EncodeULongValue(3, 5), protocol::EncodeULongValue(6, 1000)});
  return ReadConfirmation({System(2, 0, {Table(u"DMI/DMTF|Processor|003", {cpu0, cpu1}), Table(u"DMI/DMTF|Mouse|003", {})}),
                           System(9, protocol::ORV_INVALID_SYSTEM_ID, {})});
}

InvAnswer Decode(const std::vector<uint8_t>& block) {
  InvAnswer a;
  const Status s = DecodeInvAnswer(View(block), &a);
  // EXPECT and not ASSERT, since ASSERT needs a function that returns void. A failed decode is
  // reported and the test goes on with what was filled.
  EXPECT_TRUE(s.ok()) << s.ToString();
  return a;
}

TEST(InvRenderTest, ReadShowsEachGroupAsATableWithMissingValuesMarked) {
  const InvAnswer a = Decode(TwoSystems());
  // Only system 2 is given a name, so one line shows a quoted name and the other the number alone.
  // The second processor row shows the mark for a missing value, padded to the width of "Pentium
  // Pro" with its quotes.
  EXPECT_EQ(InvAnswerText(a, {{2, "ADMIN-PC"}}),
            "ORV_INV_READ_DATA (Inventory Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "2 systems\n"
            "  system 0x00000002 \"ADMIN-PC\": returnCode 0 (Success), 2 groups\n"
            "    group \"DMI/DMTF|Processor|003\": 2 rows\n"
            "      1:ULONG  3:ULONG  4:STRING       6:ULONG\n"
            "      0        5        \"Pentium Pro\"  200\n"
            "      1        5        -              1000\n"
            "    group \"DMI/DMTF|Mouse|003\": no rows\n"
            "  system 0x00000009: returnCode 13 (Invalid System ID), 0 groups\n");

  const nlohmann::json j = InvAnswerJson(a, {{2, "ADMIN-PC"}});
  EXPECT_EQ(j["command"], "ORV_INV_READ_DATA");
  EXPECT_EQ(j["subsystem"], "Inventory Subsystem");
  EXPECT_EQ(j["returnCode"], 0);
  // Sizes are asserted before elements are indexed, because indexing a const JSON array past its
  // end is undefined.
  ASSERT_EQ(j["systems"].size(), 2u);
  const nlohmann::json& pc = j["systems"][0];
  EXPECT_EQ(pc["systemID"], 2);
  EXPECT_EQ(pc["name"], "ADMIN-PC");
  EXPECT_EQ(pc["returnCode"], 0);
  ASSERT_EQ(pc["groups"].size(), 2u);
  EXPECT_EQ(pc["groups"][0]["groupClass"], "DMI/DMTF|Processor|003");
  ASSERT_EQ(pc["groups"][0]["rows"].size(), 2u);
  // Index 2 is a place in the row, not an attribute ID: the first row holds attributes 1, 3, 4 and
  // 6, so the third value is attribute 4.
  EXPECT_EQ(pc["groups"][0]["rows"][0][2],
            (nlohmann::json{{"attributeID", 4}, {"type", "ORV_STRING"}, {"value", "Pentium Pro"}}));
  EXPECT_EQ(pc["groups"][0]["rows"][1].size(), 3u);  // the missing value is left out
  // Here the third value is attribute 6, because the second row has no attribute 4.
  EXPECT_EQ(pc["groups"][0]["rows"][1][2]["value"], 1000);
  EXPECT_TRUE(pc["groups"][1]["rows"].empty());
  const nlohmann::json& unknown = j["systems"][1];
  EXPECT_EQ(unknown["returnCode"], 13);
  EXPECT_EQ(unknown["returnMessage"], "Invalid System ID");
  EXPECT_FALSE(unknown.contains("name"));
  EXPECT_TRUE(unknown["groups"].empty());
}

TEST(InvRenderTest, TableColumnsFollowEveryValueARowHolds) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
    const char* table;
  } cases[] = {
      // Columns in attribute order whatever the rows' order; an attribute only a
      // later row holds still gets its column.
      {"order",
       {Row({protocol::EncodeULongValue(6, 1), protocol::EncodeULongValue(2, 7)}),
        Row({protocol::EncodeULongValue(2, 8), protocol::EncodeStringValue(3, u"x")})},
       "  2:ULONG  3:STRING  6:ULONG\n"
       "  7        -         1\n"
       "  8        \"x\"       -\n"},
      // One attribute twice in a row: a second column, not a lost value. A string
      // "-" and an empty string stay quoted, apart from a missing value.
      {"repeat",
       {Row({protocol::EncodeStringValue(4, u"-"), protocol::EncodeStringValue(4, u"")}),
        Row({protocol::EncodeStringValue(4, u"a")})},
       "  4:STRING  4:STRING\n"
       "  \"-\"       \"\"\n"
       "  \"a\"       -\n"},
      // Width counts characters, not bytes; control characters are escaped.
      {"text",
       {Row({protocol::EncodeStringValue(1, u"M\u00fcller"), protocol::EncodeULongValue(2, 1)}),
        Row({protocol::EncodeStringValue(1, u"a\nb"), protocol::EncodeULongValue(2, 2)})},
       "  1:STRING  2:ULONG\n"
       "  \"M\u00fcller\"  1\n"
       "  \"a\\x0Ab\"  2\n"},
      // Dates and values of an undefined type.
      {"types",
       {Row({DateTimeValue(5, "1997-03-14T00:00:00.000+0000"), Bytes().U32(12).U32(7).U32(99).str()})},
       "  5:DATETIME                      7:TYPE 99\n"
       "  \"1997-03-14T00:00:00.000+0000\"  (a value of undefined type 99)\n"},
      {"no values", {Row({}), Row({})}, "  (a row without values)\n  (a row without values)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows go the whole way through block and decoder before they are laid out, so the column
    // order is checked on decoded values.
    const InvAnswer a = Decode(ReadConfirmation({System(1, 0, {Table(u"G", c.rows)})}));
    ASSERT_EQ(a.systems.size(), 1u);
    ASSERT_EQ(a.systems[0].groups.size(), 1u);
    EXPECT_EQ(InvTableText(a.systems[0].groups[0], 2), c.table);
  }
}

TEST(InvRenderTest, ReadTablesAreShownWhateverTheReturnCode) {
  // The code is the last attribute request's: the tables of the others still come.
  InvAnswer a = Decode(ReadConfirmation(
      {System(3, 0, {Table(u"DMI/DMTF|Keyboard|003", {Row({protocol::EncodeStringValue(1, u"Enhanced")})})})},
      kTooManyKeys));
  // Two codes are shown: 31 for the whole read and 0 for the system. A decoder that stopped at the
  // first would lose the keyboard table.
  EXPECT_EQ(InvAnswerText(a),
            "ORV_INV_READ_DATA (Inventory Subsystem)\n"
            "returnCode: 31 (Too many keys were specified for the Group Class)\n"
            "1 system\n"
            "  system 0x00000003: returnCode 0 (Success), 1 group\n"
            "    group \"DMI/DMTF|Keyboard|003\": 1 row\n"
            "      1:STRING\n"
            "      \"Enhanced\"\n");
  EXPECT_EQ(InvAnswerJson(a)["systems"][0]["groups"][0]["rows"][0][0]["value"], "Enhanced");

  // A confirmation that is the subfunction header alone, or no subfunction block
  // at all (the frame's fallback reply), has the head only.
  for (bool withSubfunction : {true, false}) {
    // No body size is given, so the subfunction part is no longer than its header, which is where
    // DecodeInvAnswer stops with an Ok status.
    protocol::BlockBuilder b(protocol::ORV_INVENTORY_SUBSYSTEM, protocol::ORV_INV_READ_DATA);
    b.header().returnCode = protocol::ORV_GENERAL_FAILURE;
    if (!withSubfunction) b.WithoutSubfunction();
    a = Decode(b.Finish());
    EXPECT_EQ(InvAnswerText(a), "ORV_INV_READ_DATA (Inventory Subsystem)\nreturnCode: 2 (General Failure)\n");
    // The member is absent, not an empty list, so programs can tell "no body" from "no systems".
    EXPECT_FALSE(InvAnswerJson(a).contains("systems"));
  }
}

TEST(InvRenderTest, FeaturesListCommandsAndGroupClasses) {
  protocol::BlockBuilder b = Confirmation(protocol::ORV_INV_GET_SUPPORTED_FEATURES, inv::features::kFixedSize);
  b.Set(inv::features::kCommandFeaturesSupported, inv::ORV_INV_DATABASE);
  b.Set(inv::features::kNumSupportedCommands, 3u);
  // Counts and lists are set one by one and must agree; the test of malformed confirmations breaks
  // this on purpose.
  b.SetU32List(inv::features::kCommandList, {0, 1, 4});
  b.Set(inv::features::kNumProprietaryCommands, 1u);
  // Append gives back the offset of the bytes it added, and that offset is what the list field
  // holds. The record is two numbers, command ID and architecture ID.
  b.Set(inv::features::kProprietaryList, b.Append(Bytes().U32(0x80000001u).U32(7).str()));
  b.Set(inv::features::kNumSupportedGroups, 2u);
  b.SetStringList(inv::features::kGroupClassList, {"DMI/DMTF|General Information|001", "DMI/DMTF|System BIOS|001"});
  const InvAnswer a = Decode(b.Finish());
  EXPECT_EQ(InvAnswerText(a),
            "ORV_INV_GET_SUPPORTED_FEATURES (Inventory Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "commandFeaturesSupported: 0x00000002 (ORV_INV_DATABASE)\n"
            "supported commands (3):\n"
            "  0 ORV_INV_GET_SUPPORTED_FEATURES\n"
            "  1 ORV_INV_GET_ATTRIBUTES_IN_GROUP\n"
            "  4 ORV_INV_READ_DATA\n"
            "proprietary commands (1):\n"
            "  0x80000001 architecture 7\n"
            "group classes (2):\n"
            "  \"DMI/DMTF|General Information|001\"\n"
            "  \"DMI/DMTF|System BIOS|001\"\n");
  const nlohmann::json j = InvAnswerJson(a)["features"];
  EXPECT_EQ(j["commandFeaturesSupported"], 2);
  EXPECT_EQ(j["commands"][2], (nlohmann::json{{"commandID", 4}, {"name", "ORV_INV_READ_DATA"}}));
  EXPECT_EQ(j["proprietaryCommands"][0], (nlohmann::json{{"commandID", 0x80000001u}, {"commandArchitectureID", 7}}));
  EXPECT_EQ(j["groupClasses"],
            (nlohmann::json{"DMI/DMTF|General Information|001", "DMI/DMTF|System BIOS|001"}));

  // An inventory that cannot be used: no group classes.
  protocol::BlockBuilder none = Confirmation(protocol::ORV_INV_GET_SUPPORTED_FEATURES, inv::features::kFixedSize);
  none.Set(inv::features::kCommandFeaturesSupported, inv::ORV_INV_DATABASE);
  const InvAnswer empty = Decode(none.Finish());
  // The two lines must follow each other directly: a count of 0 ends its line without a colon and
  // without a list.
  EXPECT_NE(InvAnswerText(empty).find("\nproprietary commands (0)\ngroup classes (0)\n"), std::string::npos)
      << InvAnswerText(empty);
  EXPECT_TRUE(InvAnswerJson(empty)["features"]["groupClasses"].empty());
}

TEST(InvRenderTest, AttributesWithTheirTypesAndKeys) {
  protocol::BlockBuilder b = Confirmation(protocol::ORV_INV_GET_ATTRIBUTES_IN_GROUP, inv::attrs_cnf::kFixedSize);
  b.Set(inv::attrs_cnf::kNumAttributeIDs, 3u);
  // Two parallel lists: the type at a place belongs to the ID at the same place, so 1 is ULONG, 4
  // is STRING and 7 is DATETIME.
  b.SetU32List(inv::attrs_cnf::kAttributeIDList, {1, 4, 7});
  b.SetU32List(inv::attrs_cnf::kAttributeTypeList, {protocol::ORV_ULONG, protocol::ORV_STRING, protocol::ORV_DATETIME});
  b.Set(inv::attrs_cnf::kNumKeyIDs, 1u);
  b.SetU32List(inv::attrs_cnf::kKeyIDList, {1});
  InvAnswer a = Decode(b.Finish());
  EXPECT_EQ(InvAnswerText(a),
            "ORV_INV_GET_ATTRIBUTES_IN_GROUP (Inventory Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "attributes (3):\n"
            "  1 ULONG (key)\n"
            "  4 STRING\n"
            "  7 DATETIME\n"
            "keys (1): 1\n");
  const nlohmann::json j = InvAnswerJson(a);
  EXPECT_EQ(j["attributes"][0],
            (nlohmann::json{{"attributeID", 1}, {"type", "ORV_ULONG"}, {"typeID", 0}, {"key", true}}));
  EXPECT_EQ(j["attributes"][2]["type"], "ORV_DATETIME");
  EXPECT_EQ(j["attributes"][2]["key"], false);
  // Braces around one number make a JSON array, here [1], not the bare number.
  EXPECT_EQ(j["keyIDs"], (nlohmann::json{1}));

  // An unknown class: return code 27 and nothing more, whatever the body holds.
  protocol::BlockBuilder unknown = Confirmation(protocol::ORV_INV_GET_ATTRIBUTES_IN_GROUP, inv::attrs_cnf::kFixedSize,
                                                kUnsupportedGroupClass);
  // The count says 1000 but no list is set. Reading the body would be refused, so an Ok status
  // shows that it is not read when the code is not 0.
  unknown.Set(inv::attrs_cnf::kNumAttributeIDs, 1000u);
  a = Decode(unknown.Finish());
  EXPECT_EQ(InvAnswerText(a),
            "ORV_INV_GET_ATTRIBUTES_IN_GROUP (Inventory Subsystem)\nreturnCode: 27 (Unsupported DMI Group Class)\n");
  EXPECT_FALSE(InvAnswerJson(a).contains("attributes"));
}

TEST(InvAnswerTest, MalformedConfirmationsAreRefusedWithTheReason) {
  const std::string row = Row({protocol::EncodeULongValue(1, 1)});
  const std::string table = Table(u"DMI/DMTF|Processor|003", {row});
  std::vector<uint8_t> cut = ReadConfirmation({System(2, 0, {table})});
  cut.resize(cut.size() - 4);  // overallLen says more than there is

  protocol::BlockBuilder classOutside = Confirmation(protocol::ORV_INV_READ_DATA, inv::read_cnf::kFixedSize);
  classOutside.Set(inv::read_cnf::kNumSysAttribTablesReturned, 1u);
  classOutside.Set(inv::read_cnf::kFirstTable, inv::read_cnf::kFixedSize);
  // The table is just its 16 bytes of fields, with a class offset of 0xFFFF0 that lies far beyond
  // the block; its length and row count agree with each other, so the offset is what must be
  // refused.
  classOutside.Append(System(2, 0, {Bytes().U32(16).U32(0xFFFF0).U32(16).U32(0).str()}));

  protocol::BlockBuilder attributes = Confirmation(protocol::ORV_INV_GET_ATTRIBUTES_IN_GROUP, inv::attrs_cnf::kFixedSize);
  // At four bytes an ID, 0x40000000 IDs take 0x100000000 bytes, which is 0 in 32 bits. A size
  // check done in 32 bits would let this count through.
  attributes.Set(inv::attrs_cnf::kNumAttributeIDs, 0x40000000u);
  attributes.Set(inv::attrs_cnf::kAttributeIDList, 36u);
  attributes.Set(inv::attrs_cnf::kAttributeTypeList, 36u);

  protocol::BlockBuilder classes = Confirmation(protocol::ORV_INV_GET_SUPPORTED_FEATURES, inv::features::kFixedSize);
  classes.Set(inv::features::kNumSupportedGroups, 3u);
  classes.SetStringList(inv::features::kGroupClassList, {"DMI/DMTF|Mouse|003"});

  std::vector<uint8_t> moreSystems = ReadConfirmation({System(2, 0, {table})});
  // ReadConfirmation takes the count from its list, so the finished block is patched to say 2 with
  // one system in it. A finished block starts with the frame header, so kHeaderSize is added to
  // the field's offset.
  protocol::MutableByteView(moreSystems.data(), moreSystems.size())
      .Write<uint32_t>(protocol::kHeaderSize + inv::read_cnf::kNumSysAttribTablesReturned.offset, 2u);

  // In the case with too many rows, byte 12 of the table starts its fourth 4-byte number, the row
  // count; replacing it with 05 00 00 00 claims 5 rows where there is one. In the two cases of a
  // record longer than its parent, the parent's length is written too small by hand: 20 covers
  // just the system's own fields, and 24 just the table's fields and class.
  const struct {
    const char* name;
    std::vector<uint8_t> block;
    // Tells the stage that refused: kInvalidArgument comes from the header or command check,
    // kOutOfRange from reading the body.
    Status::Code code;
  } cases[] = {
      {"more systems than there are", moreSystems, Status::kOutOfRange},
      {"table longer than its system", ReadConfirmation({Bytes().U32(20).U32(2).U32(0).U32(1).U32(20).Raw(table).str()}),
       Status::kOutOfRange},
      {"row longer than its table",
       ReadConfirmation({System(2, 0, {Bytes().U32(16 + 8).U32(16).U32(24).U32(1).Str(u"G").Raw(row).str()})}),
       Status::kOutOfRange},
      {"more rows than the table holds", ReadConfirmation({System(2, 0, {Table(u"G", {row}).replace(12, 4, "\x05\0\0\0", 4)})}),
       Status::kOutOfRange},
      {"value shorter than its head", ReadConfirmation({System(2, 0, {Table(u"G", {Row({Bytes().U32(4).U32(1).U32(0).str()})})})}),
       Status::kOutOfRange},
      {"class outside the block", classOutside.Finish(), Status::kOutOfRange},
      {"huge attribute count", attributes.Finish(), Status::kOutOfRange},
      {"fewer classes than counted", classes.Finish(), Status::kOutOfRange},
      {"cut short", cut, Status::kInvalidArgument},
      {"another command", protocol::BlockBuilder(protocol::ORV_INVENTORY_SUBSYSTEM, protocol::ORV_INV_BEGIN_READ).Finish(),
       Status::kInvalidArgument},
      {"another subsystem",
       protocol::BlockBuilder(protocol::ORV_DISCOVERY_SUBSYSTEM, protocol::ORV_DISC_GET_SUPPORTED_FEATURES).Finish(),
       Status::kInvalidArgument},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InvAnswer a;
    const Status s = DecodeInvAnswer(View(c.block), &a);
    EXPECT_EQ(s.code(), c.code) << s.ToString();
    EXPECT_FALSE(s.message().empty());
    // Whatever was refused, showing the answer is safe.
    EXPECT_FALSE(InvAnswerText(a).empty());
  }
}

}  // namespace
}  // namespace orv::broker::tool
