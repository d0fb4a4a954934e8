#include "broker/tool/context.h"

#include <gtest/gtest.h>

#include "broker/testdata/fake_provider_client.h"

namespace orv::broker::tool {
namespace {

using namespace std::chrono_literals;
using broker::testing::FakeRequest;

std::string Slurp(FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[1024];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// A context over the fake provider, writing to two temporary files.
class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = std::tmpfile();
    err_ = std::tmpfile();
    ASSERT_TRUE(out_ && err_);
  }
  void TearDown() override {
    std::fclose(out_);
    std::fclose(err_);
  }
  Context Make(std::chrono::milliseconds timeout, bool timeoutGiven) {
    GlobalOptions options;
    options.provider = broker::testing::kFakeProviderPath;
    options.timeout = timeout;
    options.timeoutGiven = timeoutGiven;
    return Context(options, out_, err_);
  }

  FILE* out_ = nullptr;
  FILE* err_ = nullptr;
};

TEST_F(ContextTest, LongWaitsWaitLongerUnlessATimeOutIsGiven) {
  const LongWait wait{"system 0x00000002 to answer ORV_FILE_QUERY"};
  const struct {
    std::chrono::milliseconds timeout;
    bool given;
    std::chrono::milliseconds quick, slow;
  } cases[] = {
      {kDefaultTimeout, false, kDefaultTimeout, kLongWaitTimeout},
      {250ms, true, 250ms, 250ms},
      {kDefaultTimeout, true, kDefaultTimeout, kDefaultTimeout},  // given as the default: still given
  };
  for (const auto& c : cases) {
    Context ctx = Make(c.timeout, c.given);
    EXPECT_EQ(ctx.TimeoutFor(nullptr), c.quick);
    EXPECT_EQ(ctx.TimeoutFor(&wait), c.slow);
  }
}

TEST_F(ContextTest, ALongWaitShowsItsProgressAndSaysWhatItGaveUpOn) {
  Context ctx = Make(60ms, true);
  ctx.SetProgress(true, 10ms, 200);
  const LongWait wait{"3 systems to answer ORV_EXEC_REMOTE"};
  std::vector<uint8_t> cnf;
  EXPECT_EQ(ctx.Send(FakeRequest(broker::testing::kSilent), &cnf, &wait), kExitTransport);
  const std::string err = Slurp(err_);
  // The line is rewritten in place, then blanked before the message.
  const std::string line = "\rwaiting for 3 systems to answer ORV_EXEC_REMOTE (0 s, timeout 0.06 s)";
  const std::string clear = "\r" + std::string(line.size() - 1, ' ') + "\r";
  ASSERT_EQ(err.rfind(line, 0), 0u) << err;
  const size_t message = err.find("orvbroker: gave up waiting for 3 systems to answer ORV_EXEC_REMOTE after 0.06 s\n");
  ASSERT_NE(message, std::string::npos) << err;
  ASSERT_GE(message, clear.size());
  EXPECT_EQ(err.substr(message - clear.size()), clear + err.substr(message)) << err;
  EXPECT_EQ(Slurp(out_), "");

  // An answer that comes at once shows no line.
  std::fclose(err_);
  err_ = std::tmpfile();
  Context fresh = Make(10s, true);
  fresh.SetProgress(true, 500ms, 200);
  ASSERT_EQ(fresh.Send(FakeRequest(1), &cnf, &wait), kExitOk);
  EXPECT_FALSE(cnf.empty());
  EXPECT_EQ(Slurp(err_), "");
}

// A put sequence: its blocks are handed over first, their confirmations taken
// afterwards, each wait named by what it waits for; the time-out counts from
// the hand-over, so the waits together last no longer than one.
TEST_F(ContextTest, PostedRequestsAreAwaitedInTurnWithinOneTimeOut) {
  Context ctx = Make(60ms, true);
  PendingSend first, second, third;
  ASSERT_EQ(ctx.Post(FakeRequest(1, 0x11), nullptr, &first), kExitOk);
  ASSERT_EQ(ctx.Post(FakeRequest(broker::testing::kSilent), nullptr, &second), kExitOk);
  ASSERT_EQ(ctx.Post(FakeRequest(broker::testing::kSilent), nullptr, &third), kExitOk);
  std::vector<uint8_t> cnf;
  const LongWait one{"the first confirmation"};
  ASSERT_EQ(ctx.Await(&first, &one, &cnf), kExitOk);
  EXPECT_EQ(protocol::hdr::kBrokerReserved.GetOr(protocol::ByteView(cnf.data(), cnf.size())), 0x11u);

  const auto start = std::chrono::steady_clock::now();
  const LongWait two{"2 of 3 confirmations"}, three{"3 of 3 confirmations"};
  EXPECT_EQ(ctx.Await(&second, &two, &cnf), kExitTransport);
  EXPECT_EQ(ctx.Await(&third, &three, &cnf), kExitTransport);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(Slurp(err_),
            "orvbroker: gave up waiting for 2 of 3 confirmations after 0.06 s\n"
            "orvbroker: gave up waiting for 3 of 3 confirmations after 0.06 s\n");

  // Nothing posted, nothing to await.
  EXPECT_EQ(ctx.Await(&first, &one, &cnf), kExitUsage);
}

TEST_F(ContextTest, NoProgressLineWhereNobodyWatches) {
  // Standard error is a file here, as in every test and script.
  EXPECT_FALSE(Make(kDefaultTimeout, false).showsProgress());
  Context quiet = Make(30ms, true);
  quiet.SetProgress(false, 1ms);
  const LongWait wait{"system 0x00000002 to answer ORV_FILE_DELETE"};
  std::vector<uint8_t> cnf;
  EXPECT_EQ(quiet.Send(FakeRequest(broker::testing::kSilent), &cnf, &wait), kExitTransport);
  EXPECT_EQ(Slurp(err_), "orvbroker: gave up waiting for system 0x00000002 to answer ORV_FILE_DELETE after 0.03 s\n");

  // A quick command's time-out is reported as before.
  std::fclose(err_);
  err_ = std::tmpfile();
  Context plain = Make(30ms, false);
  EXPECT_EQ(plain.Send(FakeRequest(broker::testing::kSilent), &cnf), kExitTransport);
  EXPECT_NE(Slurp(err_).find("no confirmation for correlatorID"), std::string::npos);
}

}  // namespace
}  // namespace orv::broker::tool
