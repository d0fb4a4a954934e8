#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "landesk/hook/hook_testing.h"
#include "platform/testdata/scoped_prefix.h"

namespace orv::hook {
namespace {

using testing::FakeProviderWindow;
using testing::LoadedHook;

intptr_t Raise(const std::string& bytes) {
  intptr_t reply = -1;
  const Status s = platform::SendCopyData(kHookWindowClass, kHookWindowName, 0, bytes.data(), bytes.size(), &reply);
  return s.ok() ? reply : -1;
}

class LdHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(prefix_.dir().empty());
    ASSERT_TRUE(hook_.loaded());
  }
  platform::testing::ScopedPrefix prefix_;
  LoadedHook hook_;
};

// Between start and stop the hook's window takes alerts and hands each to the
// provider's window as 640 bytes (a short one zero-filled, a long one cut),
// answering with the provider's answer; after stop there is no hook window.
TEST_F(LdHookTest, RaisedAlertsReachTheProviderWindow) {
  FakeProviderWindow provider(1);
  ASSERT_TRUE(provider.Start());
  EXPECT_FALSE(platform::FindMessageWindow(kHookWindowClass, kHookWindowName));
  ASSERT_EQ(hook_.Start(), 1);
  EXPECT_EQ(hook_.Start(), 1);  // started already
  EXPECT_TRUE(platform::FindMessageWindow(kHookWindowClass, kHookWindowName));

  const std::string full(640, 'f');
  EXPECT_EQ(Raise(full), 1);
  EXPECT_EQ(Raise("short"), 1);
  EXPECT_EQ(Raise(std::string(700, 'l')), 1);
  const auto got = provider.received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], full);
  EXPECT_EQ(got[1], "short" + std::string(635, '\0'));
  EXPECT_EQ(got[2], std::string(640, 'l'));

  EXPECT_EQ(hook_.Stop(), 1);
  EXPECT_FALSE(platform::FindMessageWindow(kHookWindowClass, kHookWindowName));
  EXPECT_EQ(Raise(full), -1);
  EXPECT_EQ(hook_.Stop(), 1);  // stopped already
  ASSERT_EQ(hook_.Start(), 1);  // and again
  EXPECT_EQ(Raise(full), 1);
}

// The provider refuses or is not there: the raiser gets 0.
TEST_F(LdHookTest, ProviderRefusingOrMissingAnswersZero) {
  ASSERT_EQ(hook_.Start(), 1);
  EXPECT_EQ(Raise("no provider"), 0);
  FakeProviderWindow provider(0);
  ASSERT_TRUE(provider.Start());
  EXPECT_EQ(Raise("refused"), 0);
  EXPECT_EQ(provider.received().size(), 1u);
}

// Raisers on several threads while the hook stops: every raise ends with an
// answer or none, and none hangs.
TEST_F(LdHookTest, StopWhileRaising) {
  FakeProviderWindow provider(1);
  ASSERT_TRUE(provider.Start());
  ASSERT_EQ(hook_.Start(), 1);
  std::vector<std::thread> raisers;
  std::atomic<int> odd{0};
  for (int t = 0; t < 3; ++t)
    raisers.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        const intptr_t r = Raise("alert");
        if (r != 1 && r != -1) ++odd;
      }
    });
  EXPECT_EQ(hook_.Stop(), 1);
  for (auto& r : raisers) r.join();
  EXPECT_EQ(odd.load(), 0);
}

}  // namespace
}  // namespace orv::hook
