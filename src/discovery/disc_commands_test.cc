// The eight discovery commands over an in-process console: handlers built with
// their own services (topology over a console stand-in model, a fake inventory),
// confirmations checked byte for byte where the layout matters and value by
// value elsewhere.
#include "discovery/disc_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diag/trace.h"
#include "discovery/disc_reply_testing.h"
#include "discovery/ld_discover.h"
#include "discovery/topo_node.h"
#include "landesk/console/console_model.h"
#include "landesk/console/desktop_manager.h"
#include "landesk/console/sd_console.h"
#include "platform/automation.h"
#include "platform/env_fake.h"
#include "platform/module.h"
#include "protocol/attrib.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/requests.h"
#include "protocol/strings.h"
#include "util/testing/scoped_temp_dir.h"

// The provider's string table is linked into this program; LoadString with a
// null module reads it.
extern "C" const OrvStringResource OrvStringResources[];

namespace orv::discovery {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::DetailValues;
using testing::Records;
using testing::Reply;
using testing::Show;
using Model = console::ConsoleModel;
using Kind = console::ConsoleModel::EntryKind;

// ---------------------------------------------------------------------------
// Expected bytes, written out by hand.

class Bytes {
 public:
  // Low byte first, independent of the host's byte order: 0x0102 becomes 02 01.
  Bytes& U16(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    b_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  // Low half first, so 106 is written as 6A 00 00 00.
  Bytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
  // A counted string: count of UTF-16 units with the NUL, then the units.
  Bytes& Str(const std::string& ascii) {
    // The count is in units, not bytes, and includes the NUL: "Sales" gives 6, followed by 12
    // bytes, 16 in all.
    U32(static_cast<uint32_t>(ascii.size() + 1));
    // Each character is widened to one unit, which is correct for ASCII text only. The cast to
    // uint8_t keeps a negative char from being sign-extended.
    for (char c : ascii) U16(static_cast<uint8_t>(c));
    return U16(0);
  }
  // The subfunction header of a confirmation: subFuncLen, version 1.0, qosHint 0, timeOut 0.
  Bytes& SubHeader(uint32_t subFuncLen) { return U32(subFuncLen).U16(1).U16(0).U32(0).U32(0); }
  const std::vector<uint8_t>& bytes() const { return b_; }
  size_t size() const { return b_.size(); }

 private:
  std::vector<uint8_t> b_;
};

// "id: values" of every record.
std::vector<std::string> ShowRecords(const Reply& r) {
  // A record reads like "12: 0='FS1' 2=0", values in the order sent; one without values is just
  // "12:".
  std::vector<std::string> out;
  for (const auto& rec : Records(r)) {
    std::string s = std::to_string(rec.id) + ":";
    for (const auto& v : rec.values) s += " " + Show(v);
    out.push_back(s);
  }
  return out;
}

// Runs handler H on `request` with `context` and takes its confirmation block over.
template <typename H>
Reply Answer(const std::vector<uint8_t>& request, const command::HandlerContext& context = {}) {
  // The constructor does the whole command, so the confirmation is complete on the next line
  // without any further call.
  H handler(request.data(), context);
  EXPECT_EQ(handler.ready(), 1u);
  uint8_t* block = handler.confirmation()->GetBlock();
  Reply r;
  // The copy has to come before the free below, and it takes the used length only.
  r.block.assign(block, block + handler.confirmation()->usedLength());
  std::free(block);  // the confirmation object does not own its block
  // Both length fields are checked for every answer, failures included, so each test that goes
  // through here also covers the framing.
  const uint32_t overallLen = protocol::hdr::kOverallLen.GetOr(r.view());
  EXPECT_EQ(overallLen, r.block.size());
  EXPECT_EQ(protocol::sub::kSubFuncLen.GetOr(r.sub()), overallLen - r.headerLen()) << "subFuncLen";
  return r;
}

// ---------------------------------------------------------------------------
// The site:
//   Sales (group)
//     FS1 (server 10.1.0.1)
//       PC-7 (workstation 10.1.0.7: agent, WIN NT, machine ID 42)
//     Sales East (group)
//       PC-8 (workstation 10.1.0.8, unknown to Desktop Manager)
//     PC-9 (workstation 10.1.0.9: no agent)
//   Admin (group)
//     PC-3 (workstation 10.1.0.3: agent, "MS-DOS 6.22 / WIN95")
Model BuildModel(const std::function<void(Model::Node&)>& editNode = {}) {
  // Entries refer to their members by the index AddEntry returned, so members are added before the
  // entry that holds them: PC-7 before FS1, FS1 before Sales.
  Model m;
  const size_t pc7 = m.AddEntry(Model::Entry{Kind::kWorkstation, "PC-7", "10.1.0.7"});
  const size_t fs1 = m.AddEntry(Model::Entry{Kind::kServer, "FS1", "10.1.0.1", {pc7}});
  const size_t pc8 = m.AddEntry(Model::Entry{Kind::kWorkstation, "PC-8", "10.1.0.8"});
  const size_t east = m.AddEntry(Model::Entry{Kind::kGroup, "Sales East", "", {pc8}});
  const size_t pc9 = m.AddEntry(Model::Entry{Kind::kWorkstation, "PC-9", "10.1.0.9"});
  const size_t sales = m.AddEntry(Model::Entry{Kind::kGroup, "Sales", "", {fs1, east, pc9}});
  const size_t pc3 = m.AddEntry(Model::Entry{Kind::kWorkstation, "PC-3", "10.1.0.3"});
  const size_t admin = m.AddEntry(Model::Entry{Kind::kGroup, "Admin", "", {pc3}});
  m.AppendToGroupList(sales);
  // Sales East goes on the console's group list although it is nested in Sales. The root walk must
  // therefore tell it apart from a top-level group.
  m.AppendToGroupList(east);
  m.AppendToGroupList(admin);
  // PC-8 has no node here, which makes it the system Desktop Manager does not know. The empty
  // strings of PC-9 and PC-3 stand for addresses that yield no value.
  std::vector<Model::Node> nodes = {
      Model::Node{"10.1.0.1", "FS1", 1, "00000001:00A024000001", "10.1.0.1", "FS1", {{"DOSVersion", "WIN NT 4.0"}}},
      Model::Node{"10.1.0.7", "PC-7", 1, "00000001:00A024123456", "10.1.0.7", "PC-7",
                  {{"ServerName1", "FS1"}, {"DOSVersion", "WIN NT 4.0"}}},
      Model::Node{"10.1.0.9", "PC-9", 0, "", "10.1.0.9", "", {{"DOSVersion", "WIN95"}}},
      Model::Node{"10.1.0.3", "PC-3", 1, "", "10.1.0.3", "PC-3", {{"DOSVersion", "MS-DOS 6.22 / WIN95"}}},
  };
  for (auto& n : nodes) {
    // The edit runs on every node before it moves into the model, so a caller that means one
    // machine has to test the address itself.
    if (editNode) editNode(n);
    m.AddNode(std::move(n));
  }
  return m;
}

// Fixture with a real topology over console objects that fetch model_ through a callback. UseModel
// can therefore change the site in the middle of a test while the topology keeps its nodes, IDs
// and cached checks.
class DiscCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_NE(OrvStringResources[0].text, nullptr) << "the provider's string table is linked in";
    // Time stands still from here and moves only through AdvanceTime, which the test of the 30
    // minute cache depends on.
    env_.SetFixedTime(platform::Clock::now());
    env_.SetEnv("ORV_PREFIX", dir_.path());  // the named mutex lives under the prefix's run/
    // The source below returns model_, so a model has to be in place before any console object is
    // asked for something.
    UseModel(BuildModel());
    const console::ModelSource source = [this] { return model_; };
    ConsoleObjects objects;
    platform::DispatchPtr app = console::MakeConsoleApplication(source);
    objects.groupList = Object(app, 0x13);
    objects.serverFinder = Object(app, 0x14);
    objects.systemFinder = Object(app, 0x16);
    platform::DispatchPtr dm = console::MakeDesktopManagerApplication(source);
    platform::Variant nodes;
    // ASSERT, because without a result there would be no collection to hand to the topology.
    ASSERT_TRUE(platform::Succeeded(platform::Invoke(dm, 0x6001010E, platform::DISPATCH_PROPERTYGET, {}, &nodes)));
    objects.nodeCollection = nodes.dispatch();
    // The topology gets plain pointers to machines_ and env_, so both must outlive it; the two
    // file names lie in this test's own directory.
    topology_ = std::make_unique<LDdiscover>(objects, &machines_, dir_.File("LDgroup.orv"), dir_.File("LDsystem.orv"),
                                             &env_);
  }

