// Round trips: every request body made by the request builders, and every
// confirmation body made field by field as the provider lays it out, decoded
// and shown in the dump's text form (tabs shown as indentation).
#include "protocol/bodies.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/attrib.h"
#include "protocol/block.h"
#include "protocol/body_format.h"
#include "protocol/body_testing.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "protocol/strings.h"

namespace orv::protocol {
namespace {

namespace L = layout;

using body_testing::Bytes;
using body_testing::Render;

// Checks the body decoders by comparing the text of the decoded tree with expected text. A table
// row names a function that makes a block, the form to decode it in and the text; BodyRoundTrip
// runs a row through Decode and Render. Request blocks come from the request builders, while
// confirmation blocks are laid out by the functions between the two tables, using BlockBuilder for
// the body and Bytes for variable records. The tests at the end cover what a row can't express:
// pairs without a layout, passwords, fields left out of the dump, and the provider information
// body.
const char kWhen[] = "1997-06-30T14:05:09.250-0500";
// Operations scope 1, groups 1 and 2, system 7. With two groups and one system, the expected texts
// show both counts and would reveal swapped lists.
const TargetDescriptor kTargets{1, {1, 2}, {7}};

// Status and tree travel together, so a test can look at the fields after checking the status, or
// at the status alone.
struct Decoded {
  Status status;
  DecodedBody body;
};

// Parses the block and decodes its subfunction. Callers pass temporaries, which are gone once the
// calling statement ends, so the returned tree has to hold its own copies of the texts and must
// not point into the block.
Decoded Decode(const std::vector<uint8_t>& block, BodyForm form) {
  auto view = BlockView::Parse(ByteView(block.data(), block.size()));
  EXPECT_TRUE(view.has_value());
  Decoded d;
  // Subsystem and command are taken from the block's header, so a row doesn't repeat them and a
  // builder that writes the wrong command fails its row. The form is not taken from the header;
  // the row must state it.
  d.status = DecodeBody(view->header().subsystemId, view->header().commandId, form, view->subfunction(), &d.body);
  return d;
}

// One row of either table. `block` is a function, so the bytes are built while the test runs and
// not while the static tables are being set up. `expected` is the whole rendered text, which makes
// the order of fields, the indentation and the names part of the check.
struct RoundTrip {
  const char* name;
  std::function<std::vector<uint8_t>()> block;
  BodyForm form;
  const char* expected;
};

// One fixture serves both tables; the two instantiations below give it the request rows and the
// confirmation rows.
class BodyRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(BodyRoundTrip, DecodesWhatWasBuilt) {
  const RoundTrip& c = GetParam();
  Decoded d = Decode(c.block(), c.form);
  // Stops here on a failed decode and prints the status, since comparing the text of a partial
  // tree would only hide the cause.
  ASSERT_TRUE(d.status.ok()) << d.status.ToString();
  EXPECT_EQ(Render(d.body.fields), c.expected);
}

// Takes the row's name as the test's suffix. GoogleTest wants such names to be unique within one
// instantiation and made of letters, digits and underscores. The same name may therefore stand in
// the request table and in the confirmation table.
std::string CaseName(const testing::TestParamInfo<RoundTrip>& info) { return info.param.name; }

// ---------------------------------------------------------------------------
// Requests, from the request builders.

const RoundTrip kRequests[] = {
    {"BrokerProviderUpdate", [] { return BrokerProviderUpdateRequest(1, "Intel|LANDesk", Text()).Finish(); },
     BodyForm::kRequest,
     "AddFlag          : 1 (ADD_PROVIDER)\n"
     "VendorProduct    : Intel|LANDesk\n"
     "ProviderPath     : n/a\n"},
    {"BrokerProviderUpdateIllegalFlag", [] { return BrokerProviderUpdateRequest(7, "", "p").Finish(); },
     BodyForm::kRequest,
     "AddFlag          : 7 (Illegal value)\n"
     "VendorProduct    : \n"
     "ProviderPath     : p\n"},
    {"DiscGetSupportedFeatures", [] { return DiscGetSupportedFeaturesRequest().Finish(); }, BodyForm::kRequest, ""},
    {"DiscGetGroups", [] { return DiscGetGroupsRequest(0, {0, 2}).Finish(); }, BodyForm::kRequest,
     "parentGroupID    : 0\n"
     "numDetailAttribsReq: 2\n"
     "  detailAttrib     : 0 (Label)\n"
     "  detailAttrib     : 2 (Type)\n"},
    {"DiscGetSystemsByGroup", [] { return DiscGetSystemsByGroupRequest(4, {26, 30}).Finish(); }, BodyForm::kRequest,
     "parentGroupID    : 4\n"
     "numDetailAttribsReq: 2\n"
     "  detailAttrib     : 26 (Processor Family)\n"
     "  detailAttrib     : 30 (Unknown)\n"},
    {"DiscGetSystemsBySubsystems", [] { return DiscGetSystemsBySubsystemsRequest(3, 2, {5}).Finish(); },
     BodyForm::kRequest,
     "subsystemID      : x00000002 (Inventory Subsystem)\n"
     "parentGroupID    : 3\n"
     "numDetailAttribsReq: 1\n"
     "  detailAttrib     : 5 (ORV systems)\n"},
    {"DiscGetGroupDetails", [] { return DiscGetGroupDetailsRequest(6, {1}).Finish(); }, BodyForm::kRequest,
     "groupID          : 6\n"
     "numDetailAttribsReq: 1\n"
     "  detailAttrib     : 1 (Description)\n"},
    {"DiscGetSystemDetails", [] { return DiscGetSystemDetailsRequest(9, {}).Finish(); }, BodyForm::kRequest,
     "systemID         : 9\n"
     "numDetailAttribsReq: 0\n"},
    {"DiscGetGroupDetailDesc", [] { return DiscGetGroupDetailDescRequest(2).Finish(); }, BodyForm::kRequest,
     "groupDetailAttrib: 2 (Type)\n"},
    {"DiscGetSystemDetailDesc", [] { return DiscGetSystemDetailDescRequest(22).Finish(); }, BodyForm::kRequest,
     "systemDetailAttrib: 22 (Oper. Sys.)\n"},
    {"InvGetAttributesInGroup", [] { return InvGetAttributesInGroupRequest("DMI/DMTF|Processor|003").Finish(); },
     BodyForm::kRequest, "GroupClassString : DMI/DMTF|Processor|003\n"},
    {"InvBeginRead", [] { return InvBeginReadRequest(kTargets, {"DMI/DMTF|Processor|003/*/*"}, 3).Finish(); },
     BodyForm::kRequest,
     "targetSystems:\n"
     "  OperationsScope  : 1\n"
     "  NumGroupIDs      : 2\n"
     "    groupID          : 1\n"
     "    groupID          : 2\n"
     "  NumSystemIDs     : 1\n"
     "    systemID         : 7\n"
     "optionFlags      : x00000003\n"
     "numAttributeRequestList: 1\n"
     "  attributeRequest : DMI/DMTF|Processor|003/*/*\n"},
    {"InvEndRead", [] { return InvEndReadRequest(12).Finish(); }, BodyForm::kRequest, "queryID          : 12\n"},
    {"InvReadData", [] { return InvReadDataRequest({0, {}, {3}}, {"a/b/c", "DMI/x/1"}, 0, 5).Finish(); },
     BodyForm::kRequest,
     "targetSystems:\n"
     "  OperationsScope  : 0\n"
     "  NumGroupIDs      : 0\n"
     "  NumSystemIDs     : 1\n"
     "    systemID         : 3\n"
     "optionFlags      : x00000000\n"
     "queryID          : 5\n"
     "numAttributeRequestList: 2\n"
     "  attributeRequest : a/b/c\n"
     "  attributeRequest : DMI/x/1\n"},
    {"InvRefreshDatabase", [] { return InvRefreshDatabaseRequest({0, {}, {}}, {}).Finish(); }, BodyForm::kRequest,
     "targetSystems:\n"
     "  OperationsScope  : 0\n"
     "  NumGroupIDs      : 0\n"
     "  NumSystemIDs     : 0\n"
     "numAttributeRequestList: 0\n"},
    {"FileGetSystemInfo", [] { return FileGetSystemInfoRequest(4, {"bob", "secret", Text()}).Finish(); },
     BodyForm::kRequest,
     "SystemID         : 4\n"
     "UserID           : bob\n"
     "Password         : ********\n"
     "Domain           : n/a\n"},
    {"FileGet", [] { return FileGetRequest(kTargets, u"C:\\a.txt", u"\\\\SRV\\share").Finish(); }, BodyForm::kRequest,
     "targetSystems:\n"
     "  OperationsScope  : 1\n"
     "  NumGroupIDs      : 2\n"
     "    groupID          : 1\n"
     "    groupID          : 2\n"
     "  NumSystemIDs     : 1\n"
     "    systemID         : 7\n"
     "UserID           : n/a\n"
     "Password         : ********\n"
     "Domain           : n/a\n"
     "FullyQualifiedSource: C:\\a.txt\n"
     "FullyQualifiedTargetPath: \\\\SRV\\share\n"},
    {"FilePut",
     [] {
       // Built through a struct because this request has many inputs. The fields are filled in a
       // different order from the expected lines: the order shown is that of the decoder, with the
       // credentials last.
       FilePut put;
       put.putHandle = 1;
       put.targets = {0, {}, {7}};
       put.source = "src";
       put.target = u"C:\\t";
       // Attribute bits in a request are shown as a bare hex number. The file query confirmation,
       // by contrast, adds a line of text for the set bits.
       put.fileAttributes = 0x21;
       put.timeStamp = kWhen;
       // The password given here has to come out as asterisks, just as it does in the rows that
       // give no credentials.
       put.credentials = {"u", "pw", "d"};
       return FilePutRequest(put).Finish();
     },
     BodyForm::kRequest,
     "Put Handle       : 1\n"
     "targetSystems:\n"
     "  OperationsScope  : 0\n"
     "  NumGroupIDs      : 0\n"
     "  NumSystemIDs     : 1\n"
     "    systemID         : 7\n"
     "FullyQualifiedSource: src\n"
     "FullyQualifiedTarget: C:\\t\n"
     "FileAttributes   : x00000021\n"
     "TimeStamp        : 1997-06-30T14:05:09.250-0500\n"
     "UserID           : u\n"
     "Password         : ********\n"
     "Domain           : d\n"},
    {"FileQuery", [] { return FileQueryRequest(4, u"C:\\*.*").Finish(); }, BodyForm::kRequest,
     "SystemID         : 4\n"
     "UserID           : n/a\n"
     "Password         : ********\n"
     "Domain           : n/a\n"
     "FullyQualifiedPath: C:\\*.*\n"},
    {"DirectoryAdd", [] { return DirectoryAddRequest(5, "D").Finish(); }, BodyForm::kRequest,
     "SystemID         : 5\nUserID           : n/a\nPassword         : ********\nDomain           : n/a\n"
     "FullyQualifiedPath: D\n"},
    {"DirectoryDelete", [] { return DirectoryDeleteRequest(5, Text()).Finish(); }, BodyForm::kRequest,
     "SystemID         : 5\nUserID           : n/a\nPassword         : ********\nDomain           : n/a\n"
     "FullyQualifiedPath: n/a\n"},
    {"FileDelete", [] { return FileDeleteRequest(5, "\xC3\xA9t\xC3\xA9").Finish(); }, BodyForm::kRequest,
     "SystemID         : 5\nUserID           : n/a\nPassword         : ********\nDomain           : n/a\n"
     "FullyQualifiedPath: \xC3\xA9t\xC3\xA9\n"},
    {"FilePutBegin", [] { return FilePutBeginRequest({0, {3}, {}}).Finish(); }, BodyForm::kRequest,
     "targetSystems:\n"
     "  OperationsScope  : 0\n"
     "  NumGroupIDs      : 1\n"
     "    groupID          : 3\n"
     "  NumSystemIDs     : 0\n"},
    {"FilePutEnd", [] { return FilePutEndRequest(2).Finish(); }, BodyForm::kRequest, "Put Handle       : 2\n"},
    {"FileGetSingle", [] { return FileGetSingleRequest(4, "a", "b").Finish(); }, BodyForm::kRequest,
     "SystemID         : 4\nUserID           : n/a\nPassword         : ********\nDomain           : n/a\n"
     "FullyQualifiedSource: a\nFullyQualifiedTarget: b\n"},
    {"ExecRemote",
     [] {
       // No credentials are set, so the expected text ends with n/a for user and domain. The
       // password line still shows asterisks, which keeps an absent password from being told apart
       // in the text.
       ExecCommand e;
       e.targets = {0, {}, {7}};
       e.workingDirectory = u"C:\\";
       e.path = "notepad.exe";
       e.commandLine = "x y";
       return ExecRequest(ORV_EXEC_REMOTE, e).Finish();
     },
     BodyForm::kRequest,
     "targetSystems:\n"
     "  OperationsScope  : 0\n"
     "  NumGroupIDs      : 0\n"
     "  NumSystemIDs     : 1\n"
     "    systemID         : 7\n"
     "WorkingDirectory : C:\\\n"
     "FullyQualifiedPath: notepad.exe\n"
     "CommandLine      : x y\n"
     "UserID           : n/a\n"
     "Password         : ********\n"
     "Domain           : n/a\n"},
    {"IndicationSubscribe",
     [] { return IndicationSubscribeRequest(0x80000001u, 0x1234, "IntelAMSV1", 1, "*").Finish(); },
     BodyForm::kRequest,
     "Subscription Code: x80000001 (SUBSCRIBE ALL and NON-PREDICATED)\n"
     "Ind. Callback    : x00001234\n"
     "Architecture Code: IntelAMSV1\n"
     "Alert UID        : *\n"
     "Alert Flags      : x00000001\n"},
    {"IndicationSubscribeUnknownCode", [] { return IndicationSubscribeRequest(3, 0, Text(), 0, Text()).Finish(); },
     BodyForm::kRequest,
     "Subscription Code: x00000003 (UNKNOWN)\n"
     "Ind. Callback    : x00000000\n"
     "Architecture Code: n/a\n"
     "Alert UID        : n/a\n"
     "Alert Flags      : x00000000\n"},
    {"IndicationEnumerate", [] { return IndicationEnumerateRequest().Finish(); }, BodyForm::kRequest, ""},
    {"GetSupportedLanguages", [] { return GetSupportedLanguagesRequest().Finish(); }, BodyForm::kRequest, ""},
    {"SetResponseLanguage", [] { return SetResponseLanguageRequest(u"en|US").Finish(); }, BodyForm::kRequest,
     "Language         : en|US\n"},
};

// Rows that pass a default `Text()` expect n/a, the mark for a string that is absent from the
// block. Rows with codes the name tables lack, such as detail attribute 30 or subscription code 3,
// expect the fallback names, so an unknown number must not fail the decode.
INSTANTIATE_TEST_SUITE_P(Requests, BodyRoundTrip, testing::ValuesIn(kRequests), CaseName);

// ---------------------------------------------------------------------------
// Confirmations, laid out field by field.

std::vector<uint8_t> KnownSubsystemsCnf() {
  // The 4 is the room for the provider count, the one fixed field of this body. The provider
  // record is put together separately in `r` and appended behind it, so offsets inside the record
  // count from the record's own start.
  BlockBuilder b(ORV_BROKER_SUBSYSTEM, ORV_GET_KNOWN_SUBSYSTEMS, 4);
  b.Set(L::broker::kNumProviders, 1u);
  Bytes r;
  // The leading 0 holds the place of the record length, which is known only at the end and patched
  // in below.
  r.U32(0).U16(1).U16(2).U32(3).Raw(kWhen);
  // Strings follow the fixed part and two subsystem entries of 20 bytes. The fields written before
  // the first entry come to 60 bytes, 40 up to the end of the date and 20 more on the next line,
  // and must match kFirstEntry for the offsets to hold.
  const uint32_t stringsAt = L::broker::provider::kFirstEntry + 2 * 20;
  r.U32(stringsAt).U32(0).U32(stringsAt + CountedStringSizeOf(u"(c) 1997")).U32(0).U32(2);
  // An entry starts with a link word: 20, its own size, when another entry follows. Then come
  // vendor, subsystem ID, the two 16-bit versions and the handle: 4 + 4 + 4 + 2 + 2 + 4 = 20
  // bytes.
  r.U32(20).U32(3).U32(ORV_DISCOVERY_SUBSYSTEM).U16(1).U16(0).U32(77);
  // The last entry has 0 as its link word. Subsystem 9 is not a known one and must be shown as
  // undefined while the rest of the entry is still decoded.
  r.U32(0).U32(3).U32(9).U16(2).U16(1).U32(0);
  // The strings must be written in the order assumed by the offsets above; swapping them would
  // send both offsets to the wrong place.
  r.Str(u"(c) 1997").Str(u"C:\\ORV");
  r.Patch(0, r.size());
  b.Append(r.str());
  return b.Finish();
}

std::vector<uint8_t> BrokerInfoCnf() {
  namespace p = L::provinfo;
  // The layout's sizes and offsets include the first 16 bytes of the subfunction, which the
  // builder supplies itself. It is asked just for the remainder, here and in the other functions
  // that subtract 16.
  BlockBuilder b(ORV_BROKER_SUBSYSTEM, ORV_GET_BROKER_INFO, p::kBrokerInfoFixedSize - 16);
  b.Set(p::kProvMajorVersion, uint16_t{1});
  b.Set(p::kProvMinorVersion, uint16_t{0});
  b.Set(p::kVendorID, 3u);
  b.SetDateTime(p::kDateAndTimeString, kWhen);
  b.SetString(p::kVendor, "Drevik");
  b.SetString(p::kProduct, "ORV Provider For Intel LANDesk");
  return b.Finish();
}

std::vector<uint8_t> BrokerStatsCnf() {
  BlockBuilder b(ORV_BROKER_SUBSYSTEM, ORV_GET_BROKER_STATS, 56);
  // Fourteen 32-bit counters fill the 56 bytes behind the first 16. Counter i holds i + 1, so the
  // last one, at offset 68, holds 14. As no two values are equal, a counter read from a
  // neighbour's place would show.
  for (uint32_t i = 0; i < 14; ++i) b.SetU32(16 + 4 * i, i + 1);
  return b.Finish();
}

std::vector<uint8_t> DiscFeaturesCnf() {
  namespace f = L::disc::features;
  BlockBuilder b(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SUPPORTED_FEATURES, f::kFixedSize - 16);
  b.Set(f::kCommandFeaturesSupported, 3u);
  // The eight IDs 0 to 7 run through the discovery commands, so the expected text checks the name
  // of each one. The proprietary count is left at zero and expected as such.
  b.Set(f::kNumSupportedCommands, 8u);
  b.SetU32List(f::kCommandList, {0, 1, 2, 3, 4, 5, 6, 7});
  b.Set(f::kNumSupportedGroupDetails, 2u);
  b.SetU32List(f::kGroupDetailList, {0, 2});
  b.Set(f::kNumSupportedSystemDetails, 9u);
  // 22 stands after 26 on purpose of the check: the expected text lists them in this same order,
  // so the decoder has to keep the list's order and not sort it.
  b.SetU32List(f::kSystemDetailList, {0, 1, 2, 3, 5, 8, 13, 26, 22});
  return b.Finish();
}

std::vector<uint8_t> DiscGroupsCnf() {
  namespace l = L::disc::list_cnf;
  BlockBuilder b(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUPS, l::kFixedSize - 16);
  b.Set(l::kNumRecords, 2u);
  // Offset 24 is where the first appended record lands, right behind the fixed part. The records
  // then follow one another, and a reader steps from one to the next by the record length.
  b.Set(l::kFirstRecord, 24u);
  // Two groups, the second without detail values. An empty record is 16 bytes long, and the
  // decoder must accept it and show a count of 0.
  DetailRecordBuilder g1(5), g2(6);
  // The string value takes 28 bytes: 12 of head, 4 for the count, and 12 for five letters and a
  // NUL at two bytes each. With the 16 bytes of record head and the 16-byte number below, the
  // group's length is 60.
  g1.Add(EncodeAnsiStringValue(0, "Sales"));
  g1.Add(EncodeULongValue(2, 4));
  b.Append(g1.Finish());
  b.Append(g2.Finish());
  return b.Finish();
}

// The commands that list systems by group and by subsystem share this answer layout, so the caller
// passes the command and both rows expect the same text.
std::vector<uint8_t> DiscSystemsCnf(uint32_t command) {
  namespace l = L::disc::list_cnf;
  BlockBuilder b(ORV_DISCOVERY_SUBSYSTEM, command, l::kFixedSize - 16);
  b.Set(l::kNumRecords, 1u);
  b.Set(l::kFirstRecord, 24u);
  DetailRecordBuilder s(9);
  s.Add(EncodeULongValue(5, 1));
  // The explicit length 4 keeps the NUL inside the value; without it the string would end after
  // two letters. The value takes 12 + 4 + 4 = 20 bytes, giving a record of 16 + 16 + 20 = 52.
  s.Add(EncodeOctetValue(9, std::string("WS\0\x01", 4)));
  b.Append(s.Finish());
  return b.Finish();
}

// What the dump shows of DiscSystemsCnf, for both commands that answer with it.
constexpr const char* kSystemsCnfText =
    "numSystems       : 1\n"
    "[0]--------------------------------\n"
    "  lenRec           : 52\n"
    "  systemID         : 9\n"
    "  numDetailAttribsReturned: 2\n"
    "  [0]--------------------------------\n"
    "    len_attrib_value : 16\n"
    "    attributeID      : 5\n"
    "    orv_type         : 0 (ORV_ULONG)\n"
    "    value            : 1\n"
    "  [1]--------------------------------\n"
    "    len_attrib_value : 20\n"
    "    attributeID      : 9\n"
    "    orv_type         : 7 (ORV_OCTET)\n"
    "    value            : 57 53 00 01\n";

// Here the values hang directly on the body, with no record around them, so they are expected one
// level less indented than in the list confirmations.
std::vector<uint8_t> DiscDetailsCnf(uint32_t command) {
  namespace d = L::disc::details_cnf;
  BlockBuilder b(ORV_DISCOVERY_SUBSYSTEM, command, d::kFixedSize - 16);
  b.Set(d::kID, 12u);
  b.Set(d::kNumValues, 2u);
  // The first value lies at 28, behind the fixed part. It takes 22 bytes (12 + 4 + 6 for two
  // letters and a NUL), and the second is found by adding that length.
  b.Set(d::kFirstValue, 28u);
  b.Append(EncodeAnsiStringValue(0, "HQ"));
  b.Append(EncodeULongValue(2, 0));
  return b.Finish();
}

// Shared by the group and system description commands, whose layouts are the same but whose labels
// differ. The row for groups uses a bare block of 12 bytes instead, so that all three string
// offsets are zero and show as n/a.
std::vector<uint8_t> DiscDescCnf(uint32_t command) {
  namespace d = L::disc::desc_cnf;
  BlockBuilder b(ORV_DISCOVERY_SUBSYSTEM, command, d::kFixedSize - 16);
  b.SetString(d::kLabel, "Group Name");
  b.SetString(d::kDescription, "Name of system group");
  b.SetString(d::kIDString, "");
  return b.Finish();
}

std::vector<uint8_t> InvFeaturesCnf() {
  namespace f = L::inv::features;
  BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, ORV_INV_GET_SUPPORTED_FEATURES, f::kFixedSize - 16);
  // 0x0A has two bits set, and the expected text has a line for each: one known feature name and
  // one line for the bit without a name. An unknown bit must not vanish from the output.
  b.Set(f::kCommandFeaturesSupported, 0x0Au);
  b.Set(f::kNumSupportedCommands, 3u);
  // The gap between 1 and 4 shows that names are looked up by ID and not by place in the list.
  b.SetU32List(f::kCommandList, {0, 1, 4});
  b.Set(f::kNumSupportedGroups, 2u);
  b.SetStringList(f::kGroupClassList, {"DMI/DMTF|General Information|001", "DMI/DMTF|Processor|003"});
  return b.Finish();
}

std::vector<uint8_t> InvAttributesCnf() {
  namespace a = L::inv::attrs_cnf;
  BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, ORV_INV_GET_ATTRIBUTES_IN_GROUP, a::kFixedSize - 16);
  b.Set(a::kNumAttributeIDs, 5u);
  // The IDs skip 5, so an ID can't be mistaken for an index. The type list below must have the
  // same five entries, since ID and type are paired by position: the fourth pair is attribute 4
  // with type 6, a string.
  b.SetU32List(a::kAttributeIDList, {1, 2, 3, 4, 6});
  b.SetU32List(a::kAttributeTypeList, {0, 0, 0, 6, 0});
  b.Set(a::kNumKeyIDs, 1u);
  b.SetU32List(a::kKeyIDList, {1});
  return b.Finish();
}

