// The DMI model over the stand-in record manager: the groups a site's types
// make, the read loop, the conversions in their rows, and rows added when the
// database grows.
#include "inventory/dmi_groups.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diag/event_log.h"
#include "discovery/target_collector.h"
#include "discovery/topo_node.h"
#include "inventory/testdata/fake_record_manager_test.h"
#include "platform/module.h"
#include "protocol/attrib.h"
#include "protocol/ids.h"
#include "protocol/strings.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::inventory {
namespace {

using testing::FakeRecordManager;

// A system table as text: one line per group, "Class: [id=value ...] [...]",
// strings quoted.
std::string Render(const OrvInvSysAttribTable& table) {
  std::string out;
  for (const auto& t : table.tables()) {
    out += protocol::Utf16ToUtf8(t.groupClass()) + ":";
    // A group without rows renders as its class and a colon, while a row without values renders as
    // "[]"; the expected texts below rely on the difference.
    for (const auto& row : t.rows()) {
      out += " [";
      bool first = true;
      for (const auto& v : row.values()) {
        protocol::AttribValue a;
        // Decodes the record's own bytes, so the text shows what was encoded and not what the
        // model meant to encode. A failed decode fails the test but lets the rendering go on.
        EXPECT_TRUE(protocol::DecodeAttribValue(
                        protocol::ByteView(reinterpret_cast<const uint8_t*>(v.record().data()), v.record().size()), 0,
                        &a)
                        .ok());
        out += (first ? "" : " ") + std::to_string(a.attributeID) + "=";
        // A date-time is quoted as well, because Attribute::putIt sends it as a string record.
        out += a.type == protocol::ORV_STRING ? "\"" + protocol::Utf16ToUtf8(a.text) + "\"" : std::to_string(a.number);
        first = false;
      }
      out += "]";
    }
    out += "\n";
  }
  return out;
}

// Keeps the tables in the order the read loop hands them over, so that they can be rendered once
// the read is done.
class Tables : public SystemTableSink {
 public:
  void AddSystemTable(OrvInvSysAttribTable table) override { tables.push_back(std::move(table)); }
  std::vector<OrvInvSysAttribTable> tables;
};

class DmiGroupsTest : public testing::FakeRecordManagerTest {
 protected:
  // The base fixture has to be set up before addType_ is used. Type 1 is registered here because
  // Item uses that ID for "Address" directly, without going through Type.
  void SetUp() override {
    FakeRecordManagerTest::SetUp();
    addType_(1, 0, "Address");
  }
  // Destroys the model while the record manager fixture it was opened on is still in place; left
  // to the member's own destructor, it would go only after the base TearDown.
  void TearDown() override {
    groups_.reset();
    FakeRecordManagerTest::TearDown();
  }

  // The type ID of `description`, made on first use (IDs from 100, or as given).
  uint32_t Type(const std::string& description, uint32_t typeOfType = 0, uint32_t id = 0) {
    auto it = types_.find(description);
    // For a known description the other two arguments are ignored, so a test that needs a certain
    // ID or type of type must call Type before the first Item.
    if (it != types_.end()) return it->second;
    // A given ID does not move nextType_, so it has to lie where the count from 100 will not reach
    // it.
    if (id == 0) id = nextType_++;
    addType_(id, typeOfType, description.c_str());
    return types_[description] = id;
  }
  void Item(uint32_t machine, const std::string& description, const std::string& value) {
    const uint32_t type = description == "Address" ? 1 : Type(description);
    // Each call makes a new value object, so a second item with the same description is added
    // beside the first and does not replace it.
    const uint32_t object = nextObject_++;
    addValue_(object, type, value.c_str());
    addMachine_(machine, object, type, 0, 0);
  }
  void Machine(uint32_t machine, const std::string& address) { Item(machine, "Address", address); }
  // Attribute 3 of a machine: raising it tells a read that the database grew.
  void Counter(uint32_t machine, int value) {
    // The map and the database must name the same object. If nextObject_ is 1004 on the first
    // call, emplace stores 1004 and the nextObject_++ below links 1004 to the machine, leaving
    // 1005 for the next item. Later calls find the entry and add nothing.
    auto [it, added] = counters_.emplace(machine, nextObject_);
    if (added) addMachine_(machine, 0, 0, nextObject_++, 3);
    // Writes to the object remembered for the machine, so raising the counter needs no second
    // link.
    addValue_(it->second, 3, std::to_string(value).c_str());
  }

