// The discovery commands as a broker meets them: the real provider over the
// console stand-in, which reads `$ORV_PREFIX/console.json` at every call (so a
// test changes the site by rewriting the file while the provider runs), and the
// landscape's inventory database for machine IDs and machine values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "discovery/disc_reply_testing.h"
#include "protocol/attrib.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/requests.h"
#include "protocol/strings.h"
#include "tests/landscape_fixture.h"

namespace orv::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The test site. Addresses 10.1.0.1 to 10.1.0.6 are the inventory's machines
// (examples/landscape/inventory.json); ADMIN-PC (machine 1) has a user.
//   Sales
//     FS1 (server 10.1.0.101)
//       ADMIN-PC (10.1.0.1)
//     Sales East
//       PC-ROE (10.1.0.2)
//     <name3> (10.1.0.3)
//   Admin
//     PC-GARCIA (10.1.0.4)
//     <extra workstations>
struct Site {
  // The workstation at 10.1.0.3. It has no entry under "nodes", so the console knows it only as a
  // member of its group.
  std::string name3 = "NOT-LOGGED-IN";
  std::string adminDosVersion = "WIN NT 4.0";
  int adminAgent = 1;
  std::string adminFail;      // a node member of ADMIN-PC that fails
  std::string groupListFail;  // a group list member that fails
  std::vector<std::string> extraAdminMembers;

  // Builds the text by pasting the members in unescaped, so a name or value must not contain
  // quotes or backslashes.
  std::string Json() const {
    std::string admin = R"({"workstation": "PC-GARCIA", "address": "10.1.0.4"})";
    for (size_t i = 0; i < extraAdminMembers.size(); ++i)
      admin += R"(, {"workstation": ")" + extraAdminMembers[i] + R"(", "address": "10.1.0.)" + std::to_string(5 + i) +
               R"("})";
    std::string j = R"({"groups": [
  {"name": "Sales", "members": [
    {"server": "FS1", "address": "10.1.0.101", "members": [{"workstation": "ADMIN-PC", "address": "10.1.0.1"}]},
    {"group": "Sales East", "members": [{"workstation": "PC-ROE", "address": "10.1.0.2"}]},
    {"workstation": ")" + name3 + R"(", "address": "10.1.0.3"}]},
  {"name": "Admin", "members": [)" + admin + R"(]}],
 "nodes": {
  "10.1.0.101": {"name": "FS1", "agent": 1, "values": {"ServerName1": "FS1", "DOSVersion": "NetWare 4.11"},
                 "tcpip": "10.1.0.101", "ipx": "00000001:000000000001", "netbios": "FS1"},
  "10.1.0.1": {"name": "ADMIN-PC", "agent": )" + std::to_string(adminAgent) + R"(,
               "values": {"ServerName1": "FS1", "DOSVersion": ")" + adminDosVersion + R"("},
               "tcpip": "10.1.0.1", "ipx": "00000001:00A024100001", "netbios": "ADMIN-PC")";
    // Goes inside ADMIN-PC's still open object, which the next line closes. The failure therefore
    // concerns this node alone, unlike the one for the group list at the top level of the file.
    if (!adminFail.empty()) j += R"(, "fail": [")" + adminFail + R"("])";
    j += R"(},
  "10.1.0.2": {"name": "PC-ROE", "agent": 0, "values": {"DOSVersion": "WIN95"}, "tcpip": "10.1.0.2"}
 })";
    if (!groupListFail.empty()) j += R"(, "fail": {"GroupList": [")" + groupListFail + R"("]})";
    return j + "}\n";
  }
};

using discovery::testing::Records;
using discovery::testing::Reply;
using discovery::testing::Show;

// The values of a group or system details confirmation, as text.
std::vector<std::string> Values(const Reply& r) { return Show(discovery::testing::DetailValues(r)); }

// "label (type)" of every record asked for with details 0 and 2, by ID.
std::map<uint32_t, std::string> Labels(const Reply& r) {
  // The map sorts by ID, so tests that use ElementsAre on it see the order of the IDs, not that of
  // the records in the reply.
  std::map<uint32_t, std::string> out;
  for (const auto& rec : Records(r)) {
    std::string s;
    // Joins the values with single spaces, which gives texts such as "0='Sales' 2=4".
    for (const auto& v : rec.values) s += (s.empty() ? "" : " ") + Show(v);
    out[rec.id] = s;
  }
  return out;
}

