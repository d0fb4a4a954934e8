// Many broker threads sending through hosts at once: every Send gets exactly its
// own confirmation, whichever of the fake's two worker threads answers and in
// whatever order.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "broker/provider_host.h"
#include "broker/testdata/fake_provider_client.h"
#include "protocol/block.h"

namespace orv::broker {
namespace {

using testing::FakeRequest;

constexpr int kThreads = 8;
constexpr int kPerThread = 2000;

// Sends kPerThread requests tagged (thread, i) and checks each confirmation; counts mismatches.
void SendMany(ProviderHost* host, int thread, bool keep, std::atomic<int>* wrong) {
  SendOptions options;
  options.keep = keep;
  for (int i = 0; i < kPerThread; ++i) {
    const uint32_t tag = static_cast<uint32_t>(thread) << 24 | static_cast<uint32_t>(i);
    std::vector<uint8_t> request = FakeRequest(1, tag, /*slush=*/4);
    Exchange x;
    Status s = host->Send(request, options, &x);
    const protocol::ByteView c(x.confirmation.data(), x.confirmation.size());
    if (!s.ok() || protocol::hdr::kBrokerReserved.GetOr(c) != tag ||
        protocol::hdr::kCorrelatorId.GetOr(c) != x.correlatorId ||
        protocol::hdr::kProviderHandle.GetOr(c) != host->handle() ||
        protocol::Field<uint32_t>{protocol::kHeaderSize}.GetOr(c) != tag) {
      wrong->fetch_add(1);
    }
    if (keep && x.kept != nullptr && !host->ReturnKept(x.kept).ok()) wrong->fetch_add(1);
  }
}

TEST(ProviderHostThreadedTest, EveryThreadGetsExactlyItsOwnConfirmations) {
  ProviderHost host;
  ASSERT_TRUE(host.Load(testing::kFakeProviderPath).ok());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(SendMany, &host, t, /*keep=*/t % 2 == 1, &wrong);
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  const HostStats st = host.stats();
  EXPECT_EQ(st.accepted, uint64_t{kThreads} * kPerThread);
  EXPECT_EQ(st.confirmations, uint64_t{kThreads} * kPerThread);
  EXPECT_EQ(st.unmatched, 0u);
  EXPECT_EQ(st.timeouts, 0u);
  EXPECT_EQ(host.keptCount(), 0u);
}

// Posting a batch and awaiting it later (a put sequence) while other threads do
// the same: the confirmations land while nobody waits for them yet, and each
// await still takes its own; a batch dropped half awaited leaves no reply behind.
TEST(ProviderHostThreadedTest, PostedBatchesAreAwaitedLaterFromManyThreads) {
  constexpr int kBatch = 16;
  constexpr int kRounds = 100;
  ProviderHost host;
  ASSERT_TRUE(host.Load(testing::kFakeProviderPath).ok());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        std::vector<PendingSend> pending(kBatch);
        for (int i = 0; i < kBatch; ++i) {
          const uint32_t tag = static_cast<uint32_t>(t) << 24 | static_cast<uint32_t>(round) << 8 | i;
          if (!host.Post(FakeRequest(1, tag), SendOptions{}, &pending[i]).ok()) wrong.fetch_add(1);
        }
        // Every other round the second half is dropped unawaited.
        const int awaited = round % 2 ? kBatch / 2 : kBatch;
        for (int i = awaited - 1; i >= 0; --i) {
          const uint32_t tag = static_cast<uint32_t>(t) << 24 | static_cast<uint32_t>(round) << 8 | i;
          Exchange x;
          const Status s = host.Await(&pending[i], &x);
          const protocol::ByteView c(x.confirmation.data(), x.confirmation.size());
          if (!s.ok() || protocol::hdr::kBrokerReserved.GetOr(c) != tag ||
              protocol::hdr::kCorrelatorId.GetOr(c) != x.correlatorId)
            wrong.fetch_add(1);
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  const HostStats st = host.stats();
  const uint64_t posted = uint64_t{kThreads} * kRounds * kBatch;
  const uint64_t dropped = uint64_t{kThreads} * (kRounds / 2) * (kBatch / 2);
  EXPECT_EQ(st.accepted, posted);
  EXPECT_EQ(st.timeouts, 0u);
  // A dropped one was either answered before it was dropped (a reply nobody
  // took) or after (unmatched); none is counted as awaited.
  EXPECT_EQ(st.confirmations, posted - dropped);
  EXPECT_LE(st.unmatched, dropped);
}

TEST(ProviderHostThreadedTest, TwoHostsSendingAtOnceDoNotCrossReplies) {
  ProviderHost a, b;
  ASSERT_TRUE(a.Load(testing::kFakeProviderPath).ok());
  ASSERT_TRUE(b.Load(testing::kFakeProviderPath).ok());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(SendMany, t % 2 ? &a : &b, t, false, &wrong);
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(a.stats().confirmations + b.stats().confirmations, uint64_t{kThreads} * kPerThread);
  EXPECT_EQ(a.stats().unmatched + b.stats().unmatched, 0u);
}

TEST(ProviderHostThreadedTest, WaitsReportingProgressGetTheirConfirmationsWhileOthersAreDelivered) {
  ProviderHost host;
  ASSERT_TRUE(host.Load(testing::kFakeProviderPath).ok());
  testing::FakeControls fake(host.module());
  ASSERT_TRUE(fake.ok());
  constexpr int kRounds = 50;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const uint32_t tag = static_cast<uint32_t>(t) << 24 | static_cast<uint32_t>(i);
        // Each wait reports every millisecond and, from its second report on, lets
        // every held request (its own and others') be answered: deliveries race
        // with the waits letting go of their locks and taking them again.
        int reports = 0;
        SendOptions options;
        options.timeout = std::chrono::seconds(30);
        options.progressInterval = std::chrono::milliseconds(1);
        options.onWaiting = [&](std::chrono::milliseconds) {
          if (++reports >= 2) fake.releaseHeld();
        };
        Exchange x;
        Status s = host.Send(FakeRequest(testing::kHeld, tag), options, &x);
        const protocol::ByteView c(x.confirmation.data(), x.confirmation.size());
        if (!s.ok() || protocol::hdr::kBrokerReserved.GetOr(c) != tag ||
            protocol::hdr::kCorrelatorId.GetOr(c) != x.correlatorId)
          wrong.fetch_add(1);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(host.stats().confirmations, uint64_t{kThreads} * kRounds);
  EXPECT_EQ(host.stats().timeouts, 0u);
}

}  // namespace
}  // namespace orv::broker
