/*
 * Checks both ways a 32-bit callback reference becomes a function again: the table, which numbers
 * functions on a 64-bit build, and CallbackAtAddress, which accepts an address only where memory
 * is executable. Outside the preprocessor block the expectations fit either build, so they compare
 * references with each other and never with fixed numbers.
 */
#include "platform/callback.h"

#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orv::platform {
namespace {

// The different return values also keep the three bodies distinct, so a linker that folds
// identical functions cannot give two of them one address.
int32_t ORV_WINAPI ReturnsOne(void*) { return 1; }
int32_t ORV_WINAPI ReturnsTwo(void*) { return 2; }
int32_t ORV_WINAPI ReturnsThree(void*) { return 3; }

TEST(CallbackTableTest, RegisterGivesStableReferences) {
  CallbackTable table;
  uint32_t one = table.Register(ReturnsOne);
  uint32_t two = table.Register(ReturnsTwo);
  EXPECT_NE(one, 0u);
  EXPECT_NE(two, 0u);
  EXPECT_NE(one, two);
  EXPECT_EQ(table.Register(ReturnsOne), one);  // the same function, the same reference
  uint32_t three = table.Register(ReturnsThree);
  EXPECT_EQ(table.Register(ReturnsTwo), two);

  EXPECT_EQ(table.Resolve(one), &ReturnsOne);
  EXPECT_EQ(table.Resolve(two), &ReturnsTwo);
  EXPECT_EQ(table.Resolve(three), &ReturnsThree);
  EXPECT_EQ(table.Resolve(one)(nullptr), 1);
}

TEST(CallbackTableTest, NullAndUnknownReferences) {
  CallbackTable table;
  EXPECT_EQ(table.Register(nullptr), 0u);
  EXPECT_EQ(table.Resolve(0), nullptr);
#if UINTPTR_MAX != 0xFFFFFFFFu
  // On a 64-bit build only registered references lead anywhere.
  EXPECT_EQ(table.Resolve(1), nullptr);
  // The first registration yields 1, so ref + 1 is the first number past the end of the table.
  uint32_t ref = table.Register(ReturnsOne);
  EXPECT_EQ(table.Resolve(ref + 1), nullptr);
  EXPECT_EQ(table.Resolve(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(table.Resolve(0x80000000u), nullptr);
  // Tables are independent.
  CallbackTable other;
  EXPECT_EQ(other.Resolve(ref), nullptr);
#endif
}

// How a 32-bit build resolves a block's callback field: the address itself, but
// never a broker's address where no code is.
TEST(CallbackTableTest, AddressesResolveOnlyToCode) {
  // A stack variable is mapped memory but normally not executable, which tests more than the
  // unmapped address 0x10 does.
  int data = 0;
  EXPECT_EQ(CallbackAtAddress(reinterpret_cast<uintptr_t>(&ReturnsTwo)), &ReturnsTwo);
  EXPECT_EQ(CallbackAtAddress(0), nullptr);
  EXPECT_EQ(CallbackAtAddress(reinterpret_cast<uintptr_t>(&data)), nullptr);
  EXPECT_EQ(CallbackAtAddress(0x10), nullptr);
}

TEST(CallbackTableTest, ConcurrentRegistrationAgrees) {
  CallbackTable table;
  const std::vector<OrvCallback> fns = {ReturnsOne, ReturnsTwo, ReturnsThree};
  std::vector<std::vector<uint32_t>> refs(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < refs.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round)
        for (size_t i = 0; i < fns.size(); ++i) {
          // Each thread starts at a different function (thread 1 goes 1, 2, 0), so first
          // registrations compete in different orders.
          size_t k = (i + t) % fns.size();
          uint32_t ref = table.Register(fns[k]);
          if (refs[t].size() < fns.size()) refs[t].resize(fns.size());
          // Round 0 records the reference and any later mismatch overwrites it with 0, which the
          // checks after the joins reject. Each thread writes only its own refs[t], so no lock is
          // needed.
          if (round == 0) refs[t][k] = ref;
          else if (refs[t][k] != ref) refs[t][k] = 0;
        }
    });
  for (auto& th : threads) th.join();
  std::set<uint32_t> distinct;
  for (size_t k = 0; k < fns.size(); ++k) {
    for (size_t t = 0; t < refs.size(); ++t) EXPECT_EQ(refs[t][k], refs[0][k]);
    EXPECT_NE(refs[0][k], 0u);
    EXPECT_EQ(table.Resolve(refs[0][k]), fns[k]);
    distinct.insert(refs[0][k]);
  }
  EXPECT_EQ(distinct.size(), fns.size());
}

}  // namespace
}  // namespace orv::platform