  // topology_ is declared before machines_ and would otherwise be destroyed after it, while still
  // holding its address. The reset ends it first.
  void TearDown() override { topology_.reset(); }

  static platform::DispatchPtr Object(const platform::DispatchPtr& app, platform::DISPID method) {
    platform::Variant r;
    // EXPECT instead of ASSERT, because gtest's ASSERT cannot return from a function that has a
    // result.
    EXPECT_TRUE(platform::Succeeded(platform::Invoke(app, method, platform::DISPATCH_METHOD, {}, &r)));
    return r.dispatch();
  }

  // Each call makes a new immutable model. Whoever still holds the previous one keeps it alive
  // through the shared pointer.
  void UseModel(Model m) { model_ = std::make_shared<const Model>(std::move(m)); }

  // What the dispatcher would hand the handlers: this test's topology; the
  // string table linked into this program (null module).
  command::HandlerContext Context() {
    command::HandlerContext c;
    c.topology = topology_.get();
    return c;
  }

  // Walks Sales, so that every system of the test site has its ID, and gives
  // PC-7 its machine ID.
  void GiveSystemIds() {
    // A walk reports only the direct systems of its group, so four are needed: Sales gives FS1 and
    // PC-9, Sales East PC-8, FS1 PC-7, and Admin PC-3. No details are requested, so no user check
    // is made or cached here.
    Reply r = Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(GroupId("Sales"), {}).Finish(),
                                            Context());
    ASSERT_EQ(r.rc(), 0u);
    r = Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(GroupId("Sales East"), {}).Finish(),
                                      Context());
    ASSERT_EQ(r.rc(), 0u);
    r = Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(GroupId("FS1"), {}).Finish(),
                                      Context());
    ASSERT_EQ(r.rc(), 0u);
    r = Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(GroupId("Admin"), {}).Finish(),
                                      Context());
    ASSERT_EQ(r.rc(), 0u);
    ASSERT_NE(topology_->systems().find("10.1.0.7"), nullptr);
    // Set by hand because the fake inventory finds no machine by address. 42 is then the first
    // half of the keys in machineValues_.
    topology_->systems().find("10.1.0.7")->setMachineId(42);
  }

  // The group ID of a group (or a server recorded as a group), walking to it
  // from the root when it has none yet.
  uint32_t GroupId(const std::string& name) {
    // The root walk records Sales and Admin, and the walks below them add FS1 and Sales East.
    // Groups nested deeper than that would not be found.
    if (!topology_->groups().find(name)) {
      Answer<OrvDiscGetGroups>(protocol::DiscGetGroupsRequest(0, {}).Finish(), Context());
      for (const char* parent : {"Sales", "Admin"})
        if (auto* g = topology_->groups().find(parent))
          Answer<OrvDiscGetGroups>(protocol::DiscGetGroupsRequest(g->id(), {}).Finish(), Context());
    }
    const topoNode* n = topology_->groups().find(name);
    EXPECT_NE(n, nullptr) << name;
    // 0 is also the ID of the root, so after a miss the caller would go on with the root; the
    // EXPECT above is what marks the test as failed.
    return n ? n->id() : 0;
  }
  // Looks in the store without walking, so GiveSystemIds or another walk must have reached the
  // system first.
  uint32_t SystemId(const std::string& address) {
    const topoNode* n = topology_->systems().find(address);
    EXPECT_NE(n, nullptr) << address;
    return n ? n->id() : 0;
  }

  Reply SystemDetails(const std::string& address, const std::vector<uint32_t>& details) {
    return Answer<OrvDiscGetSystemDetails>(protocol::DiscGetSystemDetailsRequest(SystemId(address), details).Finish(),
                                        Context());
  }

  // Members are destroyed in reverse order: the directory goes last, and current_ lets go of env_
  // before env_ itself ends.
  orv::testing::ScopedTempDir dir_{"orv-disc-commands"};
  platform::FakeEnv env_;
  platform::ScopedCurrentEnv current_{&env_};
  std::shared_ptr<const Model> model_;
  std::unique_ptr<LDdiscover> topology_;
  // Keyed by machine ID and item number. Items 0, 1 and 2 come back as system details 1, 13 and
  // 26.
  std::map<std::pair<uint32_t, int>, std::string> machineValues_;
  // The inventory's answers: machine values from machineValues_; no machine is
  // found by address (machine IDs are given by the tests themselves).
  class Machines : public MachineDirectory {
   public:
    // Keeps a pointer to the map, not a copy, so a test can change machineValues_ after the
    // topology has been built.
    explicit Machines(const std::map<std::pair<uint32_t, int>, std::string>* values) : values_(values) {}
    uint32_t machineIdForAddress(const std::string&) override { return 0; }
    bool addressForMachineId(uint32_t, std::string*) override { return false; }
    uint16_t machineValue(uint32_t machineId, WellKnownItem item, std::string* value) override {
      auto it = values_->find({machineId, static_cast<int>(item)});
      // A missing entry is a nonzero status, while an entry holding "" is a success with an empty
      // value. The provider has to leave out the detail in both cases.
      if (it == values_->end()) return 4;  // the record manager's "key not found"
      *value = it->second;
      return 0;
    }

   private:
    const std::map<std::pair<uint32_t, int>, std::string>* values_;
  } machines_{&machineValues_};
};