// The query ID keeps the zero the builder left in its 4 bytes. Zero is a valid number here and is
// shown as 0, not as absent.
std::vector<uint8_t> InvBeginReadCnf() {
  BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, ORV_INV_BEGIN_READ, 4);
  return b.Finish();
}

// One system table with one attribute table of one row with two values.
std::string InvRow() {
  // The innermost of three nested pieces. InvAttribTable wraps this row and InvReadCnf wraps that
  // table, each adding its own head in front, so a change of size here moves the lengths of both.
  Bytes row;
  const std::string v1 = EncodeULongValue(1, 3), v2 = EncodeAnsiStringValue(4, "Pentium");
  // Length, offset of the first value, number of values, then the values. The head is 12 bytes and
  // the values are 16 and 32, so the row's length is 60 and its first value is at 12.
  row.U32(12 + static_cast<uint32_t>(v1.size() + v2.size())).U32(12).U32(2).Raw(v1).Raw(v2);
  return row.str();
}

std::string InvAttribTable() {
  const std::u16string cls = u"DMI/DMTF|Processor|003";
  const std::string row = InvRow();
  Bytes t;
  // The class name comes right behind the 16-byte head. Its 22 characters and NUL take 46 bytes,
  // plus 4 for the count, so the first row starts at 16 + 50 = 66.
  const uint32_t head = 16 + CountedStringSizeOf(cls);
  // Total length, class offset 16, first row offset, number of rows. With the 60-byte row the
  // table is 66 + 60 = 126 bytes long.
  t.U32(head + static_cast<uint32_t>(row.size())).U32(16).U32(head).U32(1).Str(cls).Raw(row);
  return t.str();
}

