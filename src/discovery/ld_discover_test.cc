#include "discovery/ld_discover.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/discovery_testing.h"
#include "platform/env_fake.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::discovery {
namespace {

namespace fs = std::filesystem;
using console::ConsoleModel;
using Kind = ConsoleModel::EntryKind;
using command::kWalkAllDepths;
using command::kWalkClearGroupMarks;
using command::kWalkClearSystemMarks;
using command::kWalkReportMarked;
using namespace std::chrono_literals;

// Records what a walk reports: "G:<name>:<id>" and "S:<address>:<id>".
class Recorder : public command::DiscCallback {
 public:
  explicit Recorder(uint16_t flags = 0) { setWalkFlags(flags); }
  void CBgrp(topoNode* node, const platform::DispatchPtr&) override {
    seen.push_back("G:" + node->name() + ":" + std::to_string(node->id()));
  }
  void CBaddr(topoNode* node, const platform::DispatchPtr& entry) override {
    seen.push_back("S:" + node->address() + ":" + std::to_string(node->id()));
    if (!entry) seen.back() += "(no entry)";
    if (failOnAddress == node->address()) Fail(Status::IoError("handler failed"));
  }
  std::vector<std::string> seen;
  std::string failOnAddress;
};

// The test site, with quirks to be set before the topology is made:
//   Sales:       FS1 (server 10.1.0.1: PC-7 10.1.0.7), Sales East (group: PC-8), PC-9
//   Sales East:  PC-8 10.1.0.8
//   Admin:       PC-10 10.1.0.10
// The group list is Sales, Sales East, Admin.
struct Site {
  // `withoutAgent`: the address of a workstation whose Desktop Manager node has no user agent.
  explicit Site(const std::string& withoutAgent = "") {
    pc7 = m.AddEntry({Kind::kWorkstation, "PC-7", "10.1.0.7"});
    fs1 = m.AddEntry({Kind::kServer, "FS1", "10.1.0.1", {pc7}});
    pc8 = m.AddEntry({Kind::kWorkstation, "PC-8", "10.1.0.8"});
    east = m.AddEntry({Kind::kGroup, "Sales East", "", {pc8}});
    pc9 = m.AddEntry({Kind::kWorkstation, "PC-9", "10.1.0.9"});
    sales = m.AddEntry({Kind::kGroup, "Sales", "", {fs1, east, pc9}});
    pc10 = m.AddEntry({Kind::kWorkstation, "PC-10", "10.1.0.10"});
    admin = m.AddEntry({Kind::kGroup, "Admin", "", {pc10}});
    for (const char* a : {"10.1.0.7", "10.1.0.8", "10.1.0.9", "10.1.0.10"})
      m.AddNode({a, std::string("PC-") + (a + 7), a == withoutAgent ? 0 : 1, "", a, "",
                 {{"ServerName1", "FS1"}, {"DOSVersion", "WIN NT"}}});
  }
  // Entries are copied into the model when added; quirks go through the copy.
  ConsoleModel::Entry& at(size_t index) { return const_cast<ConsoleModel::Entry&>(*m.entry(index)); }
  std::shared_ptr<const ConsoleModel> Finish(bool withAdmin = true) {
    m.AppendToGroupList(sales);
    m.AppendToGroupList(east);
    if (withAdmin) m.AppendToGroupList(admin);
    return std::make_shared<ConsoleModel>(m);
  }

  ConsoleModel m;
  size_t pc7, fs1, pc8, east, pc9, sales, pc10, admin;
};

// Machine IDs from a table instead of the inventory database.
class TestDiscover : public LDdiscover {
 public:
  using LDdiscover::LDdiscover;
  std::map<std::string, uint32_t> machines;