// ---------------------------------------------------------------------------
// Commands 0, 6 and 7: fixed answers.

TEST_F(DiscCommandsTest, FeaturesConfirmationIsTheFixed128Bytes) {
  // The default context has no topology, which is enough for commands 0, 6 and 7.
  Reply r = Answer<OrvDiscGetSupportedFeatures>(protocol::DiscGetSupportedFeaturesRequest().Finish());
  Bytes want;
  // The head is 16 bytes plus nine numbers, 52 in all. Eight command numbers start at 52 and end
  // at 84, two group details run to 92, and nine system details run to 128.
  want.SubHeader(128).U32(3).U32(8).U32(52).U32(0).U32(0).U32(2).U32(84).U32(9).U32(92);
  for (uint32_t c : {0, 1, 2, 3, 4, 5, 6, 7}) want.U32(c);
  want.U32(0).U32(2);
  // The order counts, since bytes are compared: 26 comes before 22.
  for (uint32_t d : {0, 1, 2, 3, 5, 8, 13, 26, 22}) want.U32(d);
  // Checks the handwritten expectation itself, so a slip in it is not taken for a wrong answer.
  ASSERT_EQ(want.size(), 128u);
  EXPECT_EQ(r.rc(), 0u);
  EXPECT_EQ(r.subBytes(), want.bytes());
}

TEST_F(DiscCommandsTest, GroupLabelDescriptionIs106Bytes) {
  Reply r = Answer<OrvDiscGetGroupDetailDesc>(protocol::DiscGetGroupDetailDescRequest(0).Finish());
  Bytes want;
  // Three offsets after the 16-byte header put the label at 28. "Group Name" takes 4 + 2 * 11 = 26
  // bytes, so the description starts at 54; its 46 bytes lead to 100, and the empty string's 6 end
  // at 106.
  want.SubHeader(106).U32(28).U32(54).U32(100).Str("Group Name").Str("Name of system group").Str("");
  EXPECT_EQ(r.rc(), 0u);
  EXPECT_EQ(r.subBytes(), want.bytes());
}

