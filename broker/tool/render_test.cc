/*
 * Builds blocks and field lists by hand and checks how they come out as text and as JSON. One
 * helper makes a complete confirmation, which the tests render as it is or spoil first; other
 * blocks are made in place to reach the cases where a body cannot be decoded. Text is mostly
 * compared whole, so that indentation, order and line ends count, while JSON is checked key by
 * key.
 */
#include "broker/tool/render.h"

#include <gtest/gtest.h>

#include "protocol/builder.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

using protocol::BodyForm;
using protocol::ByteView;

// The 8 is the size of the fixed body, and the string comes after it. The tests expect a
// subFuncLen of 40: 16 bytes of subfunction header, these 8, and 16 for the counted string, whose
// text alone takes 10.
std::vector<uint8_t> LanguagesConfirmation() {
  protocol::BlockBuilder b(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_GET_SUPPORTED_LANGUAGES, 8);
  b.header().correlatorId = 7;
  // The count has to agree with the strings appended below, as decoding goes by it. The index is
  // left unset and is expected to show as 0.
  b.Set(protocol::layout::lang::kNumLanguagesEnumerated, 1u);
  b.Append(protocol::EncodeCountedString(u"en|US"));
  return b.Finish();
}

// The view only borrows the bytes, so the vector has to outlive each use of it.
ByteView View(const std::vector<uint8_t>& v) { return ByteView(v.data(), v.size()); }

TEST(RenderTest, ConfirmationAsTextShowsCommandReturnCodeAndIndentedFields) {
  const std::vector<uint8_t> cnf = LanguagesConfirmation();
  EXPECT_EQ(BlockText(View(cnf), BodyForm::kConfirm, false),
            "ORV_GET_SUPPORTED_LANGUAGES (Required Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "  indexCurrentLanguage: 0\n"
            "  numLanguagesEnumerated: 1\n"
            "    Language: \"en|US\"\n");
  const std::string withHeader = BlockText(View(cnf), BodyForm::kConfirm, true);
  EXPECT_NE(withHeader.find("  correlatorID: 7\n"), std::string::npos) << withHeader;
  EXPECT_NE(withHeader.find("subfunction header:\n  subFuncLen: 40\n"), std::string::npos) << withHeader;
}

TEST(RenderTest, ConfirmationAsJsonHoldsHeaderMessageAndEveryField) {
  // The temporary block lives to the end of this statement, which is long enough because the JSON
  // holds its own copy of what it shows.
  const nlohmann::json j = BlockJson(View(LanguagesConfirmation()), BodyForm::kConfirm);
  EXPECT_EQ(j["command"], "ORV_GET_SUPPORTED_LANGUAGES");
  EXPECT_EQ(j["returnCode"], 0);
  EXPECT_EQ(j["returnMessage"], "Success");
  EXPECT_EQ(j["header"]["correlatorID"], 7);
  EXPECT_EQ(j["header"]["subsystemID"], 0xFFFF);
  EXPECT_EQ(j["subfunctionHeader"]["subFuncLen"], 40);
  EXPECT_EQ(j["bodyStatus"], "ok");
  EXPECT_FALSE(j.contains("bodyHex"));
  ASSERT_EQ(j["body"].size(), 2u);
  EXPECT_EQ(j["body"][1]["label"], "numLanguagesEnumerated");
  EXPECT_EQ(j["body"][1]["children"][0]["value"], "en|US");
  EXPECT_EQ(j["body"][1]["children"][0]["kind"], "text");
}