// Runs the provider against a site that a test can replace at any time. Most checks compare names
// and IDs from successive walks, and the helpers below send real requests, so calling them also
// makes the provider hand out IDs.
class DiscoveryE2eTest : public LandscapeTest {
 protected:
  // The landscape starts with the default site. Tests change a copy and pass it to ChangeSite, so
  // `site_` keeps the initial state and can be written back.
  LandscapeOptions Options() const override {
    LandscapeOptions o;
    o.console = site_.Json();
    return o;
  }

  Reply Ask(const std::vector<uint8_t>& request) { return Reply{Confirm(request)}; }

  // Rewrites the console while the provider runs.
  void ChangeSite(const Site& site) {
    // The stream writes out its buffer and closes when the method returns, so the next request
    // finds the complete file.
    std::ofstream out(landscape_->prefix() + "/console.json", std::ios::trunc);
    out << site.Json();
    ASSERT_TRUE(out.good());
  }

  // The provider keeps its ID files in the directory it was loaded from.
  std::string StoreFile(const char* name) const {
    return (fs::path(landscape_->providerPath()).parent_path() / name).string();
  }

  // Name -> ID of the records of a list confirmation asked for with detail 0.
  std::map<std::string, uint32_t> Ids(const Reply& r) {
    // An EXPECT does not stop the method, so an error reply marks the test as failed and whatever
    // records it has are still collected.
    EXPECT_EQ(r.rc(), 0u);
    std::map<std::string, uint32_t> out;
    for (const auto& rec : Records(r)) {
      // Requests with detail 0 alone bring one value per record, the name. The test for an empty
      // list below guards the access, since this check does not end the loop.
      EXPECT_EQ(rec.values.size(), 1u);
      if (!rec.values.empty()) out[protocol::Utf16ToAnsi(rec.values[0].text)] = rec.id;
    }
    return out;
  }
  // Parent 0 stands for the root and gives the top-level groups.
  std::map<std::string, uint32_t> Groups(uint32_t parent) {
    return Ids(Ask(protocol::DiscGetGroupsRequest(parent, {0}).Finish()));
  }
  std::map<std::string, uint32_t> Systems(uint32_t group) {
    return Ids(Ask(protocol::DiscGetSystemsByGroupRequest(group, {0}).Finish()));
  }
  // Every ID the site has, by "g:" or "s:" and name.
  std::map<std::string, uint32_t> WholeSite() {
    // The prefixes are needed because a server is in both lists: FS1 is a group and a system, each
    // with an ID of its own.
    std::map<std::string, uint32_t> all;
    std::vector<uint32_t> pending;
    for (const auto& [name, id] : Groups(0)) {
      all["g:" + name] = id;
      pending.push_back(id);
    }
    // Walks the tree level by level. The loop goes by index because `pending` grows while it runs,
    // which would invalidate iterators.
    for (size_t i = 0; i < pending.size(); ++i) {
      // emplace reports whether the name is new; a group met before is not queued again, so the
      // walk ends even if a group turns up twice.
      for (const auto& [name, id] : Groups(pending[i]))
        if (all.emplace("g:" + name, id).second) pending.push_back(id);
      for (const auto& [name, id] : Systems(pending[i])) all["s:" + name] = id;
    }
    return all;
  }

  uint32_t SystemId(const std::string& group, const std::string& name) {
    // FS1 is not a top-level group, so it is looked up among the members of Sales. An unknown
    // group makes at() throw, which ends the test.
    const uint32_t g = group == "FS1" ? Groups(Groups(0).at("Sales")).at("FS1") : Groups(0).at(group);
    const auto systems = Systems(g);
    auto it = systems.find(name);
    EXPECT_NE(it, systems.end()) << name;
    // The EXPECT above does not return, so a missing system needs a value here; 0 avoids
    // dereferencing the end iterator.
    return it == systems.end() ? 0 : it->second;
  }

  Reply SystemDetails(uint32_t id, const std::vector<uint32_t>& details) {
    return Ask(protocol::DiscGetSystemDetailsRequest(id, details).Finish());
  }

