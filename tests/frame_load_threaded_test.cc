// Many broker threads at once: every request gets exactly one confirmation, its
// own, and the provider's main thread serves them all in turn.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "protocol/block.h"
#include "protocol/requests.h"
#include "tests/landscape_fixture.h"

namespace orv::e2e {
namespace {

// Eight threads share the fixture's one host and send the same finished request; each thread
// judges its own exchanges, and after the joins the two totals are held against the host's own
// statistics.
class FrameLoadTest : public LandscapeTest {};

TEST_F(FrameLoadTest, EightThreadsGetOneConfirmationPerRequest) {
  constexpr int kThreads = 8;
  constexpr int kTotal = 100000;
  const std::vector<uint8_t> request = protocol::GetSupportedLanguagesRequest().Finish();
  std::atomic<int> confirmed{0}, wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // 100000 / 8 is 12500 with no remainder; a thread count that does not divide kTotal would
      // leave the final counts short.
      for (int i = 0; i < kTotal / kThreads; ++i) {
        broker::Exchange x;
        if (!host_.Send(request, &x).ok()) {
          ++wrong;
          continue;
        }
        auto h = protocol::ReadHeader(protocol::ByteView(x.confirmation.data(), x.confirmation.size()));
        // Every thread sends the same bytes, so a return code of 0 alone would not show a swapped
        // confirmation; the correlator does.
        if (h && h->correlatorId == x.correlatorId && h->returnCode == 0)
          ++confirmed;
        else
          ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(confirmed.load(), kTotal);
  EXPECT_EQ(wrong.load(), 0);
  const broker::HostStats stats = host_.stats();
  EXPECT_EQ(stats.confirmations, static_cast<uint64_t>(kTotal));
  EXPECT_EQ(stats.unmatched, 0u) << "no confirmation came twice or for nobody";
  EXPECT_EQ(stats.timeouts, 0u);
}

}  // namespace
}  // namespace orv::e2e
