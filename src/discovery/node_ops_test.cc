/*
 * Checks how hasUser and RunApplication drive a Desktop Manager node and what they write back to
 * the topoNode. A test builds a one-node ConsoleModel, wraps it in a counting proxy and pairs it
 * with a topoNode of the same address, since the address is what joins the two. The clock is a
 * fake that moves only when a test advances it, so a cached answer and a fresh query can be told
 * apart by the shared call counts.
 */
#include "discovery/node_ops.h"

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "discovery/discovery_testing.h"
#include "platform/env_fake.h"

namespace orv::discovery {
namespace {

using console::ConsoleModel;
using namespace std::chrono_literals;

// The counts are keyed by member id. hasUser reads the agent flag once in each check that is due
// and skips it otherwise, so this one tally equals the number of real checks.
constexpr platform::DISPID kAgentFlagId = 0x6001030A;

// The address here has to match the topoNode's, or the lookup finds nothing. "FS1" is the server
// name a successful check with an agent copies to the node.
ConsoleModel::Node Pc7(int32_t agent, std::string dosVersion) {
  ConsoleModel::Node n{"10.1.0.7", "PC-7", agent, "00000001:00A024123456", "10.1.0.7", "PC-7",
                       {{"ServerName1", "FS1"}, {"DOSVersion", std::move(dosVersion)}}, /*runApplication=*/true};
  return n;
}

// A Desktop Manager over one node, with every call to it counted.
class NodeOpsTest : public ::testing::Test {
 protected:
  // The start time only has to lie more than 30 minutes after NeverChecked(), so that the first
  // hasUser on a new workstation node is due.
  void SetUp() override { env_.SetFixedTime(platform::Clock::from_time_t(1797334800)); }

  // Every collection made within one test adds to the same counts_, so asked() is a total across
  // them.
  platform::DispatchPtr Collection(ConsoleModel::Node node) {
    auto model = std::make_shared<ConsoleModel>();
    model->AddNode(std::move(node));
    return testing::CountingProxy::Wrap(testing::NodeCollectionOf(model), counts_);
  }
  int asked() { return (*counts_)[kAgentFlagId]; }