TEST_F(DiscCommandsTest, DescriptionsOfEverySupportedDetail) {
  struct Case {
    bool group;
    uint32_t detail;
    const char* label;
    const char* description;
  };
  const Case cases[] = {
      {true, 0, "Group Name", "Name of system group"},
      {true, 2, "Group Type", "Type of collection of systems"},
      {false, 0, "System Name", "Name of system"},
      {false, 1, "System Description", "Description of system"},
      {false, 2, "System Type", "Type and/or roles of system"},
      {false, 3, "System Status", "On-line/Off-line status of system"},
      {false, 5, "ORV-API Subsystems", "List of ORV subsystems supported"},
      {false, 8, "IPX/SPX Address", "Address of system's IPX interface"},
      {false, 13, "Domain Name", "NT/LAN Server domain name"},
      {false, 26, "Processor Family", "General Processor family for system"},
      {false, 22, "Operating System", "System's operating system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group ? "group " : "system ") + std::to_string(c.detail));
    Reply r = c.group ? Answer<OrvDiscGetGroupDetailDesc>(protocol::DiscGetGroupDetailDescRequest(c.detail).Finish())
                      : Answer<OrvDiscGetSystemDetailDesc>(protocol::DiscGetSystemDetailDescRequest(c.detail).Finish());
    Bytes want;
    want.Str(c.label).Str(c.description).Str("");
    // A count of 4 bytes plus two for each letter and the NUL.
    const uint32_t labelLen = 4 + 2 * (static_cast<uint32_t>(std::string(c.label).size()) + 1);
    const uint32_t descLen = 4 + 2 * (static_cast<uint32_t>(std::string(c.description).size()) + 1);
    EXPECT_EQ(r.rc(), 0u);
    // Offsets count from the start of the subfunction. For "System Name" the label takes 28 bytes
    // and the description 34, which gives 28, 56 and 90.
    EXPECT_EQ(r.U32(16), 28u);
    EXPECT_EQ(r.U32(20), 28u + labelLen);
    EXPECT_EQ(r.U32(24), 28u + labelLen + descLen);
    const std::vector<uint8_t> sub = r.subBytes();
    EXPECT_EQ(std::vector<uint8_t>(sub.begin() + 28, sub.end()), want.bytes());
  }
}

TEST_F(DiscCommandsTest, UnsupportedDetailDescriptionIsGeneralFailureWithoutStrings) {
  // 1 and 3 are described for systems but not for groups, so this also shows that the two tables
  // are kept apart.
  for (uint32_t detail : {1u, 3u, 7u, 9u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(detail);
    Reply g = Answer<OrvDiscGetGroupDetailDesc>(protocol::DiscGetGroupDetailDescRequest(detail).Finish());
    EXPECT_EQ(g.rc(), protocol::ORV_GENERAL_FAILURE);
    // No strings at all, not three empty ones: those would bring the length to 46 and set the
    // offsets.
    EXPECT_EQ(g.subBytes(), Bytes().SubHeader(28).U32(0).U32(0).U32(0).bytes());
  }
  // 7 and 9 have no description even though command 5 can answer both of them with values.
  for (uint32_t detail : {4u, 7u, 9u, 27u}) {
    SCOPED_TRACE(detail);
    Reply s = Answer<OrvDiscGetSystemDetailDesc>(protocol::DiscGetSystemDetailDescRequest(detail).Finish());
    EXPECT_EQ(s.rc(), protocol::ORV_GENERAL_FAILURE);
    EXPECT_EQ(s.subBytes(), Bytes().SubHeader(28).U32(0).U32(0).U32(0).bytes());
  }
}

// ---------------------------------------------------------------------------
// Command 1: groups.

TEST_F(DiscCommandsTest, RootGroupsAreTheTopLevelGroupsByteForByte) {
  Reply r = Answer<OrvDiscGetGroups>(protocol::DiscGetGroupsRequest(0, {0, 2}).Finish(), Context());
  ASSERT_EQ(r.rc(), 0u);
  // The request above has already recorded both groups, so GroupId makes no walk here. A walk into
  // Sales would record Sales East and break the last check of this test.
  const uint32_t sales = GroupId("Sales"), admin = GroupId("Admin");
  // Each record: 16-byte head, the label (12 + 4 + 2 * 6), the type (16).
  Bytes want;
  // 24 is the header plus the record count and the offset of the first record. Each record takes
  // 16 + 28 + 16 = 60 bytes.
  want.SubHeader(24 + 60 + 60).U32(2).U32(24);
  want.U32(60).U32(sales).U32(2).U32(16).U32(28).U32(0).U32(protocol::ORV_STRING).Str("Sales");
  want.U32(16).U32(2).U32(protocol::ORV_ULONG).U32(kTypeGroup);
  want.U32(60).U32(admin).U32(2).U32(16).U32(28).U32(0).U32(protocol::ORV_STRING).Str("Admin");
  want.U32(16).U32(2).U32(protocol::ORV_ULONG).U32(kTypeGroup);
  EXPECT_EQ(r.subBytes(), want.bytes());
  EXPECT_EQ(topology_->groups().find("Sales East"), nullptr) << "a nested group is no top-level group";
}

TEST_F(DiscCommandsTest, GroupMembersAreNestedGroupsAndServers) {
  // PC-9 belongs to Sales too but is a workstation and so must not appear. In detail 2 a server
  // shows 0 and a group 4.
  Reply r = Answer<OrvDiscGetGroups>(protocol::DiscGetGroupsRequest(GroupId("Sales"), {2, 0, 1, 9}).Finish(),
                                  Context());
  ASSERT_EQ(r.rc(), 0u);
  EXPECT_THAT(ShowRecords(r),
              ElementsAre(std::to_string(GroupId("FS1")) + ": 2=0 0='FS1'",
                          std::to_string(GroupId("Sales East")) + ": 2=4 0='Sales East'"))
      << "details in request order; 1 and 9 give nothing";
}

TEST_F(DiscCommandsTest, GroupsWithoutDetailsAreEmptyRecords) {
  // An empty detail list still gives one record for each group, which is how a caller gets the
  // bare IDs.
  Reply r = Answer<OrvDiscGetGroups>(protocol::DiscGetGroupsRequest(0, {}).Finish(), Context());
  ASSERT_EQ(r.rc(), 0u);
  EXPECT_THAT(ShowRecords(r), ElementsAre(std::to_string(GroupId("Sales")) + ":",
                                          std::to_string(GroupId("Admin")) + ":"));
}

// ---------------------------------------------------------------------------
// Commands 2 and 3: systems of a group.

TEST_F(DiscCommandsTest, SystemsOfAGroupAreItsDirectServersAndWorkstations) {
  GiveSystemIds();
  Reply r = Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(GroupId("Sales"), {0, 2}).Finish(),
                                          Context());
  ASSERT_EQ(r.rc(), 0u);
  // PC-7 hangs below FS1 and PC-8 below Sales East, so neither is listed for Sales itself. Detail
  // 2 is 0 for the server and 7 for the workstation.
  EXPECT_THAT(ShowRecords(r), ElementsAre(std::to_string(SystemId("10.1.0.1")) + ": 0='FS1' 2=0",
                                          std::to_string(SystemId("10.1.0.9")) + ": 0='PC-9' 2=7"));
  // The server's own group holds the workstations attached to it.
  r = Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(GroupId("FS1"), {0}).Finish(),
                                       Context());
  ASSERT_EQ(r.rc(), 0u);
  EXPECT_THAT(ShowRecords(r), ElementsAre(std::to_string(SystemId("10.1.0.7")) + ": 0='PC-7'"));
  // The root has no systems of its own.
  r = Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(0, {0}).Finish(), Context());
  // A group without systems is a success with an empty list, not an invalid group ID.
  EXPECT_EQ(r.rc(), 0u);
  EXPECT_THAT(Records(r), IsEmpty());
}