TEST(RenderTest, BlocksThatCannotBeDecodedInFullSayWhyAndShowTheirBytes) {
  // Fallback reply: header and slush only.
  protocol::BlockBuilder fallback(7, 1);
  fallback.WithoutSubfunction().SetSlush("ab");
  fallback.header().returnCode = protocol::ORV_GENERAL_FAILURE;
  const std::vector<uint8_t> f = fallback.Finish();
  nlohmann::json j = BlockJson(View(f), BodyForm::kConfirm);
  EXPECT_TRUE(j["subfunctionHeader"].is_null());
  EXPECT_EQ(j["bodyStatus"], "no subfunction block");
  EXPECT_EQ(j["slush"], "61 62");
  EXPECT_EQ(BlockText(View(f), BodyForm::kConfirm, false),
            "commandID 1, subsystemID 7 (Undefined Subsystem ID)\n"
            "returnCode: 2 (General Failure)\n"
            "  (no subfunction block)\n");

  // A language count that promises more strings than the block holds.
  std::vector<uint8_t> cnf = LanguagesConfirmation();
  // The layout's offsets count from the end of the message header, hence the view that skips it.
  // With a count of 3 and one string present, reading the second string runs past the end of the
  // block.
  protocol::layout::lang::kNumLanguagesEnumerated.Put(
      protocol::MutableByteView(cnf.data() + protocol::kHeaderSize, cnf.size() - protocol::kHeaderSize), 3u);
  j = BlockJson(View(cnf), BodyForm::kConfirm);
  EXPECT_NE(j["bodyStatus"].get<std::string>().find("outside the block"), std::string::npos) << j.dump();
  EXPECT_TRUE(j.contains("bodyHex"));
  EXPECT_NE(BlockText(View(cnf), BodyForm::kConfirm, false).find("body bytes: "), std::string::npos);

  // A command without a body layout.
  protocol::BlockBuilder unknown(protocol::ORV_DISCOVERY_SUBSYSTEM, 0x80000001, 4);
  // Offset 16 is the first byte after the subfunction header. The number is stored little-endian,
  // so the hex shows its bytes as dd cc bb aa.
  unknown.SetU32(16, 0xAABBCCDD);
  j = BlockJson(View(unknown.Finish()), BodyForm::kConfirm);
  EXPECT_EQ(j["bodyStatus"], "no known body layout for this command");
  EXPECT_EQ(j["bodyHex"], "dd cc bb aa");

  // Too short for a header.
  const std::vector<uint8_t> tiny(10, 0);
  j = BlockJson(View(tiny), BodyForm::kConfirm);
  EXPECT_NE(j["problem"].get<std::string>().find("fewer than a 44-byte header"), std::string::npos);
  EXPECT_EQ(BlockText(View(tiny), BodyForm::kConfirm, true).substr(0, 1), "(");
}

TEST(RenderTest, FieldKindsHaveTheirOwnTextAndJson) {
  using protocol::BodyField;
  using protocol::FieldKind;
  std::vector<BodyField> fields(6);
  fields[0].label = "Flags";
  fields[0].kind = FieldKind::kHex;
  fields[0].number = 0x11;
  fields[0].names = {"A", "B"};
  fields[1].label = "Path";
  fields[1].kind = FieldKind::kText;
  // The text is C:\dir\"x" and a line feed. Unless asked otherwise, backslashes stay single while
  // quotes and the line feed are escaped, which gives C:\dir\\"x\"\x0A.
  fields[1].text = "C:\\dir\\\"x\"\n";
  fields[2].label = "Password";
  fields[2].kind = FieldKind::kPassword;
  fields[2].number = 1;
  fields[3].label = "Octets";
  fields[3].kind = FieldKind::kOctets;
  // The explicit length keeps the zero byte, at which a plain literal would end.
  fields[3].text = std::string("\xff\x00", 2);  // not UTF-8: JSON carries it as hex
  fields[4].label = "Absent";
  fields[4].kind = FieldKind::kAbsentText;
  fields[5].label = "record";
  fields[5].kind = FieldKind::kRecord;
  fields[5].number = 2;
  // This copies the absent field, which therefore shows twice: at the top level and one step
  // deeper under the record.
  fields[5].children = {fields[4]};

  EXPECT_EQ(FieldsText(fields, 0),
            "Flags: 0x00000011 (A, B)\n"
            "Path: \"C:\\dir\\\\\"x\\\"\\x0A\"\n"
            "Password: (given)\n"
            "Octets: ff 00\n"
            "Absent: (absent)\n"
            "record [2]:\n"
            "  Absent: (absent)\n");
  const nlohmann::json j = FieldsJson(fields);
  EXPECT_EQ(j[0]["hex"], "0x00000011");
  EXPECT_EQ(j[0]["names"][1], "B");
  EXPECT_EQ(j[2]["present"], true);
  // A password is reported only as present or not; its value must not get into the output.
  EXPECT_FALSE(j[2].contains("value"));
  EXPECT_EQ(j[3]["value"], "ff 00");
  EXPECT_TRUE(j[4]["value"].is_null());
  EXPECT_EQ(j[5]["index"], 2);
  EXPECT_NO_THROW(DumpJson(j));
}

}  // namespace
}  // namespace orv::broker::tool