  platform::FakeEnv env_;
  // Declared after env_ because it points to it: members are destroyed in reverse order, so the
  // override goes before the environment does.
  platform::ScopedCurrentEnv scoped_{&env_};
  std::shared_ptr<testing::CountingProxy::Counts> counts_ = std::make_shared<testing::CountingProxy::Counts>();
};

// The order of the search table decides, not the position in the text: "WIN NT over DOS" gives 1
// because "DOS" is tried first. The search is case-sensitive, so "win nt" gives 0.
TEST(OsTypeTest, FirstContainedNameWins) {
  struct Case {
    const char* text;
    uint32_t osType;
  } cases[] = {{"MS-DOS 6.22", 1}, {"WIN95", 2},  {"WIN NT 4.0", 3}, {"OS/2 Warp", 4},
               {"WIN NT over DOS", 1}, {"win nt", 0}, {"", 0},         {"WIN98", 0}};
  for (const Case& c : cases) EXPECT_EQ(OsTypeFromDosVersion(c.text), c.osType) << c.text;
  EXPECT_STREQ(OsTypeName(1), "WINDOWS");
  EXPECT_STREQ(OsTypeName(2), "WINDOWS_9X");
  EXPECT_STREQ(OsTypeName(3), "WINDOWS_NT");
  EXPECT_STREQ(OsTypeName(4), "OS2");
  EXPECT_EQ(OsTypeName(0), nullptr);
  EXPECT_EQ(OsTypeName(5), nullptr);
}

TEST_F(NodeOpsTest, WorkstationStates) {
  struct Case {
    int32_t agent;
    const char* dosVersion;
    bool loggedOn;
    uint32_t osType;
    const char* serverName;
  } cases[] = {
      {1, "WIN NT 4.0", true, 3, "FS1"},
      {1, "DOS 7 with WIN NT", true, 1, "FS1"},
      {1, "BeOS", true, 0, "FS1"},
      // No user agent: no user, no operating system, and the server name learnt
      // before stays.
      {0, "WIN NT 4.0", false, 0, "OLD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosVersion);
    platform::DispatchPtr nodes = Collection(Pc7(c.agent, c.dosVersion));
    topoNode node(kKindSystem, 7, kTypeWorkstation, "PC-7", "10.1.0.7");
    // The old values differ from what a check should leave, so a missing write shows. Both flag
    // bits are set beforehand so that the row without an agent proves the whole word goes, not
    // just the logged-on bit.
    node.setServerName("OLD");
    node.setOsType(kOsOs2);
    node.setFlags(kNodeVisited | kNodeLoggedOn);
    // Starts as the opposite of the expected answer, so a call that never writes its output fails
    // the test.
    bool loggedOn = !c.loggedOn;
    ASSERT_TRUE(hasUser(&node, testing::DmNodeOf(nodes, "10.1.0.7"), &loggedOn).ok());
    EXPECT_EQ(loggedOn, c.loggedOn);
    EXPECT_EQ(node.loggedOn(), c.loggedOn);
    EXPECT_EQ(node.osType(), c.osType);
    EXPECT_EQ(node.serverName(), c.serverName);
    // Without an agent the whole flags word is cleared; with one only 0x4 is set.
    EXPECT_EQ(node.flags(), c.agent ? (kNodeVisited | kNodeLoggedOn) : 0);
    EXPECT_EQ(node.lastUserCheck(), env_.Now());
  }
}

// Asked at most once per 30 minutes (strictly more than 30 since the last check).
TEST_F(NodeOpsTest, ThirtyMinuteCache) {
  platform::DispatchPtr nodes = Collection(Pc7(1, "WIN95"));
  platform::DispatchPtr dm = testing::DmNodeOf(nodes, "10.1.0.7");
  topoNode node(kKindSystem, 1, kTypeWorkstation, "PC-7", "10.1.0.7");
  bool loggedOn = false;
  ASSERT_TRUE(hasUser(&node, dm, &loggedOn).ok());
  EXPECT_TRUE(loggedOn);
  EXPECT_EQ(asked(), 1);

  // Between checks the node answers: even a cleared bit is believed.
  env_.AdvanceTime(30min);
  // Exactly 30 minutes have passed, which is not more than the interval, so the next call reads
  // this zero instead of asking.
  node.setFlags(0);
  ASSERT_TRUE(hasUser(&node, dm, &loggedOn).ok());
  EXPECT_FALSE(loggedOn);
  EXPECT_EQ(asked(), 1);

  // Now 31 minutes after the first check: the cached answer did not move lastUserCheck. The check
  // is due again and sets the logged-on bit anew.
  env_.AdvanceTime(1min);
  ASSERT_TRUE(hasUser(&node, dm, &loggedOn).ok());
  EXPECT_TRUE(loggedOn);
  EXPECT_EQ(asked(), 2);
  EXPECT_EQ(node.osType(), kOsWin95);
}

// The node has never been checked and has a Desktop Manager node, so its type alone keeps it from
// being asked. The answer then comes from its flags, which are 0.
TEST_F(NodeOpsTest, ServerIsNeverAsked) {
  platform::DispatchPtr nodes = Collection(Pc7(1, "WIN NT"));
  topoNode server(kKindSystem, 1, kTypeServer, "PC-7", "10.1.0.7");
  bool loggedOn = true;
  ASSERT_TRUE(hasUser(&server, testing::DmNodeOf(nodes, "10.1.0.7"), &loggedOn).ok());
  EXPECT_FALSE(loggedOn);
  EXPECT_EQ(asked(), 0);
  EXPECT_EQ(server.osType(), kOsNone);
  EXPECT_EQ(server.lastUserCheck(), NeverChecked());
}

// A failing member call leaves the node as it was and is returned.
TEST_F(NodeOpsTest, FailingMemberLeavesNodeAlone) {
  ConsoleModel::Node n = Pc7(1, "WIN NT");
  // The agent flag still reads well and the failure comes at the first named value. hasUser writes
  // to the node only after all its reads succeed, hence the untouched fields below.
  n.fail = {"Value"};
  platform::DispatchPtr nodes = Collection(std::move(n));
  topoNode node(kKindSystem, 1, kTypeWorkstation, "PC-7", "10.1.0.7");
  bool loggedOn = false;
  Status s = hasUser(&node, testing::DmNodeOf(nodes, "10.1.0.7"), &loggedOn);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("Node.Value"), std::string::npos) << s.ToString();
  EXPECT_EQ(node.lastUserCheck(), NeverChecked());
  EXPECT_EQ(node.flags(), 0);
  EXPECT_EQ(node.serverName(), "");
}

TEST_F(NodeOpsTest, HasUserTraces) {
  platform::DispatchPtr nodes = Collection(Pc7(1, "WIN NT"));
  platform::DispatchPtr dm = testing::DmNodeOf(nodes, "10.1.0.7");
  // The name differs from the address, so the expected text shows that the trace prints the
  // address.
  topoNode node(kKindSystem, 1, kTypeWorkstation, "PC-7 (console)", "10.1.0.7");
  bool loggedOn = false;
  testing::TraceCapture capture(&env_, "0x8", "0x80");
  ASSERT_TRUE(hasUser(&node, dm, &loggedOn).ok());
  // The clock has not moved, so this call is answered from the node and traces its entry line
  // only.
  ASSERT_TRUE(hasUser(&node, dm, &loggedOn).ok());
  const std::string out = capture.Stop();
  EXPECT_NE(out.find("\n=>hasUser:  topoNode = 10.1.0.7, OLE = PC-7\n  hasUser:  topoNode updated"
                     "\n=>hasUser:  topoNode = 10.1.0.7, OLE = PC-7"),
            std::string::npos)
      << out;
  // Searching from one past the first "updated" finds a second one if the repeated call had
  // updated the node.
  EXPECT_EQ(out.find("updated", out.find("updated") + 1), std::string::npos) << out;
}

TEST_F(NodeOpsTest, RunApplication) {
  platform::DispatchPtr nodes = Collection(Pc7(1, "WIN NT"));
  topoNode node(kKindSystem, 5, kTypeWorkstation, "PC-7", "10.1.0.7");
  node.setServerName("FS1");
  node.setOsType(kOsWinNt);
  bool started = false;
  testing::TraceCapture capture(&env_, "0x8", "0x80");
  ASSERT_TRUE(RunApplication(&node, nodes, "agent.exe /x", &started).ok());
  EXPECT_TRUE(started);
  const std::string out = capture.Stop();
  EXPECT_NE(out.find("\n=>RunApplication:  PC-7 (0x00000005) - server = FS1, osType = 3"
                     "\n  RunApplication:  cmdLine = agent.exe /x"
                     "\n  RunApplication:  topoNode = 10.1.0.7, OLE = PC-7"),
            std::string::npos)
      << out;

  // Desktop Manager does not know the system: nothing starts, no failure.
  topoNode stranger(kKindSystem, 6, kTypeWorkstation, "PC-X", "10.1.0.99");
  // Set to true so that the false below must come from the call, which clears it before looking up
  // the node.
  started = true;
  ASSERT_TRUE(RunApplication(&stranger, nodes, "agent.exe", &started).ok());
  EXPECT_FALSE(started);

  // No node collection at all (Desktop Manager did not start): a failure.
  EXPECT_FALSE(RunApplication(&node, platform::DispatchPtr(), "agent.exe", &started).ok());
}

// Here the node is found and its name read; only the start itself fails, and started must still
// end up false.
TEST_F(NodeOpsTest, RunApplicationFailure) {
  ConsoleModel::Node n = Pc7(1, "WIN NT");
  n.fail = {"RunApplication"};
  platform::DispatchPtr nodes = Collection(std::move(n));
  topoNode node(kKindSystem, 5, kTypeWorkstation, "PC-7", "10.1.0.7");
  bool started = true;
  Status s = RunApplication(&node, nodes, "agent.exe", &started);
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(started);
}

}  // namespace
}  // namespace orv::discovery
