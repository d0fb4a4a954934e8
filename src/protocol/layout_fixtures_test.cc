// Expected-bytes fixtures of every body layout. Each subfunction block below is
// written out by hand, field by field, from the documented layouts (the command
// descriptions and docs/protocol.md), with literal offsets and values: nothing
// here is produced through layout.h or a block builder. So:
//
//   - a request builder must make exactly these bytes (a field written at a
//     wrong offset, with a wrong width or in a wrong place of the block fails);
//   - the body decoder must read every field of these bytes where it lies (the
//     rendered text names each field with its value).
//
// Every value differs from its neighbours, so two fields that trade places show.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/block.h"
#include "protocol/bodies.h"
#include "protocol/body_testing.h"
#include "protocol/ids.h"
#include "protocol/info_block.h"
#include "protocol/requests.h"

namespace orv::protocol {
namespace {

using body_testing::ByteLines;
using body_testing::Bytes;
using body_testing::Render;

const char kWhen[] = "1997-06-30T14:05:09.250-0500";
const char kLater[] = "2001-01-02T03:04:05.006+0100";

// The 16-byte subfunction header, version 1.0, of a subfunction block of `len` bytes.
Bytes SubHeader(uint32_t len) {
  return Bytes()
      .U32(len)  // 0 subFuncLen
      .U16(1)    // 4 blockMajorVersion
      .U16(0)    // 6 blockMinorVersion
      .U32(0)    // 8 qosHint
      .U32(0);   // 12 timeOut
}

struct Fixture {
  const char* name;
  uint32_t subsystem;
  uint32_t command;
  BodyForm form;
  std::function<Bytes()> bytes;         // the subfunction block, by hand
  std::function<BlockBuilder()> build;  // requests: the builder that must make these bytes
  const char* expected;                 // what the decoder shows of the bytes
};

std::string CaseName(const testing::TestParamInfo<Fixture>& info) { return info.param.name; }
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

// Every fixture: its bytes decode to the expected text.
class LayoutFixture : public testing::TestWithParam<Fixture> {};

TEST_P(LayoutFixture, FixtureSubFuncLenIsItsOwnSize) {
  const Bytes b = GetParam().bytes();
  uint32_t subFuncLen = 0;
  ASSERT_TRUE(ByteView(b.str().data(), b.size()).U32(0, &subFuncLen));
  EXPECT_EQ(subFuncLen, b.size()) << "the fixture's subFuncLen is not its own size";
}

TEST_P(LayoutFixture, DecoderReadsEachFieldWhereItLies) {
  const Fixture& c = GetParam();
  const Bytes b = c.bytes();
  DecodedBody body;
  const Status s = DecodeBody(c.subsystem, c.command, c.form, ByteView(b.str().data(), b.size()), &body);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(Render(body.fields), c.expected);
}

// Request fixtures: the request builder makes exactly these bytes.
class RequestBuilderFixture : public testing::TestWithParam<Fixture> {};

TEST_P(RequestBuilderFixture, BuilderWritesTheseBytes) {
  const Fixture& c = GetParam();
  ASSERT_TRUE(c.build);
  const std::vector<uint8_t> block = c.build().Finish();
  auto view = BlockView::Parse(ByteView(block.data(), block.size()));
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->header().subsystemId, c.subsystem);
  EXPECT_EQ(view->header().commandId, c.command);
  const ByteView sub = view->subfunction();
  EXPECT_EQ(ByteLines(std::string_view(reinterpret_cast<const char*>(sub.data()), sub.size())),
            ByteLines(c.bytes().str()));
}

// ---------------------------------------------------------------------------
// Request bodies.

Bytes HeaderOnly() { return SubHeader(16); }

Bytes ProviderUpdate() {
  return SubHeader(100)
      .U32(0)                        // 16 AddFlag: DELETE_PROVIDER
      .U32(28)                       // 20 VendorProduct
      .U32(60)                       // 24 ProviderPath
      .Str(u"Intel|LANDesk")         // 28 (13 characters, 32 bytes)
      .Str(u"C:\\ORV\\Orv2Ld.dll");  // 60 (17 characters, 40 bytes)
}

Bytes GetGroups() {
  return SubHeader(36)
      .U32(0x11)  // 16 parentGroupID
      .U32(2)     // 20 numDetailAttribsReq
      .U32(28)    // 24 list of group detail IDs
      .U32(0)     // 28 Label
      .U32(2);    // 32 Type
}

Bytes GetSystemsByGroup() {
  return SubHeader(40)
      .U32(0x22)  // 16 parentGroupID
      .U32(3)     // 20 numDetailAttribsReq
      .U32(28)    // 24 list of system detail IDs
      .U32(22)    // 28 Oper. Sys.
      .U32(3)     // 32 Availability
      .U32(26);   // 36 Processor Family
}

Bytes GetSystemsBySubsystems() {
  return SubHeader(40)
      .U32(0x33)  // 16 parentGroupID
      .U32(4)     // 20 subsystemID
      .U32(2)     // 24 numDetailAttribsReq
      .U32(32)    // 28 list of system detail IDs
      .U32(5)     // 32 ORV systems
      .U32(8);    // 36 IPX Address
}

Bytes GetGroupDetails() {
  return SubHeader(32)
      .U32(0x44)  // 16 groupID
      .U32(1)     // 20 numDetailAttribsReq
      .U32(28)    // 24 list of group detail IDs
      .U32(1);    // 28 Description
}

Bytes GetSystemDetails() {
  return SubHeader(36)
      .U32(0x55)  // 16 systemID
      .U32(2)     // 20 numDetailAttribsReq
      .U32(28)    // 24 list of system detail IDs
      .U32(0)     // 28 Label
      .U32(13);   // 32 Domain
}

Bytes GetGroupDetailDesc() {
  return SubHeader(20).U32(2);  // 16 groupDetailAttrib
}

Bytes GetSystemDetailDesc() {
  return SubHeader(20).U32(26);  // 16 systemDetailAttrib
}

Bytes GetAttributesInGroup() {
  return SubHeader(70)
      .U32(20)                          // 16 GroupClassString
      .Str(u"DMI/DMTF|Processor|003");  // 20 (22 characters, 50 bytes)
}

Bytes BeginRead() {
  return SubHeader(134)
      .U32(1)                              // 16 targetSystems: OperationsScope
      .U32(2)                              // 20   NumGroupIDs
      .U32(48)                             // 24   group ID list
      .U32(1)                              // 28   NumSystemIDs
      .U32(56)                             // 32   system ID list
      .U32(60)                             // 36 attribute request list
      .U32(2)                              // 40 numAttributeRequestList
      .U32(6)                              // 44 optionFlags
      .U32(0x10)                           // 48 group IDs
      .U32(0x20)                           // 52
      .U32(0x30)                           // 56 system IDs
      .Str(u"DMI/DMTF|Processor|003/*/*")  // 60 attribute requests (26 characters, 58 bytes)
      .Str(u"a/b/c");                      // 118 (16 bytes)
}

Bytes EndRead() {
  return SubHeader(20).U32(0x99);  // 16 queryID
}

Bytes ReadData() {
  return SubHeader(76)
      .U32(0)          // 16 targetSystems: OperationsScope
      .U32(0)          // 20   NumGroupIDs
      .U32(0)          // 24   group ID list: none
      .U32(2)          // 28   NumSystemIDs
      .U32(52)         // 32   system ID list
      .U32(60)         // 36 attribute request list
      .U32(1)          // 40 numAttributeRequestList
      .U32(5)          // 44 optionFlags
      .U32(7)          // 48 queryID
      .U32(0x31)       // 52 system IDs
      .U32(0x32)       // 56
      .Str(u"x/y/z");  // 60 attribute requests
}

Bytes RefreshDatabase() {
  return SubHeader(80)
      .U32(2)          // 16 targetSystems: OperationsScope
      .U32(1)          // 20   NumGroupIDs
      .U32(44)         // 24   group ID list
      .U32(0)          // 28   NumSystemIDs
      .U32(0)          // 32   system ID list: none
      .U32(48)         // 36 attribute request list
      .U32(2)          // 40 numAttributeRequestList
      .U32(0x41)       // 44 group IDs
      .Str(u"p/q/r")   // 48 attribute requests
      .Str(u"s/t/u");  // 64
}

Bytes GetSystemInfoReq() {
  return SubHeader(66)
      .U32(0x61)     // 16 SystemID
      .U32(32)       // 20 UserID
      .U32(44)       // 24 Password
      .U32(54)       // 28 Domain
      .Str(u"bob")   // 32
      .Str(u"pw")    // 44
      .Str(u"dom");  // 54
}

Bytes FileGetReq() {
  return SubHeader(126)
      .U32(0)                   // 16 targetSystems: OperationsScope
      .U32(0)                   // 20   NumGroupIDs
      .U32(0)                   // 24   group ID list: none
      .U32(1)                   // 28   NumSystemIDs
      .U32(56)                  // 32   system ID list
      .U32(60)                  // 36 UserID
      .U32(0)                   // 40 Password: absent
      .U32(68)                  // 44 Domain
      .U32(76)                  // 48 FullyQualifiedSource
      .U32(98)                  // 52 FullyQualifiedTargetPath
      .U32(0x71)                // 56 system IDs
      .Str(u"u")                // 60
      .Str(u"d")                // 68
      .Str(u"C:\\a.txt")        // 76 (8 characters, 22 bytes)
      .Str(u"\\\\SRV\\share");  // 98 (11 characters, 28 bytes)
}

Bytes FilePutReq() {
  return SubHeader(168)
      .U32(3)             // 16 Put Handle
      .U32(1)             // 20 targetSystems: OperationsScope
      .U32(1)             // 24   NumGroupIDs
      .U32(92)            // 28   group ID list
      .U32(1)             // 32   NumSystemIDs
      .U32(96)            // 36   system ID list
      .U32(100)           // 40 FullyQualifiedSource
      .U32(120)           // 44 FullyQualifiedTarget
      .U32(0x21)          // 48 FileAttributes
      .Raw(kWhen)         // 52 TimeStamp (28 characters)
      .U32(142)           // 80 UserID
      .U32(150)           // 84 Password
      .U32(160)           // 88 Domain
      .U32(0x81)          // 92 group IDs
      .U32(0x82)          // 96 system IDs
      .Str(u"src.dat")    // 100 (20 bytes)
      .Str(u"C:\\t.dat")  // 120 (22 bytes)
      .Str(u"u")          // 142
      .Str(u"pw")         // 150
      .Str(u"d");         // 160
}

Bytes FileQueryReq() {
  return SubHeader(78)
      .U32(0x91)         // 16 SystemID
      .U32(36)           // 20 UserID
      .U32(44)           // 24 Password
      .U32(52)           // 28 Domain
      .U32(60)           // 32 FullyQualifiedPath
      .Str(u"u")         // 36
      .Str(u"p")         // 44
      .Str(u"d")         // 52
      .Str(u"C:\\*.*");  // 60 (18 bytes)
}

// A path request without credentials: SystemID, three absent strings, the path.
Bytes PathReq(uint32_t systemID, std::u16string_view path) {
  return SubHeader(36 + 6 + 2 * static_cast<uint32_t>(path.size()))
      .U32(systemID)  // 16 SystemID
      .U32(0)         // 20 UserID: absent
      .U32(0)         // 24 Password: absent
      .U32(0)         // 28 Domain: absent
      .U32(36)        // 32 FullyQualifiedPath
      .Str(path);     // 36
}

Bytes PutBeginReq() {
  return SubHeader(48)
      .U32(0)      // 16 targetSystems: OperationsScope
      .U32(2)      // 20   NumGroupIDs
      .U32(36)     // 24   group ID list
      .U32(1)      // 28   NumSystemIDs
      .U32(44)     // 32   system ID list
      .U32(0xA1)   // 36 group IDs
      .U32(0xA2)   // 40
      .U32(0xA3);  // 44 system IDs
}

Bytes PutEndReq() {
  return SubHeader(20).U32(0xB1);  // 16 Put Handle
}

Bytes GetSingleReq() {
  return SubHeader(100)
      .U32(0xC1)                // 16 SystemID
      .U32(0)                   // 20 UserID: absent
      .U32(40)                  // 24 Password
      .U32(0)                   // 28 Domain: absent
      .U32(50)                  // 32 FullyQualifiedSource
      .U32(72)                  // 36 FullyQualifiedTarget
      .Str(u"pw")               // 40
      .Str(u"C:\\s.txt")        // 50 (22 bytes)
      .Str(u"\\\\SRV\\t.txt");  // 72 (28 bytes)
}

Bytes ExecReq() {
  return SubHeader(142)
      .U32(0)               // 16 targetSystems: OperationsScope
      .U32(0)               // 20   NumGroupIDs
      .U32(0)               // 24   group ID list: none
      .U32(1)               // 28   NumSystemIDs
      .U32(60)              // 32   system ID list
      .U32(64)              // 36 WorkingDirectory
      .U32(76)              // 40 FullyQualifiedPath
      .U32(104)             // 44 CommandLine
      .U32(116)             // 48 UserID
      .U32(124)             // 52 Password
      .U32(134)             // 56 Domain
      .U32(0xD1)            // 60 system IDs
      .Str(u"C:\\")         // 64 (12 bytes)
      .Str(u"notepad.exe")  // 76 (28 bytes)
      .Str(u"a b")          // 104
      .Str(u"u")            // 116
      .Str(u"pw")           // 124
      .Str(u"d");           // 134
}

Bytes SubscribeReq() {
  return SubHeader(126)
      .U32(0x80000005u)                        // 16 Subscription Code
      .U32(0xCAFE)                             // 20 Ind. Callback
      .U32(36)                                 // 24 Architecture Code
      .U32(5)                                  // 28 Alert Flags
      .U32(62)                                 // 32 Alert UID
      .Str(u"IntelAMSV1")                      // 36 (26 bytes)
      .Str(u"Printer Manager.Printer Ready");  // 62 (29 characters, 64 bytes)
}

Bytes SetLanguageReq() {
  return SubHeader(32).Str(u"en|US");  // 16 Language: the counted string itself
}

const Credentials kBobCredentials{"bob", "pw", "dom"};

const Fixture kRequests[] = {
    {"BrokerGetKnownSubsystems", ORV_BROKER_SUBSYSTEM, 0, BodyForm::kRequest, HeaderOnly,
     [] { return EmptyRequest(ORV_BROKER_SUBSYSTEM, ORV_GET_KNOWN_SUBSYSTEMS); }, ""},
    {"BrokerProviderUpdate", ORV_BROKER_SUBSYSTEM, 4, BodyForm::kRequest, ProviderUpdate,
     [] { return BrokerProviderUpdateRequest(0, "Intel|LANDesk", "C:\\ORV\\Orv2Ld.dll"); },
     "AddFlag          : 0 (DELETE_PROVIDER)\n"
     "VendorProduct    : Intel|LANDesk\n"
     "ProviderPath     : C:\\ORV\\Orv2Ld.dll\n"},
    {"DiscGetSupportedFeatures", ORV_DISCOVERY_SUBSYSTEM, 0, BodyForm::kRequest, HeaderOnly,
     DiscGetSupportedFeaturesRequest, ""},
    {"DiscGetGroups", ORV_DISCOVERY_SUBSYSTEM, 1, BodyForm::kRequest, GetGroups,
     [] {
       return DiscGetGroupsRequest(0x11, {0, 2});
     },
     "parentGroupID    : 17\n"
     "numDetailAttribsReq: 2\n"
     "  detailAttrib     : 0 (Label)\n"
     "  detailAttrib     : 2 (Type)\n"},
    {"DiscGetSystemsByGroup", ORV_DISCOVERY_SUBSYSTEM, 2, BodyForm::kRequest, GetSystemsByGroup,
     [] {
       return DiscGetSystemsByGroupRequest(0x22, {22, 3, 26});
     },
     "parentGroupID    : 34\n"
     "numDetailAttribsReq: 3\n"
     "  detailAttrib     : 22 (Oper. Sys.)\n"
     "  detailAttrib     : 3 (Availability)\n"
     "  detailAttrib     : 26 (Processor Family)\n"},
    {"DiscGetSystemsBySubsystems", ORV_DISCOVERY_SUBSYSTEM, 3, BodyForm::kRequest, GetSystemsBySubsystems,
     [] {
       return DiscGetSystemsBySubsystemsRequest(0x33, 4, {5, 8});
     },
     "subsystemID      : x00000004 (Execute Subsystem)\n"
     "parentGroupID    : 51\n"
     "numDetailAttribsReq: 2\n"
     "  detailAttrib     : 5 (ORV systems)\n"
     "  detailAttrib     : 8 (IPX Address)\n"},
    {"DiscGetGroupDetails", ORV_DISCOVERY_SUBSYSTEM, 4, BodyForm::kRequest, GetGroupDetails,
     [] { return DiscGetGroupDetailsRequest(0x44, {1}); },
     "groupID          : 68\n"
     "numDetailAttribsReq: 1\n"
     "  detailAttrib     : 1 (Description)\n"},
    {"DiscGetSystemDetails", ORV_DISCOVERY_SUBSYSTEM, 5, BodyForm::kRequest, GetSystemDetails,
     [] {
       return DiscGetSystemDetailsRequest(0x55, {0, 13});
     },
     "systemID         : 85\n"
     "numDetailAttribsReq: 2\n"
     "  detailAttrib     : 0 (Label)\n"
     "  detailAttrib     : 13 (Domain)\n"},
    {"DiscGetGroupDetailDesc", ORV_DISCOVERY_SUBSYSTEM, 6, BodyForm::kRequest, GetGroupDetailDesc,
     [] { return DiscGetGroupDetailDescRequest(2); }, "groupDetailAttrib: 2 (Type)\n"},
    {"DiscGetSystemDetailDesc", ORV_DISCOVERY_SUBSYSTEM, 7, BodyForm::kRequest, GetSystemDetailDesc,
     [] { return DiscGetSystemDetailDescRequest(26); }, "systemDetailAttrib: 26 (Processor Family)\n"},
    {"InvGetSupportedFeatures", ORV_INVENTORY_SUBSYSTEM, 0, BodyForm::kRequest, HeaderOnly,
     InvGetSupportedFeaturesRequest, ""},
    {"InvGetAttributesInGroup", ORV_INVENTORY_SUBSYSTEM, 1, BodyForm::kRequest, GetAttributesInGroup,
     [] { return InvGetAttributesInGroupRequest("DMI/DMTF|Processor|003"); },
     "GroupClassString : DMI/DMTF|Processor|003\n"},
    {"InvBeginRead", ORV_INVENTORY_SUBSYSTEM, 2, BodyForm::kRequest, BeginRead,
     [] {
       return InvBeginReadRequest({1, {0x10, 0x20}, {0x30}}, {"DMI/DMTF|Processor|003/*/*", "a/b/c"}, 6);
     },
     "targetSystems:\n"
     "  OperationsScope  : 1\n"
     "  NumGroupIDs      : 2\n"
     "    groupID          : 16\n"
     "    groupID          : 32\n"
     "  NumSystemIDs     : 1\n"
     "    systemID         : 48\n"
     "optionFlags      : x00000006\n"
     "numAttributeRequestList: 2\n"
     "  attributeRequest : DMI/DMTF|Processor|003/*/*\n"
     "  attributeRequest : a/b/c\n"},
    {"InvEndRead", ORV_INVENTORY_SUBSYSTEM, 3, BodyForm::kRequest, EndRead, [] { return InvEndReadRequest(0x99); },
     "queryID          : 153\n"},
    {"InvReadData", ORV_INVENTORY_SUBSYSTEM, 4, BodyForm::kRequest, ReadData,
     [] {
       return InvReadDataRequest({0, {}, {0x31, 0x32}}, {"x/y/z"}, 5, 7);
     },
     "targetSystems:\n"
     "  OperationsScope  : 0\n"
     "  NumGroupIDs      : 0\n"
     "  NumSystemIDs     : 2\n"
     "    systemID         : 49\n"
     "    systemID         : 50\n"
     "optionFlags      : x00000005\n"
     "queryID          : 7\n"
     "numAttributeRequestList: 1\n"
     "  attributeRequest : x/y/z\n"},
    {"InvRefreshDatabase", ORV_INVENTORY_SUBSYSTEM, 5, BodyForm::kRequest, RefreshDatabase,
     [] {
       return InvRefreshDatabaseRequest({2, {0x41}, {}}, {"p/q/r", "s/t/u"});
     },
     "targetSystems:\n"
     "  OperationsScope  : 2\n"
     "  NumGroupIDs      : 1\n"
     "    groupID          : 65\n"
     "  NumSystemIDs     : 0\n"
     "numAttributeRequestList: 2\n"
     "  attributeRequest : p/q/r\n"
     "  attributeRequest : s/t/u\n"},
    {"FileGetSystemInfo", ORV_FILE_SUBSYSTEM, 0, BodyForm::kRequest, GetSystemInfoReq,
     [] { return FileGetSystemInfoRequest(0x61, kBobCredentials); },
     "SystemID         : 97\n"
     "UserID           : bob\n"
     "Password         : ********\n"
     "Domain           : dom\n"},
    {"FileGet", ORV_FILE_SUBSYSTEM, 1, BodyForm::kRequest, FileGetReq,
     [] {
       return FileGetRequest({0, {}, {0x71}}, u"C:\\a.txt", u"\\\\SRV\\share", {"u", Text(), "d"});
     },
     "targetSystems:\n"
     "  OperationsScope  : 0\n"
     "  NumGroupIDs      : 0\n"
     "  NumSystemIDs     : 1\n"
     "    systemID         : 113\n"
     "UserID           : u\n"
     "Password         : ********\n"
     "Domain           : d\n"
     "FullyQualifiedSource: C:\\a.txt\n"
     "FullyQualifiedTargetPath: \\\\SRV\\share\n"},
    {"FilePut", ORV_FILE_SUBSYSTEM, 2, BodyForm::kRequest, FilePutReq,
     [] {
       FilePut put;
       put.putHandle = 3;
       put.targets = {1, {0x81}, {0x82}};
       put.source = "src.dat";
       put.target = u"C:\\t.dat";
       put.fileAttributes = 0x21;
       put.timeStamp = kWhen;
       put.credentials = {"u", "pw", "d"};
       return FilePutRequest(put);
     },
     "Put Handle       : 3\n"
     "targetSystems:\n"
     "  OperationsScope  : 1\n"
     "  NumGroupIDs      : 1\n"
     "    groupID          : 129\n"
     "  NumSystemIDs     : 1\n"
     "    systemID         : 130\n"
     "FullyQualifiedSource: src.dat\n"
     "FullyQualifiedTarget: C:\\t.dat\n"
     "FileAttributes   : x00000021\n"
     "TimeStamp        : 1997-06-30T14:05:09.250-0500\n"
     "UserID           : u\n"
     "Password         : ********\n"
     "Domain           : d\n"},
    {"FileQuery", ORV_FILE_SUBSYSTEM, 3, BodyForm::kRequest, FileQueryReq,
     [] {
       return FileQueryRequest(0x91, u"C:\\*.*", {"u", "p", "d"});
     },
     "SystemID         : 145\n"
     "UserID           : u\n"
     "Password         : ********\n"
     "Domain           : d\n"
     "FullyQualifiedPath: C:\\*.*\n"},
    {"DirectoryAdd", ORV_FILE_SUBSYSTEM, 4, BodyForm::kRequest, [] { return PathReq(0x92, u"C:\\new"); },
     [] { return DirectoryAddRequest(0x92, u"C:\\new"); },
     "SystemID         : 146\n"
     "UserID           : n/a\n"
     "Password         : ********\n"
     "Domain           : n/a\n"
     "FullyQualifiedPath: C:\\new\n"},
    {"DirectoryDelete", ORV_FILE_SUBSYSTEM, 5, BodyForm::kRequest, [] { return PathReq(0x93, u"D:\\old"); },
     [] { return DirectoryDeleteRequest(0x93, u"D:\\old"); },
     "SystemID         : 147\n"
     "UserID           : n/a\n"
     "Password         : ********\n"
     "Domain           : n/a\n"
     "FullyQualifiedPath: D:\\old\n"},
    {"FileDelete", ORV_FILE_SUBSYSTEM, 6, BodyForm::kRequest, [] { return PathReq(0x94, u"E:\\f.txt"); },
     [] { return FileDeleteRequest(0x94, u"E:\\f.txt"); },
     "SystemID         : 148\n"
     "UserID           : n/a\n"
     "Password         : ********\n"
     "Domain           : n/a\n"
     "FullyQualifiedPath: E:\\f.txt\n"},
    {"FilePutBegin", ORV_FILE_SUBSYSTEM, 7, BodyForm::kRequest, PutBeginReq,
     [] {
       return FilePutBeginRequest({0, {0xA1, 0xA2}, {0xA3}});
     },
     "targetSystems:\n"
     "  OperationsScope  : 0\n"
     "  NumGroupIDs      : 2\n"
     "    groupID          : 161\n"
     "    groupID          : 162\n"
     "  NumSystemIDs     : 1\n"
     "    systemID         : 163\n"},
    {"FilePutEnd", ORV_FILE_SUBSYSTEM, 8, BodyForm::kRequest, PutEndReq, [] { return FilePutEndRequest(0xB1); },
     "Put Handle       : 177\n"},
    {"FileGetSingle", ORV_FILE_SUBSYSTEM, 9, BodyForm::kRequest, GetSingleReq,
     [] {
       return FileGetSingleRequest(0xC1, u"C:\\s.txt", u"\\\\SRV\\t.txt", {Text(), "pw", Text()});
     },
     "SystemID         : 193\n"
     "UserID           : n/a\n"
     "Password         : ********\n"
     "Domain           : n/a\n"
     "FullyQualifiedSource: C:\\s.txt\n"
     "FullyQualifiedTarget: \\\\SRV\\t.txt\n"},
    {"ExecRemoteUserid", ORV_EXECUTE_SUBSYSTEM, 2, BodyForm::kRequest, ExecReq,
     [] {
       ExecCommand e;
       e.targets = {0, {}, {0xD1}};
       e.workingDirectory = u"C:\\";
       e.path = "notepad.exe";
       e.commandLine = "a b";
       e.credentials = {"u", "pw", "d"};
       return ExecRequest(ORV_EXEC_REMOTE_USERID, e);
     },
     "targetSystems:\n"
     "  OperationsScope  : 0\n"
     "  NumGroupIDs      : 0\n"
     "  NumSystemIDs     : 1\n"
     "    systemID         : 209\n"
     "WorkingDirectory : C:\\\n"
     "FullyQualifiedPath: notepad.exe\n"
     "CommandLine      : a b\n"
     "UserID           : u\n"
     "Password         : ********\n"
     "Domain           : d\n"},
    {"IndicationEnumerate", ORV_REQUIRED_SUBSYSTEM, 0, BodyForm::kRequest, HeaderOnly, IndicationEnumerateRequest, ""},
    {"IndicationSubscribe", ORV_REQUIRED_SUBSYSTEM, 1, BodyForm::kRequest, SubscribeReq,
     [] { return IndicationSubscribeRequest(0x80000005u, 0xCAFE, "IntelAMSV1", 5, "Printer Manager.Printer Ready"); },
     "Subscription Code: x80000005 (SUBSCRIBE ALL ARCHITECTURE and NON-PREDICATED)\n"
     "Ind. Callback    : x0000CAFE\n"
     "Architecture Code: IntelAMSV1\n"
     "Alert UID        : Printer Manager.Printer Ready\n"
     "Alert Flags      : x00000005\n"},
    {"GetSupportedLanguages", ORV_REQUIRED_SUBSYSTEM, 4, BodyForm::kRequest, HeaderOnly, GetSupportedLanguagesRequest,
     ""},
    {"SetResponseLanguage", ORV_REQUIRED_SUBSYSTEM, 5, BodyForm::kRequest, SetLanguageReq,
     [] { return SetResponseLanguageRequest(u"en|US"); }, "Language         : en|US\n"},
};

INSTANTIATE_TEST_SUITE_P(Requests, LayoutFixture, testing::ValuesIn(kRequests), CaseName);
INSTANTIATE_TEST_SUITE_P(Requests, RequestBuilderFixture, testing::ValuesIn(kRequests), CaseName);

// ---------------------------------------------------------------------------
// Confirmation bodies and the indication, with their records.

Bytes KnownSubsystemsCnf() {
  return SubHeader(228)
      .U32(2)  // 16 numProviders
      // 20: provider record 0 (offsets in it count from its start)
      .U32(148)          // +0 length of the record with its entries and strings
      .U16(2)            // +4 Major version
      .U16(5)            // +6 Minor version
      .U32(3)            // +8 VendorID
      .Raw(kWhen)        // +12 Date And Time
      .U32(100)          // +40 Copyright
      .U32(122)          // +44 Vendor
      .U32(0)            // +48 Home Dir: absent
      .U32(140)          // +52 Product
      .U32(2)            // +56 numSubSystems
      .U32(20)           // +60 entry 0: next-entry offset
      .U32(3)            // +64   VendorID
      .U32(1)            // +68   Sub System ID
      .U16(1)            // +72   Major version
      .U16(0)            // +74   Minor version
      .U32(0x77)         // +76   Handle
      .U32(0)            // +80 entry 1: next-entry offset
      .U32(3)            // +84   VendorID
      .U32(0xFFFF)       // +88   Sub System ID
      .U16(2)            // +92   Major version
      .U16(1)            // +94   Minor version
      .U32(0)            // +96   Handle
      .Str(u"(c) 1997")  // +100 (22 bytes)
      .Str(u"Drevik")    // +122 (18 bytes)
      .Str(u"P")         // +140 (8 bytes)
      // 168: provider record 1
      .U32(60)      // +0 length
      .U16(1)       // +4 Major version
      .U16(0)       // +6 Minor version
      .U32(9)       // +8 VendorID
      .Raw(kLater)  // +12 Date And Time
      .U32(0)       // +40 Copyright
      .U32(0)       // +44 Vendor
      .U32(0)       // +48 Home Dir
      .U32(0)       // +52 Product
      .U32(0);      // +56 numSubSystems
}

Bytes BrokerInfoCnf() {
  return SubHeader(110)
      .U16(3)           // 16 provMajorVersion
      .U16(7)           // 18 provMinorVersion
      .U32(3)           // 20 vendorID
      .Raw(kWhen)       // 24 dateAndTimeString
      .U32(68)          // 52 Copyright
      .U32(0)           // 56 Vendor: absent
      .U32(80)          // 60 Home Dir
      .U32(98)          // 64 Product
      .Str(u"(c)")      // 68 (12 bytes)
      .Str(u"C:\\ORV")  // 80 (18 bytes)
      .Str(u"ORV");     // 98
}

Bytes BrokerStatsCnf() {
  return SubHeader(72)
      .U32(101)   // 16 knownSubsystems
      .U32(102)   // 20 commandBlocksRec
      .U32(103)   // 24 commandBlocksProc
      .U32(104)   // 28 commandBlocksRej
      .U32(105)   // 32 asyncCommandBlocksRec
      .U32(106)   // 36 asyncCommandBlocksProc
      .U32(107)   // 40 asyncCommandBlocksRej
      .U32(108)   // 44 syncCommandBlocksRec
      .U32(109)   // 48 syncCommandBlocksProc
      .U32(110)   // 52 syncCommandBlocksRej
      .U32(111)   // 56 bytesMemoryAllocated
      .U32(112)   // 60 bytesMemoryInUse
      .U32(113)   // 64 bytesMemoryFree
      .U32(114);  // 68 numBlockedResponses
}

// The provider's own answer: always these 128 bytes.
Bytes DiscFeaturesCnf() {
  return SubHeader(128)
      .U32(3)    // 16 commandFeaturesSupported
      .U32(8)    // 20 numSupportedCommands
      .U32(52)   // 24 command list
      .U32(0)    // 28 numProprietaryCommands
      .U32(0)    // 32 proprietary command list
      .U32(2)    // 36 numSupportedGroupDetails
      .U32(84)   // 40 group detail list
      .U32(9)    // 44 numSupportedSystemDetails
      .U32(92)   // 48 system detail list
      .U32(0)    // 52 commands
      .U32(1)    // 56
      .U32(2)    // 60
      .U32(3)    // 64
      .U32(4)    // 68
      .U32(5)    // 72
      .U32(6)    // 76
      .U32(7)    // 80
      .U32(0)    // 84 group details
      .U32(2)    // 88
      .U32(0)    // 92 system details
      .U32(1)    // 96
      .U32(2)    // 100
      .U32(3)    // 104
      .U32(5)    // 108
      .U32(8)    // 112
      .U32(13)   // 116
      .U32(26)   // 120
      .U32(22);  // 124
}

// Proprietary commands, and the lists in another order than the provider's.
Bytes DiscFeaturesWithProprietaryCnf() {
  return SubHeader(84)
      .U32(1)            // 16 commandFeaturesSupported
      .U32(2)            // 20 numSupportedCommands
      .U32(68)           // 24 command list
      .U32(2)            // 28 numProprietaryCommands
      .U32(52)           // 32 proprietary command list
      .U32(1)            // 36 numSupportedGroupDetails
      .U32(80)           // 40 group detail list
      .U32(1)            // 44 numSupportedSystemDetails
      .U32(76)           // 48 system detail list
      .U32(0x80000001u)  // 52 proprietary 0: commandID
      .U32(7)            // 56   commandArchitectureID
      .U32(0x80000002u)  // 60 proprietary 1: commandID
      .U32(8)            // 64   commandArchitectureID
      .U32(0)            // 68 commands
      .U32(5)            // 72
      .U32(26)           // 76 system details
      .U32(2);           // 80 group details
}

Bytes DiscGroupsCnf() {
  return SubHeader(100)
      .U32(2)   // 16 number of detail records
      .U32(24)  // 20 first record
      // 24: detail record of group 0x105
      .U32(60)        // +0 lenGroupRec
      .U32(0x105)     // +4 groupID
      .U32(2)         // +8 numDetailAttribsReturned
      .U32(16)        // +12 first value offset
      .U32(28)        // +16 value 0: len_attrib_value
      .U32(0)         //       attributeID
      .U32(6)         //       orv_type ORV_STRING
      .Str(u"Sales")  //       value
      .U32(16)        // +44 value 1: len_attrib_value
      .U32(2)         //       attributeID
      .U32(0)         //       orv_type ORV_ULONG
      .U32(4)         //       value
      // 84: detail record of group 0x106, no values
      .U32(16)     // +0 lenGroupRec
      .U32(0x106)  // +4 groupID
      .U32(0)      // +8 numDetailAttribsReturned
      .U32(16);    // +12 first value offset
}

// One system record holding a value of each of the nine attribute value types.
Bytes DiscSystemsByGroupCnf() {
  return SubHeader(223)
      .U32(1)   // 16 number of detail records
      .U32(24)  // 20 first record
      // 24: detail record of system 0x201
      .U32(199)    // +0 lenRec
      .U32(0x201)  // +4 systemID
      .U32(9)      // +8 numDetailAttribsReturned
      .U32(16)     // +12 first value offset
      // +16: the values
      .U32(16)  // len_attrib_value
      .U32(5)   // attributeID
      .U32(0)   // orv_type ORV_ULONG
      .U32(1)   // value
      // +32
      .U32(13)   // len_attrib_value
      .U32(40)   // attributeID
      .U32(1)    // orv_type ORV_UCHAR
      .U8(0xAB)  // value
      // +45
      .U32(14)      // len_attrib_value
      .U32(41)      // attributeID
      .U32(2)       // orv_type ORV_USHORT
      .U16(0xBEEF)  // value
      // +59
      .U32(20)                     // len_attrib_value
      .U32(42)                     // attributeID
      .U32(3)                      // orv_type ORV_QUAD
      .U64(0x0123456789ABCDEFull)  // value
      // +79
      .U32(16)          // len_attrib_value
      .U32(43)          // attributeID
      .U32(4)           // orv_type ORV_FLOAT
      .U32(0x3FC00000)  // value 1.5
      // +95
      .U32(20)                     // len_attrib_value
      .U32(44)                     // attributeID
      .U32(5)                      // orv_type ORV_DOUBLE
      .U64(0xC002000000000000ull)  // value -2.25
      // +115
      .U32(24)      // len_attrib_value
      .U32(0)       // attributeID
      .U32(6)       // orv_type ORV_STRING
      .Str(u"WS1")  // value
      // +139
      .U32(20)                          // len_attrib_value
      .U32(9)                           // attributeID
      .U32(7)                           // orv_type ORV_OCTET
      .U32(4)                           // value: octet count
      .Raw(std::string("WS\0\x01", 4))  //   octets
      // +159
      .U32(40)      // len_attrib_value
      .U32(45)      // attributeID
      .U32(8)       // orv_type ORV_DATETIME
      .Raw(kWhen);  // value
}

Bytes DiscSystemsBySubsystemsCnf() {
  return SubHeader(88)
      .U32(2)   // 16 number of detail records
      .U32(24)  // 20 first record
      // 24: detail record of system 0x202
      .U32(48)     // +0 lenRec
      .U32(0x202)  // +4 systemID
      .U32(2)      // +8 numDetailAttribsReturned
      .U32(16)     // +12 first value offset
      .U32(16)     // +16 len_attrib_value
      .U32(5)      //     attributeID
      .U32(0)      //     orv_type ORV_ULONG
      .U32(1)      //     value
      .U32(16)     // +32 len_attrib_value
      .U32(5)      //     attributeID
      .U32(0)      //     orv_type ORV_ULONG
      .U32(2)      //     value
      // 72: detail record of system 0x203
      .U32(16)     // +0 lenRec
      .U32(0x203)  // +4 systemID
      .U32(0)      // +8 numDetailAttribsReturned
      .U32(16);    // +12 first value offset
}

Bytes DiscGroupDetailsCnf() {
  return SubHeader(66)
      .U32(0x12)   // 16 groupID
      .U32(2)      // 20 number of values
      .U32(28)     // 24 first value
      .U32(22)     // 28 len_attrib_value
      .U32(0)      //    attributeID
      .U32(6)      //    orv_type ORV_STRING
      .Str(u"HQ")  //    value
      .U32(16)     // 50 len_attrib_value
      .U32(2)      //    attributeID
      .U32(0)      //    orv_type ORV_ULONG
      .U32(4);     //    value
}

Bytes DiscSystemDetailsCnf() {
  return SubHeader(76)
      .U32(0x301)  // 16 systemID
      .U32(3)      // 20 number of values
      .U32(28)     // 24 first value
      .U32(16)     // 28 len_attrib_value
      .U32(3)      //    attributeID
      .U32(0)      //    orv_type ORV_ULONG
      .U32(3)      //    value
      .U32(16)     // 44 len_attrib_value
      .U32(5)      //    attributeID
      .U32(0)      //    orv_type ORV_ULONG
      .U32(1)      //    value
      .U32(16)     // 60 len_attrib_value
      .U32(5)      //    attributeID
      .U32(0)      //    orv_type ORV_ULONG
      .U32(2);     //    value
}

// The answer to detail 0 of a group: its 106 bytes.
Bytes DiscGroupDetailDescCnf() {
  return SubHeader(106)
      .U32(28)                       // 16 groupDetailAttribLabel
      .U32(54)                       // 20 groupDetailAttribDesc
      .U32(100)                      // 24 groupDetailAttribID
      .Str(u"Group Name")            // 28 (26 bytes)
      .Str(u"Name of system group")  // 54 (46 bytes)
      .Str(u"");                     // 100
}

Bytes DiscSystemDetailDescCnf() {
  return SubHeader(96)
      .U32(28)                 // 16 systemDetailAttribLabel
      .U32(56)                 // 20 systemDetailAttribDesc
      .U32(90)                 // 24 systemDetailAttribID
      .Str(u"System Name")     // 28 (28 bytes)
      .Str(u"Name of system")  // 56 (34 bytes)
      .Str(u"");               // 90
}

Bytes InvFeaturesCnf() {
  return SubHeader(176)
      .U32(2)                                    // 16 commandFeaturesSupported
      .U32(3)                                    // 20 numSupportedCommands
      .U32(44)                                   // 24 command list
      .U32(0)                                    // 28 numProprietaryCommands
      .U32(0)                                    // 32 proprietary command list
      .U32(2)                                    // 36 numSupportedGroups
      .U32(56)                                   // 40 group class list
      .U32(0)                                    // 44 commands
      .U32(1)                                    // 48
      .U32(4)                                    // 52
      .Str(u"DMI/DMTF|General Information|001")  // 56 group classes (70 bytes)
      .Str(u"DMI/DMTF|Processor|003");           // 126 (50 bytes)
}

Bytes InvFeaturesWithProprietaryCnf() {
  return SubHeader(76)
      .U32(5)            // 16 commandFeaturesSupported
      .U32(1)            // 20 numSupportedCommands
      .U32(52)           // 24 command list
      .U32(1)            // 28 numProprietaryCommands
      .U32(44)           // 32 proprietary command list
      .U32(1)            // 36 numSupportedGroups
      .U32(56)           // 40 group class list
      .U32(0x80000010u)  // 44 proprietary 0: commandID
      .U32(3)            // 48   commandArchitectureID
      .U32(4)            // 52 commands
      .Str(u"C|G|001");  // 56 group classes
}

Bytes InvAttributesCnf() {
  return SubHeader(80)
      .U32(5)   // 16 numAttributeIDs
      .U32(36)  // 20 attribute ID list
      .U32(56)  // 24 attribute type list
      .U32(1)   // 28 numKeyIDs
      .U32(76)  // 32 key ID list
      .U32(1)   // 36 attribute IDs
      .U32(2)   // 40
      .U32(3)   // 44
      .U32(4)   // 48
      .U32(6)   // 52
      .U32(0)   // 56 attribute types
      .U32(0)   // 60
      .U32(0)   // 64
      .U32(6)   // 68
      .U32(0)   // 72
      .U32(1);  // 76 key IDs
}

Bytes InvBeginReadCnf() {
  return SubHeader(20).U32(0x2A);  // 16 queryID
}

Bytes InvReadCnf() {
  return SubHeader(266)
      .U32(2)   // 16 numSysAttribTablesReturned
      .U32(24)  // 20 first system attribute table
      // 24: system attribute table of system 7
      .U32(222)  // +0 overall_len
      .U32(7)    // +4 systemID
      .U32(0)    // +8 ret_code
      .U32(2)    // +12 numAttribTables
      .U32(20)   // +16 first table offset
      // 44: attribute table (offsets from its start)
      .U32(154)                        // +0 overall_len
      .U32(16)                         // +4 class offset
      .U32(66)                         // +8 first row offset
      .U32(2)                          // +12 num_row_list
      .Str(u"DMI/DMTF|Processor|003")  // +16 Group Class (50 bytes)
      // 110: row
      .U32(60)          // +0 overall_len
      .U32(12)          // +4 first value offset
      .U32(2)           // +8 num_value_list
      .U32(16)          // +12 len_attrib_value
      .U32(1)           //     attributeID
      .U32(0)           //     orv_type ORV_ULONG
      .U32(3)           //     value
      .U32(32)          // +28 len_attrib_value
      .U32(4)           //     attributeID
      .U32(6)           //     orv_type ORV_STRING
      .Str(u"Pentium")  //     value
      // 170: row
      .U32(28)  // +0 overall_len
      .U32(12)  // +4 first value offset
      .U32(1)   // +8 num_value_list
      .U32(16)  // +12 len_attrib_value
      .U32(1)   //     attributeID
      .U32(0)   //     orv_type ORV_ULONG
      .U32(4)   //     value
      // 198: attribute table with one empty row
      .U32(48)          // +0 overall_len
      .U32(16)          // +4 class offset
      .U32(36)          // +8 first row offset
      .U32(1)           // +12 num_row_list
      .Str(u"C|G|001")  // +16 Group Class (20 bytes)
      .U32(12)          // +36 row: overall_len
      .U32(12)          //   +4 first value offset
      .U32(0)           //   +8 num_value_list
      // 246: system attribute table of system 8
      .U32(20)   // +0 overall_len
      .U32(8)    // +4 systemID
      .U32(2)    // +8 ret_code
      .U32(0)    // +12 numAttribTables
      .U32(20);  // +16 first table offset
}

Bytes FileSystemInfoCnf() {
  return SubHeader(176)
      .U32(2)  // 16 NumResponses
      // 20: response 0 (offsets from its start)
      .U32(88)              // +0 length
      .U32(44)              // +4 VolumeRoot
      .U16(u'\\')           // +8 ComponentDelimiter
      .U16(0)               // +10 reserved
      .U32(56)              // +12 VolumeName
      .U64(0x100000000ull)  // +16 TotalSize
      .U64(4096)            // +24 FreeSpace
      .U32(255)             // +32 MaxComponentLength
      .U32(0x93)            // +36 Characteristics
      .U32(74)              // +40 FileSystem
      .Str(u"C:\\")         // +44 (12 bytes)
      .Str(u"SYSTEM")       // +56 (18 bytes)
      .Str(u"NTFS")         // +74 (14 bytes)
      // 108: response 1
      .U32(68)       // +0 length
      .U32(44)       // +4 VolumeRoot
      .U16(u'/')     // +8 ComponentDelimiter
      .U16(0)        // +10 reserved
      .U32(0)        // +12 VolumeName: absent
      .U64(1000)     // +16 TotalSize
      .U64(10)       // +24 FreeSpace
      .U32(12)       // +32 MaxComponentLength
      .U32(0x40)     // +36 Characteristics
      .U32(56)       // +40 FileSystem
      .Str(u"D:\\")  // +44
      .Str(u"FAT");  // +56
}

Bytes FileGetCnf() {
  return SubHeader(116)
      .U32(2)                // 16 NumResponses
      .U32(48)               // 20 response 0: length
      .U32(7)                //   +4 SystemID
      .U32(0)                //   +8 ReturnCode
      .Raw(kWhen)            //   +12 TimeDate
      .U64(1234)             //   +40 Length
      .U32(48)               // 68 response 1: length
      .U32(8)                //   +4 SystemID
      .U32(43)               //   +8 ReturnCode
      .Raw(kLater)           //   +12 TimeDate
      .U64(0x123456789ull);  //   +40 Length
}

Bytes FilePutCnf() {
  return SubHeader(44)
      .U32(2)    // 16 NumResponses
      .U32(12)   // 20 response 0: length
      .U32(7)    //   +4 SystemID
      .U32(0)    //   +8 ReturnCode
      .U32(12)   // 32 response 1: length
      .U32(8)    //   +4 SystemID
      .U32(43);  //   +8 ReturnCode
}

Bytes FileQueryCnf() {
  return SubHeader(202)
      .U32(2)  // 16 ReturnCode
      .U32(3)  // 20 NumResponses
      // 24: response 0 (offsets from its start)
      .U32(66)         // +0 length
      .U32(0x41)       // +4 FileAttributes
      .U32(48)         // +8 ResponseString
      .Raw(kWhen)      // +12 TimeStamp
      .U64(0)          // +40 FileLength
      .Str(u"subdir")  // +48 (18 bytes)
      // 90: response 1
      .U32(64)        // +0 length
      .U32(0x21)      // +4 FileAttributes
      .U32(48)        // +8 ResponseString
      .Raw(kLater)    // +12 TimeStamp
      .U64(77)        // +40 FileLength
      .Str(u"a.txt")  // +48 (16 bytes)
      // 154: response 2, without its string
      .U32(48)               // +0 length
      .U32(0x10)             // +4 FileAttributes
      .U32(0)                // +8 ResponseString: absent
      .Raw(kWhen)            // +12 TimeStamp
      .U64(0x100000001ull);  // +40 FileLength
}

Bytes FileResultCnf(uint32_t code) {
  return SubHeader(20).U32(code);  // 16 ReturnCode
}

Bytes FilePutBeginCnf() {
  return SubHeader(20).U32(1);  // 16 Put Handle
}

Bytes FileGetSingleCnf() {
  return SubHeader(52)
      .Raw(kWhen)           // 16 TimeDate
      .U64(5000000000ull);  // 44 Length
}

Bytes ExecCnf() {
  return SubHeader(52)
      .U32(2)   // 16 NumResponses
      .U32(16)  // 20 response 0: length
      .U32(7)   //   +4 SystemID
      .U32(3)   //   +8 OperationStatus: the program's exit status
      .U32(0)   //   +12 ReturnCode
      .U32(16)  // 36 response 1: length
      .U32(8)   //   +4 SystemID
      .U32(0)   //   +8 OperationStatus
      .U32(23); //   +12 ReturnCode: the program was not found
}

Bytes EnumerateCnf() {
  return SubHeader(286)
      .U32(2)  // 16 Alerts Enumerated
      // 20: alert type record 0, in the fixed part
      .U32(140)                              // +0 next record
      .U32(120)                              // +4 Alert length: 24 + its strings
      .U32(7)                                // +8 Alert Flags
      .U32(44)                               // +12 Architecture Code
      .U32(70)                               // +16 Alert UID
      .U32(78)                               // +20 Alert Label
      .Str(u"IntelAMSV1")                    // 44 (26 bytes)
      .Str(u"*")                             // 70 (8 bytes)
      .Str(u"LanDesk non-predicated alert")  // 78 (62 bytes)
      // 140: alert type record 1
      .U32(0)                                 // +0 next record: the last
      .U32(146)                               // +4 Alert length
      .U32(3)                                 // +8 Alert Flags
      .U32(164)                               // +12 Architecture Code
      .U32(190)                               // +16 Alert UID
      .U32(254)                               // +20 Alert Label
      .Str(u"IntelAMSV1")                     // 164
      .Str(u"Printer Manager.Printer Ready")  // 190 (64 bytes)
      .Str(u"Printer Ready");                 // 254 (32 bytes)
}

Bytes SubscribeCnf() {
  return SubHeader(24)
      .U16(1)       // 16 Result flags
      .U16(0xFFFF)  // 18 two bytes that are not part of the flags
      .U32(40);     // 20 Result code
}

// A cooked indication whose elements carry one value of each of the nine types;
// the first element's record lies in the list head, every later one is followed
// by its label, description and value record.
Bytes CookedIndication() {
  return SubHeader(944)
      .U32(944)                               // 16 Alert length
      .U32(7)                                 // 20 Alert Topology id
      .U32(3)                                 // 24 Alert Flags: COOKED, VALID TOPO
      .U32(48)                                // 28 Architecture Code
      .U32(74)                                // 32 Alert UID
      .U32(138)                               // 36 Alert Label
      .U32(16)                                // 40 Alert Severity
      .U32(170)                               // 44 cooked element list
      .Str(u"IntelAMSV1")                     // 48
      .Str(u"Printer Manager.Printer Ready")  // 74
      .Str(u"Printer Ready")                  // 138
      // 170: cooked element list head
      .U32(774)  // +0 list length
      .U16(9)    // +4 Cooked Elements
      .Zeros(6)  // +6 reserved
      // 182 (+12): element 0
      .U32(276)        // next
      .U32(202)        // label
      .U32(216)        // description
      .U32(226)        // value record
      .U32(0)          // Hint
      .Str(u"Name")    // 202 label
      .Str(u"Nm")      // 216 description
      .U32(6)          // 226 value record: ORV_STRING
      .Str(u"LASER1")  //     value
      .Zeros(28)       //     the rest of the 50 bytes
      // 276: element 1
      .U32(360)          // next
      .U32(296)          // label
      .U32(306)          // description
      .U32(328)          // value record
      .U32(5)            // Hint
      .Str(u"ID")        // 296 label
      .Str(u"Alert ID")  // 306 description
      .U32(2)            // 328 value record: ORV_USHORT
      .U16(0x1234)       //     value
      .Zeros(26)         //     the rest of the 32 bytes
      // 360: element 2
      .U32(430)   // next
      .U32(380)   // label
      .U32(388)   // description
      .U32(396)   // value record
      .U32(0)     // Hint
      .Str(u"B")  // 380 label
      .Str(u"b")  // 388 description
      .U32(1)     // 396 value record: ORV_UCHAR
      .U8(0xAB)   //     value
      .Zeros(29)  //     the rest of the 34 bytes
      // 430: element 3
      .U32(498)    // next
      .U32(450)    // label
      .U32(458)    // description
      .U32(466)    // value record
      .U32(0)      // Hint
      .Str(u"U")   // 450 label
      .Str(u"u")   // 458 description
      .U32(0)      // 466 value record: ORV_ULONG
      .U32(70000)  //     value
      .Zeros(24)   //     the rest of the 32 bytes
      // 498: element 4
      .U32(566)                    // next
      .U32(518)                    // label
      .U32(526)                    // description
      .U32(534)                    // value record
      .U32(0)                      // Hint
      .Str(u"Q")                   // 518 label
      .Str(u"q")                   // 526 description
      .U32(3)                      // 534 value record: ORV_QUAD
      .U64(0x0123456789ABCDEFull)  //     value
      .Zeros(20)                   //     the rest of the 32 bytes
      // 566: element 5
      .U32(634)         // next
      .U32(586)         // label
      .U32(594)         // description
      .U32(602)         // value record
      .U32(0)           // Hint
      .Str(u"F")        // 586 label
      .Str(u"f")        // 594 description
      .U32(4)           // 602 value record: ORV_FLOAT
      .U32(0x3FC00000)  //     value 1.5
      .Zeros(24)        //     the rest of the 32 bytes
      // 634: element 6
      .U32(702)                    // next
      .U32(654)                    // label
      .U32(662)                    // description
      .U32(670)                    // value record
      .U32(0)                      // Hint
      .Str(u"D")                   // 654 label
      .Str(u"d")                   // 662 description
      .U32(5)                      // 670 value record: ORV_DOUBLE
      .U64(0xC002000000000000ull)  //     value -2.25
      .Zeros(20)                   //     the rest of the 32 bytes
      // 702: element 7
      .U32(810)                                         // next
      .U32(722)                                         // label
      .U32(760)                                         // description
      .U32(768)                                         // value record
      .U32(0)                                           // Hint
      .Str(u"Ethernet Address")                         // 722 label (38 bytes)
      .Str(u"E")                                        // 760 description
      .U32(7)                                           // 768 value record: ORV_OCTET
      .U32(6)                                           //     octet count
      .Raw(std::string("\x00\xA0\x24\x12\x34\x56", 6))  //     octets
      .Zeros(28)                                        //     the rest of the 42 bytes
      // 810: element 8, the last
      .U32(0)                                // next
      .U32(830)                              // label
      .U32(862)                              // description
      .U32(912)                              // value record
      .U32(0)                                // Hint
      .Str(u"Date and time")                 // 830 label (32 bytes)
      .Str(u"Date and time of alert")        // 862 description (50 bytes)
      .U32(8)                                // 912 value record: ORV_DATETIME
      .Raw("1997-06-30T14:05:09.000+0000");  //     value
}

Bytes RawIndication() {
  std::string alert(640, '\0');
  alert[0] = 2;  // the AMS field count; the provider passes the data on as it is
  return SubHeader(840)
      .U32(840)                               // 16 Alert length: 48 + the three strings + 640
      .U32(0)                                 // 20 Alert Topology id
      .U32(4)                                 // 24 Alert Flags: NON PREDICATED
      .U32(48)                                // 28 Architecture Code
      .U32(74)                                // 32 Alert UID
      .U32(138)                               // 36 Alert Label
      .U32(32)                                // 40 Alert Severity
      .U32(200)                               // 44 raw alert data
      .Str(u"IntelAMSV1")                     // 48
      .Str(u"Printer Manager.Printer Ready")  // 74
      .Str(u"LanDesk non-predicated alert")   // 138 (62 bytes)
      .Raw(alert);                            // 200
}

Bytes LanguagesCnf() {
  return SubHeader(56)
      .U32(1)          // 16 indexCurrentLanguage
      .U32(2)          // 20 numLanguagesEnumerated
      .Str(u"en|US")   // 24 (16 bytes)
      .Str(u"de|DE");  // 40
}

const Fixture kConfirmations[] = {
    {"BrokerGetKnownSubsystems", ORV_BROKER_SUBSYSTEM, 0, BodyForm::kConfirm, KnownSubsystemsCnf, nullptr,
     "numProviders     : 2\n"
     "[0]--------------------------------\n"
     "  Major version    : 2\n"
     "  Minor version    : 5\n"
     "  VendorID         : 3\n"
     "  Date And Time    : 1997-06-30T14:05:09.250-0500\n"
     "  Copyright        : (c) 1997\n"
     "  Vendor           : Drevik\n"
     "  Home Dir         : n/a\n"
     "  Product          : P\n"
     "  numSubSystems    : 2\n"
     "  [0]--------------------------------\n"
     "    VendorID         : 3\n"
     "    Sub System ID    : x00000001 (Discovery Subsystem)\n"
     "    Major version    : 1\n"
     "    Minor version    : 0\n"
     "    Handle           : 119\n"
     "  [1]--------------------------------\n"
     "    VendorID         : 3\n"
     "    Sub System ID    : x0000FFFF (Required Subsystem)\n"
     "    Major version    : 2\n"
     "    Minor version    : 1\n"
     "    Handle           : 0\n"
     "[1]--------------------------------\n"
     "  Major version    : 1\n"
     "  Minor version    : 0\n"
     "  VendorID         : 9\n"
     "  Date And Time    : 2001-01-02T03:04:05.006+0100\n"
     "  Copyright        : n/a\n"
     "  Vendor           : n/a\n"
     "  Home Dir         : n/a\n"
     "  Product          : n/a\n"
     "  numSubSystems    : 0\n"},
    {"BrokerGetBrokerInfo", ORV_BROKER_SUBSYSTEM, 1, BodyForm::kConfirm, BrokerInfoCnf, nullptr,
     "provMajorVersion : 3\n"
     "provMinorVersion : 7\n"
     "vendorID         : 3\n"
     "dateAndTimeString: 1997-06-30T14:05:09.250-0500\n"
     "Copyright        : (c)\n"
     "Vendor           : n/a\n"
     "Home Dir         : C:\\ORV\n"
     "Product          : ORV\n"},
    {"BrokerGetBrokerStats", ORV_BROKER_SUBSYSTEM, 2, BodyForm::kConfirm, BrokerStatsCnf, nullptr,
     "knownSubsystems  : 101\ncommandBlocksRec : 102\ncommandBlocksProc: 103\ncommandBlocksRej : 104\n"
     "asyncCommandBlocksRec: 105\nasyncCommandBlocksProc: 106\nasyncCommandBlocksRej: 107\n"
     "syncCommandBlocksRec: 108\nsyncCommandBlocksProc: 109\nsyncCommandBlocksRej: 110\n"
     "bytesMemoryAllocated: 111\nbytesMemoryInUse : 112\nbytesMemoryFree  : 113\nnumBlockedResponses: 114\n"},
    {"DiscGetSupportedFeatures", ORV_DISCOVERY_SUBSYSTEM, 0, BodyForm::kConfirm, DiscFeaturesCnf, nullptr,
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
    {"DiscGetSupportedFeaturesWithProprietaryCommands", ORV_DISCOVERY_SUBSYSTEM, 0, BodyForm::kConfirm,
     DiscFeaturesWithProprietaryCnf, nullptr,
     "commandFeaturesSupported: x00000001\n"
     "numSupportedCommands: 2\n"
     "  commandID        : 0 (ORV_DISC_GET_SUPPORTED_FEATURES)\n"
     "  commandID        : 5 (ORV_DISC_GET_SYSTEM_DETAILS)\n"
     "numProprietaryCommands: 2\n"
     "[0]--------------------------------\n"
     "  commandID        : x80000001\n"
     "  commandArchitectureID: 7\n"
     "[1]--------------------------------\n"
     "  commandID        : x80000002\n"
     "  commandArchitectureID: 8\n"
     "numSupportedGroupDetails: 1\n"
     "  groupDetailAttrib: 2 (Type)\n"
     "numSupportedSystemDetails: 1\n"
     "  systemDetailAttrib: 26 (Processor Family)\n"},
    {"DiscGetGroups", ORV_DISCOVERY_SUBSYSTEM, 1, BodyForm::kConfirm, DiscGroupsCnf, nullptr,
     "numSystems       : 2\n"
     "[0]--------------------------------\n"
     "  lenGroupRec      : 60\n"
     "  groupID          : 261\n"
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
     "  groupID          : 262\n"
     "  numDetailAttribsReturned: 0\n"},
    {"DiscGetSystemsByGroup", ORV_DISCOVERY_SUBSYSTEM, 2, BodyForm::kConfirm, DiscSystemsByGroupCnf, nullptr,
     "numSystems       : 1\n"
     "[0]--------------------------------\n"
     "  lenRec           : 199\n"
     "  systemID         : 513\n"
     "  numDetailAttribsReturned: 9\n"
     "  [0]--------------------------------\n"
     "    len_attrib_value : 16\n"
     "    attributeID      : 5\n"
     "    orv_type         : 0 (ORV_ULONG)\n"
     "    value            : 1\n"
     "  [1]--------------------------------\n"
     "    len_attrib_value : 13\n"
     "    attributeID      : 40\n"
     "    orv_type         : 1 (ORV_UCHAR)\n"
     "    value            : 171\n"
     "  [2]--------------------------------\n"
     "    len_attrib_value : 14\n"
     "    attributeID      : 41\n"
     "    orv_type         : 2 (ORV_USHORT)\n"
     "    value            : 48879\n"
     "  [3]--------------------------------\n"
     "    len_attrib_value : 20\n"
     "    attributeID      : 42\n"
     "    orv_type         : 3 (ORV_QUAD)\n"
     "    value            : 81985529216486895\n"
     "  [4]--------------------------------\n"
     "    len_attrib_value : 16\n"
     "    attributeID      : 43\n"
     "    orv_type         : 4 (ORV_FLOAT)\n"
     "    value            : 1.5\n"
     "  [5]--------------------------------\n"
     "    len_attrib_value : 20\n"
     "    attributeID      : 44\n"
     "    orv_type         : 5 (ORV_DOUBLE)\n"
     "    value            : -2.25\n"
     "  [6]--------------------------------\n"
     "    len_attrib_value : 24\n"
     "    attributeID      : 0\n"
     "    orv_type         : 6 (ORV_STRING)\n"
     "    value            : WS1\n"
     "  [7]--------------------------------\n"
     "    len_attrib_value : 20\n"
     "    attributeID      : 9\n"
     "    orv_type         : 7 (ORV_OCTET)\n"
     "    value            : 57 53 00 01\n"
     "  [8]--------------------------------\n"
     "    len_attrib_value : 40\n"
     "    attributeID      : 45\n"
     "    orv_type         : 8 (ORV_DATETIME)\n"
     "    value            : 1997-06-30T14:05:09.250-0500\n"},
    {"DiscGetSystemsBySubsystems", ORV_DISCOVERY_SUBSYSTEM, 3, BodyForm::kConfirm, DiscSystemsBySubsystemsCnf, nullptr,
     "numSystems       : 2\n"
     "[0]--------------------------------\n"
     "  lenRec           : 48\n"
     "  systemID         : 514\n"
     "  numDetailAttribsReturned: 2\n"
     "  [0]--------------------------------\n"
     "    len_attrib_value : 16\n"
     "    attributeID      : 5\n"
     "    orv_type         : 0 (ORV_ULONG)\n"
     "    value            : 1\n"
     "  [1]--------------------------------\n"
     "    len_attrib_value : 16\n"
     "    attributeID      : 5\n"
     "    orv_type         : 0 (ORV_ULONG)\n"
     "    value            : 2\n"
     "[1]--------------------------------\n"
     "  lenRec           : 16\n"
     "  systemID         : 515\n"
     "  numDetailAttribsReturned: 0\n"},
    {"DiscGetGroupDetails", ORV_DISCOVERY_SUBSYSTEM, 4, BodyForm::kConfirm, DiscGroupDetailsCnf, nullptr,
     "groupID          : 18\n"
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
     "  value            : 4\n"},
    {"DiscGetSystemDetails", ORV_DISCOVERY_SUBSYSTEM, 5, BodyForm::kConfirm, DiscSystemDetailsCnf, nullptr,
     "systemID         : 769\n"
     "numDetailAttribsReturned: 3\n"
     "[0]--------------------------------\n"
     "  len_attrib_value : 16\n"
     "  attributeID      : 3\n"
     "  orv_type         : 0 (ORV_ULONG)\n"
     "  value            : 3\n"
     "[1]--------------------------------\n"
     "  len_attrib_value : 16\n"
     "  attributeID      : 5\n"
     "  orv_type         : 0 (ORV_ULONG)\n"
     "  value            : 1\n"
     "[2]--------------------------------\n"
     "  len_attrib_value : 16\n"
     "  attributeID      : 5\n"
     "  orv_type         : 0 (ORV_ULONG)\n"
     "  value            : 2\n"},
    {"DiscGetGroupDetailDesc", ORV_DISCOVERY_SUBSYSTEM, 6, BodyForm::kConfirm, DiscGroupDetailDescCnf, nullptr,
     "groupDetailAttribLabel: Group Name\n"
     "groupDetailAttribDesc: Name of system group\n"
     "groupDetailAttribID: \n"},
    {"DiscGetSystemDetailDesc", ORV_DISCOVERY_SUBSYSTEM, 7, BodyForm::kConfirm, DiscSystemDetailDescCnf, nullptr,
     "systemDetailAttribLabel: System Name\n"
     "systemDetailAttribDesc: Name of system\n"
     "systemDetailAttribID: \n"},
    {"InvGetSupportedFeatures", ORV_INVENTORY_SUBSYSTEM, 0, BodyForm::kConfirm, InvFeaturesCnf, nullptr,
     "commandFeaturesSupported: x00000002\n"
     "   ORV_INV_DATABASE\n"
     "numSupportedCommands: 3\n"
     "  commandID        : 0 (ORV_INV_GET_SUPPORTED_FEATURES)\n"
     "  commandID        : 1 (ORV_INV_GET_ATTRIBUTES_IN_GROUP)\n"
     "  commandID        : 4 (ORV_INV_READ_DATA)\n"
     "numProprietaryCommands: 0\n"
     "numSupportedGroups: 2\n"
     "  GroupClassString : DMI/DMTF|General Information|001\n"
     "  GroupClassString : DMI/DMTF|Processor|003\n"},
    {"InvGetSupportedFeaturesWithProprietaryCommands", ORV_INVENTORY_SUBSYSTEM, 0, BodyForm::kConfirm,
     InvFeaturesWithProprietaryCnf, nullptr,
     "commandFeaturesSupported: x00000005\n"
     "   ORV_INV_REAL_TIME\n"
     "   ORV_INV_SYNCRONIZED\n"
     "numSupportedCommands: 1\n"
     "  commandID        : 4 (ORV_INV_READ_DATA)\n"
     "numProprietaryCommands: 1\n"
     "[0]--------------------------------\n"
     "  commandID        : x80000010\n"
     "  commandArchitectureID: 3\n"
     "numSupportedGroups: 1\n"
     "  GroupClassString : C|G|001\n"},
    {"InvGetAttributesInGroup", ORV_INVENTORY_SUBSYSTEM, 1, BodyForm::kConfirm, InvAttributesCnf, nullptr,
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
    {"InvBeginRead", ORV_INVENTORY_SUBSYSTEM, 2, BodyForm::kConfirm, InvBeginReadCnf, nullptr,
     "queryID          : 42\n"},
    {"InvReadData", ORV_INVENTORY_SUBSYSTEM, 4, BodyForm::kConfirm, InvReadCnf, nullptr,
     "numSysAttribTablesReturned: 2\n"
     "[0]--------------------------------\n"
     "  overall_len      : 222\n"
     "  systemID         : 7\n"
     "  ret_code         : 0\n"
     "  numAttribTables  : 2\n"
     "  [0]--------------------------------\n"
     "    overall_len      : 154\n"
     "    Group Class      : DMI/DMTF|Processor|003\n"
     "    num_row_list     : 2\n"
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
     "        value            : Pentium\n"
     "    [1]--------------------------------\n"
     "      overall_len      : 28\n"
     "      num_value_list   : 1\n"
     "      [0]--------------------------------\n"
     "        len_attrib_value : 16\n"
     "        attributeID      : 1\n"
     "        orv_type         : 0 (ORV_ULONG)\n"
     "        value            : 4\n"
     "  [1]--------------------------------\n"
     "    overall_len      : 48\n"
     "    Group Class      : C|G|001\n"
     "    num_row_list     : 1\n"
     "    [0]--------------------------------\n"
     "      overall_len      : 12\n"
     "      num_value_list   : 0\n"
     "[1]--------------------------------\n"
     "  overall_len      : 20\n"
     "  systemID         : 8\n"
     "  ret_code         : 2\n"
     "  numAttribTables  : 0\n"},
    {"FileGetSystemInfo", ORV_FILE_SUBSYSTEM, 0, BodyForm::kConfirm, FileSystemInfoCnf, nullptr,
     "NumResponses     : 2\n"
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
     "     Undefined File Characteristic\n"
     "[1]--------------------------------\n"
     "  VolumeRoot       : D:\\\n"
     "  ComponentDelimiter: /\n"
     "  VolumeName       : n/a\n"
     "  TotalSize        : 1000\n"
     "  FreeSpace        : 10\n"
     "  MaxComponentLength: 12\n"
     "  FileSystem       : FAT\n"
     "  Characteristics  : x00000040\n"
     "     FILE_READ_ONLY\n"},
    {"FileGet", ORV_FILE_SUBSYSTEM, 1, BodyForm::kConfirm, FileGetCnf, nullptr,
     "NumResponses     : 2\n"
     "[0]--------------------------------\n"
     "  SystemID         : 7\n"
     "  ReturnCode       : 0 (Success)\n"
     "  TimeDate         : 1997-06-30T14:05:09.250-0500\n"
     "  Length           : 1234\n"
     "[1]--------------------------------\n"
     "  SystemID         : 8\n"
     "  ReturnCode       : 43 (Sub-provider not available on target end node)\n"
     "  TimeDate         : 2001-01-02T03:04:05.006+0100\n"
     "  Length           : 4886718345\n"},
    {"FilePut", ORV_FILE_SUBSYSTEM, 2, BodyForm::kConfirm, FilePutCnf, nullptr,
     "NumResponses     : 2\n"
     "[0]--------------------------------\n"
     "  SystemID         : 7\n"
     "  ReturnCode       : 0\n"
     "[1]--------------------------------\n"
     "  SystemID         : 8\n"
     "  ReturnCode       : 43\n"},
    {"FileQuery", ORV_FILE_SUBSYSTEM, 3, BodyForm::kConfirm, FileQueryCnf, nullptr,
     "ReturnCode       : 2\n"
     "NumResponses     : 3\n"
     "[0]--------------------------------\n"
     "  FileAttributes   : x00000041\n"
     "     FILE_ATTR_READ_ACCESS\n"
     "     FILE_ATTR_DIRECTORY\n"
     "  ResponseString   : subdir\n"
     "  TimeStamp        : 1997-06-30T14:05:09.250-0500\n"
     "  FileLength       : 0\n"
     "[1]--------------------------------\n"
     "  FileAttributes   : x00000021\n"
     "     FILE_ATTR_READ_ACCESS\n"
     "     FILE_ATTR_ARCHIVE\n"
     "  ResponseString   : a.txt\n"
     "  TimeStamp        : 2001-01-02T03:04:05.006+0100\n"
     "  FileLength       : 77\n"
     "[2]--------------------------------\n"
     "  FileAttributes   : x00000010\n"
     "     FILE_ATTR_SYSTEM\n"
     "  ResponseString   : n/a\n"
     "  TimeStamp        : 1997-06-30T14:05:09.250-0500\n"
     "  FileLength       : 4294967297\n"},
    {"DirectoryAdd", ORV_FILE_SUBSYSTEM, 4, BodyForm::kConfirm, [] { return FileResultCnf(183); }, nullptr,
     "ReturnCode       : 183\n"},
    {"DirectoryDelete", ORV_FILE_SUBSYSTEM, 5, BodyForm::kConfirm, [] { return FileResultCnf(3); }, nullptr,
     "ReturnCode       : 3\n"},
    {"FileDelete", ORV_FILE_SUBSYSTEM, 6, BodyForm::kConfirm, [] { return FileResultCnf(5); }, nullptr,
     "ReturnCode       : 5\n"},
    {"FilePutBegin", ORV_FILE_SUBSYSTEM, 7, BodyForm::kConfirm, FilePutBeginCnf, nullptr, "Put Handle       : 1\n"},
    {"FileGetSingle", ORV_FILE_SUBSYSTEM, 9, BodyForm::kConfirm, FileGetSingleCnf, nullptr,
     "TimeDate         : 1997-06-30T14:05:09.250-0500\n"
     "Length           : 5000000000\n"},
    {"ExecRemote", ORV_EXECUTE_SUBSYSTEM, 0, BodyForm::kConfirm, ExecCnf, nullptr,
     "NumResponses     : 2\n"
     "[0]--------------------------------\n"
     "  SystemID         : 7\n"
     "  OperationStatus  : 3\n"
     "  ReturnCode       : 0 (Success)\n"
     "[1]--------------------------------\n"
     "  SystemID         : 8\n"
     "  OperationStatus  : 0\n"
     "  ReturnCode       : 23 (Unknown executable)\n"},
    {"IndicationEnumerate", ORV_REQUIRED_SUBSYSTEM, 0, BodyForm::kConfirm, EnumerateCnf, nullptr,
     "Alerts Enumerated: 2\n"
     "[0]--------------------------------\n"
     "  Alert length     : 120\n"
     "  Architecture Code: IntelAMSV1\n"
     "  Alert UID        : *\n"
     "  Alert Label      : LanDesk non-predicated alert\n"
     "  Alert Flags      : x00000007 (COOKED, VALID SYSTEM ID, NON-PREDICATED)\n"
     "[1]--------------------------------\n"
     "  Alert length     : 146\n"
     "  Architecture Code: IntelAMSV1\n"
     "  Alert UID        : Printer Manager.Printer Ready\n"
     "  Alert Label      : Printer Ready\n"
     "  Alert Flags      : x00000003 (COOKED, VALID SYSTEM ID)\n"},
    {"IndicationSubscribe", ORV_REQUIRED_SUBSYSTEM, 1, BodyForm::kConfirm, SubscribeCnf, nullptr,
     "Result flags     : x00000001\n"
     "Result code      : 40 (Subscribe request failed; Invalid subscription code specified)\n"},
    {"IndicationCooked", ORV_REQUIRED_SUBSYSTEM, 3, BodyForm::kConfirm, CookedIndication, nullptr,
     "Alert length     : 944\n"
     "Alert Topology id: 7\n"
     "Alert Flags      : x00000003 (COOKED, VALID TOPO, PREDICATED, SYSTEM ID)\n"
     "Architecture Code: IntelAMSV1\n"
     "Alert UID        : Printer Manager.Printer Ready\n"
     "Alert Label      : Printer Ready\n"
     "Alert Severity   : 16\n"
     "Cooked Elements  : 9\n"
     "[0]--------------------------------\n"
     "  Label            : Name\n"
     "  Description      : Nm\n"
     "  Type             : ORV_STRING\n"
     "  Value            : LASER1\n"
     "  Hint             : 0\n"
     "[1]--------------------------------\n"
     "  Label            : ID\n"
     "  Description      : Alert ID\n"
     "  Type             : USHORT\n"
     "  Value            : 4660\n"
     "  Hint             : 5\n"
     "[2]--------------------------------\n"
     "  Label            : B\n"
     "  Description      : b\n"
     "  Type             : UCHAR\n"
     "  Value            : 171\n"
     "  Hint             : 0\n"
     "[3]--------------------------------\n"
     "  Label            : U\n"
     "  Description      : u\n"
     "  Type             : ULONG\n"
     "  Value            : 70000\n"
     "  Hint             : 0\n"
     "[4]--------------------------------\n"
     "  Label            : Q\n"
     "  Description      : q\n"
     "  Type             : QUAD\n"
     "  Value            : 81985529216486895\n"
     "  Hint             : 0\n"
     "[5]--------------------------------\n"
     "  Label            : F\n"
     "  Description      : f\n"
     "  Type             : FLOAT\n"
     "  Value            : 1.5\n"
     "  Hint             : 0\n"
     "[6]--------------------------------\n"
     "  Label            : D\n"
     "  Description      : d\n"
     "  Type             : DOUBLE\n"
     "  Value            : -2.25\n"
     "  Hint             : 0\n"
     "[7]--------------------------------\n"
     "  Label            : Ethernet Address\n"
     "  Description      : E\n"
     "  Type             : OCTET\n"
     "  Value            : 00 A0 24 12 34 56\n"
     "  Hint             : 0\n"
     "[8]--------------------------------\n"
     "  Label            : Date and time\n"
     "  Description      : Date and time of alert\n"
     "  Type             : DATETIME\n"
     "  Value            : 1997-06-30T14:05:09.000+0000\n"
     "  Hint             : 0\n"},
    {"IndicationRaw", ORV_REQUIRED_SUBSYSTEM, 3, BodyForm::kConfirm, RawIndication, nullptr,
     "Alert length     : 840\n"
     "Alert Topology id: 0\n"
     "Alert Flags      : x00000004 (RAW, NO TOPO ID, NON PREDICATED, SYSTEM ID)\n"
     "Architecture Code: IntelAMSV1\n"
     "Alert UID        : Printer Manager.Printer Ready\n"
     "Alert Label      : LanDesk non-predicated alert\n"
     "Alert Severity   : 32\n"},
    {"GetSupportedLanguages", ORV_REQUIRED_SUBSYSTEM, 4, BodyForm::kConfirm, LanguagesCnf, nullptr,
     "indexCurrentLanguage: 1\n"
     "numLanguagesEnumerated: 2\n"
     "  Language         : en|US\n"
     "  Language         : de|DE\n"},
};

INSTANTIATE_TEST_SUITE_P(Confirmations, LayoutFixture, testing::ValuesIn(kConfirmations), CaseName);

// ---------------------------------------------------------------------------
// The provider information block: 44-byte header, body, five subsystem entries
// and the present strings.

struct InfoEntry {
  uint32_t next, vendorID, subsystemID;
  uint16_t major, minor;
  uint32_t handle;
};

// The whole block, with copyright "(c) D", no vendor, home directory "C:\ORV" and
// a 30-character product.
std::string InfoBlockBytes(uint16_t provMajor, uint16_t provMinor, uint32_t vendorID, const InfoEntry (&e)[5]) {
  Bytes b;
  b.U32(316)                      // 0 overallLen
      .U16(1)                     // 4 blockMajorVersion
      .U16(0)                     // 6 blockMinorVersion
      .U32(44)                    // 8 headerLen
      .Zeros(32)                  // 12 the rest of the header
      .U32(272)                   // 44 subFuncLen
      .U16(1)                     // 48 blockMajorVersion
      .U16(0)                     // 50 blockMinorVersion
      .U32(0)                     // 52 qosHint
      .U32(0)                     // 56 timeOut
      .U16(provMajor)             // 60 provMajorVersion
      .U16(provMinor)             // 62 provMinorVersion
      .U32(vendorID)              // 64 vendorID
      .Raw(kWhen)                 // 68 dateAndTimeString
      .U32(172)                   // 96 Copyright (from the subfunction block at 44)
      .U32(0)                     // 100 Vendor: empty
      .U32(188)                   // 104 Home Dir
      .U32(206)                   // 108 Product
      .U32(5);                    // 112 numSubSystems
  for (const InfoEntry& x : e) {  // 116, 136, 156, 176, 196: the entries
    b.U32(x.next)                 // +0 next-entry offset
        .U32(x.vendorID)          // +4 VendorID
        .U32(x.subsystemID)       // +8 Sub System ID
        .U16(x.major)             // +12 Major version
        .U16(x.minor)             // +14 Minor version
        .U32(x.handle);           // +16 Handle
  }
  b.Str(u"(c) D")                               // 216 (16 bytes)
      .Str(u"C:\\ORV")                          // 232 (18 bytes)
      .Str(u"ORV Provider For Intel LANDesk");  // 250 (66 bytes)
  return b.str();
}

const InfoEntry kProviderEntries[5] = {
    {20, 3, 0xFFFF, 1, 0, 0}, {20, 3, 1, 1, 0, 0}, {20, 3, 2, 1, 0, 0}, {20, 3, 3, 1, 0, 0}, {0, 3, 4, 1, 0, 0}};
// Every field distinct, for the decoders.
const InfoEntry kOtherEntries[5] = {{20, 11, 0xFFFF, 2, 3, 0x51},
                                    {20, 12, 1, 4, 5, 0x52},
                                    {20, 13, 2, 6, 7, 0x53},
                                    {20, 14, 3, 8, 9, 0x54},
                                    {0, 15, 4, 10, 11, 0x55}};

TEST(ProviderInfoBlockFixture, EncoderWritesTheseBytes) {
  InfoBlock info;
  info.dateAndTime = kWhen;
  info.copyright = u"(c) D";
  info.homeDir = u"C:\\ORV";
  info.product = u"ORV Provider For Intel LANDesk";
  const std::string expected = InfoBlockBytes(1, 0, 3, kProviderEntries);
  ASSERT_EQ(InfoBlockSize(info), expected.size());
  std::string out(expected.size(), '\0');
  ASSERT_TRUE(EncodeInfoBlock(info, MutableByteView(out.data(), out.size())));
  EXPECT_EQ(ByteLines(out), ByteLines(expected));
}

TEST(ProviderInfoBlockFixture, DecodersReadEachFieldWhereItLies) {
  const std::string block = InfoBlockBytes(2, 9, 7, kOtherEntries);
  ASSERT_EQ(block.size(), 316u);

  DecodedBody body;
  ASSERT_TRUE(DecodeProviderInfo(ByteView(block.data() + 44, block.size() - 44), &body).ok());
  std::string entries;
  const char* const names[] = {"x0000FFFF (Required Subsystem)", "x00000001 (Discovery Subsystem)",
                               "x00000002 (Inventory Subsystem)", "x00000003 (File Subsystem)",
                               "x00000004 (Execute Subsystem)"};
  for (int i = 0; i < 5; ++i) {
    const InfoEntry& e = kOtherEntries[i];
    entries += "[" + std::to_string(i) + "]--------------------------------\n" +
               "  VendorID         : " + std::to_string(e.vendorID) + "\n" + "  Sub System ID    : " + names[i] + "\n" +
               "  Major version    : " + std::to_string(e.major) + "\n" +
               "  Minor version    : " + std::to_string(e.minor) + "\n" +
               "  Handle           : " + std::to_string(e.handle) + "\n";
  }
  EXPECT_EQ(Render(body.fields),
            "provMajorVersion : 2\n"
            "provMinorVersion : 9\n"
            "vendorID         : 7\n"
            "dateAndTimeString: 1997-06-30T14:05:09.250-0500\n"
            "Copyright        : (c) D\n"
            "Vendor           : n/a\n"
            "Home Dir         : C:\\ORV\n"
            "Product          : ORV Provider For Intel LANDesk\n"
            "numSubSystems    : 5\n" +
                entries);

  InfoBlock info;
  ASSERT_TRUE(DecodeInfoBlock(ByteView(block.data(), block.size()), &info).ok());
  EXPECT_EQ(info.provMajorVersion, 2);
  EXPECT_EQ(info.provMinorVersion, 9);
  EXPECT_EQ(info.vendorId, 7u);
  EXPECT_EQ(info.dateAndTime, kWhen);
  EXPECT_EQ(info.copyright, u"(c) D");
  EXPECT_EQ(info.copyrightOffset, 172u);
  EXPECT_EQ(info.vendor, u"");
  EXPECT_EQ(info.vendorOffset, 0u);
  EXPECT_EQ(info.homeDir, u"C:\\ORV");
  EXPECT_EQ(info.homeDirOffset, 188u);
  EXPECT_EQ(info.product, u"ORV Provider For Intel LANDesk");
  EXPECT_EQ(info.productOffset, 206u);
  EXPECT_EQ(info.numSubSystems, 5u);
  for (int i = 0; i < 5; ++i) {
    const InfoEntry& e = kOtherEntries[i];
    const InfoSubsystem& s = info.subsystems[i];
    EXPECT_EQ(s.nextOffset, e.next) << i;
    EXPECT_EQ(s.vendorId, e.vendorID) << i;
    EXPECT_EQ(s.subsystemId, e.subsystemID) << i;
    EXPECT_EQ(s.majorVersion, e.major) << i;
    EXPECT_EQ(s.minorVersion, e.minor) << i;
    EXPECT_EQ(s.handle, e.handle) << i;
  }
}

// The alert record the alert window posts to the main thread: its length, its
// kind and the 640 bytes of the AMS alert, in one allocation of 652 bytes.
TEST(AlertRecordFixture, FieldsLieWhereTheRecordHasThem) {
  std::string alert(640, '\0');
  for (size_t i = 0; i < alert.size(); ++i) alert[i] = static_cast<char>(i * 7);
  Bytes b;
  b.U32(652)       // 0: record length
      .U32(1)      // 4: record kind, Intel AMS alert
      .Raw(alert)  // 8: the alert data
      .U32(0);     // 648: spare
  const std::string& r = b.str();
  ASSERT_EQ(r.size(), 652u);
  namespace rec = layout::alert_record;
  const ByteView v(r.data(), r.size());
  EXPECT_EQ(rec::kSize, 652u);
  EXPECT_EQ(rec::kLength.GetOr(v), 652u);
  EXPECT_EQ(rec::kKind.GetOr(v), rec::kKindIntelAms);
  ASSERT_EQ(rec::kAlertDataSize, 640u);
  EXPECT_EQ(r.substr(rec::kAlertData, rec::kAlertDataSize), alert);
}

}  // namespace
}  // namespace orv::protocol