std::vector<uint8_t> InvReadCnf() {
  namespace r = L::inv::read_cnf;
  BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, ORV_INV_READ_DATA, r::kFixedSize - 16);
  b.Set(r::kNumSysAttribTablesReturned, 1u);
  b.Set(r::kFirstTable, 24u);
  const std::string table = InvAttribTable();
  Bytes s;
  // Length, system ID, return code, number of tables and offset of the first table make a 20-byte
  // head. With the table's 126 bytes the overall length is 146. The offset 20 counts from this
  // system table, whereas the 24 set above counts from the subfunction.
  s.U32(20 + static_cast<uint32_t>(table.size())).U32(7).U32(0).U32(1).U32(20).Raw(table);
  b.Append(s.str());
  return b.Finish();
}

std::vector<uint8_t> FileSystemInfoCnf() {
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_GET_SYSTEM_INFO, 4);
  b.Set(L::file::responses::kNumResponses, 1u);
  Bytes r;
  const std::u16string root = u"C:\\", name = u"SYSTEM", fs = u"NTFS";
  // The record's fixed part is 44 bytes and its strings follow in the order root, name, file
  // system. The root takes 12 bytes and the name 18, so they start at 44, 56 and 74, and the
  // record ends at 88.
  const uint32_t rootAt = 44, nameAt = rootAt + CountedStringSizeOf(root), fsAt = nameAt + CountedStringSizeOf(name);
  // The path delimiter is a single 16-bit character, followed by 16 bits of padding that keep the
  // next offset on a 4-byte boundary.
  r.U32(fsAt + CountedStringSizeOf(fs)).U32(rootAt).U16(u'\\').U16(0).U32(nameAt);
  // The total size is 2 to the power of 32, or 4294967296, which a 32-bit read would show as 0.
  // 0x93 has four bits set, and the expected text gives three names and one undefined
  // characteristic.
  r.U64(0x100000000ull).U64(4096).U32(255).U32(0x93).U32(fsAt).Str(root).Str(name).Str(fs);
  b.Append(r.str());
  return b.Finish();
}

