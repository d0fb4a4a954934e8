/*
 * Builds discovery confirmations in memory, decodes them with DecodeDiscAnswer and checks what
 * comes out. Confirmation starts a block for one command, a test fills the body through layout
 * fields and appended records, Finish turns it into bytes and View lends those to the decoder. The
 * DiscAnswer filled that way goes to DiscAnswerText and DiscAnswerJson, whose output is compared
 * with literals. The last test stops at the decoder and looks at the status codes for bodies and
 * headers that do not hold together.
 */
#include "broker/tool/disc_render.h"

#include <gtest/gtest.h>

#include "broker/tool/disc_answer.h"
#include "protocol/attrib.h"
#include "protocol/builder.h"
#include "protocol/ids.h"
#include "protocol/layout.h"

namespace orv::broker::tool {
namespace {

namespace disc = protocol::layout::disc;
using protocol::ByteView;

// The view points into the vector and copies nothing. In View(SystemsConfirmation()) the vector is
// a temporary that lives until the decode expression ends, so whatever a test reads from the
// answer afterwards has to be a copy.
ByteView View(const std::vector<uint8_t>& v) { return ByteView(v.data(), v.size()); }

protocol::BlockBuilder Confirmation(uint32_t command, uint32_t returnCode = 0) {
  protocol::BlockBuilder b(protocol::ORV_DISCOVERY_SUBSYSTEM, command);
  b.header().returnCode = returnCode;
  return b;
}

// ORV_DISC_GET_SYSTEMS_BY_GROUP with a workstation and a server.
std::vector<uint8_t> SystemsConfirmation() {
  protocol::BlockBuilder b = Confirmation(protocol::ORV_DISC_GET_SYSTEMS_BY_GROUP);
  b.Set(disc::list_cnf::kNumRecords, 2u);
  // The first record is appended directly behind the fixed part, so its offset is the size of that
  // part. The count above is set by hand and has to match the number of records appended.
  b.Set(disc::list_cnf::kFirstRecord, disc::list_cnf::kFixedSize);
  protocol::DetailRecordBuilder pc(3);
  pc.Add(protocol::EncodeStringValue(0, u"PC-ROE"));
  pc.Add(protocol::EncodeULongValue(2, 7));
  pc.Add(protocol::EncodeULongValue(3, 3));
  pc.Add(protocol::EncodeOctetValue(9, "PC-ROE"));
  b.Append(pc.Finish());
  // This record holds three values where the first holds four, so a reader cannot step from one
  // record to the next by a fixed size.
  protocol::DetailRecordBuilder fs(1);
  fs.Add(protocol::EncodeStringValue(0, u"FS1"));
  fs.Add(protocol::EncodeULongValue(2, 0));
  fs.Add(protocol::EncodeULongValue(3, 2));
  b.Append(fs.Finish());
  return b.Finish();
}

TEST(DiscRenderTest, SystemRecordsShowEachValueByItsType) {
  DiscAnswer a;
  ASSERT_TRUE(DecodeDiscAnswer(View(SystemsConfirmation()), &a).ok());
  EXPECT_EQ(DiscAnswerText(a),
            "ORV_DISC_GET_SYSTEMS_BY_GROUP (Discovery Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "2 systems\n"
            "  system 0x00000003\n"
            "    Label (0): \"PC-ROE\"\n"
            "    Type (2): 7 (workstation)\n"
            "    Availability (3): 3 (on-line)\n"
            "    NETBIOS Address (9): \"PC-ROE\" (octets 50 43 2d 52 4f 45)\n"
            "  system 0x00000001\n"
            "    Label (0): \"FS1\"\n"
            "    Type (2): 0 (server)\n"
            "    Availability (3): 2 (off-line)\n");

  const nlohmann::json j = DiscAnswerJson(a);
  EXPECT_EQ(j["command"], "ORV_DISC_GET_SYSTEMS_BY_GROUP");
  EXPECT_EQ(j["returnCode"], 0);
  // ASSERT rather than EXPECT, since indexing a const json array past its end is undefined
  // behaviour: a wrong size has to end the test before [0] is read.
  ASSERT_EQ(j["systems"].size(), 2u);
  const nlohmann::json& pc = j["systems"][0];
  EXPECT_EQ(pc["systemID"], 3);
  ASSERT_EQ(pc["values"].size(), 4u);
  // Comparing the whole object also proves that a plain string carries no further key, such as the
  // "meaning" and "hex" looked up below.
  EXPECT_EQ(pc["values"][0], (nlohmann::json{{"attributeID", 0}, {"name", "Label"}, {"type", "ORV_STRING"},
                                             {"value", "PC-ROE"}}));
  EXPECT_EQ(pc["values"][1]["meaning"], "workstation");
  EXPECT_EQ(pc["values"][2]["value"], 3);
  EXPECT_EQ(pc["values"][3]["value"], "PC-ROE");
  EXPECT_EQ(pc["values"][3]["hex"], "50 43 2d 52 4f 45");
}

// Three kinds of confirmation are decoded one after another into the same DiscAnswer, so leftovers
// of an earlier decode that reached the output would fail the later comparisons.
TEST(DiscRenderTest, GroupsDetailsAndDescriptions) {
  protocol::BlockBuilder g = Confirmation(protocol::ORV_DISC_GET_GROUPS);
  g.Set(disc::list_cnf::kNumRecords, 1u);
  g.Set(disc::list_cnf::kFirstRecord, disc::list_cnf::kFixedSize);
  protocol::DetailRecordBuilder fs(5);
  fs.Add(protocol::EncodeStringValue(0, u"FS1"));
  fs.Add(protocol::EncodeULongValue(2, 0));
  g.Append(fs.Finish());
  DiscAnswer a;
  ASSERT_TRUE(DecodeDiscAnswer(View(g.Finish()), &a).ok());
  // Just this part is searched for, and the full text is printed on a mismatch. With one record
  // the noun is singular, "1 group", against "2 systems" in the test above.
  EXPECT_NE(DiscAnswerText(a).find("1 group\n  group 0x00000005\n    Label (0): \"FS1\"\n    Type (2): 0 (server)\n"),
            std::string::npos)
      << DiscAnswerText(a);
  EXPECT_EQ(DiscAnswerJson(a)["groups"][0]["groupID"], 5);

  // ORV systems: one value per subsystem, each with its subsystem's name.
  protocol::BlockBuilder d = Confirmation(protocol::ORV_DISC_GET_SYSTEM_DETAILS);
  d.Set(disc::details_cnf::kID, 2u);
  d.Set(disc::details_cnf::kNumValues, 3u);
  d.Set(disc::details_cnf::kFirstValue, disc::details_cnf::kFixedSize);
  // Attribute 5 occurs twice, with the values 1 and 2. Both must survive in the order sent, so the
  // values cannot be kept in a map keyed by attribute ID.
  d.Append(protocol::EncodeULongValue(5, 1));
  d.Append(protocol::EncodeULongValue(5, 2));
  d.Append(protocol::EncodeStringValue(22, u"WINDOWS_9X"));
  ASSERT_TRUE(DecodeDiscAnswer(View(d.Finish()), &a).ok());
  EXPECT_EQ(DiscAnswerText(a),
            "ORV_DISC_GET_SYSTEM_DETAILS (Discovery Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "system 0x00000002, 3 values\n"
            "  ORV systems (5): 1 (Discovery)\n"
            "  ORV systems (5): 2 (Inventory)\n"
            "  Oper. Sys. (22): \"WINDOWS_9X\"\n");
  EXPECT_EQ(DiscAnswerJson(a)["systemID"], 2);
  EXPECT_EQ(DiscAnswerJson(a)["values"][2]["value"], "WINDOWS_9X");

  protocol::BlockBuilder desc = Confirmation(protocol::ORV_DISC_GET_GROUP_DETAIL_DESC, 0);
  desc.Set(disc::desc_cnf::kIDString, 0u);
  desc.SetString(disc::desc_cnf::kLabel, u"Group Name");
  desc.SetString(disc::desc_cnf::kDescription, u"Name of system group");
  desc.SetString(disc::desc_cnf::kIDString, u"");
  ASSERT_TRUE(DecodeDiscAnswer(View(desc.Finish()), &a).ok());
  EXPECT_EQ(DiscAnswerText(a),
            "ORV_DISC_GET_GROUP_DETAIL_DESC (Discovery Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "label: \"Group Name\"\n"
            "description: \"Name of system group\"\n"
            "ID string: \"\"\n");
  EXPECT_EQ(DiscAnswerJson(a)["description"], "Name of system group");
}

TEST(DiscRenderTest, FeaturesListCommandsAndDetailsByName) {
  protocol::BlockBuilder b = Confirmation(protocol::ORV_DISC_GET_SUPPORTED_FEATURES);
  b.Set(disc::features::kCommandFeaturesSupported, 3u);
  b.Set(disc::features::kNumSupportedCommands, 2u);
  b.SetU32List(disc::features::kCommandList, {0, 1});
  b.Set(disc::features::kNumSupportedGroupDetails, 1u);
  b.SetU32List(disc::features::kGroupDetailList, {2});
  b.Set(disc::features::kNumSupportedSystemDetails, 2u);
  // The IDs are sent in descending order and the expected text keeps it: 26 before 22, hence index
  // 1 for detail 22 in the JSON check at the end.
  b.SetU32List(disc::features::kSystemDetailList, {26, 22});
  DiscAnswer a;
  ASSERT_TRUE(DecodeDiscAnswer(View(b.Finish()), &a).ok());
  EXPECT_EQ(DiscAnswerText(a),
            "ORV_DISC_GET_SUPPORTED_FEATURES (Discovery Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "commandFeaturesSupported: 0x00000003\n"
            "supported commands (2):\n"
            "  0 ORV_DISC_GET_SUPPORTED_FEATURES\n"
            "  1 ORV_DISC_GET_GROUPS\n"
            "proprietary commands (0)\n"
            "group details (1):\n"
            "  2 Type\n"
            "system details (2):\n"
            "  26 Processor Family\n"
            "  22 Oper. Sys.\n");
  const nlohmann::json j = DiscAnswerJson(a);
  EXPECT_EQ(j["features"]["systemDetails"][1], (nlohmann::json{{"detail", 22}, {"name", "Oper. Sys."}}));
}

// Decoding succeeds although the command failed: a non-zero return code is a valid answer, and the
// decoder's status speaks about the form of the block.
TEST(DiscRenderTest, NonZeroReturnCodeShowsCodeAndMessageOnly) {
  // The provider's fallback reply has no subfunction block at all.
  protocol::BlockBuilder b = Confirmation(protocol::ORV_DISC_GET_SYSTEM_DETAILS, protocol::ORV_INVALID_SYSTEM_ID);
  b.WithoutSubfunction();
  DiscAnswer a;
  ASSERT_TRUE(DecodeDiscAnswer(View(b.Finish()), &a).ok());
  EXPECT_EQ(DiscAnswerText(a), "ORV_DISC_GET_SYSTEM_DETAILS (Discovery Subsystem)\nreturnCode: 13 (Invalid System ID)\n");
  const nlohmann::json j = DiscAnswerJson(a);
  EXPECT_EQ(j["returnCode"], 13);
  EXPECT_EQ(j["returnMessage"], "Invalid System ID");
  EXPECT_FALSE(j.contains("values"));
}

// The codes separate two kinds of damage: kOutOfRange for a body whose counts or offsets lead
// outside the block, kInvalidArgument for a header that does not hold or belongs to another
// subsystem.
TEST(DiscAnswerTest, BodiesReachingOutsideTheBlockAreRefused) {
  // A record count larger than the records there are.
  std::vector<uint8_t> cnf = SystemsConfirmation();
  protocol::BlockBuilder more = Confirmation(protocol::ORV_DISC_GET_GROUPS);
  more.Set(disc::list_cnf::kNumRecords, 1000000u);
  more.Set(disc::list_cnf::kFirstRecord, disc::list_cnf::kFixedSize);
  DiscAnswer a;
  EXPECT_EQ(DecodeDiscAnswer(View(more.Finish()), &a).code(), Status::kOutOfRange);

  // A value count beyond the block, a list offset beyond it, a string offset beyond it.
  protocol::BlockBuilder values = Confirmation(protocol::ORV_DISC_GET_SYSTEM_DETAILS);
  // Two values are announced and one is appended, so the first can be read and the second lies
  // beyond the data.
  values.Set(disc::details_cnf::kNumValues, 2u);
  values.Set(disc::details_cnf::kFirstValue, disc::details_cnf::kFixedSize);
  values.Append(protocol::EncodeULongValue(2, 7));
  EXPECT_EQ(DecodeDiscAnswer(View(values.Finish()), &a).code(), Status::kOutOfRange);
  protocol::BlockBuilder features = Confirmation(protocol::ORV_DISC_GET_SUPPORTED_FEATURES);
  features.Set(disc::features::kNumSupportedCommands, 8u);
  // Eight IDs of 4 bytes need 32 bytes. In 32-bit arithmetic 0xFFFFFFF0 + 0x20 wraps round to
  // 0x10, which looks like a small, valid end, so a bounds check that adds in 32 bits would let
  // this through.
  features.Set(disc::features::kCommandList, 0xFFFFFFF0u);
  EXPECT_EQ(DecodeDiscAnswer(View(features.Finish()), &a).code(), Status::kOutOfRange);
  protocol::BlockBuilder desc = Confirmation(protocol::ORV_DISC_GET_SYSTEM_DETAIL_DESC);
  // Set writes a raw offset where SetString would store a string and point to it, so the label
  // claims to begin at 400, beyond the end of the block.
  desc.Set(disc::desc_cnf::kLabel, 400u);
  EXPECT_EQ(DecodeDiscAnswer(View(desc.Finish()), &a).code(), Status::kOutOfRange);

  // Cut short: the header's overallLen says more than there is.
  cnf.resize(cnf.size() - 4);
  EXPECT_EQ(DecodeDiscAnswer(View(cnf), &a).code(), Status::kInvalidArgument);
  // Not a discovery confirmation.
  protocol::BlockBuilder other(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_GET_SUPPORTED_LANGUAGES);
  EXPECT_EQ(DecodeDiscAnswer(View(other.Finish()), &a).code(), Status::kInvalidArgument);
}

}  // namespace
}  // namespace orv::broker::tool
