// The inventory commands as a broker meets them: the provider loaded into a
// landscape of its own (a console of one group and three workstations, and an
// inventory that knows two of them), requests sent through orv_Receive and the
// confirmations taken from the callback.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "discovery/disc_reply_testing.h"
#include "protocol/block.h"
#include "protocol/builder.h"
#include "protocol/ids.h"
#include "protocol/inv_tables.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "protocol/strings.h"
#include "tests/landscape_fixture.h"

namespace orv::e2e {
namespace {

namespace inv = protocol::layout::inv;
using discovery::testing::Reply;

// Sends inventory requests to a provider whose console and inventory are the two JSON texts below,
// and checks the decoded answers. System IDs are not written down in the tests: Office() and
// Systems() ask discovery for them by name, and the IDs then go into the target descriptor of a
// read. Read() turns each returned table into text with Show(), so expected rows are plain strings
// that can be traced back to the items of a machine. Malformed requests are made by patching
// finished blocks. The last test imports more data while the provider stays loaded.
const char kConsole[] = R"({
  "groups": [{"name": "Office", "members": [
    {"workstation": "PC-A", "address": "10.2.0.1"},
    {"workstation": "PC-B", "address": "10.2.0.2"},
    {"workstation": "PC-C", "address": "10.2.0.3"}]}],
  "nodes": {
    "10.2.0.1": {"name": "PC-A", "agent": 1, "values": {"DOSVersion": "WIN95"}, "tcpip": "10.2.0.1"},
    "10.2.0.2": {"name": "PC-B", "agent": 1, "values": {"DOSVersion": "WIN95"}, "tcpip": "10.2.0.2"},
    "10.2.0.3": {"name": "PC-C", "agent": 1, "values": {"DOSVersion": "WIN95"}, "tcpip": "10.2.0.3"}}
})";

// PC-A has something for every group; PC-B little; PC-C is not in the inventory.
const char kInventory[] = R"({
  "types": [{"typeID": 300, "typeOfType": 9, "description": "Microsoft Word"},
            {"typeID": 301, "typeOfType": 9, "description": "Cfg - AUTOEXEC.BAT"}],
  "machines": [
    {"machineID": 1, "address": "10.2.0.1", "attributes": {"3": "1"}, "items": {
      "Login Name": "ALICE", "Processor - Type": "80486DX", "Processor - Speed": "66",
      "Coprocessor - Math": "Integrated", "Memory - XMS - XMS Version": "3.0",
      "Mouse - Interrupt Line": "IRQ 12", "Keyboard - Type": "Enhanced", "BIOS - Date": "1/2/95",
      "LPT Ports - LPT1 Address": "0x378", "LPT Ports - LPT3 Address": "0x3BC",
      "Fixed Drive 0 - Heads": "16", "Fixed Drive 0 - Size": "540", "Fixed Drive 2 - Heads": "8",
      "Floppy Drive 0 - Heads": "2", "Floppy Drive 0 - Type": "2.88 MB", "CDROM Drive 0": "Present",
      "Logical Drive C - Size": "540", "Logical Drive C - Free": "100",
      "Microsoft Word": "7.0", "Cfg - AUTOEXEC.BAT": "1.0"}},
    {"machineID": 2, "address": "10.2.0.2", "attributes": {"3": "1"}, "items": {
      "Login Name": "BOB", "Processor - Type": "Pentium"}}]
})";

// A system table as text: one line per group, "Class: [id=value ...] [...]",
// texts in single quotes.
std::string Show(const protocol::InvSysTable& t) {
  // A group without rows shows as "Class:" alone, while a row without values shows as "Class: []".
  // The tests rely on this difference: the first means no row was found, the second a row for
  // which the machine has no value.
  std::string out;
  for (const auto& a : t.tables) {
    out += protocol::Utf16ToUtf8(a.groupClass) + ":";
    for (const auto& row : a.rows) {
      std::vector<std::string> values;
      for (const auto& v : row.values) values.push_back(discovery::testing::Show(v));
      out += " [";
      for (size_t i = 0; i < values.size(); ++i) out += (i ? " " : "") + values[i];
      out += "]";
    }
    out += "\n";
  }
  return out;
}