std::vector<uint8_t> FileGetCnf() {
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_GET, 4);
  b.Set(L::file::responses::kNumResponses, 2u);
  // Records have a fixed 48 bytes: 12 for length, system and return code, 28 for the date text and
  // 8 for the file length.
  b.Append(Bytes().U32(48).U32(7).U32(0).Raw(kWhen).U64(1234).str());
  // A failed system: the date is 28 blanks, and these must come through unchanged rather than be
  // rejected as a malformed time. The return code 43 is expected with its text.
  b.Append(Bytes().U32(48).U32(8).U32(43).Raw(std::string(28, ' ')).U64(0).str());
  return b.Finish();
}

std::vector<uint8_t> FilePutCnf() {
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT, 4);
  b.Set(L::file::responses::kNumResponses, 1u);
  // A put answers with three numbers per system, 12 bytes in all. The return code is expected as a
  // bare 43 here, while the get confirmation adds the text for the same number.
  b.Append(Bytes().U32(12).U32(7).U32(43).str());
  return b.Finish();
}

std::vector<uint8_t> FileQueryCnf() {
  namespace q = L::file::query_cnf;
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_QUERY, q::kFixedSize - 16);
  b.Set(q::kReturnCode, 0u);
  b.Set(q::kNumResponses, 2u);
  // The name sits behind the 48-byte fixed part, so its offset is 48 and the record is 66 bytes
  // long. The 18 bytes are a 4-byte count and seven 16-bit units, NUL included.
  b.Append(Bytes().U32(48 + 18).U32(0x41).U32(48).Raw(kWhen).U64(0).Str(u"subdir").str());
  // A name offset of 0 means no name and shows as n/a, leaving the record at its bare 48 bytes. In
  // 0x81 the high bit has no name, so the expected text ends the attribute lines with an undefined
  // one.
  b.Append(Bytes().U32(48).U32(0x81).U32(0).Raw(kWhen).U64(77).str());
  return b.Finish();
}

// One number is the whole body. Directory add, directory delete and file delete show it as a
// return code; the row for put begin uses the same bytes, but there the number is the put handle.
std::vector<uint8_t> FileResultCnf(uint32_t command, uint32_t code) {
  BlockBuilder b(ORV_FILE_SUBSYSTEM, command, 4);
  b.Set(L::file::kResultReturnCode, code);
  return b.Finish();
}

std::vector<uint8_t> FileGetSingleCnf() {
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_GET_SINGLE, L::file::get_single_cnf::kFixedSize - 16);
  b.SetDateTime(L::file::get_single_cnf::kTimeDate, kWhen);
  // 5000000000 is above 4294967295, so the row fails if the length is read or printed with 32
  // bits.
  b.Set(L::file::get_single_cnf::kLength, uint64_t{5000000000ull});
  return b.Finish();
}

// The waiting and the non-waiting form of the command share this layout, so two rows call it with
// different commands and expect the same text.
std::vector<uint8_t> ExecCnf(uint32_t command) {
  BlockBuilder b(ORV_EXECUTE_SUBSYSTEM, command, 4);
  b.Set(L::file::responses::kNumResponses, 1u);
  b.Append(Bytes().U32(16).U32(7).U32(0).U32(43).str());  // OperationStatus 0, ReturnCode 43
  return b.Finish();
}