TEST_F(DiscCommandsTest, SystemsBySubsystemKeepOnlySystemsThatSupportIt) {
  GiveSystemIds();
  struct Case {
    const char* group;
    uint32_t subsystem;
    std::vector<std::string> addresses;
  };
  // A subsystem that no system supports, such as 0, 5 or 0xFFFF, is answered with success and no
  // records. Sales with 1 keeps both of its systems, while 2 drops both because neither has a
  // machine ID.
  const Case cases[] = {
      {"FS1", 1, {"10.1.0.7"}},
      {"FS1", 2, {"10.1.0.7"}},          // machine ID 42
      {"FS1", 3, {"10.1.0.7"}},          // logged on
      {"Sales", 1, {"10.1.0.1", "10.1.0.9"}},
      {"Sales", 2, {}},                  // no machine IDs
      {"Sales", 3, {}},                  // a server never has a user; PC-9 has no agent
      {"Sales", 4, {}},
      {"Sales East", 1, {"10.1.0.8"}},  // no Desktop Manager node: still a system
      {"Sales East", 4, {}},
      {"Admin", 4, {"10.1.0.3"}},
      {"Admin", 0, {}},
      {"Admin", 5, {}},
      {"Admin", 0xFFFF, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " subsystem " + std::to_string(c.subsystem));
    Reply r = Answer<OrvDiscGetSystemsBySubsystems>(
        protocol::DiscGetSystemsBySubsystemsRequest(GroupId(c.group), c.subsystem, {0}).Finish(), Context());
    ASSERT_EQ(r.rc(), 0u);
    std::vector<std::string> want;
    // The expected name comes from the topology's store, because PC-8 has no Desktop Manager node
    // to take it from.
    for (const auto& a : c.addresses)
      want.push_back(std::to_string(SystemId(a)) + ": 0='" + topology_->systems().find(a)->name() + "'");
    EXPECT_EQ(ShowRecords(r), want);
  }
}

TEST_F(DiscCommandsTest, UnknownGroupIsInvalidGroupIdForEveryGroupCommand) {
  // The result is not needed. The call fills the store, so that 999 is unknown among recorded
  // groups and not merely in an empty store.
  GroupId("Sales");
  const uint32_t unknown = 999;
  EXPECT_EQ(Answer<OrvDiscGetGroups>(protocol::DiscGetGroupsRequest(unknown, {0}).Finish(), Context()).rc(), 12u);
  EXPECT_EQ(
      Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(unknown, {0}).Finish(), Context()).rc(),
      12u);
  EXPECT_EQ(Answer<OrvDiscGetSystemsBySubsystems>(protocol::DiscGetSystemsBySubsystemsRequest(unknown, 1, {0}).Finish(),
                                               Context())
                .rc(),
            12u);
  Reply r = Answer<OrvDiscGetGroupDetails>(protocol::DiscGetGroupDetailsRequest(unknown, {0}).Finish(), Context());
  EXPECT_EQ(r.rc(), 12u);
  EXPECT_EQ(r.U32(16), unknown) << "the group ID is copied first";
  // The number of values, which stays 0 beside the copied ID.
  EXPECT_EQ(r.U32(20), 0u);
}

// ---------------------------------------------------------------------------
// Command 4: group details from the store.

TEST_F(DiscCommandsTest, GroupDetailsComeFromTheStoreWithoutTheConsole) {
  // Both IDs are taken while the console still works, since GroupId may have to walk.
  const uint32_t sales = GroupId("Sales"), fs1 = GroupId("FS1");
  // From now on every walk of the console fails.
  Model broken = BuildModel();
  broken.FailTopLevel("GroupList", "Count");
  broken.FailTopLevel("GroupList", "Item");
  broken.FailTopLevel("ServerFinder", "Find");
  UseModel(std::move(broken));
  // Without this check the test could pass with a working console and prove nothing about the
  // store.
  ASSERT_EQ(Answer<OrvDiscGetGroups>(protocol::DiscGetGroupsRequest(0, {0}).Finish(), Context()).rc(), 14u)
      << "the console is really broken";

  Reply r = Answer<OrvDiscGetGroupDetails>(protocol::DiscGetGroupDetailsRequest(sales, {0, 2, 1}).Finish(), Context());
  EXPECT_EQ(r.rc(), 0u);
  EXPECT_EQ(r.U32(16), sales);
  // Detail 1 is not known for groups and is passed over without an error.
  EXPECT_THAT(Show(DetailValues(r)), ElementsAre("0='Sales'", "2=4"));
  r = Answer<OrvDiscGetGroupDetails>(protocol::DiscGetGroupDetailsRequest(fs1, {2}).Finish(), Context());
  EXPECT_THAT(Show(DetailValues(r)), ElementsAre("2=0")) << "a server recorded as a group";
  EXPECT_EQ(
      Answer<OrvDiscGetGroupDetails>(protocol::DiscGetGroupDetailsRequest(777, {0}).Finish(), Context()).rc(), 12u);
}

TEST_F(DiscCommandsTest, RootGroupDetailsAreEmpty) {
  Reply r = Answer<OrvDiscGetGroupDetails>(protocol::DiscGetGroupDetailsRequest(0, {0, 2}).Finish(), Context());
  EXPECT_EQ(r.rc(), 0u);
  // ID 0, no values, and an offset of 28, the end of the block, where a first value would have
  // started.
  EXPECT_EQ(r.subBytes(), Bytes().SubHeader(28).U32(0).U32(0).U32(28).bytes());
}

// ---------------------------------------------------------------------------
// Command 5: system details.

TEST_F(DiscCommandsTest, SystemDetailsOfALoggedOnWorkstation) {
  GiveSystemIds();
  // Items 0, 1 and 2 of machine 42 turn up below as details 1, 13 and 26; the processor text is
  // reduced to a family name.
  machineValues_[{42, 0}] = "Pat Smith";
  machineValues_[{42, 1}] = "SALES";
  machineValues_[{42, 2}] = "Intel Pentium II";
  // 4, 6, 10 and 27 give nothing, and 5 gives one value for each subsystem. Detail 22 has a value
  // because 3 stands before it and makes the user check first.
  Reply r = SystemDetails("10.1.0.7", {0, 1, 2, 3, 5, 7, 8, 9, 13, 22, 26, 4, 6, 10, 27});
  ASSERT_EQ(r.rc(), 0u);
  EXPECT_EQ(r.U32(16), SystemId("10.1.0.7"));
  EXPECT_THAT(Show(DetailValues(r)),
              ElementsAre("0='PC-7'", "1='Pat Smith'", "2=7", "3=3", "5=1", "5=2", "5=3", "5=4", "7='10.1.0.7'",
                          "8='00000001:00A024123456'", "9=#PC-7", "13='SALES'", "22='WINDOWS_NT'", "26='ix86'"));
}