  // The constructor makes the rows from the types known at that moment, so tests enter their types
  // and items first, unless they are about growth.
  DmiGroups& Open() {
    groups_ = std::make_unique<DmiGroups>("C:\\LANDesk\\Database\\", FakeRecordManager());
    return *groups_;
  }

  // Reads `requests` for the systems at `addresses` (system IDs 1, 2, ...);
  // the return code, and the tables rendered.
  uint32_t Read(const std::vector<std::string>& addresses, const std::vector<std::string>& requests,
                std::vector<std::string>* rendered, std::vector<uint32_t>* systemIds = nullptr) {
    discovery::TargetArray targets;
    // The target array is given plain pointers, so the nodes are owned here and must live until
    // getIt has returned.
    std::vector<std::unique_ptr<discovery::topoNode>> nodes;
    // IDs and names follow the position: the first address becomes system 1, "WS1".
    for (size_t i = 0; i < addresses.size(); ++i) {
      nodes.push_back(std::make_unique<discovery::topoNode>(discovery::kKindSystem, static_cast<uint32_t>(i + 1),
                                                            discovery::kTypeWorkstation, "WS" + std::to_string(i + 1),
                                                            addresses[i]));
      targets.Add(nodes.back().get());
    }
    std::vector<std::u16string> texts;
    for (const auto& r : requests) texts.push_back(protocol::Utf8ToUtf16(r));
    Tables sink;
    const uint32_t rc = groups_->getIt(targets, texts, &sink);
    // Old results are cleared here, whereas systemIds is only appended to.
    rendered->clear();
    for (const auto& t : sink.tables) {
      rendered->push_back(Render(t));
      if (systemIds) systemIds->push_back(t.systemId());
    }
    return rc;
  }
  // Always reads the system at 10.0.0.1. "<no table>" means the sink received nothing, which
  // differs from an empty string: a table was handed over but holds no group.
  std::string ReadOne(const std::vector<std::string>& requests, uint32_t* rc = nullptr) {
    std::vector<std::string> out;
    const uint32_t code = Read({"10.0.0.1"}, requests, &out);
    if (rc) *rc = code;
    return out.empty() ? "<no table>" : out[0];
  }

  // Machine 1 with an item for every group.
  void FullMachine() {
    Machine(1, "10.0.0.1");
    for (const auto& [d, v] : std::vector<std::pair<std::string, std::string>>{
             {"Login Name", "JROE"},
             {"Processor - Type", "Pentium"},
             {"Processor - Speed", "166"},
             {"Coprocessor - Math", "Integrated"},
             {"Memory - Conventional - Total", "640"},
             {"Memory - Conventional - Free", "580"},
             {"Memory - Extended - Total", "31744"},
             {"Memory - XMS - Available", "20000"},
             {"Memory - XMS - XMS Version", "3.0"},
             {"Mouse - Type", "PS/2 Mouse"},
             {"Mouse - Interrupt Line", "IRQ 12"},
             {"Mouse - Buttons", "2"},
             {"Keyboard - Type", "Enhanced 101/102-Key"},
             {"BIOS - Copyright String", "Award"},
             {"BIOS - ID Bytes", "FC 01 00"},
             {"BIOS - Date", "05/16/95"},
             {"LPT Ports - LPT1 Address", "0x378"},
             {"COM Ports - COM1 Address", "3F8"},
             {"COM Ports - COM2 Address", "2F8"},
             {"Fixed Drive 0 - Cylinders", "1080"},
             {"Fixed Drive 0 - Sectors", "63"},
             {"Fixed Drive 0 - Heads", "16"},
             {"Fixed Drive 0 - Size", "540"},
             {"Floppy Drive 0 - Cylinders", "80"},
             {"Floppy Drive 0 - Sectors", "18"},
             {"Floppy Drive 0 - Heads", "2"},
             {"Floppy Drive 0 - Type", "1.44 MB 3.5\""},
             {"CDROM Drive 0", "Present"},
             {"Logical Drive C - Size", "500"},
             {"Logical Drive C - Free", "100"},
         })
      Item(1, d, v);
    // These three are registered before their items because Item would create them with type of
    // type 0. The fixed IDs also settle their order: Word 300, the driver 301, Windows 302.
    Type("Microsoft Word", 9, 300);
    Type("Driver - ATI Mach64", 9, 301);
    Type("Windows", 9, 302);
    Item(1, "Microsoft Word", "7.0");
    Item(1, "Driver - ATI Mach64", "2.3");
    Item(1, "Windows", "3.11");
    // Gives the machine a counter, so that a test can raise it later.
    Counter(1, 5);
  }