 protected:
  uint32_t MachineIdForAddress(const std::string& address) override {
    auto it = machines.find(address);
    return it == machines.end() ? 0 : it->second;
  }
  bool AddressForMachineId(uint32_t machineId, std::string* address) override {
    for (const auto& [a, id] : machines) {
      if (id != machineId) continue;
      *address = a;
      return true;
    }
    return false;
  }
};

class LDdiscoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    env_.SetEnv("ORV_PREFIX", dir_.path());
  }
  void TearDown() override { topo_.reset(); }

  std::string GroupFile() const { return dir_.File("LDgroup.orv"); }
  std::string SystemFile() const { return dir_.File("LDsystem.orv"); }

  TestDiscover* Make(std::shared_ptr<const ConsoleModel> model, bool withNodes = true) {
    topo_.reset();
    platform::DispatchPtr app = console::MakeConsoleApplication(model);
    ConsoleObjects objects{testing::ObjectOf(app, 0x13, platform::DISPATCH_METHOD),
                           testing::ObjectOf(app, 0x14, platform::DISPATCH_METHOD),
                           testing::ObjectOf(app, 0x16, platform::DISPATCH_METHOD),
                           withNodes ? testing::NodeCollectionOf(model) : platform::DispatchPtr()};
    topo_ = std::make_unique<TestDiscover>(std::move(objects), nullptr, GroupFile(), SystemFile());
    return topo_.get();
  }

  std::vector<std::string> Walk(uint32_t groupId, uint16_t flags, uint32_t expectRc = 0) {
    Recorder r(flags);
    EXPECT_EQ(topo_->discoverGroup(groupId, &r), expectRc);
    return r.seen;
  }
  uint32_t GroupId(const std::string& name) {
    topoNode* n = topo_->groups().find(name);
    return n ? n->id() : 0;
  }
  uint32_t SystemId(const std::string& address) {
    topoNode* n = topo_->systems().find(address);
    return n ? n->id() : 0;
  }
  // Whether another thread could take "Orv2LdOleMutex" at once.
  bool MutexFree() {
    bool free = false;
    std::thread t([&] {
      std::unique_ptr<platform::NamedMutex> m;
      if (!platform::NamedMutex::Create(kOleMutexName, false, &m).ok()) return;
      free = m->Wait(0ms);
      if (free) m->Release();
    });
    t.join();
    return free;
  }

  using V = std::vector<std::string>;
  platform::FakeEnv env_;
  platform::ScopedCurrentEnv scoped_{&env_};
  orv::testing::ScopedTempDir dir_{"orv-ldd"};
  std::unique_ptr<TestDiscover> topo_;
};

const std::vector<std::string> kEverything = {
    "G:Sales:1", "S:10.1.0.1:1", "G:FS1:2", "S:10.1.0.7:2", "G:Sales East:3",
    "S:10.1.0.8:3", "S:10.1.0.9:4", "G:Admin:4", "S:10.1.0.10:5"};

TEST_F(LDdiscoverTest, ConstructionGivesNoIdsAndFreesTheMutex) {
  Site site;
  Make(site.Finish());
  EXPECT_EQ(topo_->groups().size(), 0u);
  EXPECT_EQ(topo_->systems().size(), 0u);
  EXPECT_TRUE(MutexFree());
  // The check can see a held mutex.
  std::unique_ptr<platform::NamedMutex> held;
  ASSERT_TRUE(platform::NamedMutex::Create(kOleMutexName, true, &held).ok());
  EXPECT_FALSE(MutexFree());
  held->Release();
}

// The root walk without 0x01 reports the top-level groups only; the nested
// group in the group list is passed over. A store that gave no ID writes no file.
TEST_F(LDdiscoverTest, RootWalkReportsTopLevelGroups) {
  Site site;
  Make(site.Finish());
  EXPECT_EQ(Walk(0, 0), (V{"G:Sales:1", "G:Admin:2"}));
  EXPECT_TRUE(fs::exists(GroupFile()));
  EXPECT_FALSE(fs::exists(SystemFile()));
  EXPECT_TRUE(MutexFree());
}