class InventoryReadE2eTest : public LandscapeTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(copy_.root().empty());
    // The inventory has to be in the copied folder before the inherited SetUp builds the landscape
    // from it.
    copy_.Write("inventory.json", kInventory);
    LandscapeTest::SetUp();
  }
  LandscapeOptions Options() const override {
    LandscapeOptions o;
    o.landscape = copy_.dir();
    // The console is handed over as text, while the inventory travels as a file in the landscape
    // folder; the addresses in both texts have to agree, as they join a workstation to its
    // machine.
    o.console = kConsole;
    return o;
  }

  Reply Ask(const std::vector<uint8_t>& request) { return Reply{Confirm(request)}; }

  // The IDs the console walk gives: the group and its systems by name.
  uint32_t Office() {
    // The request asks for attribute 0 alone, so the name is the first and only value looked at in
    // each record.
    for (const auto& rec : discovery::testing::Records(Ask(protocol::DiscGetGroupsRequest(0, {0}).Finish())))
      if (protocol::Utf16ToAnsi(rec.values.at(0).text) == "Office") return rec.id;
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with group
    // 0.
    ADD_FAILURE() << "no group Office";
    return 0;
  }
  std::map<std::string, uint32_t> Systems() {
    // Keyed by name, so that tests need not know the IDs or the order in which the group's members
    // are listed.
    std::map<std::string, uint32_t> out;
    for (const auto& rec :
         discovery::testing::Records(Ask(protocol::DiscGetSystemsByGroupRequest(Office(), {0}).Finish())))
      out[protocol::Utf16ToAnsi(rec.values.at(0).text)] = rec.id;
    return out;
  }

  // Holds the return code of the whole answer beside its tables, since a read can succeed and
  // still give fewer tables than it had targets, or none.
  struct ReadResult {
    uint32_t rc = 0;
    std::map<uint32_t, std::string> tables;  // by system ID
  };
  ReadResult Read(const protocol::TargetDescriptor& targets, const std::vector<std::string>& requests) {
    std::vector<protocol::Text> texts(requests.begin(), requests.end());
    const Reply r = Ask(protocol::InvReadDataRequest(targets, texts, 0, 0).Finish());
    ReadResult out;
    out.rc = r.rc();
    std::vector<protocol::InvSysTable> tables;
    // The tables are decoded whatever the return code is, so a refused read must still carry a
    // well-formed, empty table list.
    const Status s = protocol::DecodeInvReadTables(r.sub(), &tables);
    EXPECT_TRUE(s.ok()) << s.ToString();
    for (const auto& t : tables) {
      // Each table has a return code of its own, apart from the one in the header.
      EXPECT_EQ(t.retCode, 0u);
      out.tables[t.systemId] = Show(t);
    }
    return out;
  }
  protocol::TargetDescriptor SystemsNamed(const std::vector<std::string>& names) {
    const auto ids = Systems();
    protocol::TargetDescriptor t;
    // at() throws for a name the console does not list, so a misspelt name fails the test instead
    // of quietly reading fewer systems.
    for (const auto& n : names) t.systemIDs.push_back(ids.at(n));
    return t;
  }

  LandscapeCopy copy_;
};

TEST_F(InventoryReadE2eTest, FeaturesNameTheThreeCommandsAndTheTwelveGroups) {
  const Reply r = Ask(protocol::InvGetSupportedFeaturesRequest().Finish());
  EXPECT_EQ(r.rc(), 0u);
  const protocol::ByteView sub = r.sub();
  // The lengths of the class strings are summed with the protocol's own size function, so the
  // expected block length follows from the list of names.
  uint32_t classes = 0;
  for (const char16_t* c :
       {u"DMI/DMTF|General Information|001", u"DMI/DMTF|Processor|003", u"DMI/DMTF|Logical Memory|001",
        u"DMI/DMTF|Software Component Information|002", u"DMI/DMTF|ComponentID|001", u"DMI/DMTF|Parallel Ports|003",
        u"DMI/DMTF|Serial Ports|003", u"DMI/DMTF|Disks|002", u"DMI/DMTF|Logical Drives|001", u"DMI/DMTF|Mouse|003",
        u"DMI/DMTF|Keyboard|003", u"DMI/DMTF|System BIOS|001"})
    classes += protocol::CountedStringSizeOf(c);
  // 44 bytes of fixed part, then three command IDs of 4 bytes each, then the strings. The command
  // list therefore starts at 44 and the group class list at 44 + 12 = 56, as checked below.
  EXPECT_EQ(r.subFuncLen(), 44u + 12u + classes);
  EXPECT_EQ(inv::features::kCommandFeaturesSupported.GetOr(sub), inv::ORV_INV_DATABASE);
  EXPECT_EQ(inv::features::kNumSupportedCommands.GetOr(sub), 3u);
  EXPECT_EQ(inv::features::kCommandList.GetOr(sub), 44u);
  std::vector<uint32_t> commands;
  ASSERT_TRUE(protocol::ReadU32List(sub, 44, 3, &commands).ok());
  EXPECT_EQ(commands, (std::vector<uint32_t>{0, 1, 4}));
  EXPECT_EQ(inv::features::kNumProprietaryCommands.GetOr(sub), 0u);
  EXPECT_EQ(inv::features::kNumSupportedGroups.GetOr(sub), 12u);
  EXPECT_EQ(inv::features::kGroupClassList.GetOr(sub), 56u);
}