TEST_F(DiscCommandsTest, SubsystemsDetailCountsEveryValue) {
  GiveSystemIds();
  Reply r = SystemDetails("10.1.0.7", {5});
  ASSERT_EQ(r.rc(), 0u);
  Bytes want;
  // One requested detail gives four values of 16 bytes, so the count is 4 and the length 28 + 64 =
  // 92.
  want.SubHeader(28 + 64).U32(SystemId("10.1.0.7")).U32(4).U32(28);
  for (uint32_t s : {1, 2, 3, 4}) want.U32(16).U32(5).U32(protocol::ORV_ULONG).U32(s);
  EXPECT_EQ(r.subBytes(), want.bytes());
}

TEST_F(DiscCommandsTest, SystemDetailsByKindOfSystem) {
  GiveSystemIds();
  struct Case {
    const char* address;
    std::vector<std::string> values;
  };
  // Detail 3 is 2 for a system without a user and 3 for one with a user. Detail 22 is requested in
  // each case and answered in none, although FS1 and PC-9 have a DOSVersion in the model.
  const Case cases[] = {
      // A server never has a user; its addresses come from Desktop Manager.
      {"10.1.0.1", {"2=0", "3=2", "5=1", "7='10.1.0.1'", "8='00000001:00A024000001'", "9=#FS1"}},
      // A workstation without agent: no user; empty addresses give no value.
      {"10.1.0.9", {"2=7", "3=2", "5=1", "7='10.1.0.9'"}},
      // A workstation Desktop Manager does not know: no user, no addresses.
      {"10.1.0.8", {"2=7", "3=2", "5=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Reply r = SystemDetails(c.address, {2, 3, 5, 7, 8, 9, 22});
    ASSERT_EQ(r.rc(), 0u);
    EXPECT_EQ(Show(DetailValues(r)), c.values);
  }
}

TEST_F(DiscCommandsTest, MachineValuesOnlyWhenFoundAndNotEmpty) {
  GiveSystemIds();
  struct Case {
    std::map<int, std::string> values;  // absent: the inventory answers a nonzero status
    std::vector<std::string> want;
  };
  // In detail 26 "486DX2", "80386" and "i286" all become ix86, and a processor text that fits no
  // known family becomes Unknown. Values that are found but empty give no detail at all.
  const Case cases[] = {
      {{{0, "Pat"}, {1, "DOM"}, {2, "486DX2"}}, {"1='Pat'", "13='DOM'", "26='ix86'"}},
      {{{2, "80386"}}, {"26='ix86'"}},
      {{{2, "i286"}}, {"26='ix86'"}},
      {{{2, "Alpha 21064"}}, {"26='Unknown'"}},
      {{{0, ""}, {1, ""}, {2, ""}}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // Clears the previous case's values, so that an absent item really is absent.
    machineValues_.clear();
    for (const auto& [k, v] : c.values) machineValues_[{42, k}] = v;
    Reply r = SystemDetails("10.1.0.7", {1, 13, 26});
    ASSERT_EQ(r.rc(), 0u);
    EXPECT_EQ(Show(DetailValues(r)), c.want);
  }
  // Without a machine ID the inventory is not asked.
  machineValues_[{0, 0}] = "nobody";
  Reply r = SystemDetails("10.1.0.9", {1, 13, 26});
  EXPECT_THAT(DetailValues(r), IsEmpty());
}

TEST_F(DiscCommandsTest, OperatingSystemIsWhatTheLastUserCheckLeft) {
  GiveSystemIds();
  // No user check since start-up: osType is still 0.
  Reply r = SystemDetails("10.1.0.7", {22, 3});
  EXPECT_THAT(Show(DetailValues(r)), ElementsAre("3=3"));
  r = SystemDetails("10.1.0.7", {22});
  EXPECT_THAT(Show(DetailValues(r)), ElementsAre("22='WINDOWS_NT'"));
  // "DOS" is searched first.
  r = SystemDetails("10.1.0.3", {3, 22});
  // With 3 ahead of 22, one request is enough to get both.
  EXPECT_THAT(Show(DetailValues(r)), ElementsAre("3=3", "22='WINDOWS'"));
}

TEST_F(DiscCommandsTest, UserCheckIsCachedForThirtyMinutes) {
  GiveSystemIds();
  // This first check starts the 30 minutes.
  EXPECT_THAT(Show(DetailValues(SystemDetails("10.1.0.7", {3}))), ElementsAre("3=3"));
  // The user logs off and the agent stops.
  UseModel(BuildModel([](Model::Node& n) { n.agentFlag = 0; }));
  // Exactly 30 minutes still counts as cached, so the stopped agent goes unnoticed.
  env_.AdvanceTime(std::chrono::minutes(30));
  EXPECT_THAT(Show(DetailValues(SystemDetails("10.1.0.7", {3}))), ElementsAre("3=3"));
  env_.AdvanceTime(std::chrono::minutes(1));
  // At 31 minutes the check is made again, so the read at 30 did not renew the cache. Without a
  // user, subsystems 3 and 4 are gone; 2 stays because the machine ID is still 42.
  EXPECT_THAT(Show(DetailValues(SystemDetails("10.1.0.7", {3, 5}))), ElementsAre("3=2", "5=1", "5=2"));
}

TEST_F(DiscCommandsTest, UnknownSystemIsInvalidSystemIdAndKeepsIdZero) {
  GiveSystemIds();
  // 0 names the root among groups but no system, so here it is as invalid as 999.
  for (uint32_t id : {0u, 999u}) {
    Reply r = Answer<OrvDiscGetSystemDetails>(protocol::DiscGetSystemDetailsRequest(id, {0}).Finish(), Context());
    EXPECT_EQ(r.rc(), 13u);
    // The ID field is 0 for 999 as well, whereas the group command sends back the unknown ID.
    EXPECT_EQ(r.subBytes(), Bytes().SubHeader(28).U32(0).U32(0).U32(28).bytes());
  }
}

// ---------------------------------------------------------------------------
// Failures.

TEST_F(DiscCommandsTest, FailingDesktopManagerMemberAnswersAccessErrorWithNothingHalfDone) {
  // The IDs are collected before the member starts failing, so SystemId works in the rest of the
  // test.
  GiveSystemIds();
  UseModel(BuildModel([](Model::Node& n) {
    // The failing member is the source of detail 7, which both failing requests below ask for.
    if (n.address == "10.1.0.9") n.fail = {"TCPIPAddress"};
  }));
  // PC-9 comes after FS1 in Sales: FS1's record must not be sent alone.
  Reply r =
      Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(GroupId("Sales"), {0, 7}).Finish(),
                                    Context());
  EXPECT_EQ(r.rc(), protocol::ORV_PROVIDER_ACCESS_ERROR);
  // FS1's record was already built when PC-9 failed; it is held back because the return code is no
  // success.
  EXPECT_THAT(Records(r), IsEmpty());
  r = SystemDetails("10.1.0.9", {0, 7});
  EXPECT_EQ(r.rc(), protocol::ORV_PROVIDER_ACCESS_ERROR);
  // Command 5 leaves its ID at 0 here too, so the block looks the same as for an unknown system
  // apart from the return code.
  EXPECT_EQ(r.subBytes(), Bytes().SubHeader(28).U32(0).U32(0).U32(28).bytes());
  // Details that do not call the failing member still work, and so do other systems.
  EXPECT_THAT(Show(DetailValues(SystemDetails("10.1.0.9", {0}))), ElementsAre("0='PC-9'"));
  EXPECT_EQ(SystemDetails("10.1.0.7", {7}).rc(), 0u);
}

TEST_F(DiscCommandsTest, FailingUserCheckAnswersAccessError) {
  GiveSystemIds();
  // This shows at once only because no user check has been cached so far. A result younger than 30
  // minutes would hide the failing member.
  UseModel(BuildModel([](Model::Node& n) { n.fail = {"AgentFlag"}; }));
  EXPECT_EQ(SystemDetails("10.1.0.7", {3}).rc(), 14u);
  // Filtering by subsystem 3 needs the user check as well, so here the failure comes from the
  // filter and not from a detail.
  EXPECT_EQ(Answer<OrvDiscGetSystemsBySubsystems>(
                protocol::DiscGetSystemsBySubsystemsRequest(GroupId("FS1"), 3, {0}).Finish(), Context())
                .rc(),
            14u);
  // The Desktop Manager node collection itself failing.
  Model noNodes = BuildModel();
  noNodes.FailTopLevel("Nodes", "Item");
  UseModel(std::move(noNodes));
  // Detail 0 is only the name, but the Desktop Manager node is looked up before any detail, so its
  // failure ends the command.
  EXPECT_EQ(SystemDetails("10.1.0.7", {0}).rc(), 14u);
  UseModel(BuildModel());
  // The failed checks were not remembered as "no user": the next request asks again and finds the
  // user.
  EXPECT_THAT(Show(DetailValues(SystemDetails("10.1.0.7", {3}))), ElementsAre("3=3")) << "works again";
}

TEST_F(DiscCommandsTest, WithoutTopologyCommandsAnswerAccessError) {
  const command::HandlerContext none;
  // The IDs below are not looked up, since the missing topology is noticed first. The answers are
  // 14, not 12 or 13.
  EXPECT_EQ(Answer<OrvDiscGetGroups>(protocol::DiscGetGroupsRequest(0, {0}).Finish(), none).rc(), 14u);
  EXPECT_EQ(Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(1, {0}).Finish(), none).rc(), 14u);
  EXPECT_EQ(
      Answer<OrvDiscGetSystemsBySubsystems>(protocol::DiscGetSystemsBySubsystemsRequest(1, 1, {0}).Finish(), none).rc(),
      14u);
  EXPECT_EQ(Answer<OrvDiscGetGroupDetails>(protocol::DiscGetGroupDetailsRequest(1, {0}).Finish(), none).rc(), 14u);
  // The root is the exception: its empty details are answered before the topology is needed.
  EXPECT_EQ(Answer<OrvDiscGetGroupDetails>(protocol::DiscGetGroupDetailsRequest(0, {0}).Finish(), none).rc(), 0u);
  EXPECT_EQ(Answer<OrvDiscGetSystemDetails>(protocol::DiscGetSystemDetailsRequest(1, {0}).Finish(), none).rc(), 14u);
}

// ---------------------------------------------------------------------------
// Traces and block classes.

TEST_F(DiscCommandsTest, EveryHandlerTracesItsFirstLine) {
  // Tracing is stopped while the variables change and started again below with the new settings.
  diag::Trace::End();
  env_.SetEnv("ORV_DEBUG_LEVEL", "0x2");
  env_.SetEnv("ORV_DEBUG_CATEGORY", "0x80");
  // Screen output is what makes the lines visible to the stdout capture; the trace file is turned
  // off.
  env_.SetEnv("ORV_DEBUG_TO_SCREEN", "1");
  env_.SetEnv("ORV_DEBUG_TO_FILE", "0");
  // Without a topology the commands fail, but the handlers trace before they notice, so the line
  // still appears.
  const command::HandlerContext none;
  struct Case {
    std::function<void()> run;
    const char* line;
  };
  // The IDs are chosen to show the format: eight hex digits with leading zeros, in lower case, so
  // 0xAB reads 0x000000ab.
  const Case cases[] = {
      {[] { Answer<OrvDiscGetSupportedFeatures>(protocol::DiscGetSupportedFeaturesRequest().Finish()); },
       "\n***** OrvDiscGetSupportedFeatures."},
      {[&] { Answer<OrvDiscGetGroups>(protocol::DiscGetGroupsRequest(0x12, {}).Finish(), none); },
       "\n***** OrvDiscGetGroups: groupID = 0x00000012"},
      {[&] { Answer<OrvDiscGetSystemsByGroup>(protocol::DiscGetSystemsByGroupRequest(0xAB, {}).Finish(), none); },
       "\n***** OrvDiscGetSystemsByGroup: groupID = 0x000000ab"},
      {[&] {
         Answer<OrvDiscGetSystemsBySubsystems>(protocol::DiscGetSystemsBySubsystemsRequest(3, 4, {}).Finish(), none);
       },
       "\n***** OrvDiscGetSystemsBySubsystems: groupID = 0x00000003, subsystem = 0x00000004"},
      {[&] { Answer<OrvDiscGetGroupDetails>(protocol::DiscGetGroupDetailsRequest(5, {}).Finish(), none); },
       "\n***** OrvDiscGetGroupDetails: groupID = 0x00000005"},
      {[&] { Answer<OrvDiscGetSystemDetails>(protocol::DiscGetSystemDetailsRequest(6, {}).Finish(), none); },
       "\n***** OrvDiscGetSystemDetails: systemID = 0x00000006"},
      {[] { Answer<OrvDiscGetGroupDetailDesc>(protocol::DiscGetGroupDetailDescRequest(7).Finish()); },
       "\n***** OrvDiscGetGroupDetailDesc: groupDetailAttrib = 0x00000007"},
      {[] { Answer<OrvDiscGetSystemDetailDesc>(protocol::DiscGetSystemDetailDescRequest(8).Finish()); },
       "\n***** OrvDiscGetSystemDetailDesc: systemDetailAttrib = 0x00000008"},
  };
  diag::Trace::Start(nullptr);
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    c.run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // rfind with position 0 matches only at the very start, so it tests for a prefix and permits
    // further trace output after it.
    EXPECT_EQ(out.rfind(c.line, 0), 0u) << "first line of: " << out;
  }
  // Ends tracing again, so later tests do not print.
  diag::Trace::End();
}