// With 0x01 everything, IDs from 1 in each store; the same IDs after a restart,
// whatever the order the console now lists things in.
TEST_F(LDdiscoverTest, IdsFromOneAndStableAcrossRestart) {
  {
    Site site;
    Make(site.Finish());
    EXPECT_EQ(Walk(0, kWalkAllDepths), kEverything);
    EXPECT_TRUE(fs::exists(SystemFile()));
  }
  topo_.reset();
  ConsoleModel m;
  size_t pc10 = m.AddEntry({Kind::kWorkstation, "PC-10", "10.1.0.10"});
  size_t pc9 = m.AddEntry({Kind::kWorkstation, "PC-9", "10.1.0.9"});
  size_t admin = m.AddEntry({Kind::kGroup, "Admin", "", {pc9, pc10}});
  size_t sales = m.AddEntry({Kind::kGroup, "Sales", "", {}});
  m.AppendToGroupList(admin);
  m.AppendToGroupList(sales);
  Make(std::make_shared<ConsoleModel>(m));
  EXPECT_EQ(Walk(0, kWalkAllDepths), (V{"G:Admin:4", "S:10.1.0.9:4", "S:10.1.0.10:5", "G:Sales:1"}));
  EXPECT_EQ(topo_->groups().nextId(), 5u);
  EXPECT_EQ(topo_->systems().nextId(), 6u);
}

// Marked nodes are reported again only with 0x20, or after their store's marks
// are cleared.
TEST_F(LDdiscoverTest, MarksAndTheirFlags) {
  Site site;
  Make(site.Finish());
  EXPECT_EQ(Walk(0, kWalkAllDepths), kEverything);
  EXPECT_EQ(Walk(0, kWalkAllDepths), V{});
  EXPECT_EQ(Walk(0, kWalkAllDepths | kWalkReportMarked), kEverything);
  EXPECT_EQ(Walk(0, kWalkAllDepths | kWalkClearGroupMarks), (V{"G:Sales:1", "G:FS1:2", "G:Sales East:3", "G:Admin:4"}));
  EXPECT_EQ(Walk(GroupId("Admin"), kWalkClearSystemMarks), (V{"S:10.1.0.10:5"}));
}

// A group's walk reports its direct members; a server once as a system and once
// as a group; the server's group ID walks the workstations attached to it.
TEST_F(LDdiscoverTest, GroupWalkAndServerAsGroup) {
  Site site;
  Make(site.Finish());
  Walk(0, kWalkAllDepths);
  const uint16_t fresh = kWalkClearGroupMarks | kWalkClearSystemMarks;
  EXPECT_EQ(Walk(GroupId("Sales"), fresh), (V{"S:10.1.0.1:1", "G:FS1:2", "G:Sales East:3", "S:10.1.0.9:4"}));
  EXPECT_EQ(Walk(GroupId("Sales East"), fresh), (V{"S:10.1.0.8:3"}));
  EXPECT_EQ(Walk(GroupId("FS1"), fresh), (V{"S:10.1.0.7:2"}));
  EXPECT_EQ(topo_->groups().find("FS1")->type(), kTypeServer);
  EXPECT_EQ(Walk(GroupId("Sales"), fresh | kWalkAllDepths),
            (V{"S:10.1.0.1:1", "G:FS1:2", "S:10.1.0.7:2", "G:Sales East:3", "S:10.1.0.8:3", "S:10.1.0.9:4"}));
}

TEST_F(LDdiscoverTest, GroupsGoneOrUnknown) {
  {
    Site site;
    Make(site.Finish());
    Walk(0, kWalkAllDepths);
  }
  Site site;
  // The server now carries another name at its address.
  site.at(site.fs1).name = "FS1-NEW";
  Make(site.Finish(/*withAdmin=*/false));
  EXPECT_EQ(Walk(GroupId("Admin"), kWalkClearSystemMarks), V{});
  EXPECT_EQ(Walk(GroupId("FS1"), kWalkClearSystemMarks), V{});
  EXPECT_EQ(Walk(99, 0, 12), V{});
  EXPECT_TRUE(MutexFree());
}

TEST_F(LDdiscoverTest, DiscoverStation) {
  Site site;
  Make(site.Finish());
  Walk(0, kWalkAllDepths);
  Recorder r;
  EXPECT_EQ(topo_->discoverStation(99, &r), 13u);
  EXPECT_EQ(topo_->discoverStation(GroupId("Admin") + 100, &r), 13u);
  const uint32_t pc9 = SystemId("10.1.0.9");
  EXPECT_EQ(topo_->discoverStation(pc9, &r), 0u);  // marked by the walk
  EXPECT_EQ(r.seen, V{});
  r.setWalkFlags(kWalkReportMarked);
  EXPECT_EQ(topo_->discoverStation(pc9, &r), 0u);
  r.setWalkFlags(kWalkClearSystemMarks);
  EXPECT_EQ(topo_->discoverStation(pc9, &r), 0u);
  EXPECT_EQ(r.seen, (V{"S:10.1.0.9:4", "S:10.1.0.9:4"}));
  EXPECT_TRUE(MutexFree());
}