TEST_F(InventoryReadE2eTest, AttributesInGroup) {
  struct Case {
    const char16_t* groupClass;
    uint32_t rc;
    std::vector<uint32_t> ids, types, keys;
  };
  // Types run parallel to IDs: for the processor, attribute 4 is the one with type 6. Keys are IDs
  // out of the same list. The last two classes are refused with 27 because this command wants the
  // full class string: one lacks its version, the other has a digit too many.
  const Case cases[] = {
      {u"DMI/DMTF|Processor|003", 0, {1, 2, 3, 4, 6}, {0, 0, 0, 6, 0}, {1}},
      {u"DMI/DMTF|Mouse|003", 0, {1, 2, 3}, {0, 0, 0}, {}},
      {u"DMI/DMTF|System BIOS|001", 0, {1, 2, 3, 8}, {0, 6, 6, 8}, {1}},
      {u"DMI/DMTF|Disks|002", 0, {1, 2, 10, 11, 12, 16}, {0, 0, 0, 0, 0, 0}, {1, 2}},
      // No serial port is known: the attributes every row of the group has.
      {u"DMI/DMTF|Serial Ports|003", 0, {1, 2, 4}, {0, 0, 6}, {1}},
      {u"DMI/DMTF|Processor|", 27, {}, {}, {}},
      {u"DMI/DMTF|Processor|0031", 27, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const Reply r = Ask(protocol::InvGetAttributesInGroupRequest(c.groupClass).Finish());
    const std::string name = protocol::Utf16ToUtf8(c.groupClass);
    EXPECT_EQ(r.rc(), c.rc) << name;
    const protocol::ByteView sub = r.sub();
    // One count covers both the ID list and the type list; the keys have their own. For a refused
    // class both counts are 0, so the three reads give empty lists.
    const uint32_t n = inv::attrs_cnf::kNumAttributeIDs.GetOr(sub);
    std::vector<uint32_t> ids, types, keys;
    EXPECT_TRUE(protocol::ReadU32List(sub, inv::attrs_cnf::kAttributeIDList.GetOr(sub), n, &ids).ok()) << name;
    EXPECT_TRUE(protocol::ReadU32List(sub, inv::attrs_cnf::kAttributeTypeList.GetOr(sub), n, &types).ok()) << name;
    EXPECT_TRUE(protocol::ReadU32List(sub, inv::attrs_cnf::kKeyIDList.GetOr(sub), inv::attrs_cnf::kNumKeyIDs.GetOr(sub),
                                      &keys)
                    .ok())
        << name;
    EXPECT_EQ(ids, c.ids) << name;
    EXPECT_EQ(types, c.types) << name;
    EXPECT_EQ(keys, c.keys) << name;
    // Checked for refused classes too: the ID list starts right after the 36 bytes of fixed part
    // even when it is empty.
    EXPECT_EQ(inv::attrs_cnf::kAttributeIDList.GetOr(sub), 36u) << name;
  }
}

TEST_F(InventoryReadE2eTest, ReadsTheTargetsTheInventoryKnows) {
  const auto ids = Systems();
  protocol::TargetDescriptor office;
  // The target is the group, so the provider has to find the member systems itself.
  office.groupIDs = {Office()};
  // After the class come the keys, if it has any, and then the attribute: "/1/3" is key 1,
  // attribute 3, while the mouse has no key and takes "/2" alone. A read accepts a class without
  // its version, and the answer names it in full as "DMI/DMTF|Mouse|003".
  const ReadResult r =
      Read(office, {"DMI/DMTF|General Information|001/*", "DMI/DMTF|Processor|003/1/3", "DMI/DMTF|Mouse|/2"});
  EXPECT_EQ(r.rc, 0u);
  // PC-C is not in the inventory: no table.
  EXPECT_EQ(r.tables.size(), 2u);
  // Attribute 3 of the processor is a number made from the text: "80486DX" gives 6, and below
  // "Pentium" gives 11. "IRQ 12" gives 12.
  EXPECT_EQ(r.tables.at(ids.at("PC-A")),
            "DMI/DMTF|General Information|001: [1='PC-A' 3='ALICE']\n"
            "DMI/DMTF|Processor|003: [3=6]\n"
            "DMI/DMTF|Mouse|003: [2=12]\n");
  // PC-B has no mouse item, so its mouse row is there but empty.
  EXPECT_EQ(r.tables.at(ids.at("PC-B")),
            "DMI/DMTF|General Information|001: [1='PC-B' 3='BOB']\n"
            "DMI/DMTF|Processor|003: [3=11]\n"
            "DMI/DMTF|Mouse|003: []\n");
}

TEST_F(InventoryReadE2eTest, ConversionsOfEveryKind) {
  // The requests are deliberately out of order: the BIOS is asked for first and comes last,
  // because the answer follows the order in which the provider lists its groups, not that of the
  // requests.
  const ReadResult r = Read(SystemsNamed({"PC-A"}),
                            {"DMI/DMTF|System BIOS|001/1/8", "DMI/DMTF|Parallel Ports|003/*/*", "DMI/DMTF|Disks|002/*/*",
                             "DMI/DMTF|Logical Drives|001/2/*", "DMI/DMTF|Software Component Information|002/*/*",
                             "DMI/DMTF|ComponentID|001/1/3"});
  EXPECT_EQ(r.rc, 0u);
  // This has to stop the test, since the next check dereferences begin(), which is undefined for
  // an empty map.
  ASSERT_EQ(r.tables.size(), 1u);
  // Sizes are multiplied by 1024: 540 gives 552960 and 100 gives 102400. Port addresses are read
  // as hexadecimal: 0x378 is 888. The version "7.0" is split into '7' and '0' and also joined to
  // the product's name. The BIOS date is read month first, so 1/2/95 is the second of January
  // 1995.
  EXPECT_EQ(r.tables.begin()->second,
            // The configuration file type gets no row.
            "DMI/DMTF|Software Component Information|002: [0=1 1='7' 2='0' 7='Microsoft Word 7.0']\n"
            "DMI/DMTF|ComponentID|001: [3='7.0']\n"
            // LPT2 and fixed drive 1 are not types: the walks stop there, and LPT3 and
            // fixed drive 2 have no rows.
            "DMI/DMTF|Parallel Ports|003: [1=1 2=888 4='LPT']\n"
            "DMI/DMTF|Disks|002: [1=3 2=0 12=16 16=552960] [1=4 2=0 12=2 16=4096] [1=8 2=0]\n"
            "DMI/DMTF|Logical Drives|001: [1=2 2='C' 4=552960 5=102400]\n"
            "DMI/DMTF|System BIOS|001: [8='1995-01-02T00:00:00.000-0000']\n");
}

TEST_F(InventoryReadE2eTest, ReturnCodesOfTheLastRequest) {
  struct Case {
    std::vector<std::string> requests;
    uint32_t rc;
    bool table;
  };
  // 31 is a path with too many parts, 30 one with too few (the processor has a key, so "/6" alone
  // is short), and 33 one with no part after the class, or an empty text. The last two cases hold
  // the same kinds of request in either order: a bad one followed by a good one gives 0 and a
  // table, a good one followed by a bad one gives the error and none.
  const Case cases[] = {
      {{}, 0, true},
      {{"DMI/DMTF|Processor|003/1/6/7"}, 31, false},
      {{"DMI/DMTF|Processor|003/6"}, 30, false},
      {{"DMI/DMTF|Processor"}, 33, false},
      {{""}, 33, false},
      {{"DMI/DMTF|Disks|002/*/0/*"}, 31, false},
      {{"DMI/DMTF|Processor|003/1/6/7", "DMI/DMTF|Keyboard|003/*"}, 0, true},
      {{"DMI/DMTF|Keyboard|003/*", "DMI/DMTF|Processor|003/6"}, 30, false},
  };
  for (const Case& c : cases) {
    const ReadResult r = Read(SystemsNamed({"PC-A"}), c.requests);
    // The name is only a label for failures; back() must not be called on the empty list, hence
    // the choice.
    const std::string name = c.requests.empty() ? "(none)" : c.requests.back();
    EXPECT_EQ(r.rc, c.rc) << name;
    EXPECT_EQ(r.tables.size(), c.table ? 1u : 0u) << name;
  }
  // An empty request list: a table without groups for each known system.
  EXPECT_EQ(Read(SystemsNamed({"PC-A"}), {}).tables.begin()->second, "");
  // No systems at all.
  const ReadResult none = Read(protocol::TargetDescriptor{}, {"DMI/DMTF|Keyboard|003/*"});
  EXPECT_EQ(none.rc, 0u);
  EXPECT_TRUE(none.tables.empty());
  // An unknown system is discovery's answer.
  protocol::TargetDescriptor unknown;
  unknown.systemIDs = {999};
  EXPECT_EQ(Read(unknown, {"DMI/DMTF|Keyboard|003/*"}).rc, protocol::ORV_INVALID_SYSTEM_ID);
}

TEST_F(InventoryReadE2eTest, BeginEndAndRefreshAreNotCommandsOfThisProvider) {
  const protocol::TargetDescriptor none;
  // The number beside each request is the subfunction length of its refusal: the command is
  // answered with an error, but its confirmation keeps its fixed part.
  for (const auto& [request, size] : std::vector<std::pair<std::vector<uint8_t>, uint32_t>>{
           {protocol::InvBeginReadRequest(none, {}, 0).Finish(), 20},
           {protocol::InvEndReadRequest(7).Finish(), 16},
           {protocol::InvRefreshDatabaseRequest(none, {}).Finish(), 16}}) {
    const Reply r = Ask(request);
    EXPECT_EQ(r.rc(), protocol::ORV_INVALID_COMMAND_ID);
    EXPECT_EQ(r.subFuncLen(), size);
    // 20 bytes belong to the begin command alone; its answer has room for a query ID, which must
    // be 0 as no query was begun.
    if (size == 20) {
      EXPECT_EQ(inv::query::kQueryID.GetOr(r.sub()), 0u);
    }
  }
}

TEST_F(InventoryReadE2eTest, StringsThatLeaveTheBlockAreInvalidParameters) {
  const auto ids = Systems();
  // Captures the IDs fetched above, so discovery is asked only once, before any damaged block is
  // sent.
  auto read = [&](const std::vector<protocol::Text>& texts) {
    protocol::TargetDescriptor t;
    t.systemIDs = {ids.at("PC-A")};
    return protocol::InvReadDataRequest(t, texts, 0, 0);
  };
  // The attribute request's count reaches past the block.
  protocol::BlockBuilder b = read({"DMI/DMTF|Keyboard|003/*"});
  std::vector<uint8_t> block = b.Finish();
  // Offsets such as the request list's count from the start of the subfunction block, not of the
  // whole block, so each patch below first steps over the header.
  const uint32_t headerLen = protocol::hdr::kHeaderLen.GetOr(protocol::ByteView(block.data(), block.size()));
  protocol::MutableByteView sub(block.data() + headerLen, block.size() - headerLen);
  const uint32_t list = inv::read_req::kAttributeRequestList.GetOr(sub);
  // Each variant starts from a new copy of the intact block, so it has exactly one defect and the
  // error can come from nothing else.
  std::vector<uint8_t> longCount = block;
  protocol::MutableByteView(longCount.data() + headerLen, longCount.size() - headerLen).PutU32(list, 0x7FFFFFFF);
  EXPECT_EQ(Ask(longCount).rc(), protocol::ORV_INVALID_PARAMETER);
  // Its text has no NUL within its count.
  std::vector<uint8_t> noNul = block;
  protocol::MutableByteView noNulSub(noNul.data() + headerLen, noNul.size() - headerLen);
  uint32_t units = 0;
  // A counted string starts with its 32-bit count, so reading at the list's offset gives the count
  // of the first request.
  ASSERT_TRUE(protocol::ByteView(noNulSub).U32(list, &units));
  noNulSub.PutU32(list, units - 1);  // the NUL is no longer counted
  EXPECT_EQ(Ask(noNul).rc(), protocol::ORV_INVALID_PARAMETER);
  // More requests than the block holds.
  std::vector<uint8_t> many = block;
  // The block was built with one request and now claims two, so the second would start where the
  // block has ended.
  protocol::MutableByteView(many.data() + headerLen, many.size() - headerLen)
      .PutU32(inv::read_req::kNumAttributeRequestList.offset, 2);
  EXPECT_EQ(Ask(many).rc(), protocol::ORV_INVALID_PARAMETER);
  // A target list that reaches past the block.
  std::vector<uint8_t> targets = block;
  // The field's offset counts from the target descriptor, so the descriptor's own place in the
  // request is added. One system ID is there; 1000 are claimed.
  protocol::MutableByteView(targets.data() + headerLen, targets.size() - headerLen)
      .PutU32(inv::read_req::kTargetSystems + protocol::layout::target::kNumSystemIDs.offset, 1000);
  EXPECT_EQ(Ask(targets).rc(), protocol::ORV_INVALID_PARAMETER);
  // A group class without its NUL.
  std::vector<uint8_t> cls = protocol::InvGetAttributesInGroupRequest(u"DMI/DMTF|Mouse|003").Finish();
  const uint32_t clsHeaderLen = protocol::hdr::kHeaderLen.GetOr(protocol::ByteView(cls.data(), cls.size()));
  protocol::MutableByteView clsSub(cls.data() + clsHeaderLen, cls.size() - clsHeaderLen);
  const uint32_t at = inv::attrs_req::kGroupClassString.GetOr(clsSub);
  ASSERT_TRUE(protocol::ByteView(clsSub).U32(at, &units));
  // The count includes the closing NUL, so one less leaves the bytes as they were but puts the NUL
  // outside the string.
  clsSub.PutU32(at, units - 1);
  EXPECT_EQ(Ask(cls).rc(), protocol::ORV_INVALID_PARAMETER);
}

TEST_F(InventoryReadE2eTest, RowsAppearWhenTheDatabaseGrowsWithoutARestart) {
  const std::vector<std::string> request = {"DMI/DMTF|Software Component Information|002/*/7",
                                            "DMI/DMTF|Serial Ports|003/*/*"};
  // No COM port type exists yet, so the serial port group has no rows at all, shown by the class
  // name with nothing after it.
  EXPECT_EQ(Read(SystemsNamed({"PC-A"}), request).tables.begin()->second,
            "DMI/DMTF|Software Component Information|002: [7='Microsoft Word 7.0']\n"
            "DMI/DMTF|Serial Ports|003:\n");
  // A third machine's inventory arrives with a type the provider has not seen
  // and a higher counter; PC-A gets the new items too.
  const std::string more = R"({"types": [{"typeID": 250, "typeOfType": 9, "description": "Lotus Notes"}],
    "machines": [{"machineID": 3, "address": "10.2.0.9", "attributes": {"3": "5"},
                  "items": {"Lotus Notes": "4.5", "COM Ports - COM1 Address": "3F8"}}]})";
  copy_.Write("more.json", more);
  std::string out;
  // The import runs while the provider is loaded and has its files open; nothing is unloaded
  // between the two reads. A failed import ends the test, as the second read would prove nothing.
  ASSERT_EQ(RunCommand(ShellQuote(BuildDir() + "/bin/ldinv") + " import " +
                           ShellQuote(landscape_->HostPath("C:\\LANDesk\\Database\\")) + " " +
                           ShellQuote(copy_.dir() + "/more.json") + " 2>&1",
                       &out),
            0)
      << out;
  // The new COM1 type gives PC-A a serial port row with only the values that do not depend on the
  // machine; the address 3F8 belongs to machine 3 and stays out. Lotus Notes adds no row, since
  // PC-A has no such item.
  EXPECT_EQ(Read(SystemsNamed({"PC-A"}), request).tables.begin()->second,
            "DMI/DMTF|Software Component Information|002: [7='Microsoft Word 7.0']\n"
            "DMI/DMTF|Serial Ports|003: [1=1 4='COM']\n")
      << "the new rows are there; PC-A has no value for them";
}

}  // namespace
}  // namespace orv::e2e