std::vector<uint8_t> EnumerateCnf() {
  namespace e = L::alert::enumerate;
  namespace t = L::alert::type_rec;
  BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_ENUMERATE, e::kFixedSize - 16);
  b.Set(e::kNumAlerts, 2u);
  // Fills the alert record at `rec`, an offset from the start of the subfunction. The layout's
  // fields count from the record, so a new Field is made for each with the sum of both. The
  // strings are appended to the block, and the record keeps their offsets.
  auto fill = [&b](uint32_t rec, uint32_t flags, const char* uid, const char* label) {
    b.Set(Field<uint32_t>{rec + t::kFlags.offset}, flags);
    b.SetString(Field<uint32_t>{rec + t::kArchitecture.offset}, "IntelAMSV1");
    b.SetString(Field<uint32_t>{rec + t::kUID.offset}, uid);
    b.SetString(Field<uint32_t>{rec + t::kLabel.offset}, label);
  };
  // The first record is part of the fixed body and needs no Append. Flags 7 expect cooked, valid
  // system and non-predicated; the second record's 3 lacks the bit for non-predicated.
  fill(e::kFirstRecord, 7, "*", "LanDesk non-predicated alert");
  // The second record is appended after the strings of the first, so it isn't adjacent to it. The
  // decoder can reach it only through the link set on the next line.
  const uint32_t second = b.Append(std::string(t::kSize, '\0'));
  b.Set(Field<uint32_t>{e::kFirstRecord + t::kNext.offset}, second);
  fill(second, 3, "Printer Manager.Printer Ready", "Printer Ready");
  // The lengths add up to 112 here and 136 for the second record, and the expected text repeats
  // them as stored.
  b.Set(Field<uint32_t>{e::kFirstRecord + t::kLen.offset}, 24u + 22 + 8 + 58);
  b.Set(Field<uint32_t>{second + t::kLen.offset}, 24u + 22 + 62 + 28);
  return b.Finish();
}

std::vector<uint8_t> SubscribeCnf() {
  BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_SUBSCRIBE, L::alert::subscribe_cnf::kFixedSize - 16);
  // Only the result code is set, so the flags are expected as zero. The text for 39 comes from the
  // table of subscribe results.
  b.Set(L::alert::subscribe_cnf::kResultCode, 39u);
  return b.Finish();
}

// An indication; cooked: elements "Name" (string), "Alert ID" (ushort), "Ethernet
// Address" (octet) and "Date and time" (date-time), added as the alert converter adds them.
std::vector<uint8_t> Indication(bool cooked) {
  namespace i = L::alert::indication;
  namespace c = L::alert::cooked;
  namespace el = L::alert::element;
  BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_CALLBACK, i::kFixedSize - 16);
  b.Set(i::kTopologyID, 7u);
  // 3 stands for a cooked, predicated alert and 6 for a raw, non-predicated one; both carry the
  // bit for a valid topology ID. The flags must agree with the data appended below, as they say
  // which form the data has.
  b.Set(i::kAlertFlags, cooked ? 0x3u : 0x6u);
  b.SetString(i::kArchitecture, "IntelAMSV1");
  b.SetString(i::kUID, "Printer Manager.Printer Ready");
  b.SetString(i::kLabel, "Printer Ready");
  b.Set(i::kSeverity, 4u);
  if (!cooked) {
    // Raw data is one block of a set size. The expected text stops at the severity, so its content
    // isn't shown, but its size is counted in the alert length.
    b.Set(i::kData, b.Append(std::string(i::kRawDataSize, 'x')));
  } else {
    // The list head already has room for the first element. The data offset is stored now, and the
    // count and length in the head are filled in once the elements are in place.
    const uint32_t list = b.Append(std::string(c::kHeadSize, '\0'));
    b.Set(i::kData, list);
    uint32_t last = 0;
    // Adds one element and links it to the one before. `last` remembers the offset of the previous
    // record; 0 can mean "none yet" because an element always lies behind the fixed part of the
    // body.
    auto add = [&](const char* label, std::string value) {
      // The first element uses the room in the head, later ones are appended. Strings and values
      // lie between the elements, so the links are needed to find the next one.
      const uint32_t rec = last == 0 ? list + c::kFirstElement : b.Append(std::string(el::kSize, '\0'));
      if (last != 0) b.Set(Field<uint32_t>{last + el::kNext.offset}, rec);
      b.SetString(Field<uint32_t>{rec + el::kLabel.offset}, label);
      b.SetString(Field<uint32_t>{rec + el::kDescription.offset}, label);
      // The value is appended before its offset is stored, as the argument is evaluated ahead of
      // the call. The hint is left at zero and expected as 0.
      b.Set(Field<uint32_t>{rec + el::kValue.offset}, b.Append(value));
      last = rec;
    };
    std::string str = Bytes().U32(ORV_STRING).Str(u"LASER1").str();
    add("Name", str + std::string(28, '\0'));
    // A value starts with its type. The number takes 2 bytes and the 26 zeros fill the value up to
    // 32 bytes, the same size as the date value with its 4 + 28. 0x1234 is expected in decimal as
    // 4660.
    add("Alert ID", Bytes().U32(ORV_USHORT).U16(0x1234).Raw(std::string(26, '\0')).str());
    // The length 6 must be given, since the address begins with a zero byte and the string would
    // otherwise come out empty. The byte count in front is what tells the decoder where the
    // address ends and the filler starts.
    add("Ethernet Address", Bytes().U32(ORV_OCTET).U32(6).Raw(std::string("\x00\xA0\x24\x12\x34\x56", 6)).Raw(std::string(26, '\0')).str());
    add("Date and time", Bytes().U32(ORV_DATETIME).Raw("1997-06-30T14:05:09.000+0000").str());
    b.Set(Field<uint16_t>{list + c::kCount.offset}, uint16_t{4});
    // The list's length runs from its head to the end of the subfunction, so it can be taken only
    // after the last element has been added.
    b.Set(Field<uint32_t>{list + c::kLength.offset}, b.subfunctionSize() - list);
  }
  // Must stay the last change of size: anything appended later would not be counted. The expected
  // totals are 628 for the cooked and 810 for the raw alert.
  b.Set(i::kAlertLength, b.subfunctionSize());  // 48 + all that follows the fixed part
  return b.Finish();
}

std::vector<uint8_t> LanguagesCnf() {
  BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_GET_SUPPORTED_LANGUAGES, L::lang::kLanguagesFixedSize - 16);
  b.Set(L::lang::kNumLanguagesEnumerated, 2u);
  // No offsets are stored for the languages. They follow the fixed part directly, one behind the
  // other, and the count tells how many to read. The current index is left at 0.
  b.AppendString(u"en|US");
  b.AppendString(u"de|DE");
  return b.Finish();
}

