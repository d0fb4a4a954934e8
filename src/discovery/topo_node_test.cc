/*
 * Exercises topoNode from a single thread: the fixed time that stands for a check never made, the
 * values a fresh node carries, the setters and the mark bit. Values written are read back through
 * snapshot() and the accessors. The fixed time is a local time, so its test switches the time zone
 * through ZoneGuard, which changes the whole process's environment until it goes out of scope.
 */
#include "discovery/topo_node.h"

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace orv::discovery {
namespace {

// Runs a test in a time zone of its choice and puts the process's one back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    // The old value is copied into a string because setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set at all, so the destructor can tell an unset variable from an empty
  // one.
  std::optional<std::string> saved_;
};

TEST(TopoNodeTest, NeverCheckedIsTheFixedLocalTime) {
  for (const char* tz : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "NZST-12NZDT"}) {
    // NeverChecked() runs anew under each zone; a value worked out once and cached would fail from
    // the second zone on.
    ZoneGuard zone(tz);
    const platform::LocalTime lt = platform::ToLocalTime(NeverChecked());
    EXPECT_EQ(lt.year, 1961) << tz;
    EXPECT_EQ(lt.month, 1) << tz;
    EXPECT_EQ(lt.day, 25) << tz;
    EXPECT_EQ(lt.hour, 12) << tz;
    EXPECT_EQ(lt.minute, 34) << tz;
    EXPECT_EQ(lt.second, 56) << tz;
    EXPECT_EQ(lt.millisecond, 0) << tz;
  }
  ZoneGuard zone("UTC0");
  // 1961-01-25 lies 3263 days before 1970-01-01 and 12:34:56 is 45296 seconds, so the result is
  // 45296 - 3263 * 86400 = -281877904.
  EXPECT_EQ(platform::Clock::to_time_t(NeverChecked()), -281877904);  // 1961-01-25 12:34:56 UTC
}

TEST(TopoNodeTest, NewNodeStartsWithItsInitialValues) {
  topoNode n(kKindSystem, 7, kTypeWorkstation, "PC-7", "10.1.0.7");
  EXPECT_EQ(n.kind(), kKindSystem);
  EXPECT_EQ(n.id(), 7u);
  EXPECT_EQ(n.type(), kTypeWorkstation);
  EXPECT_EQ(n.name(), "PC-7");
  EXPECT_EQ(n.address(), "10.1.0.7");
  const topoNode::Snapshot s = n.snapshot();
  EXPECT_EQ(s.name, "PC-7");
  EXPECT_EQ(s.serverName, "");
  EXPECT_EQ(s.osType, kOsNone);
  EXPECT_EQ(s.flags, 0);
  EXPECT_EQ(s.lastUserCheck, NeverChecked());
  EXPECT_EQ(s.machineId, 0u);
  EXPECT_FALSE(n.marked());
  EXPECT_FALSE(n.loggedOn());
}

TEST(TopoNodeTest, SettersAreSeenBySnapshot) {
  topoNode n(kKindSystem, 1, kTypeServer, "", "10.1.0.1");
  const platform::TimePoint t = platform::Clock::from_time_t(1797334800);
  n.setName("FS1");
  n.setServerName("FS1");
  n.setOsType(kOsWinNt);
  n.setFlags(kNodeLoggedOn);
  n.setLastUserCheck(t);
  n.setMachineId(42);
  const topoNode::Snapshot s = n.snapshot();
  EXPECT_EQ(s.name, "FS1");
  EXPECT_EQ(s.serverName, "FS1");
  EXPECT_EQ(s.osType, kOsWinNt);
  EXPECT_EQ(s.flags, kNodeLoggedOn);
  EXPECT_EQ(s.lastUserCheck, t);
  EXPECT_EQ(s.machineId, 42u);
  EXPECT_EQ(n.name(), "FS1");
  EXPECT_EQ(n.serverName(), "FS1");
  EXPECT_EQ(n.osType(), kOsWinNt);
  EXPECT_EQ(n.lastUserCheck(), t);
  EXPECT_EQ(n.machineId(), 42u);
}

// Marking touches the visited bit only; clearing it keeps the logged-on bit.
TEST(TopoNodeTest, MarkAndClearMarkTouchOnlyTheVisitedBit) {
  topoNode n(kKindSystem, 1, kTypeWorkstation, "PC-1", "10.1.0.1");
  // 0x8000 has no name among the node's flags; it shows that bits unknown to the node survive as
  // well.
  n.setFlags(kNodeLoggedOn | 0x8000);
  n.mark();
  EXPECT_TRUE(n.marked());
  EXPECT_EQ(n.flags(), kNodeLoggedOn | 0x8000 | kNodeVisited);
  n.mark();
  EXPECT_EQ(n.flags(), kNodeLoggedOn | 0x8000 | kNodeVisited);
  n.clearMark();
  EXPECT_FALSE(n.marked());
  EXPECT_TRUE(n.loggedOn());
  EXPECT_EQ(n.flags(), kNodeLoggedOn | 0x8000);
}

}  // namespace
}  // namespace orv::discovery