  Site site_;
};

// ---------------------------------------------------------------------------
// Identifiers.

TEST_F(DiscoveryE2eTest, IdsStartAtOneAndSurviveARestart) {
  EXPECT_FALSE(fs::exists(StoreFile("LDgroup.orv")));
  EXPECT_FALSE(fs::exists(StoreFile("LDsystem.orv")));
  // The map sorts by name, so Admin stands first although Sales, the first in the site, got ID 1.
  EXPECT_THAT(Groups(0), ElementsAre(std::pair<const std::string, uint32_t>("Admin", 2),
                                     std::pair<const std::string, uint32_t>("Sales", 1)));
  // Admin is walked before Sales on purpose: PC-GARCIA gets system ID 1 because it is met first,
  // not because of its place in the site.
  EXPECT_THAT(Systems(2), ElementsAre(std::pair<const std::string, uint32_t>("PC-GARCIA", 1)))
      << "the first system met";
  const auto first = WholeSite();
  EXPECT_EQ(first.size(), 9u) << "4 groups (FS1 among them) and 5 systems";
  ASSERT_TRUE(fs::exists(StoreFile("LDgroup.orv")));
  ASSERT_TRUE(fs::exists(StoreFile("LDsystem.orv")));

  // The landscape stays as it is, so the new provider finds the two files the first one wrote.
  host_.Unload();
  Status s = LoadProvider();
  ASSERT_TRUE(s.ok()) << s.ToString();
  // Walked in another order, so that new IDs would differ.
  EXPECT_EQ(Systems(first.at("g:Sales")),
            (std::map<std::string, uint32_t>{{"FS1", first.at("s:FS1")},
                                             {"NOT-LOGGED-IN", first.at("s:NOT-LOGGED-IN")}}));
  EXPECT_EQ(WholeSite(), first);
}

// A file appears only once its store has handed out an ID. The group file proves that the walk ran
// at all, so the absence of the system file means something.
TEST_F(DiscoveryE2eTest, StoreThatGaveNoIdWritesNoFile) {
  // The root walk without 0x01 gives group IDs only.
  EXPECT_EQ(Groups(0).size(), 2u);
  EXPECT_TRUE(fs::exists(StoreFile("LDgroup.orv")));
  EXPECT_FALSE(fs::exists(StoreFile("LDsystem.orv")));
  host_.Unload();
  EXPECT_FALSE(fs::exists(StoreFile("LDsystem.orv"))) << "nor at shutdown";
}

TEST_F(DiscoveryE2eTest, NotLoggedInNameIsReplacedOnce) {
  const uint32_t sales = Groups(0).at("Sales");
  const uint32_t id = Systems(sales).at("NOT-LOGGED-IN");
  Site s = site_;
  s.name3 = "PC-DOE";
  ChangeSite(s);
  EXPECT_EQ(Systems(sales).at("PC-DOE"), id) << "the console's new name";
  // The placeholder comes back in its other spelling, with underscores, and must not replace the
  // real name.
  s.name3 = "NOT_LOGGED_IN";
  ChangeSite(s);
  EXPECT_EQ(Systems(sales).at("PC-DOE"), id) << "a real name stays";
  EXPECT_THAT(Values(SystemDetails(id, {0})), ElementsAre("0='PC-DOE'"));
}

// ---------------------------------------------------------------------------
// Walks.

TEST_F(DiscoveryE2eTest, RootWalkReportsTopLevelGroupsOnly) {
  Reply r = Ask(protocol::DiscGetGroupsRequest(0, {0, 2}).Finish());
  ASSERT_EQ(r.rc(), 0u);
  EXPECT_THAT(Labels(r), ElementsAre(std::pair<const uint32_t, std::string>(1, "0='Sales' 2=4"),
                                     std::pair<const uint32_t, std::string>(2, "0='Admin' 2=4")));
  // One record per group: 16 + the label (12 + 4 + 2 * 6) + the type (16).
  for (const auto& rec : Records(r)) EXPECT_EQ(rec.length, 60u);
}

