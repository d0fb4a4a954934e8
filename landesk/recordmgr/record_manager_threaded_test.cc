// Two position blocks on one file, used by two threads at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "landesk/recordmgr/btrieve.h"
#include "landesk/recordmgr/inventory_files.h"
#include "landesk/recordmgr/record_manager.h"
#include "landesk/recordmgr/test_util.h"
#include "protocol/le.h"

namespace orv::recordmgr {
namespace {

using Block = std::array<uint8_t, kPositionBlockSize>;
// Together these give 40 * 6 = 240 records, the exact number each complete walk has to count.
constexpr uint32_t kMachines = 40;
constexpr uint32_t kItemsPerMachine = 6;

class RecordManagerThreadedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    std::unique_ptr<InventoryStore> store;
    ASSERT_TRUE(InventoryStore::Create(dir_.path(), &store).ok());
    ASSERT_TRUE(store->Begin().ok());
    for (uint32_t m = 1; m <= kMachines; ++m) {
      for (uint32_t i = 0; i < kItemsPerMachine; ++i) {
        // The value tells machine and item apart: machine 3, item 5 is stored as "305". That holds
        // while kItemsPerMachine stays at 100 or less.
        ASSERT_TRUE(store->AddItem(m, "Item " + std::to_string(i), std::to_string(m * 100 + i)).ok());
      }
    }
    // The store is destroyed when SetUp returns, so the tests reach the committed records through
    // rm_ alone.
    ASSERT_TRUE(store->Commit().ok());
  }

  uint16_t Open(Block* pb) {
    std::string path = dir_.File(kMachinesFileName);
    uint32_t len = 0;
    return rm_.Call(B_OPEN, pb->data(), nullptr, &len, path.data(), 255, 0);
  }

  // Walks every machine with Get Greater on key 0 and each machine's records with
  // Get Next; answers the number of records seen, or 0 on any surprise.
  uint32_t Walk(Block* pb) {
    // The walk starts above an all-zero key. Machine IDs begin at 1, so no record is passed over.
    uint8_t key[255] = {};
    uint8_t data[kMachineRecordLength];
    uint32_t len = sizeof data, seen = 0, machine = 0;
    uint16_t status = rm_.Call(B_GET_GREATER, pb->data(), data, &len, key, 255, 0);
    while (status == kStatusOk) {
      uint32_t id = 0;
      protocol::ByteView(data, sizeof data).U32(0, &id);
      // Equal IDs are expected, since each machine has six records in a row; only a step back is
      // an error. The 0 returned can't equal 240, so the caller counts a failure.
      if (id < machine) return 0;
      machine = id;
      ++seen;
      len = sizeof data;
      status = rm_.Call(B_GET_NEXT, pb->data(), data, &len, key, 255, 0);
    }
    return status == kStatusEndOfFile ? seen : 0;
  }

  // Members are destroyed in reverse order, so rm_ goes before the folder that holds its files.
  testing::TempDir dir_;
  RecordManager rm_;
};

TEST_F(RecordManagerThreadedTest, TwoBlocksOnOneFileWalkConcurrently) {
  Block a{}, b{};
  ASSERT_EQ(Open(&a), kStatusOk);
  ASSERT_EQ(Open(&b), kStatusOk);
  std::atomic<uint32_t> failures{0};
  // Each thread has its own position block; rm_ and the atomic counter are what they share. The
  // two threads make 40 walks in all.
  auto run = [&](Block* pb) {
    for (int round = 0; round < 20; ++round) {
      if (Walk(pb) != kMachines * kItemsPerMachine) ++failures;
    }
  };
  std::thread t1(run, &a), t2(run, &b);
  t1.join();
  t2.join();
  EXPECT_EQ(failures.load(), 0u);
  EXPECT_EQ(rm_.OpenCount(), 2u);
}

// One thread keeps opening and closing its own block while another walks.
TEST_F(RecordManagerThreadedTest, OpenAndCloseBesideAWalk) {
  Block walker{};
  ASSERT_EQ(Open(&walker), kStatusOk);
  std::atomic<bool> done{false};
  std::atomic<uint32_t> failures{0};
  std::thread churn([&] {
    Block pb{};
    while (!done.load()) {
      uint32_t len = 0;
      if (Open(&pb) != kStatusOk) ++failures;
      if (rm_.Call(B_CLOSE, pb.data(), nullptr, &len, nullptr, 255, 0) != kStatusOk) ++failures;
    }
  });
  for (int round = 0; round < 10; ++round) {
    if (Walk(&walker) != kMachines * kItemsPerMachine) ++failures;
  }
  // The flag is read only at the top of the loop, so the thread finishes its open and close pair
  // before it ends. That leaves the walker's block as the one still open.
  done = true;
  churn.join();
  EXPECT_EQ(failures.load(), 0u);
  EXPECT_EQ(rm_.OpenCount(), 1u);
}

// A stop from one thread while another walks: the walker sees records or status 3, nothing else.
TEST_F(RecordManagerThreadedTest, StopWhileAnotherThreadReads) {
  Block pb{};
  ASSERT_EQ(Open(&pb), kStatusOk);
  std::atomic<bool> started{false};
  std::atomic<uint32_t> bad{0};
  std::thread reader([&] {
    uint8_t key[255] = {};
    uint8_t data[kMachineRecordLength];
    for (;;) {
      uint32_t len = sizeof data;
      uint16_t s = rm_.Call(B_GET_GREATER, pb.data(), data, &len, key, 255, 0);
      // Set before the status is looked at, so the main thread stops waiting whatever the first
      // call answers, and the stop comes after at least one read.
      started = true;
      // This is the loop's only way out: reader.join() returns only once the stop has made calls
      // on this block answer so.
      if (s == kStatusFileNotOpen) return;
      if (s != kStatusOk && s != kStatusEndOfFile) ++bad;
      // Zeroing the first four bytes sends the next search back to the start, which keeps the
      // reader busy until the stop.
      if (s == kStatusEndOfFile) std::memset(key, 0, 4);
    }
  });
  while (!started.load()) std::this_thread::yield();
  uint32_t len = 0;
  EXPECT_EQ(rm_.Call(B_STOP, nullptr, nullptr, &len, nullptr, 255, 0), kStatusOk);
  reader.join();
  EXPECT_EQ(bad.load(), 0u);
  EXPECT_EQ(rm_.OpenCount(), 0u);
}

}  // namespace
}  // namespace orv::recordmgr