// The rows keep to the order of the functions above. Commands whose confirmation has no fields
// expect an empty text, which also proves that such a body decodes without error. File put end
// goes further and has no subfunction at all.
const RoundTrip kConfirmations[] = {
    {"KnownSubsystems", KnownSubsystemsCnf, BodyForm::kConfirm,
     "numProviders     : 1\n"
     "[0]--------------------------------\n"
     "  Major version    : 1\n"
     "  Minor version    : 2\n"
     "  VendorID         : 3\n"
     "  Date And Time    : 1997-06-30T14:05:09.250-0500\n"
     "  Copyright        : (c) 1997\n"
     "  Vendor           : n/a\n"
     "  Home Dir         : C:\\ORV\n"
     "  Product          : n/a\n"
     "  numSubSystems    : 2\n"
     "  [0]--------------------------------\n"
     "    VendorID         : 3\n"
     "    Sub System ID    : x00000001 (Discovery Subsystem)\n"
     "    Major version    : 1\n"
     "    Minor version    : 0\n"
     "    Handle           : 77\n"
     "  [1]--------------------------------\n"
     "    VendorID         : 3\n"
     "    Sub System ID    : x00000009 (Undefined Subsystem ID)\n"
     "    Major version    : 2\n"
     "    Minor version    : 1\n"
     "    Handle           : 0\n"},
    {"BrokerInfo", BrokerInfoCnf, BodyForm::kConfirm,
     "provMajorVersion : 1\n"
     "provMinorVersion : 0\n"
     "vendorID         : 3\n"
     "dateAndTimeString: 1997-06-30T14:05:09.250-0500\n"
     "Copyright        : n/a\n"
     "Vendor           : Drevik\n"
     "Home Dir         : n/a\n"
     "Product          : ORV Provider For Intel LANDesk\n"},
    {"BrokerStats", BrokerStatsCnf, BodyForm::kConfirm,
     "knownSubsystems  : 1\ncommandBlocksRec : 2\ncommandBlocksProc: 3\ncommandBlocksRej : 4\n"
     "asyncCommandBlocksRec: 5\nasyncCommandBlocksProc: 6\nasyncCommandBlocksRej: 7\n"
     "syncCommandBlocksRec: 8\nsyncCommandBlocksProc: 9\nsyncCommandBlocksRej: 10\n"
     "bytesMemoryAllocated: 11\nbytesMemoryInUse : 12\nbytesMemoryFree  : 13\nnumBlockedResponses: 14\n"},
    {"BrokerProviderUpdate", [] { return BlockBuilder(0, ORV_BROKER_PROVIDER_UPDATE).Finish(); }, BodyForm::kConfirm,
     ""},
    {"DiscGetSupportedFeatures", DiscFeaturesCnf, BodyForm::kConfirm,
     "commandFeaturesSupported: x00000003\n"
     "numSupportedCommands: 8\n"
     "  commandID        : 0 (ORV_DISC_GET_SUPPORTED_FEATURES)\n"
     "  commandID        : 1 (ORV_DISC_GET_GROUPS)\n"
     "  commandID        : 2 (ORV_DISC_GET_SYSTEMS_BY_GROUP)\n"
     "  commandID        : 3 (ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS)\n"
     "  commandID        : 4 (ORV_DISC_GET_GROUP_DETAILS)\n"
     "  commandID        : 5 (ORV_DISC_GET_SYSTEM_DETAILS)\n"
     "  commandID        : 6 (ORV_DISC_GET_GROUP_DETAIL_DESC)\n"
     "  commandID        : 7 (ORV_DISC_GET_SYSTEM_DETAIL_DESC)\n"
     "numProprietaryCommands: 0\n"
     "numSupportedGroupDetails: 2\n"
     "  groupDetailAttrib: 0 (Label)\n"
     "  groupDetailAttrib: 2 (Type)\n"
     "numSupportedSystemDetails: 9\n"
     "  systemDetailAttrib: 0 (Label)\n"
     "  systemDetailAttrib: 1 (Description)\n"
     "  systemDetailAttrib: 2 (Type)\n"
     "  systemDetailAttrib: 3 (Availability)\n"
     "  systemDetailAttrib: 5 (ORV systems)\n"
     "  systemDetailAttrib: 8 (IPX Address)\n"
     "  systemDetailAttrib: 13 (Domain)\n"
     "  systemDetailAttrib: 26 (Processor Family)\n"
     "  systemDetailAttrib: 22 (Oper. Sys.)\n"},
    {"DiscGetGroups", DiscGroupsCnf, BodyForm::kConfirm,
     "numSystems       : 2\n"
     "[0]--------------------------------\n"
     "  lenGroupRec      : 60\n"
     "  groupID          : 5\n"
     "  numDetailAttribsReturned: 2\n"
     "  [0]--------------------------------\n"
     "    len_attrib_value : 28\n"
     "    attributeID      : 0\n"
     "    orv_type         : 6 (ORV_STRING)\n"
     "    value            : Sales\n"
     "  [1]--------------------------------\n"
     "    len_attrib_value : 16\n"
     "    attributeID      : 2\n"
     "    orv_type         : 0 (ORV_ULONG)\n"
     "    value            : 4\n"
     "[1]--------------------------------\n"
     "  lenGroupRec      : 16\n"
     "  groupID          : 6\n"
     "  numDetailAttribsReturned: 0\n"},
    {"DiscGetSystemsByGroup", [] { return DiscSystemsCnf(ORV_DISC_GET_SYSTEMS_BY_GROUP); }, BodyForm::kConfirm,
     kSystemsCnfText},
    {"DiscGetSystemsBySubsystems", [] { return DiscSystemsCnf(ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS); },
     BodyForm::kConfirm,
     kSystemsCnfText},
    {"DiscGetGroupDetails", [] { return DiscDetailsCnf(ORV_DISC_GET_GROUP_DETAILS); }, BodyForm::kConfirm,
     "groupID          : 12\n"
     "numDetailAttribsReturned: 2\n"
     "[0]--------------------------------\n"
     "  len_attrib_value : 22\n"
     "  attributeID      : 0\n"
     "  orv_type         : 6 (ORV_STRING)\n"
     "  value            : HQ\n"
     "[1]--------------------------------\n"
     "  len_attrib_value : 16\n"
     "  attributeID      : 2\n"
     "  orv_type         : 0 (ORV_ULONG)\n"
     "  value            : 0\n"},
    {"DiscGetSystemDetailDesc", [] { return DiscDescCnf(ORV_DISC_GET_SYSTEM_DETAIL_DESC); }, BodyForm::kConfirm,
     "systemDetailAttribLabel: Group Name\n"
     "systemDetailAttribDesc: Name of system group\n"
     "systemDetailAttribID: \n"},
    {"DiscGetGroupDetailDescWithoutStrings",
     [] { return BlockBuilder(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUP_DETAIL_DESC, 12).Finish(); },
     BodyForm::kConfirm,
     "groupDetailAttribLabel: n/a\n"
     "groupDetailAttribDesc: n/a\n"
     "groupDetailAttribID: n/a\n"},
    {"InvGetSupportedFeatures", InvFeaturesCnf, BodyForm::kConfirm,
     "commandFeaturesSupported: x0000000A\n"
     "   ORV_INV_DATABASE\n"
     "   Undefined Inventory commandFeature\n"
     "numSupportedCommands: 3\n"
     "  commandID        : 0 (ORV_INV_GET_SUPPORTED_FEATURES)\n"
     "  commandID        : 1 (ORV_INV_GET_ATTRIBUTES_IN_GROUP)\n"
     "  commandID        : 4 (ORV_INV_READ_DATA)\n"
     "numProprietaryCommands: 0\n"
     "numSupportedGroups: 2\n"
     "  GroupClassString : DMI/DMTF|General Information|001\n"
     "  GroupClassString : DMI/DMTF|Processor|003\n"},
    {"InvGetAttributesInGroup", InvAttributesCnf, BodyForm::kConfirm,
     "numAttributeIDs  : 5\n"
     "[0]--------------------------------\n"
     "  attributeID      : 1\n"
     "  orv_type         : 0 (ORV_ULONG)\n"
     "[1]--------------------------------\n"
     "  attributeID      : 2\n"
     "  orv_type         : 0 (ORV_ULONG)\n"
     "[2]--------------------------------\n"
     "  attributeID      : 3\n"
     "  orv_type         : 0 (ORV_ULONG)\n"
     "[3]--------------------------------\n"
     "  attributeID      : 4\n"
     "  orv_type         : 6 (ORV_STRING)\n"
     "[4]--------------------------------\n"
     "  attributeID      : 6\n"
     "  orv_type         : 0 (ORV_ULONG)\n"
     "numKeyIDs        : 1\n"
     "  keyID            : 1\n"},
    {"InvBeginRead", InvBeginReadCnf, BodyForm::kConfirm, "queryID          : 0\n"},
    {"InvEndRead", [] { return BlockBuilder(ORV_INVENTORY_SUBSYSTEM, ORV_INV_END_READ).Finish(); },
     BodyForm::kConfirm, ""},
    {"InvReadData", InvReadCnf, BodyForm::kConfirm,
     "numSysAttribTablesReturned: 1\n"
     "[0]--------------------------------\n"
     "  overall_len      : 146\n"
     "  systemID         : 7\n"
     "  ret_code         : 0\n"
     "  numAttribTables  : 1\n"
     "  [0]--------------------------------\n"
     "    overall_len      : 126\n"
     "    Group Class      : DMI/DMTF|Processor|003\n"
     "    num_row_list     : 1\n"
     "    [0]--------------------------------\n"
     "      overall_len      : 60\n"
     "      num_value_list   : 2\n"
     "      [0]--------------------------------\n"
     "        len_attrib_value : 16\n"
     "        attributeID      : 1\n"
     "        orv_type         : 0 (ORV_ULONG)\n"
     "        value            : 3\n"
     "      [1]--------------------------------\n"
     "        len_attrib_value : 32\n"
     "        attributeID      : 4\n"
     "        orv_type         : 6 (ORV_STRING)\n"
     "        value            : Pentium\n"},
    {"FileGetSystemInfo", FileSystemInfoCnf, BodyForm::kConfirm,
     "NumResponses     : 1\n"
     "[0]--------------------------------\n"
     "  VolumeRoot       : C:\\\n"
     "  ComponentDelimiter: \\\n"
     "  VolumeName       : SYSTEM\n"
     "  TotalSize        : 4294967296\n"
     "  FreeSpace        : 4096\n"
     "  MaxComponentLength: 255\n"
     "  FileSystem       : NTFS\n"
     "  Characteristics  : x00000093\n"
     "     FILE_CASE_SENSITIVE\n"
     "     FILE_CASE_PRESERVIING\n"
     "     FILE_NETWORK_DRIVE\n"
     "     Undefined File Characteristic\n"},
    {"FileGet", FileGetCnf, BodyForm::kConfirm,
     "NumResponses     : 2\n"
     "[0]--------------------------------\n"
     "  SystemID         : 7\n"
     "  ReturnCode       : 0 (Success)\n"
     "  TimeDate         : 1997-06-30T14:05:09.250-0500\n"
     "  Length           : 1234\n"
     "[1]--------------------------------\n"
     "  SystemID         : 8\n"
     "  ReturnCode       : 43 (Sub-provider not available on target end node)\n"
     "  TimeDate         :                             \n"
     "  Length           : 0\n"},
    {"FilePut", FilePutCnf, BodyForm::kConfirm,
     "NumResponses     : 1\n"
     "[0]--------------------------------\n"
     "  SystemID         : 7\n"
     "  ReturnCode       : 43\n"},
    {"FileQuery", FileQueryCnf, BodyForm::kConfirm,
     "ReturnCode       : 0\n"
     "NumResponses     : 2\n"
     "[0]--------------------------------\n"
     "  FileAttributes   : x00000041\n"
     "     FILE_ATTR_READ_ACCESS\n"
     "     FILE_ATTR_DIRECTORY\n"
     "  ResponseString   : subdir\n"
     "  TimeStamp        : 1997-06-30T14:05:09.250-0500\n"
     "  FileLength       : 0\n"
     "[1]--------------------------------\n"
     "  FileAttributes   : x00000081\n"
     "     FILE_ATTR_READ_ACCESS\n"
     "     Undefined File Attribute\n"
     "  ResponseString   : n/a\n"
     "  TimeStamp        : 1997-06-30T14:05:09.250-0500\n"
     "  FileLength       : 77\n"},
    {"DirectoryAdd", [] { return FileResultCnf(ORV_DIRECTORY_ADD, 20); }, BodyForm::kConfirm,
     "ReturnCode       : 20\n"},
    {"DirectoryDelete", [] { return FileResultCnf(ORV_DIRECTORY_DELETE, 47); }, BodyForm::kConfirm,
     "ReturnCode       : 47\n"},
    {"FileDelete", [] { return FileResultCnf(ORV_FILE_DELETE, 0); }, BodyForm::kConfirm, "ReturnCode       : 0\n"},
    {"FilePutBegin", [] { return FileResultCnf(ORV_FILE_PUT_BEGIN, 1); }, BodyForm::kConfirm,
     "Put Handle       : 1\n"},
    {"FilePutEnd", [] { return BlockBuilder(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT_END).WithoutSubfunction().Finish(); },
     BodyForm::kConfirm, ""},
    {"FileGetSingle", FileGetSingleCnf, BodyForm::kConfirm,
     "TimeDate         : 1997-06-30T14:05:09.250-0500\n"
     "Length           : 5000000000\n"},
    {"ExecRemote", [] { return ExecCnf(ORV_EXEC_REMOTE); }, BodyForm::kConfirm,
     "NumResponses     : 1\n"
     "[0]--------------------------------\n"
     "  SystemID         : 7\n"
     "  OperationStatus  : 0\n"
     "  ReturnCode       : 43 (Sub-provider not available on target end node)\n"},
    {"ExecRemoteUseridNowait", [] { return ExecCnf(ORV_EXEC_REMOTE_USERID_NOWAIT); }, BodyForm::kConfirm,
     "NumResponses     : 1\n"
     "[0]--------------------------------\n"
     "  SystemID         : 7\n"
     "  OperationStatus  : 0\n"
     "  ReturnCode       : 43 (Sub-provider not available on target end node)\n"},
    {"IndicationEnumerate", EnumerateCnf, BodyForm::kConfirm,
     "Alerts Enumerated: 2\n"
     "[0]--------------------------------\n"
     "  Alert length     : 112\n"
     "  Architecture Code: IntelAMSV1\n"
     "  Alert UID        : *\n"
     "  Alert Label      : LanDesk non-predicated alert\n"
     "  Alert Flags      : x00000007 (COOKED, VALID SYSTEM ID, NON-PREDICATED)\n"
     "[1]--------------------------------\n"
     "  Alert length     : 136\n"
     "  Architecture Code: IntelAMSV1\n"
     "  Alert UID        : Printer Manager.Printer Ready\n"
     "  Alert Label      : Printer Ready\n"
     "  Alert Flags      : x00000003 (COOKED, VALID SYSTEM ID)\n"},
    {"IndicationSubscribe", SubscribeCnf, BodyForm::kConfirm,
     "Result flags     : x00000000\n"
     "Result code      : 39 (Subscribe request failed; No match found for Alert UID specified)\n"},
    {"IndicationCooked", [] { return Indication(true); }, BodyForm::kConfirm,
     "Alert length     : 628\n"
     "Alert Topology id: 7\n"
     "Alert Flags      : x00000003 (COOKED, VALID TOPO, PREDICATED, SYSTEM ID)\n"
     "Architecture Code: IntelAMSV1\n"
     "Alert UID        : Printer Manager.Printer Ready\n"
     "Alert Label      : Printer Ready\n"
     "Alert Severity   : 4\n"
     "Cooked Elements  : 4\n"
     "[0]--------------------------------\n"
     "  Label            : Name\n"
     "  Description      : Name\n"
     "  Type             : ORV_STRING\n"
     "  Value            : LASER1\n"
     "  Hint             : 0\n"
     "[1]--------------------------------\n"
     "  Label            : Alert ID\n"
     "  Description      : Alert ID\n"
     "  Type             : USHORT\n"
     "  Value            : 4660\n"
     "  Hint             : 0\n"
     "[2]--------------------------------\n"
     "  Label            : Ethernet Address\n"
     "  Description      : Ethernet Address\n"
     "  Type             : OCTET\n"
     "  Value            : 00 A0 24 12 34 56\n"
     "  Hint             : 0\n"
     "[3]--------------------------------\n"
     "  Label            : Date and time\n"
     "  Description      : Date and time\n"
     "  Type             : DATETIME\n"
     "  Value            : 1997-06-30T14:05:09.000+0000\n"
     "  Hint             : 0\n"},
    {"IndicationRaw", [] { return Indication(false); }, BodyForm::kConfirm,
     "Alert length     : 810\n"
     "Alert Topology id: 7\n"
     "Alert Flags      : x00000006 (RAW, VALID TOPO, NON PREDICATED, SYSTEM ID)\n"
     "Architecture Code: IntelAMSV1\n"
     "Alert UID        : Printer Manager.Printer Ready\n"
     "Alert Label      : Printer Ready\n"
     "Alert Severity   : 4\n"},
    {"GetSupportedLanguages", LanguagesCnf, BodyForm::kConfirm,
     "indexCurrentLanguage: 0\n"
     "numLanguagesEnumerated: 2\n"
     "  Language         : en|US\n"
     "  Language         : de|DE\n"},
    {"SetResponseLanguage", [] { return BlockBuilder(ORV_REQUIRED_SUBSYSTEM, ORV_SET_RESPONSE_LANGUAGE).Finish(); },
     BodyForm::kConfirm, ""},
};