  std::map<std::string, uint32_t> types_;
  std::map<uint32_t, uint32_t> counters_;  // machine -> value object of its attribute 3
  uint32_t nextType_ = 100;
  uint32_t nextObject_ = 1000;
  // Null until a test calls Open, which Read and ReadOne need to have happened.
  std::unique_ptr<DmiGroups> groups_;
};

TEST_F(DmiGroupsTest, ReadsEveryGroupOfAMachine) {
  FullMachine();
  DmiGroups& g = Open();
  ASSERT_EQ(g.numGroups(), kGroupCount);
  // A code the read is not expected to return, so the check below proves that it was really set.
  uint32_t rc = 99;
  const std::string all = ReadOne({"DMI/DMTF|General Information|001/*", "DMI/DMTF|Processor|003/*/*",
                                   "DMI/DMTF|Logical Memory|001/*", "DMI/DMTF|Software Component Information|002/*/*",
                                   "DMI/DMTF|ComponentID|001/*/*", "DMI/DMTF|Parallel Ports|003/*/*",
                                   "DMI/DMTF|Serial Ports|003/*/*", "DMI/DMTF|Disks|002/*/*",
                                   "DMI/DMTF|Logical Drives|001/*/*", "DMI/DMTF|Mouse|003/*",
                                   "DMI/DMTF|Keyboard|003/*", "DMI/DMTF|System BIOS|001/*/*"},
                                  &rc);
  EXPECT_EQ(rc, 0u);
  // Several values are converted from their item texts. The port addresses "0x378" and "3F8" are
  // read as hexadecimal, with or without the prefix, giving 888 and 1016. Drive sizes are
  // multiplied by 1024: 540 gives 552960 and 500 gives 512000. "IRQ 12" leaves 12, "7.0" is split
  // into "7" and "0", and "05/16/95" becomes a full date-time text.
  EXPECT_EQ(all,
            "DMI/DMTF|General Information|001: [1=\"WS1\" 3=\"JROE\"]\n"
            // The coprocessor row has no speed item; its family follows its own type text.
            "DMI/DMTF|Processor|003: [1=1 2=3 3=11 4=\"Pentium\" 6=166] [1=2 2=4 3=2 4=\"Integrated\"]\n"
            "DMI/DMTF|Logical Memory|001: [1=640 2=580 3=31744 4=20000 6=\"3.0\"]\n"
            // The driver type gets no row; row numbers count the accepted types only.
            "DMI/DMTF|Software Component Information|002: [0=1 1=\"7\" 2=\"0\" 7=\"Microsoft Word 7.0\"]"
            " [0=2 1=\"3\" 2=\"11\" 7=\"Windows 3.11\"]\n"
            "DMI/DMTF|ComponentID|001: [0=1 2=\"Microsoft Word\" 3=\"7.0\"] [0=2 2=\"Windows\" 3=\"3.11\"]\n"
            "DMI/DMTF|Parallel Ports|003: [1=1 2=888 4=\"LPT\"]\n"
            "DMI/DMTF|Serial Ports|003: [1=1 2=1016 4=\"COM\"] [1=2 2=760 4=\"COM\"]\n"
            "DMI/DMTF|Disks|002: [1=3 2=0 10=1080 11=63 12=16 16=552960] [1=4 2=0 10=80 11=18 12=2 16=2048]"
            " [1=8 2=0]\n"
            "DMI/DMTF|Logical Drives|001: [1=2 2=\"C\" 4=512000 5=102400]\n"
            "DMI/DMTF|Mouse|003: [1=0 2=12 3=2]\n"
            "DMI/DMTF|Keyboard|003: [2=\"Enhanced 101/102-Key\"]\n"
            "DMI/DMTF|System BIOS|001: [1=1 2=\"Award\" 3=\"FC 01 00\" 8=\"1995-05-16T00:00:00.000-0000\"]\n");
}

TEST_F(DmiGroupsTest, ItemsAMachineDoesNotHaveAreLeftOut) {
  // Machine 1 makes the types known, and with them the rows. Machine 2 is then read through rows
  // for items it does not have, which is the case under test.
  FullMachine();
  // Machine 2 has odd texts and misses most items.
  Machine(2, "10.0.0.2");
  Item(2, "Coprocessor - Math", "None");
  Item(2, "BIOS - Date", "unknown");
  Item(2, "Mouse - Interrupt Line", "none");
  Item(2, "Floppy Drive 0 - Type", "1.2 MB 5.25\"");
  Item(2, "Windows", "Deluxe");
  Open();
  std::vector<std::string> out;
  EXPECT_EQ(Read({"10.0.0.2"},
                 {"DMI/DMTF|Processor|003/*/*", "DMI/DMTF|System BIOS|001/*/*", "DMI/DMTF|Mouse|003/*",
                  "DMI/DMTF|Disks|002/*/*", "DMI/DMTF|Software Component Information|002/*/*",
                  "DMI/DMTF|ComponentID|001/*/*"},
                 &out),
            0u);
  ASSERT_EQ(out.size(), 1u);
  // The groups come back in group order although Disks was requested before the software groups.
  // The mouse row is still written, but empty: "none" gives no interrupt number and its other
  // items are missing.
  EXPECT_EQ(out[0],
            // No processor type: no family either (never a made-up 2).
            "DMI/DMTF|Processor|003: [1=1 2=3] [1=2 2=4 3=2 4=\"None\"]\n"
            // Word is missing: its row and its component ID row go; Windows has a version
            // without ".": the software row goes too.
            "DMI/DMTF|Software Component Information|002:\n"
            "DMI/DMTF|ComponentID|001: [0=2 2=\"Windows\" 3=\"Deluxe\"]\n"
            // No size for a floppy of another type, none for a fixed drive without its size item.
            "DMI/DMTF|Disks|002: [1=3 2=0] [1=4 2=0] [1=8]\n"
            "DMI/DMTF|Mouse|003: []\n"
            "DMI/DMTF|System BIOS|001: [1=1]\n");
}

TEST_F(DmiGroupsTest, KeysSelectorsAndTheLastRequestRule) {
  FullMachine();
  // A second fixed drive, at position 1 because positions count from 0. Key 3/1 therefore finds
  // its 8 heads, and 3/2 finds no row.
  Item(1, "Fixed Drive 1 - Heads", "8");
  Open();
  struct Case {
    std::vector<std::string> requests;
    uint32_t rc;
    // Null when no table is expected at all; "" expects a table without groups.
    const char* table;
  };
  const Case cases[] = {
      {{"DMI/DMTF|Processor|003/*/6"}, 0, "DMI/DMTF|Processor|003: [6=166] []\n"},
      {{"DMI/DMTF|Processor|003/2/*"}, 0, "DMI/DMTF|Processor|003: [1=2 2=4 3=2 4=\"Integrated\"]\n"},
      {{"DMI/DMTF|Processor|003/1/4"}, 0, "DMI/DMTF|Processor|003: [4=\"Pentium\"]\n"},
      {{"DMI/DMTF|Processor|003/9/4"}, 0, "DMI/DMTF|Processor|003:\n"},
      {{"DMI/DMTF|Processor|003/1/6/7"}, 31, nullptr},
      {{"DMI/DMTF|Processor|003/6"}, 30, nullptr},
      {{"DMI/DMTF|Disks|002/*/1/*"}, 31, nullptr},
      {{"DMI/DMTF|Processor"}, 33, nullptr},
      {{"DMI/DMTF|Processor|003/1/6/7", "DMI/DMTF|Keyboard|003/*"}, 0, "DMI/DMTF|Keyboard|003: [2=\"Enhanced 101/102-Key\"]\n"},
      {{"DMI/DMTF|Keyboard|003/*", "DMI/DMTF|Processor|003/6"}, 30, nullptr},
      {{"DMI/DMTF|General Information|001/0"}, 0, "DMI/DMTF|General Information|001:\n"},
      {{"DMI/DMTF|Unknown|001/*"}, 0, ""},
      {{}, 0, ""},
      // Without its version a class matches any version; with a wrong one, nothing.
      {{"DMI/DMTF|Mouse|/*"}, 0, "DMI/DMTF|Mouse|003: [1=0 2=12 3=2]\n"},
      {{"DMI/DMTF|Mouse/*"}, 0, ""},
      {{"DMI/DMTF|Mouse|0/*"}, 0, ""},
      {{"DMI/DMTF|Mouse|003extra/*"}, 0, "DMI/DMTF|Mouse|003: [1=0 2=12 3=2]\n"},
      // Disks: the kind, then the position in its list.
      {{"DMI/DMTF|Disks|002/3/1/12"}, 0, "DMI/DMTF|Disks|002: [12=8]\n"},
      {{"DMI/DMTF|Disks|002/3/2/12"}, 0, "DMI/DMTF|Disks|002:\n"},
      {{"DMI/DMTF|Disks|002/3/12"}, 0, "DMI/DMTF|Disks|002: [12=16] [12=8]\n"},
      {{"DMI/DMTF|Disks|002/4/*"}, 0, "DMI/DMTF|Disks|002: [1=4 2=0 10=80 11=18 12=2 16=2048]\n"},
      {{"DMI/DMTF|Disks|002/5/*"}, 0, "DMI/DMTF|Disks|002:\n"},
      {{"DMI/DMTF|Disks|002/*"}, 30, nullptr},
      {{"DMI/DMTF|Disks|002/3/0/1/*"}, 31, nullptr},
  };
  // All cases run against the same model, so marks left over from one read would show up as extra
  // groups or rows in the next.
  for (const Case& c : cases) {
    uint32_t rc = 99;
    const std::string table = ReadOne(c.requests, &rc);
    EXPECT_EQ(rc, c.rc) << c.requests.size() << " " << (c.requests.empty() ? "" : c.requests[0]);
    EXPECT_EQ(table, c.table ? c.table : "<no table>") << (c.requests.empty() ? "" : c.requests[0]);
  }
}

TEST_F(DmiGroupsTest, OnlySystemsTheInventoryKnowsGetATable) {
  FullMachine();
  Open();
  std::vector<std::string> out;
  std::vector<uint32_t> ids;
  // The unknown system comes first, which shows that the loop goes on after it and that the one
  // table carries the ID of the second target.
  EXPECT_EQ(Read({"10.9.9.9", "10.0.0.1"}, {"DMI/DMTF|Keyboard|003/*"}, &out, &ids), 0u);
  EXPECT_EQ(ids, std::vector<uint32_t>{2});
  // Without targets the code stays 0, and Read has cleared the earlier table from the output.
  EXPECT_EQ(Read({}, {"DMI/DMTF|Keyboard|003/*"}, &out), 0u);
  EXPECT_TRUE(out.empty());
}

TEST_F(DmiGroupsTest, RowsFollowTheTypesTheDatabaseKnows) {
  Machine(1, "10.0.0.1");
  // LPT2 is unknown, so the walk stops before LPT3.
  Item(1, "LPT Ports - LPT1 Address", "0x378");
  Item(1, "LPT Ports - LPT3 Address", "0x3BC");
  // Drive 2 has no type, so drive 3 is not reached and two rows are left. No floppy or CD-ROM type
  // is known that could add to them.
  Item(1, "Fixed Drive 0 - Heads", "16");
  Item(1, "Fixed Drive 1 - Heads", "16");
  Item(1, "Fixed Drive 3 - Heads", "16");
  // The same rule for letters: E is missing, so F gets no row.
  Item(1, "Logical Drive C - Size", "100");
  Item(1, "Logical Drive D - Size", "100");
  Item(1, "Logical Drive F - Size", "100");
  DmiGroups& g = Open();
  EXPECT_EQ(g.group(kParallelPorts).numRows(), 1u);
  // The group itself still exists when none of its types is known; it only has no rows.
  EXPECT_EQ(g.group(kSerialPorts).numRows(), 0u);
  EXPECT_EQ(g.group(kDisks).numRows(), 2u);
  EXPECT_EQ(g.group(kLogicalDrives).numRows(), 2u);
}

TEST_F(DmiGroupsTest, RowsAreAddedWhenTheDatabaseGrowsAndNeverRenumbered) {
  Machine(1, "10.0.0.1");
  // The IDs start at 500 to leave room for a later type with a lower one.
  Type("Windows", 9, 500);
  Type("Microsoft Word", 9, 510);
  Item(1, "Windows", "4.0");
  Item(1, "Microsoft Word", "7.0");
  Item(1, "Logical Drive C - Size", "100");
  Counter(1, 1);
  Open();
  const std::vector<std::string> request = {"DMI/DMTF|Software Component Information|002/*/7",
                                            "DMI/DMTF|ComponentID|001/*/*", "DMI/DMTF|Logical Drives|001/*/1"};
  // Drive letters are numbered from A as 0, so C has the value 2.
  EXPECT_EQ(ReadOne(request),
            "DMI/DMTF|Software Component Information|002: [7=\"Windows 4.0\"] [7=\"Microsoft Word 7.0\"]\n"
            "DMI/DMTF|ComponentID|001: [0=1 2=\"Windows\" 3=\"4.0\"] [0=2 2=\"Microsoft Word\" 3=\"7.0\"]\n"
            "DMI/DMTF|Logical Drives|001: [1=2]\n");

  // New types, one with a lower ID than the known ones; nothing changes until
  // the scan counter grows.
  Type("Lotus Notes", 9, 400);
  Item(1, "Lotus Notes", "4.5");
  Item(1, "Logical Drive D - Size", "200");
  // The new types and items are already in the database, but without a higher counter updateRows
  // is not called and the old rows stand.
  EXPECT_EQ(ReadOne({request[0]}),
            "DMI/DMTF|Software Component Information|002: [7=\"Windows 4.0\"] [7=\"Microsoft Word 7.0\"]\n");
  // Raises the value from 1 to 2, which the next read notices before it marks any row.
  Counter(1, 2);
  // Type 400 sorts below 500 and 510, yet Lotus Notes comes last and gets key 3. Keys 1 and 2 go
  // on naming the same products for a client that remembers them.
  EXPECT_EQ(ReadOne(request),
            "DMI/DMTF|Software Component Information|002: [7=\"Windows 4.0\"] [7=\"Microsoft Word 7.0\"]"
            " [7=\"Lotus Notes 4.5\"]\n"
            "DMI/DMTF|ComponentID|001: [0=1 2=\"Windows\" 3=\"4.0\"] [0=2 2=\"Microsoft Word\" 3=\"7.0\"]"
            " [0=3 2=\"Lotus Notes\" 3=\"4.5\"]\n"
            "DMI/DMTF|Logical Drives|001: [1=2] [1=3]\n");
  // The new software row has the next key above every row.
  EXPECT_EQ(ReadOne({"DMI/DMTF|Software Component Information|002/3/*"}),
            "DMI/DMTF|Software Component Information|002: [0=3 1=\"4\" 2=\"5\" 7=\"Lotus Notes 4.5\"]\n");
}

TEST_F(DmiGroupsTest, AGroupWithoutRowsDescribesTheRowsItWouldHave) {
  // Only the address item is entered, so no software, port or drive type is known.
  Machine(1, "10.0.0.1");
  DmiGroups& g = Open();
  struct Case {
    GroupIndex group;
    std::vector<std::pair<uint32_t, uint32_t>> attributes;  // dmiID, type
  };
  const Case cases[] = {
      {kSoftwareComponents, {{0, 0}, {1, 6}, {2, 6}, {7, 6}}},
      {kComponentID, {{0, 0}, {2, 6}, {3, 6}}},
      {kParallelPorts, {{1, 0}, {2, 0}, {4, 6}}},
      {kDisks, {{1, 0}, {2, 0}, {10, 0}, {11, 0}, {12, 0}, {16, 0}}},
      {kLogicalDrives, {{1, 0}, {2, 6}, {4, 0}, {5, 0}}},
      {kProcessor, {{1, 0}, {2, 0}, {3, 0}, {4, 6}, {6, 0}}},
      {kSystemBios, {{1, 0}, {2, 6}, {3, 6}, {8, 8}}},
  };
  // The same call serves groups with and without rows, because templateRow answers with the first
  // row when there is one.
  for (const Case& c : cases) {
    const Group& group = g.group(c.group);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (size_t i = 0; i < group.templateRow().numAttributes(); ++i)
      got.emplace_back(group.templateRow().attr(i).dmiId(), group.templateRow().attr(i).valueType());
    EXPECT_EQ(got, c.attributes) << c.group;
  }
}

TEST_F(DmiGroupsTest, AnUnusableDatabaseHasNoGroups) {
  // Has to come before Open, because the constructor checks usable() once to decide whether to
  // make groups.
  setVersionStatus_(20);
  FullMachine();
  DmiGroups& g = Open();
  EXPECT_EQ(g.numGroups(), 0u);
  // The search loop runs over zero groups, so even a valid class is not found.
  EXPECT_EQ(g.findGroup(u"DMI/DMTF|Mouse|003"), -1);
  std::vector<std::string> out;
  // The read returns kGeneralFailure before it looks at any target, hence 2 and no table.
  EXPECT_EQ(Read({"10.0.0.1"}, {"DMI/DMTF|Mouse|003/*"}, &out), 2u);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace orv::inventory