TEST_F(DiscCommandsTest, WrongConstructionKindNamesTheClass) {
  // One request block serves all sixteen classes, because the test looks only at the kind passed
  // as the second argument: 1 for a request, 2 for a confirmation.
  const std::vector<uint8_t> request = protocol::DiscGetGroupsRequest(1, {0}).Finish();
  const void* b = request.data();
  struct Case {
    std::function<void()> make;
    const char* name;
  };
  // Requests made as confirmations, confirmations made as requests (owning, so nothing leaks).
  const Case cases[] = {
      {[b] { OrvDiscGetFeaturesReq x(b, 2, 1, 1); }, "OrvDiscGetFeaturesReq"},
      {[b] { OrvDiscGetGroupsReq x(b, 3, 1, 1); }, "OrvDiscGetGroupsReq"},
      {[b] { OrvDiscGetSystemsByGroupReq x(b, 2, 1, 1); }, "OrvDiscGetSystemsByGroupReq"},
      {[b] { OrvDiscGetSystemsBySubReq x(b, 2, 1, 1); }, "OrvDiscGetSystemsBySubReq"},
      {[b] { OrvDiscGetGroupDetailsReq x(b, 2, 1, 1); }, "OrvDiscGetGroupDetailsReq"},
      {[b] { OrvDiscGetSystemDetailsReq x(b, 2, 1, 1); }, "OrvDiscGetSystemDetailsReq"},
      {[b] { OrvDiscGetGroupDescReq x(b, 2, 1, 1); }, "OrvDiscGetGroupDescReq"},
      {[b] { OrvDiscGetSystemDescReq x(b, 2, 1, 1); }, "OrvDiscGetSystemDescReq"},
      {[b] { OrvDiscGetFeaturesCnf x(b, 1, 1, 1); }, "OrvDiscGetFeaturesCnf"},
      {[b] { OrvDiscGetGroupsCnf x(b, 1, 1, 1); }, "OrvDiscGetGroupsCnf"},
      {[b] { OrvDiscGetSystemsByGroupCnf x(b, 1, 1, 1); }, "OrvDiscGetSystemsByGroupCnf"},
      {[b] { OrvDiscGetSystemsBySubCnf x(b, 1, 1, 1); }, "OrvDiscGetSystemsBySubCnf"},
      {[b] { OrvDiscGetGroupDetailsCnf x(b, 1, 1, 1); }, "OrvDiscGetGroupDetailsCnf"},
      {[b] { OrvDiscGetSystemDetailsCnf x(b, 1, 1, 1); }, "OrvDiscGetSystemDetailsCnf"},
      {[b] { OrvDiscGetGroupDescCnf x(b, 1, 1, 1); }, "OrvDiscGetGroupDescCnf"},
      {[b] { OrvDiscGetSystemDescCnf x(b, 1, 1, 1); }, "OrvDiscGetSystemDescCnf"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    c.make();
    // The whole output is compared, so the message has to appear once, with its newline in front
    // and none at the end.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("\nIllegal constructor values for ") + c.name + " class");
  }
  // The right kinds print nothing.
  ::testing::internal::CaptureStdout();
  { OrvDiscGetGroupsReq req(b, 1, 1, 1); }
  { OrvDiscGetGroupsCnf cnf(b, 2, 1, 1); }
  // Covers both objects above, including their destructors, because each ends with its own braces.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(DiscCommandsTest, DetailListOutsideTheBlockReadsAsEmpty) {
  // The count says 1000 but the block carries two IDs. The dispatcher answers
  // such a request with 17 before any handler runs; the request class itself
  // never reads past the block either.
  std::vector<uint8_t> request = protocol::DiscGetGroupsRequest(1, {0, 2}).Finish();
  // The count field is addressed from the start of the subfunction, which begins after the header,
  // so the header length is needed to reach it.
  const uint32_t headerLen = protocol::hdr::kHeaderLen.GetOr(protocol::ByteView(request.data(), request.size()));
  // Shows that the list is read correctly first, so the empty result below can only come from the
  // changed count.
  OrvDiscGetGroupsReq whole(request.data(), 1, 1, 1);
  EXPECT_THAT(whole.detailIds(), ElementsAre(0u, 2u));
  protocol::layout::disc::list_req::kNumDetailAttribsReq.Put(
      protocol::MutableByteView(request.data(), request.size()).From(headerLen), 1000);
  OrvDiscGetGroupsReq req(request.data(), 1, 1, 1);
  // A count that does not fit gives no IDs at all; the two that are really there are not returned
  // as a shortened list.
  EXPECT_THAT(req.detailIds(), IsEmpty());
}

}  // namespace
}  // namespace orv::discovery