// A nested group whose type name comes back empty, or cannot be resolved, is the
// group list's next entry.
TEST_F(LDdiscoverTest, NestedGroupWithoutTypeName) {
  for (int quirk = 0; quirk < 2; ++quirk) {
    SCOPED_TRACE(quirk);
    fs::remove(GroupFile());
    fs::remove(SystemFile());
    Site site;
    // The member entry of Sales East answers no type name; the group list's own
    // entry for it is a different object of the console.
    size_t stub = site.m.AddEntry({Kind::kGroup, "?", "", {}});
    if (quirk == 0)
      site.at(stub).typeName = "";
    else
      site.at(stub).noTypeName = true;
    site.at(site.sales).members[1] = stub;
    Make(site.Finish());
    EXPECT_EQ(Walk(0, kWalkAllDepths), kEverything);
  }
}

TEST_F(LDdiscoverTest, ResolveTargets) {
  Site site;
  Make(site.Finish());
  Walk(0, kWalkAllDepths);
  std::unique_ptr<TargetArray> out;
  auto addresses = [&] {
    std::vector<std::string> a;
    for (topoNode* n : out->nodes()) a.push_back(n->address());
    return a;
  };
  protocol::TargetDescriptor d;
  d.groupIDs = {GroupId("Sales")};
  d.systemIDs = {SystemId("10.1.0.9"), SystemId("10.1.0.10")};
  ASSERT_EQ(topo_->resolveTargets(d, &out, false), 0u);
  ASSERT_TRUE(out);
  EXPECT_EQ(addresses(), (V{"10.1.0.1", "10.1.0.7", "10.1.0.8", "10.1.0.9", "10.1.0.10"}));

  d.operationsScope = 1;
  ASSERT_EQ(topo_->resolveTargets(d, &out, false), 0u);
  EXPECT_EQ(addresses(), (V{"10.1.0.1", "10.1.0.9", "10.1.0.10"}));

  d.groupIDs.push_back(77);
  EXPECT_EQ(topo_->resolveTargets(d, &out, false), 12u);
  EXPECT_FALSE(out);
  d.groupIDs.pop_back();
  d.systemIDs.push_back(77);
  EXPECT_EQ(topo_->resolveTargets(d, &out, false), 13u);
  EXPECT_FALSE(out);

  ASSERT_EQ(topo_->resolveSystem(SystemId("10.1.0.8"), &out, false), 0u);
  EXPECT_EQ(addresses(), (V{"10.1.0.8"}));
  EXPECT_EQ(topo_->resolveSystem(77, &out, false), 13u);
  EXPECT_FALSE(out);
}

// With check-user each system is asked through Desktop Manager on the way.
TEST_F(LDdiscoverTest, ResolveTargetsChecksUsers) {
  Site site;
  Make(site.Finish());
  Walk(0, kWalkAllDepths);
  std::unique_ptr<TargetArray> out;
  protocol::TargetDescriptor d;
  d.groupIDs = {GroupId("Sales East")};
  ASSERT_EQ(topo_->resolveTargets(d, &out, true), 0u);
  topoNode* pc8 = topo_->systems().find("10.1.0.8");
  EXPECT_TRUE(pc8->loggedOn());
  EXPECT_EQ(pc8->serverName(), "FS1");
  EXPECT_EQ(pc8->osType(), kOsWinNt);

  // Without Desktop Manager the check cannot be made: 14 and no array.
  Make(site.Finish(), /*withNodes=*/false);
  EXPECT_EQ(topo_->resolveTargets(d, &out, true), 14u);
  EXPECT_FALSE(out);
  EXPECT_TRUE(MutexFree());
}