// Runs the confirmation rows under a prefix of their own, so their names can't clash with the
// request rows.
INSTANTIATE_TEST_SUITE_P(Confirmations, BodyRoundTrip, testing::ValuesIn(kConfirmations), CaseName);

// ---------------------------------------------------------------------------

TEST(DecodeBody, PairsWithoutLayoutAreNotFound) {
  // The pairs miss a layout for different reasons: a command no form describes, a number past the
  // subsystem's commands, a form that doesn't exist for a command (an indication callback has a
  // layout as a confirmation but not as a request), and a subsystem that isn't known.
  struct Pair {
    uint32_t subsystem, command;
    BodyForm form;
  } pairs[] = {{ORV_BROKER_SUBSYSTEM, ORV_BROKER_TABLE_REFRESH, BodyForm::kRequest},
               {ORV_BROKER_SUBSYSTEM, ORV_BROKER_TABLE_REFRESH, BodyForm::kConfirm},
               {ORV_DISCOVERY_SUBSYSTEM, 8, BodyForm::kRequest},
               {ORV_INVENTORY_SUBSYSTEM, 6, BodyForm::kConfirm},
               {ORV_FILE_SUBSYSTEM, 10, BodyForm::kRequest},
               {ORV_REQUIRED_SUBSYSTEM, ORV_SUBSYSTEM_RESET, BodyForm::kRequest},
               {ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_CALLBACK, BodyForm::kRequest},
               {9, 0, BodyForm::kConfirm}};
  // Plain zero bytes are enough, since the lookup should fail before the content matters.
  const uint8_t sub[64] = {};
  for (const Pair& p : pairs) {
    DecodedBody body;
    // The body is given a stray field first, so the check below proves that a failed call clears
    // old content and doesn't just leave an empty body empty.
    body.fields.push_back(BodyField());
    Status s = DecodeBody(p.subsystem, p.command, p.form, ByteView(sub, sizeof sub), &body);
    EXPECT_EQ(s.code(), Status::kNotFound) << p.subsystem << "/" << p.command;
    EXPECT_TRUE(body.fields.empty());
    // HasBodyLayout has to agree with DecodeBody, so that a caller can ask beforehand and get the
    // same answer.
    EXPECT_FALSE(HasBodyLayout(p.subsystem, p.command, p.form));
  }
}