// In detail 2 a server has type 0 in both lists, a plain group 4 and a workstation 7.
TEST_F(DiscoveryE2eTest, ServerIsReportedOnceAsSystemAndOnceAsGroup) {
  const uint32_t sales = Groups(0).at("Sales");
  Reply groups = Ask(protocol::DiscGetGroupsRequest(sales, {0, 2}).Finish());
  ASSERT_EQ(groups.rc(), 0u);
  std::vector<std::string> groupLabels;
  // Stays 0 if FS1 is not found. The check further down is needed because 0 as a group would mean
  // the root.
  uint32_t fs1Group = 0;
  for (const auto& [id, label] : Labels(groups)) {
    groupLabels.push_back(label);
    if (label == "0='FS1' 2=0") fs1Group = id;
  }
  EXPECT_THAT(groupLabels, ElementsAre("0='FS1' 2=0", "0='Sales East' 2=4"));

  Reply systems = Ask(protocol::DiscGetSystemsByGroupRequest(sales, {0, 2}).Finish());
  ASSERT_EQ(systems.rc(), 0u);
  std::vector<std::string> systemLabels;
  for (const auto& [id, label] : Labels(systems)) systemLabels.push_back(label);
  EXPECT_THAT(systemLabels, ElementsAre("0='FS1' 2=0", "0='NOT-LOGGED-IN' 2=7"));

  // The server's group holds the workstations attached to it.
  ASSERT_NE(fs1Group, 0u);
  EXPECT_THAT(Labels(Ask(protocol::DiscGetSystemsByGroupRequest(fs1Group, {0, 2}).Finish())),
              ElementsAre(std::pair<const uint32_t, std::string>(SystemId("FS1", "ADMIN-PC"), "0='ADMIN-PC' 2=7")));
}

TEST_F(DiscoveryE2eTest, UnknownGroupIsInvalidGroupId) {
  // The walk gives out the IDs 1 and 2 first, so that 99 is tested against a store with entries
  // and not an empty one.
  Groups(0);
  EXPECT_EQ(Ask(protocol::DiscGetGroupsRequest(99, {0}).Finish()).rc(), protocol::ORV_INVALID_GROUP_ID);
  EXPECT_EQ(Ask(protocol::DiscGetSystemsByGroupRequest(99, {0}).Finish()).rc(), protocol::ORV_INVALID_GROUP_ID);
  EXPECT_EQ(Ask(protocol::DiscGetSystemsBySubsystemsRequest(99, 1, {0}).Finish()).rc(),
            protocol::ORV_INVALID_GROUP_ID);
  EXPECT_EQ(Ask(protocol::DiscGetGroupDetailsRequest(99, {0}).Finish()).rc(), protocol::ORV_INVALID_GROUP_ID);
  EXPECT_EQ(SystemDetails(99, {0}).rc(), protocol::ORV_INVALID_SYSTEM_ID);
  // The counterpart to the failures above: the same command with a known ID succeeds.
  Reply r = Ask(protocol::DiscGetGroupDetailsRequest(Groups(0).at("Sales"), {0, 2}).Finish());
  EXPECT_EQ(r.rc(), 0u);
  EXPECT_THAT(Values(r), ElementsAre("0='Sales'", "2=4"));
}

TEST_F(DiscoveryE2eTest, SiteChangesWhileTheProviderRuns) {
  const uint32_t admin = Groups(0).at("Admin");
  // Fixes PC-GARCIA's ID before the change, so the second walk can show that old systems keep
  // theirs.
  const auto before = Systems(admin);
  ASSERT_EQ(before.size(), 1u);
  Site s = site_;
  s.extraAdminMembers = {"PC-NOVAK"};
  ChangeSite(s);
  const auto after = Systems(admin);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after.at("PC-GARCIA"), before.at("PC-GARCIA"));
  EXPECT_GT(after.at("PC-NOVAK"), before.at("PC-GARCIA")) << "a new ID";
}

// ---------------------------------------------------------------------------
// Fixed answers.

