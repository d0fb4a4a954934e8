/*
 * These tests run InventoryDb against a fake record manager that keeps a transcript of the calls
 * it receives. Populate fills the fake's three files, Open builds the database on them, and the
 * expectations compare results, the call transcript and the event log text. Construction already
 * makes calls of its own, so tests that look at a single lookup clear the transcript first.
 * Destroying the object is a step of several tests, since the closes and the stop happen only
 * then.
 */
#include "inventory/inventory_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "diag/event_log.h"
#include "inventory/dmi_groups.h"
#include "inventory/testdata/fake_record_manager_test.h"
#include "platform/module.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::inventory {
namespace {

// The trailing backslash is needed because the file names are appended without a separator.
constexpr const char* kDir = "C:\\LANDesk\\Database\\";

using testing::FakeRecordManager;

// The stand-in record manager and an event log of the test's own.
class InventoryDbTest : public testing::FakeRecordManagerTest {
 protected:
  // The object is handed out by pointer so that a test can destroy it at a chosen point and look
  // at the calls this makes.
  std::unique_ptr<InventoryDb> Open(const std::string& directory = kDir) {
    return std::make_unique<InventoryDb>(directory, FakeRecordManager());
  }

  // Three machines and the items the lookups below read.
  //   machine 1: Full Name "ALPHA", address "10.0.0.1" (second record), attributes 3 "512", 4 "2048"
  //   machine 2: address "10.0.0.2" (first record), Full Name "BETA", attribute 3 " +1024 MB"
  //   machine 3: an item whose value is missing; address "10.0.0.3", also held first under type 9;
  //              attribute 3 "abc"
  //   "10.0.0.9" is held only under type 7; "10.0.0.7" is an address no machine refers to.
  void Populate() {
    // The arguments are type ID, class and description.
    addType_(10, 0, "Full Name");
    addType_(11, 0, "LAN - Server Connection 1");
    addType_(20, 0, "Processor - Speed");
    // At 39 characters this description is the longest the key takes; TypeIdForDescription tries
    // it and one of 40.
    addType_(21, 9, std::string(39, 'x').c_str());

    // The arguments are machine ID, component ID, type ID, attribute ID and attribute type.
    // Component and attribute IDs are the object IDs of values, so 100 leads to "ALPHA" below.
    addMachine_(1, 100, 10, 0, 0);
    addMachine_(1, 101, 1, 0, 0);
    // Attribute type 3 of machine 1 is read through attribute ID 400. No value exists for
    // component 300, and the scan does not need one.
    addMachine_(1, 300, 30, 400, 3);
    addMachine_(1, 301, 31, 401, 4);
    addMachine_(2, 200, 1, 0, 0);
    addMachine_(2, 201, 10, 0, 0);
    addMachine_(2, 302, 30, 402, 3);
    // Value 50 is never added, which makes this the item whose value is missing. It is also
    // machine 3's first record, so the address in the second one is found only through key 1.
    addMachine_(3, 50, 10, 0, 0);
    addMachine_(3, 601, 1, 0, 0);
    addMachine_(3, 303, 30, 403, 3);

    addValue_(100, 10, "ALPHA");
    addValue_(101, 1, "10.0.0.1");
    addValue_(200, 1, "10.0.0.2");
    addValue_(201, 10, "BETA");
    addValue_(400, 3, "512");
    addValue_(401, 4, "2048");
    addValue_(402, 3, " +1024 MB");
    addValue_(403, 3, "abc");
    // This comes before value 601 with the same text, so a Get Equal on the text meets type 9
    // first and the lookup has to step on to the address.
    addValue_(600, 9, "10.0.0.3");
    addValue_(601, 1, "10.0.0.3");
    addValue_(500, 7, "10.0.0.9");
    addValue_(501, 1, "10.0.0.7");
  }

};

// The three GET_EQUAL calls are the constructor's lookups of the well-known descriptions. The last
// answers 4 because Populate adds no "Processor - Type", and its type ID stays 0.
TEST_F(InventoryDbTest, OpensTheThreeFilesInOrderAndClosesAndStopsAtUnload) {
  Populate();
  auto db = Open();
  EXPECT_TRUE(db->usable());
  EXPECT_TRUE(db->recordManagerInUse());
  EXPECT_EQ(db->wellKnownTypeId(InventoryDb::kFullName), 10u);
  EXPECT_EQ(db->wellKnownTypeId(InventoryDb::kServerConnection), 11u);
  EXPECT_EQ(db->wellKnownTypeId(InventoryDb::kProcessorType), 0u) << "not in TYPES.DAT";
  EXPECT_EQ(db->wellKnownTypeId(3), 0u);
  EXPECT_EQ(Log(),
            "Btrieve version is 6.15 E.\n"
            "Open status for Btrieve file C:\\LANDesk\\Database\\MACHINES.DAT = 0.\n"
            "Open status for Btrieve file C:\\LANDesk\\Database\\TYPES.DAT = 0.\n"
            "Open status for Btrieve file C:\\LANDesk\\Database\\VALUES.DAT = 0.\n");
  EXPECT_EQ(Calls(),
            "VERSION - key 0 -> 0\n"
            "OPEN C:\\LANDesk\\Database\\MACHINES.DAT key 0 -> 0\n"
            "OPEN C:\\LANDesk\\Database\\TYPES.DAT key 0 -> 0\n"
            "OPEN C:\\LANDesk\\Database\\VALUES.DAT key 0 -> 0\n"
            "GET_EQUAL TYPES.DAT key 1 -> 0\n"
            "GET_EQUAL TYPES.DAT key 1 -> 0\n"
            "GET_EQUAL TYPES.DAT key 1 -> 4\n");
  // Clearing here leaves only the destructor's calls in the second transcript. The event log is
  // not cleared, so the close lines are expected right after the last open line.
  clearCalls_();
  db.reset();
  EXPECT_EQ(Calls(),
            "CLOSE MACHINES.DAT key 0 -> 0\n"
            "CLOSE TYPES.DAT key 0 -> 0\n"
            "CLOSE VALUES.DAT key 0 -> 0\n"
            "STOP - key 0 -> 0\n");
  EXPECT_NE(Log().find("Open status for Btrieve file C:\\LANDesk\\Database\\VALUES.DAT = 0.\n"
                       "Close status for Btrieve file MACHINES.DAT = 0.\n"
                       "Close status for Btrieve file TYPES.DAT = 0.\n"
                       "Close status for Btrieve file VALUES.DAT = 0.\n"
                       "Btrieve STOP status = 0.\n"),
            std::string::npos)
      << Log();
}

TEST_F(InventoryDbTest, ThePathIsTheDirectoryTextFollowedDirectlyByTheFileName) {
  auto db = Open("D:\\inv");
  EXPECT_EQ(Log(),
            "Btrieve version is 6.15 E.\n"
            "Open status for Btrieve file D:\\invMACHINES.DAT = 0.\n"
            "Open status for Btrieve file D:\\invTYPES.DAT = 0.\n"
            "Open status for Btrieve file D:\\invVALUES.DAT = 0.\n");
  EXPECT_EQ(db->databaseDirectory(), "D:\\inv");
}

// The failure moves through the three files in turn. The expected opens end at the failing file,
// while the expected closes always number three, with status 3 for each file that is not open.
TEST_F(InventoryDbTest, AFailedOpenStopsTheOpensButEveryFileIsClosedAtUnload) {
  struct Case {
    const char* failing;
    const char* opens;
    const char* closes;
  } cases[] = {
      {"MACHINES.DAT", "OPEN C:\\LANDesk\\Database\\MACHINES.DAT key 0 -> 12\n",
       "CLOSE MACHINES.DAT key 0 -> 3\nCLOSE - key 0 -> 3\nCLOSE - key 0 -> 3\n"},
      {"TYPES.DAT",
       "OPEN C:\\LANDesk\\Database\\MACHINES.DAT key 0 -> 0\nOPEN C:\\LANDesk\\Database\\TYPES.DAT key 0 -> 12\n",
       "CLOSE MACHINES.DAT key 0 -> 0\nCLOSE TYPES.DAT key 0 -> 3\nCLOSE - key 0 -> 3\n"},
      {"VALUES.DAT",
       "OPEN C:\\LANDesk\\Database\\MACHINES.DAT key 0 -> 0\nOPEN C:\\LANDesk\\Database\\TYPES.DAT key 0 -> 0\n"
       "OPEN C:\\LANDesk\\Database\\VALUES.DAT key 0 -> 12\n",
       "CLOSE MACHINES.DAT key 0 -> 0\nCLOSE TYPES.DAT key 0 -> 0\nCLOSE VALUES.DAT key 0 -> 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // Each case needs a fresh fake, or the calls and the failure set for the case before would
    // still be there.
    reset_();
    Populate();
    failOpen_(c.failing, 12);
    auto db = Open();
    EXPECT_FALSE(db->usable());
    EXPECT_EQ(db->wellKnownTypeId(InventoryDb::kFullName), 0u) << "not looked up when not usable";
    // The transcript ends with the failed open, which shows that the constructor did not look up
    // the well-known descriptions.
    EXPECT_EQ(Calls(), std::string("VERSION - key 0 -> 0\n") + c.opens) << "no lookups after a failed open";
    clearCalls_();
    db.reset();
    EXPECT_EQ(Calls(), std::string(c.closes) + "STOP - key 0 -> 0\n");
  }
  // The last case's log: the failed open names the full path, the closes the bare names.
  EXPECT_NE(Log().find("Open status for Btrieve file C:\\LANDesk\\Database\\VALUES.DAT = 12.\n"
                       "Close status for Btrieve file MACHINES.DAT = 0.\n"
                       "Close status for Btrieve file TYPES.DAT = 0.\n"
                       "Close status for Btrieve file VALUES.DAT = 3.\n"
                       "Btrieve STOP status = 0.\n"),
            std::string::npos)
      << Log();
}

// The object is destroyed as soon as it is built, so the whole log can be compared, from the
// version line to the stop. The opens log full paths and the closes bare file names.
TEST_F(InventoryDbTest, TypesFailingLeavesValuesUnopenedAndLogsThreeClosesAndTheStop) {
  failOpen_("TYPES.DAT", 12);
  Open().reset();
  EXPECT_EQ(Log(),
            "Btrieve version is 6.15 E.\n"
            "Open status for Btrieve file C:\\LANDesk\\Database\\MACHINES.DAT = 0.\n"
            "Open status for Btrieve file C:\\LANDesk\\Database\\TYPES.DAT = 12.\n"
            "Close status for Btrieve file MACHINES.DAT = 0.\n"
            "Close status for Btrieve file TYPES.DAT = 3.\n"
            "Close status for Btrieve file VALUES.DAT = 3.\n"
            "Btrieve STOP status = 0.\n");
}

// Status 20 is the one version failure after which the destructor makes no call at all.
TEST_F(InventoryDbTest, AnInactiveRecordManagerOpensClosesAndStopsNothing) {
  setVersionStatus_(20);
  auto db = Open();
  EXPECT_FALSE(db->usable());
  EXPECT_FALSE(db->recordManagerInUse());
  db.reset();
  EXPECT_EQ(Calls(), "VERSION - key 0 -> 20\n");
  EXPECT_EQ(Log(), "Could not determine Btrieve version, B_VERSION status = 20.\n");
}

// Status 2 stands for every version failure other than 20: no file is opened, yet three closes and
// the stop follow, because the record manager did answer.
TEST_F(InventoryDbTest, AnotherVersionFailureOpensNothingButStillClosesAndStops) {
  setVersionStatus_(2);
  auto db = Open();
  EXPECT_FALSE(db->usable());
  EXPECT_TRUE(db->recordManagerInUse());
  db.reset();
  EXPECT_EQ(Calls(),
            "VERSION - key 0 -> 2\n"
            "CLOSE - key 0 -> 3\nCLOSE - key 0 -> 3\nCLOSE - key 0 -> 3\n"
            "STOP - key 0 -> 0\n");
  EXPECT_EQ(Log(),
            "Could not determine Btrieve version, B_VERSION status = 2.\n"
            "Close status for Btrieve file MACHINES.DAT = 3.\n"
            "Close status for Btrieve file TYPES.DAT = 3.\n"
            "Close status for Btrieve file VALUES.DAT = 3.\n"
            "Btrieve STOP status = 0.\n");
}

// No library exists at this path, so the fake is never reached and its transcript stays empty. The
// 20 in the log comes from InventoryDb itself.
TEST_F(InventoryDbTest, AMissingRecordManagerIsAnInactiveOne) {
  auto db = std::make_unique<DmiGroups>(kDir, dir_.File("nowhere/wbtrv32.dll"));
  EXPECT_FALSE(db->usable());
  EXPECT_FALSE(db->recordManagerInUse());
  // The two presets tell the contracts apart: getComponentValue clears its output on failure,
  // addressForMachineId leaves it as it was.
  std::string value = "stale";
  EXPECT_EQ(db->getComponentValue(1, 10, &value), 20);
  EXPECT_EQ(value, "");
  std::string address = "kept";
  EXPECT_FALSE(db->addressForMachineId(1, &address));
  EXPECT_EQ(address, "kept");
  EXPECT_EQ(db->machineIdForAddress("10.0.0.1"), 0u);
  EXPECT_FALSE(db->scanForChanges());
  db.reset();
  EXPECT_EQ(Log(), "Could not determine Btrieve version, B_VERSION status = 20.\n");
  EXPECT_EQ(Calls(), "");
}

// DmiGroups is built with the same arguments and answers an InventoryDb lookup directly.
TEST_F(InventoryDbTest, DmiGroupsIsTheDatabase) {
  Populate();
  DmiGroups groups(kDir, FakeRecordManager());
  EXPECT_TRUE(groups.usable());
  EXPECT_EQ(groups.typeIdForDescription("Processor - Speed"), 20u);
}

TEST_F(InventoryDbTest, TypeIdForDescription) {
  Populate();
  auto db = Open();
  clearCalls_();
  EXPECT_EQ(db->typeIdForDescription("Processor - Speed"), 20u);
  EXPECT_EQ(db->typeIdForDescription(std::string(39, 'x')), 21u) << "the longest description that fits";
  // One letter more than a stored description must not match it; the record manager is asked and
  // answers 4.
  EXPECT_EQ(db->typeIdForDescription("Processor - Speeds"), 0u);
  EXPECT_EQ(Calls(), "GET_EQUAL TYPES.DAT key 1 -> 0\nGET_EQUAL TYPES.DAT key 1 -> 0\nGET_EQUAL TYPES.DAT key 1 -> 4\n");
  clearCalls_();
  EXPECT_EQ(db->typeIdForDescription(""), 0u);
  // Longer than the key: not written past the key buffer, not cut to a matching prefix.
  EXPECT_EQ(db->typeIdForDescription(std::string(40, 'x')), 0u);
  // A length far beyond the key buffer has to be turned away before anything is copied or called.
  EXPECT_EQ(db->typeIdForDescription(std::string(5000, 'x')), 0u);
  EXPECT_EQ(Calls(), "") << "no call for an empty or too long description";
}

TEST_F(InventoryDbTest, GetComponentValue) {
  Populate();
  auto db = Open();
  clearCalls_();
  std::string value = "stale";
  EXPECT_EQ(db->getComponentValue(1, 10, &value), 0);
  EXPECT_EQ(value, "ALPHA");
  // The first read finds machine 1's record of type 10 with component ID 100, the second reads
  // value 100.
  EXPECT_EQ(Calls(), "GET_EQUAL MACHINES.DAT key 5 -> 0\nGET_EQUAL VALUES.DAT key 0 -> 0\n");

  value = "stale";
  EXPECT_EQ(db->getComponentValue(2, 31, &value), 4) << "the machine has no such item";
  EXPECT_EQ(value, "");
  value = "stale";
  // Here the first read succeeds with component ID 50 and the second fails, so the status returned
  // is that of the VALUES.DAT lookup.
  EXPECT_EQ(db->getComponentValue(3, 10, &value), 4) << "the item's value is missing";
  EXPECT_EQ(value, "");
}

TEST_F(InventoryDbTest, AddressForMachineId) {
  Populate();
  auto db = Open();
  std::string address = "kept";
  EXPECT_TRUE(db->addressForMachineId(2, &address));
  EXPECT_EQ(address, "10.0.0.2");
  // Machine 9 does not exist, and the preset text has to survive the failed lookup.
  address = "kept";
  EXPECT_FALSE(db->addressForMachineId(9, &address));
  EXPECT_EQ(address, "kept");
}

// The cases cover each way the search can end: a match in a machine's first record or a later one,
// a text without a type 1 value, an address without a machine, and a text that is not stored or
// does not fit the key.
TEST_F(InventoryDbTest, MachineIdForAddress) {
  Populate();
  auto db = Open();
  struct Case {
    std::string address;
    uint32_t machine;
    const char* why;
  } cases[] = {
      {"10.0.0.1", 1, "found through key 1"},
      {"10.0.0.2", 2, "the machine's first record"},
      {"10.0.0.3", 3, "the text is first held under another type"},
      {"10.0.0.9", 0, "held only under another type"},
      {"10.0.0.7", 0, "no machine refers to it"},
      {"10.0.0.8", 0, "unknown"},
      {"", 0, "empty"},
      {std::string(80, '1'), 0, "longer than the key"},
  };
  for (const Case& c : cases) EXPECT_EQ(db->machineIdForAddress(c.address), c.machine) << c.why;
}

TEST_F(InventoryDbTest, MachineIdForAddressWalksValuesThenMachinesInKeyOrder) {
  Populate();
  auto db = Open();
  clearCalls_();
  // The address is value 200. Machine 1's first record holds 100, so key 1 is asked for 200 and
  // answers 4; the next machine's first record is 200 itself.
  EXPECT_EQ(db->machineIdForAddress("10.0.0.2"), 2u);
  EXPECT_EQ(Calls(),
            "GET_EQUAL VALUES.DAT key 2 -> 0\n"
            "GET_GREATER MACHINES.DAT key 0 -> 0\n"
            "GET_EQUAL MACHINES.DAT key 1 -> 4\n"
            "GET_GREATER MACHINES.DAT key 0 -> 0\n")
      << "machine 2's first record holds the address: no key 1 lookup for it";
  clearCalls_();
  // GET_NEXT steps from value 600 of type 9 to value 601 of type 1. Machines 1 and 2 miss, and
  // machine 3's first record holds 50, so key 1 finds 601.
  EXPECT_EQ(db->machineIdForAddress("10.0.0.3"), 3u);
  EXPECT_EQ(Calls(),
            "GET_EQUAL VALUES.DAT key 2 -> 0\n"
            "GET_NEXT VALUES.DAT key 2 -> 0\n"
            "GET_GREATER MACHINES.DAT key 0 -> 0\n"
            "GET_EQUAL MACHINES.DAT key 1 -> 4\n"
            "GET_GREATER MACHINES.DAT key 0 -> 0\n"
            "GET_EQUAL MACHINES.DAT key 1 -> 4\n"
            "GET_GREATER MACHINES.DAT key 0 -> 0\n"
            "GET_EQUAL MACHINES.DAT key 1 -> 0\n");
  clearCalls_();
  // Value 501 exists, but each of the three machines misses it. The walk ends when the fourth
  // GET_GREATER answers 9, past the last machine.
  EXPECT_EQ(db->machineIdForAddress("10.0.0.7"), 0u);
  EXPECT_EQ(Calls(),
            "GET_EQUAL VALUES.DAT key 2 -> 0\n"
            "GET_GREATER MACHINES.DAT key 0 -> 0\n"
            "GET_EQUAL MACHINES.DAT key 1 -> 4\n"
            "GET_GREATER MACHINES.DAT key 0 -> 0\n"
            "GET_EQUAL MACHINES.DAT key 1 -> 4\n"
            "GET_GREATER MACHINES.DAT key 0 -> 0\n"
            "GET_EQUAL MACHINES.DAT key 1 -> 4\n"
            "GET_GREATER MACHINES.DAT key 0 -> 9\n");
  clearCalls_();
  EXPECT_EQ(db->machineIdForAddress(std::string(79, '1')), 0u);
  EXPECT_EQ(Calls(), "GET_EQUAL VALUES.DAT key 2 -> 4\n") << "79 characters fit the key";
  clearCalls_();
  EXPECT_EQ(db->machineIdForAddress(std::string(80, '1')), 0u);
  EXPECT_EQ(Calls(), "") << "80 characters do not: no call";
}

// The largest values are kept in the object from one scan to the next, so the steps build on each
// other and their order matters.
TEST_F(InventoryDbTest, ScanForChangesAnswersWhetherALargestValueGrew) {
  Populate();
  auto db = Open();
  EXPECT_TRUE(db->scanForChanges()) << "512 and 1024 of type 3, 2048 of type 4";
  EXPECT_FALSE(db->scanForChanges()) << "unchanged";
  // Adding a value under an ID already in use replaces its text. The largest type 3 value is still
  // 1024 from machine 2.
  addValue_(400, 3, "1000");
  EXPECT_FALSE(db->scanForChanges()) << "1000 is not larger than 1024";
  addValue_(401, 4, "2049 kB");
  EXPECT_TRUE(db->scanForChanges()) << "type 4 grew";
  // The leading tab and blank are skipped and the number ends at the first letter, which gives
  // 1025, one more than the 1024 held.
  addValue_(403, 3, "\t 1025abc");
  EXPECT_TRUE(db->scanForChanges()) << "type 3 grew";
  // After these two changes the largest type 3 value left in the file is 1000, but the scan still
  // compares with the 1025 it has seen.
  addValue_(403, 3, "-99999");
  addValue_(402, 3, "x1000000");
  EXPECT_FALSE(db->scanForChanges()) << "negative and digitless values are no growth";
  // The text is read as 2147483647, the largest int32. The second scan reads the same number, and
  // an equal value is no growth.
  addValue_(402, 3, "99999999999999999999");
  EXPECT_TRUE(db->scanForChanges()) << "a value beyond int32 is held at its largest";
  EXPECT_FALSE(db->scanForChanges());
}

TEST_F(InventoryDbTest, AnEmptyOrUnusableDatabaseScansNoChange) {
  auto db = Open();
  EXPECT_FALSE(db->scanForChanges()) << "no machines";
  reset_();
  failOpen_("VALUES.DAT", 12);
  Populate();
  // The new object is built before the assignment destroys the old one, so the old one's closes
  // and stop come last in the transcript. Clearing after this line removes them too.
  db = Open();
  clearCalls_();
  EXPECT_FALSE(db->scanForChanges());
  EXPECT_EQ(db->machineIdForAddress("10.0.0.1"), 0u);
  EXPECT_EQ(db->typeIdForDescription("Full Name"), 0u);
  std::string value;
  EXPECT_EQ(db->getComponentValue(1, 10, &value), 20);
  EXPECT_EQ(Calls().find("GET_EQUAL"), std::string::npos) << Calls();
}

TEST_F(InventoryDbTest, RecordsAndKeysDumpTheirFields) {
  MachinesKey1 key(0x12, 0x34);
  ::testing::internal::CaptureStdout();
  // The dump goes to standard output, which is captured here: one line per field, with IDs as
  // eight hexadecimal digits and text as it is.
  key.dump();
  TypesKey1("Full Name").dump();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "MachinesKey1:  machineID   = 0x00000012\n"
            "MachinesKey1:  componentID = 0x00000034\n"
            "TypesKey1:  description = Full Name\n");
  EXPECT_EQ(key.keyNumber(), 1);
  EXPECT_EQ(ValuesKey1("a").keyNumber(), 2) << "VALUES.DAT's description key is key 2";
  // The key buffer holds the two IDs one after the other, four bytes each with the lowest byte
  // first, so 0x12 is at 0 and 0x34 at 4.
  EXPECT_EQ(key.buffer()[0], 0x12);
  EXPECT_EQ(key.buffer()[4], 0x34);
}

}  // namespace
}  // namespace orv::inventory
