// The node lock: the main thread rewrites a node's name, server name and osType
// (a placeholder name giving way, hasUser's findings) while another thread reads
// the node through its accessors and snapshots.
#include "discovery/topo_node.h"

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace orv::discovery {
namespace {

constexpr int kRounds = 20000;

// Round i writes server name "FS-<i>", name "PC-<i>", osType i % 5 and machine
// ID i, one setter after another: a reader may see a mix of two consecutive
// rounds, never a torn text.
TEST(TopoNodeThreadedTest, ReadersSeeWholeValuesWhileTheMainThreadRewrites) {
  topoNode node(kKindSystem, 1, kTypeWorkstation, "NOT-LOGGED-IN", "10.1.0.7");
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};

  std::thread reader([&] {
    int lastRound = -1;
    while (!done.load(std::memory_order_acquire) || reads.load() == 0) {
      const topoNode::Snapshot s = node.snapshot();
      const std::string name = node.name();
      const std::string server = node.serverName();
      const uint32_t os = node.osType();
      // Every text read is one that was written whole.
      ASSERT_TRUE(name == "NOT-LOGGED-IN" || name.rfind("PC-", 0) == 0) << name;
      ASSERT_TRUE(server.empty() || server.rfind("FS-", 0) == 0) << server;
      ASSERT_LE(os, kOsOs2);
      if (s.name.rfind("PC-", 0) == 0) {
        const int round = std::stoi(s.name.substr(3));
        // Rounds only move forward, and a snapshot's server name belongs to the
        // round of its name or to the next one (which sets the server name first).
        ASSERT_GE(round, lastRound);
        lastRound = round;
        ASSERT_TRUE(s.serverName == "FS-" + std::to_string(round) || s.serverName == "FS-" + std::to_string(round + 1))
            << s.name << " " << s.serverName;
      }
      node.mark();
      node.clearMark();
      reads.fetch_add(1);
    }
  });

  for (int i = 0; i < kRounds; ++i) {
    node.setServerName("FS-" + std::to_string(i));
    node.setName("PC-" + std::to_string(i));
    node.setOsType(static_cast<uint32_t>(i % 5));
    node.setMachineId(static_cast<uint32_t>(i));
    node.setFlags(static_cast<uint16_t>(node.flags() ^ kNodeLoggedOn));
  }
  done.store(true, std::memory_order_release);
  reader.join();

  EXPECT_GT(reads.load(), 0);
  const topoNode::Snapshot s = node.snapshot();
  EXPECT_EQ(s.name, "PC-" + std::to_string(kRounds - 1));
  EXPECT_EQ(s.serverName, "FS-" + std::to_string(kRounds - 1));
  EXPECT_EQ(s.machineId, static_cast<uint32_t>(kRounds - 1));
}

}  // namespace
}  // namespace orv::discovery