TEST_F(DiscoveryE2eTest, FeaturesAndDescriptions) {
  Reply f = Ask(protocol::DiscGetSupportedFeaturesRequest().Finish());
  EXPECT_EQ(f.rc(), 0u);
  EXPECT_EQ(f.subFuncLen(), 128u);
  EXPECT_EQ(f.U32(24), 52u);
  EXPECT_EQ(f.U32(40), 84u);
  EXPECT_EQ(f.U32(48), 92u);
  // The list of system details begins at 92, the offset read in the line above. Its ninth entry of
  // 4 bytes lies at 92 + 32 = 124 and ends at 128, the length of the block.
  EXPECT_EQ(f.U32(92 + 4 * 8), 22u) << "the last system detail";

  Reply g = Ask(protocol::DiscGetGroupDetailDescRequest(0).Finish());
  EXPECT_EQ(g.rc(), 0u);
  EXPECT_EQ(g.subFuncLen(), 106u);
  // The first string begins at 28 and takes 4 bytes for its count and 2 * 11 for its characters,
  // which leads to the second one at 54.
  EXPECT_EQ(g.U32(16), 28u);
  EXPECT_EQ(g.U32(20), 54u);
  EXPECT_EQ(g.U32(24), 100u);
  EXPECT_EQ(g.U32(28), 11u) << "\"Group Name\" with its terminator";

  Reply s = Ask(protocol::DiscGetSystemDetailDescRequest(7).Finish());
  EXPECT_EQ(s.rc(), protocol::ORV_GENERAL_FAILURE);
  // The failing reply ends at 28, just where the strings begin in a good one.
  EXPECT_EQ(s.subFuncLen(), 28u);
}

// ---------------------------------------------------------------------------
// System details.

TEST_F(DiscoveryE2eTest, LoggedOnWorkstationWithMachineId) {
  const uint32_t id = SystemId("FS1", "ADMIN-PC");
  Reply r = SystemDetails(id, {5});
  ASSERT_EQ(r.rc(), 0u);
  EXPECT_EQ(r.U32(16), id);
  // The number of values, not of details: the single detail 5 brings four of them.
  EXPECT_EQ(r.U32(20), 4u);
  EXPECT_THAT(Values(r), ElementsAre("5=1", "5=2", "5=3", "5=4"));
  // The inventory's values of machine 1.
  EXPECT_THAT(Values(SystemDetails(id, {1, 13, 26, 7, 8, 9})),
              ElementsAre("1='Network Administrator'", "13='FS1/SYS'", "26='ix86'", "7='10.1.0.1'",
                          "8='00000001:00A024100001'", "9=#ADMIN-PC"));
  // Workstations that Desktop Manager does not know: no user, no addresses.
  EXPECT_THAT(Values(SystemDetails(SystemId("Sales", "NOT-LOGGED-IN"), {3, 5, 7})), ElementsAre("3=2", "5=1", "5=2"));
  // Detail 7 was asked for but is absent from the reply: a detail without an answer is left out,
  // not sent empty.
  EXPECT_THAT(Values(SystemDetails(SystemId("Admin", "PC-GARCIA"), {3, 5, 7})), ElementsAre("3=2", "5=1", "5=2"));
}

TEST_F(DiscoveryE2eTest, OperatingSystemBeforeAndAfterTheUserCheck) {
  const uint32_t id = SystemId("FS1", "ADMIN-PC");
  // Details are worked through in the order of the request. Detail 22 depends on the user check
  // that detail 3 makes, so asked first it has nothing to give; with 3 before it, the value is
  // there.
  EXPECT_THAT(Values(SystemDetails(id, {22, 3})), ElementsAre("3=3")) << "22 before any user check";
  EXPECT_THAT(Values(SystemDetails(id, {3, 22})), ElementsAre("3=3", "22='WINDOWS_NT'"));
}

TEST_F(DiscoveryE2eTest, UserCheckIsKeptWithinThirtyMinutes) {
  const uint32_t id = SystemId("FS1", "ADMIN-PC");
  // This request makes the check whose result the rest of the test must keep seeing.
  EXPECT_THAT(Values(SystemDetails(id, {3, 22})), ElementsAre("3=3", "22='WINDOWS_NT'"));
  Site s = site_;
  // A value from another system, so a fresh check could not give WINDOWS_NT by chance.
  s.adminDosVersion = "OS/2 WARP 4.0";
  ChangeSite(s);
  EXPECT_THAT(Values(SystemDetails(id, {3, 22, 5})), ElementsAre("3=3", "22='WINDOWS_NT'", "5=1", "5=2", "5=3", "5=4"))
      << "Desktop Manager is asked again only after 30 minutes";
  // Now the agent is gone as well. Both the detail and the query by subsystem 3 must still answer
  // from the earlier check.
  s.adminAgent = 0;
  ChangeSite(s);
  EXPECT_THAT(Values(SystemDetails(id, {3})), ElementsAre("3=3"));
  const uint32_t fs1 = Groups(Groups(0).at("Sales")).at("FS1");
  Reply sub = Ask(protocol::DiscGetSystemsBySubsystemsRequest(fs1, 3, {0}).Finish());
  EXPECT_EQ(Records(sub).size(), 1u);
}