// A workstation without a user agent loses its whole flags word in the user
// check, which runs inside the walk's callback: the walk marks it again after
// the callback, so a system reached through several targets is listed once.
TEST_F(LDdiscoverTest, SystemWithoutAgentIsListedOnce) {
  Site site("10.1.0.8");
  Make(site.Finish());
  Walk(0, kWalkAllDepths);
  std::unique_ptr<TargetArray> out;
  protocol::TargetDescriptor d;
  d.groupIDs = {GroupId("Sales"), GroupId("Sales East")};
  d.systemIDs = {SystemId("10.1.0.8")};
  ASSERT_EQ(topo_->resolveTargets(d, &out, true), 0u);
  std::vector<std::string> addresses;
  for (topoNode* n : out->nodes()) addresses.push_back(n->address());
  EXPECT_EQ(addresses, (V{"10.1.0.1", "10.1.0.7", "10.1.0.8", "10.1.0.9"}));
  topoNode* pc8 = topo_->systems().find("10.1.0.8");
  EXPECT_FALSE(pc8->loggedOn());
  EXPECT_EQ(pc8->osType(), kOsNone);
  EXPECT_TRUE(pc8->marked()) << "marked again by the walk after the check cleared it";
}

TEST_F(LDdiscoverTest, MachineIdsAndAlertSources) {
  Site site;
  Make(site.Finish());
  topo_->machines = {{"10.1.0.9", 0x1a}, {"10.1.0.7", 3}};
  Walk(0, kWalkAllDepths);
  EXPECT_EQ(topo_->systems().find("10.1.0.9")->machineId(), 0x1au);
  EXPECT_EQ(topo_->systems().find("10.1.0.8")->machineId(), 0u);

  const uint32_t pc9 = SystemId("10.1.0.9");
  EXPECT_EQ(topo_->systemIdForAlertSource("PC-9 DID:1a"), pc9);
  EXPECT_EQ(topo_->systemIdForAlertSource(" DID:1Az"), pc9);
  EXPECT_EQ(topo_->systemIdForAlertSource("DID:1a"), 0u);  // no blank before: a name
  EXPECT_EQ(topo_->systemIdForAlertSource(" DID:2"), 0u);  // no such machine
  EXPECT_EQ(topo_->systemIdForAlertSource(" DID:3"), SystemId("10.1.0.7"));
  EXPECT_EQ(topo_->systemIdForAlertSource(" DID:ffffffffff"), 0u);
  EXPECT_EQ(topo_->systemIdForAlertSource("PC-10"), SystemId("10.1.0.10"));
  EXPECT_EQ(topo_->systemIdForAlertSource("PC-1"), 0u);
  EXPECT_EQ(topo_->systemIdForAlertSource(""), 0u);
}

// A console call that fails in the middle of a walk ends it with 14; the mutex
// is free afterwards, the IDs given so far are saved, and the next walk of a
// working console succeeds.
TEST_F(LDdiscoverTest, FailingConsoleCallEndsWalkWith14) {
  const char* members[] = {"Address", "Name", "TypeName", "MemberCount", "Member"};
  for (const char* member : members) {
    SCOPED_TRACE(member);
    fs::remove(GroupFile());
    fs::remove(SystemFile());
    Site site;
    site.at(site.pc8).fail = {member};
    site.at(site.east).fail = {member};
    Make(site.Finish());
    Recorder r(kWalkAllDepths);
    EXPECT_EQ(topo_->discoverGroup(0, &r), 14u);
    EXPECT_TRUE(MutexFree());
    EXPECT_TRUE(fs::exists(GroupFile()));
  }
  Site site;
  Make(site.Finish());
  EXPECT_EQ(Walk(0, kWalkAllDepths | kWalkReportMarked).size(), kEverything.size());
}