TEST(DecodeBody, PasswordTextIsNeverInTheTree) {
  auto block = FileQueryRequest(4, "C:\\x", {"user", "Sw0rdFish", "dom"}).Finish();
  Decoded d = Decode(block, BodyForm::kRequest);
  ASSERT_TRUE(d.status.ok());
  // Found by label, so the test doesn't depend on the place of the password among the credentials.
  // The null check comes before any use of the pointer.
  const BodyField* password = nullptr;
  for (const BodyField& f : d.body.fields)
    if (f.label == "Password") password = &f;
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->kind, FieldKind::kPassword);
  // For a password the number is a mark of presence: 1 when the block has one, 0 when it hasn't.
  // The text stays empty, so the secret can't leak through code that prints the tree.
  EXPECT_EQ(password->number, 1u);
  EXPECT_TRUE(password->text.empty());
  // Searches the formatted lines as well, in case the text should get into the output by another
  // way than the field's own text.
  for (const BodyLine& line : FormatBodyLines(d.body.fields, true))
    EXPECT_EQ(line.text.find("Sw0rdFish"), std::string::npos);

  // An absent password is recorded as absent (and still shown as asterisks).
  Decoded absent = Decode(FileQueryRequest(4, "C:\\x").Finish(), BodyForm::kRequest);
  for (const BodyField& f : absent.body.fields) {
    if (f.label == "Password") {
      // The number alone tells an absent password from a given one, because both are shown as
      // asterisks.
      EXPECT_EQ(f.number, 0u);
    }
  }
}

TEST(DecodeBody, DumpLeavesOutFieldsItsTablesDoNotList) {
  // A file get request: the dump shows credentials and paths, not the targets.
  Decoded d = Decode(FileGetRequest(kTargets, "a", "b").Finish(), BodyForm::kRequest);
  // A failed decode would leave too few fields and make the comparison below misleading, so the
  // test ends here in that case.
  ASSERT_TRUE(d.status.ok());
  std::string dumped;
  for (const BodyLine& line : FormatBodyLines(d.body.fields)) dumped += line.text;
  // The lines are joined as they are, without Render, so each starts with its own line break and
  // two tabs. The same request in the table above expects the targets too; here they must be
  // missing while the other fields keep their order.
  EXPECT_EQ(dumped,
            "\n\t\tUserID           : n/a\n\t\tPassword         : ********\n\t\tDomain           : n/a"
            "\n\t\tFullyQualifiedSource: a\n\t\tFullyQualifiedTargetPath: b");
}

TEST(DecodeProviderInfo, DecodesTheInformationBlockBody) {
  namespace p = L::provinfo;
  // The command numbers are zero because the body is passed straight to DecodeProviderInfo further
  // down, with no lookup by subsystem and command.
  BlockBuilder b(0, 0, p::kInfoFixedSize - 16);
  b.header().subsystemMajorVersion = 0;
  b.Set(p::kProvMajorVersion, uint16_t{1});
  b.Set(p::kVendorID, 3u);
  b.SetDateTime(p::kDateAndTimeString, kWhen);
  b.SetString(p::kProduct, "ORV Provider For Intel LANDesk");
  b.Set(p::kNumSubSystems, 5u);
  const uint32_t ids[] = {0xFFFF, 1, 2, 3, 4};
  for (uint32_t i = 0; i < 5; ++i) {
    // Entries are 20 bytes apart, so entry 3 starts 60 bytes behind the first.
    const uint32_t e = p::kFirstEntry + 20 * i;
    // The link word is 20 for the first four entries and 0 for the last. Vendor, ID and major
    // version are written; minor version and handle stay zero and are expected so.
    b.SetU32(e, i < 4 ? 20 : 0).SetU32(e + 4, 3).SetU32(e + 8, ids[i]).Set(Field<uint16_t>{e + 12}, uint16_t{1});
  }
  auto block = b.Finish();
  // Pins the size: 216 bytes without the text, plus 66 for the product's 30 characters, NUL and
  // count, which makes 282. A change in the header or fixed part shows up here before the text
  // comparison.
  ASSERT_EQ(block.size(), 216u + CountedStringSizeOf(u"ORV Provider For Intel LANDesk"));
  DecodedBody body;
  // Skips the 44 bytes of header in front of the subfunction, since the decoder's offsets count
  // from the subfunction's start.
  ASSERT_TRUE(DecodeProviderInfo(ByteView(block.data() + 44, block.size() - 44), &body).ok());
  EXPECT_EQ(Render(body.fields),
            "provMajorVersion : 1\n"
            "provMinorVersion : 0\n"
            "vendorID         : 3\n"
            "dateAndTimeString: 1997-06-30T14:05:09.250-0500\n"
            "Copyright        : n/a\n"
            "Vendor           : n/a\n"
            "Home Dir         : n/a\n"
            "Product          : ORV Provider For Intel LANDesk\n"
            "numSubSystems    : 5\n"
            "[0]--------------------------------\n"
            "  VendorID         : 3\n"
            "  Sub System ID    : x0000FFFF (Required Subsystem)\n"
            "  Major version    : 1\n"
            "  Minor version    : 0\n"
            "  Handle           : 0\n"
            "[1]--------------------------------\n"
            "  VendorID         : 3\n"
            "  Sub System ID    : x00000001 (Discovery Subsystem)\n"
            "  Major version    : 1\n"
            "  Minor version    : 0\n"
            "  Handle           : 0\n"
            "[2]--------------------------------\n"
            "  VendorID         : 3\n"
            "  Sub System ID    : x00000002 (Inventory Subsystem)\n"
            "  Major version    : 1\n"
            "  Minor version    : 0\n"
            "  Handle           : 0\n"
            "[3]--------------------------------\n"
            "  VendorID         : 3\n"
            "  Sub System ID    : x00000003 (File Subsystem)\n"
            "  Major version    : 1\n"
            "  Minor version    : 0\n"
            "  Handle           : 0\n"
            "[4]--------------------------------\n"
            "  VendorID         : 3\n"
            "  Sub System ID    : x00000004 (Execute Subsystem)\n"
            "  Major version    : 1\n"
            "  Minor version    : 0\n"
            "  Handle           : 0\n");
}

}  // namespace
}  // namespace orv::protocol