TEST_F(DiscoveryE2eTest, SystemsBySubsystem) {
  const uint32_t sales = Groups(0).at("Sales");
  const uint32_t fs1 = Groups(sales).at("FS1");
  // Expects success on every call, so a subsystem without systems, or one the provider does not
  // have such as 7, must give an empty list and not an error. An unknown group is an error
  // instead.
  auto names = [&](uint32_t group, uint32_t subsystem) {
    Reply r = Ask(protocol::DiscGetSystemsBySubsystemsRequest(group, subsystem, {0}).Finish());
    EXPECT_EQ(r.rc(), 0u);
    std::vector<std::string> out;
    for (const auto& rec : Records(r)) out.push_back(protocol::Utf16ToAnsi(rec.values.at(0).text));
    return out;
  };
  EXPECT_THAT(names(sales, 1), ElementsAre("FS1", "NOT-LOGGED-IN"));
  EXPECT_THAT(names(sales, 2), ElementsAre("NOT-LOGGED-IN")) << "10.1.0.3 is machine 3; the server is no machine";
  EXPECT_THAT(names(sales, 3), IsEmpty());
  EXPECT_THAT(names(fs1, 4), ElementsAre("ADMIN-PC"));
  EXPECT_THAT(names(fs1, 7), IsEmpty());
}

// ---------------------------------------------------------------------------
// Failures.

TEST_F(DiscoveryE2eTest, FailingDesktopManagerMemberAnswersAccessErrorAndTheProviderGoesOn) {
  // The ID is fetched while the console still works, so only the request under test meets the
  // failure.
  const uint32_t id = SystemId("FS1", "ADMIN-PC");
  Site s = site_;
  s.adminFail = "TCPIPAddress";
  ChangeSite(s);
  // Detail 0 could be answered without the failing member, yet the reply must carry no values at
  // all instead of half of them.
  Reply r = SystemDetails(id, {0, 7});
  EXPECT_EQ(r.rc(), protocol::ORV_PROVIDER_ACCESS_ERROR);
  EXPECT_EQ(r.U32(20), 0u) << "no values";
  // The same failure met inside a walk over the group's systems, where detail 7 is read for each
  // record.
  EXPECT_EQ(Ask(protocol::DiscGetSystemsByGroupRequest(Groups(Groups(0).at("Sales")).at("FS1"), {7}).Finish()).rc(),
            protocol::ORV_PROVIDER_ACCESS_ERROR);
  // The next commands work.
  EXPECT_THAT(Values(SystemDetails(id, {0})), ElementsAre("0='ADMIN-PC'"));
  EXPECT_EQ(Ask(protocol::DiscGetSupportedFeaturesRequest().Finish()).rc(), 0u);
}

TEST_F(DiscoveryE2eTest, FailingConsoleMemberAnswersAccessErrorAndTheNextWalkWorks) {
  // Needed twice: it supplies the ID of Sales for the failing request, and it is compared with the
  // walk after the recovery.
  const auto before = Groups(0);
  Site s = site_;
  s.groupListFail = "Item";
  ChangeSite(s);
  EXPECT_EQ(Ask(protocol::DiscGetGroupsRequest(0, {0}).Finish()).rc(), protocol::ORV_PROVIDER_ACCESS_ERROR);
  EXPECT_EQ(Ask(protocol::DiscGetSystemsByGroupRequest(before.at("Sales"), {0}).Finish()).rc(),
            protocol::ORV_PROVIDER_ACCESS_ERROR);
  // `site_` was never changed, so this restores the working console.
  ChangeSite(site_);
  EXPECT_EQ(Groups(0), before) << "the walk (and its mutex) is free again";
}

}  // namespace
}  // namespace orv::e2e