TEST_F(LDdiscoverTest, FailingGroupListAndFinders) {
  Site site;
  Make(site.Finish());
  Walk(0, kWalkAllDepths);
  // No console objects at all: every walk answers 14, nothing crashes.
  topo_.reset();
  topo_ = std::make_unique<TestDiscover>(ConsoleObjects{}, nullptr, GroupFile(), SystemFile());
  Recorder r(kWalkReportMarked);
  EXPECT_EQ(topo_->discoverGroup(0, &r), 14u);
  EXPECT_EQ(topo_->discoverGroup(GroupId("Sales"), &r), 14u);
  EXPECT_EQ(topo_->discoverGroup(GroupId("FS1"), &r), 14u);
  EXPECT_EQ(topo_->discoverStation(SystemId("10.1.0.9"), &r), 14u);
  EXPECT_EQ(r.seen, V{});
  EXPECT_TRUE(MutexFree());
}

TEST_F(LDdiscoverTest, CallbackFailureEndsWalk) {
  Site site;
  Make(site.Finish());
  Recorder r(kWalkAllDepths);
  r.failOnAddress = "10.1.0.7";
  EXPECT_EQ(topo_->discoverGroup(0, &r), 14u);
  EXPECT_EQ(r.seen, (V{"G:Sales:1", "S:10.1.0.1:1", "G:FS1:2", "S:10.1.0.7:2"}));
  EXPECT_TRUE(MutexFree());
  EXPECT_TRUE(fs::exists(SystemFile()));
}

TEST_F(LDdiscoverTest, DestructionSavesStores) {
  Site site;
  Make(site.Finish());
  Walk(0, kWalkAllDepths);
  fs::remove(GroupFile());
  fs::remove(SystemFile());
  // New IDs given outside a group walk reach the files at destruction.
  topo_->systems().getNode("PC-X", kTypeWorkstation, "10.1.0.99");
  topo_->groups().getNode("Extra", kTypeGroup, "");
  topo_.reset();
  EXPECT_TRUE(fs::exists(GroupFile()));
  EXPECT_TRUE(fs::exists(SystemFile()));
}

TEST_F(LDdiscoverTest, WalkTraces) {
  Site site;
  Make(site.Finish());
  testing::TraceCapture capture(&env_, "0x2", "0x80");
  Walk(0, kWalkAllDepths);
  Walk(1, kWalkClearSystemMarks);
  Recorder r;
  topo_->discoverStation(4, &r);
  const std::string out = capture.Stop();
  const std::string expected =
      "\ndiscoverGroup called:  group(0x00000000) = \"root\""
      "\n=>discoverGroup:  group(0x00000001) = Sales, CBgrp() called"
      "\n   walkGroup:  system(0x00000001) = 10.1.0.1, CBaddr() called"
      "\n   walkGroup:  group(0x00000002) = FS1, CBgrp() called"
      "\n      walkGroup:  system(0x00000002) = 10.1.0.7, CBaddr() called"
      "\n   walkGroup:  group(0x00000003) = Sales East"
      "\n      walkGroup:  system(0x00000003) = 10.1.0.8, CBaddr() called"
      "\n   walkGroup:  system(0x00000004) = 10.1.0.9, CBaddr() called"
      "\n=>discoverGroup:  group(0x00000004) = Admin, CBgrp() called"
      "\n   walkGroup:  system(0x00000005) = 10.1.0.10, CBaddr() called"
      "\ndiscoverGroup called:  group(0x00000001) = Sales"
      "\nwalkGroup:  system(0x00000001) = 10.1.0.1, CBaddr() called"
      "\nwalkGroup:  group(0x00000002) = FS1"
      "\nwalkGroup:  group(0x00000003) = Sales East"
      "\nwalkGroup:  system(0x00000004) = 10.1.0.9, CBaddr() called"
      "\ndiscoverStation: system(0x00000004) = PC-9";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST_F(LDdiscoverTest, FailureIsTraced) {
  Site site;
  site.at(site.pc9).fail = {"Address"};
  Make(site.Finish());
  testing::TraceCapture capture(&env_, "0x1", "0x80");
  Walk(0, kWalkAllDepths, 14);
  const std::string out = capture.Stop();
  EXPECT_NE(out.find("\nError: console call Entry.Address failed (HRESULT 0x80020009)"), std::string::npos) << out;
  EXPECT_NE(out.find("\nError: discoverGroup:  group(0x00000000) ended: "), std::string::npos) << out;
}

}  // namespace
}  // namespace orv::discovery
