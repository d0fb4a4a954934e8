#include "broker/provider_host.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "broker/testdata/fake_provider_client.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/info_block.h"

namespace orv::broker {
namespace {

using namespace std::chrono_literals;
using testing::FakeControls;
using testing::FakeRequest;

uint32_t HeaderField(const std::vector<uint8_t>& block, protocol::Field<uint32_t> f) {
  return f.GetOr(protocol::ByteView(block.data(), block.size()), 0xDEADBEEF);
}

class ProviderHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Status s = host_.Load(testing::kFakeProviderPath);
    ASSERT_TRUE(s.ok()) << s.ToString();
    fake_ = std::make_unique<FakeControls>(host_.module());
    ASSERT_TRUE(fake_->ok());
  }

  // Returns once every block the fake's two workers were given before this call
  // has been answered: one ordinary request lands on each worker, and each worker
  // answers in order.
  void Drain() {
    for (int i = 0; i < 2; ++i) {
      Exchange x;
      ASSERT_TRUE(host_.Send(FakeRequest(1), &x).ok());
    }
  }

  ProviderHost host_;
  std::unique_ptr<FakeControls> fake_;
};

TEST_F(ProviderHostTest, ConfirmationCarriesTheFieldsTheHostFilledIn) {
  EXPECT_NE(host_.handle(), 0u);
  EXPECT_NE(host_.callbackRef(), 0u);
  std::vector<uint8_t> request = FakeRequest(7, /*tag=*/0x1234, /*slush=*/8);
  protocol::hdr::kCorrelatorId.Put(protocol::MutableByteView(request.data(), request.size()), 0);  // the host's job
  Exchange x;
  Status s = host_.Send(request, &x);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(x.receiveResult, 0u);
  EXPECT_NE(x.correlatorId, 0u);
  EXPECT_EQ(x.kept, nullptr);
  ASSERT_EQ(x.confirmation.size(), request.size());
  EXPECT_EQ(x.confirmation, x.request);  // the fake echoes what it was sent
  EXPECT_EQ(HeaderField(x.confirmation, protocol::hdr::kCorrelatorId), x.correlatorId);
  EXPECT_EQ(HeaderField(x.confirmation, protocol::hdr::kCallBack), host_.callbackRef());
  EXPECT_EQ(HeaderField(x.confirmation, protocol::hdr::kProviderHandle), host_.handle());
  EXPECT_EQ(HeaderField(x.confirmation, protocol::hdr::kBrokerReserved), 0x1234u);
  EXPECT_EQ(HeaderField(x.confirmation, protocol::Field<uint32_t>{protocol::kHeaderSize + 4}), 0x1234u);  // slush

  Exchange y;
  ASSERT_TRUE(host_.Send(request, &y).ok());
  EXPECT_NE(y.correlatorId, x.correlatorId);
  EXPECT_EQ(host_.stats().confirmations, 2u);
  EXPECT_EQ(host_.stats().unmatched, 0u);
}

TEST_F(ProviderHostTest, MalformedRequestsAreRefusedBeforeTheProviderSeesThem) {
  Exchange x;
  std::vector<uint8_t> shortBlock(43, 0);
  EXPECT_EQ(host_.Send(shortBlock, &x).code(), Status::kInvalidArgument);
  std::vector<uint8_t> request = FakeRequest(1);
  protocol::hdr::kOverallLen.Put(protocol::MutableByteView(request.data(), request.size()),
                                 static_cast<uint32_t>(request.size() + 1));
  Status s = host_.Send(request, &x);
  EXPECT_EQ(s.code(), Status::kInvalidArgument);
  EXPECT_NE(s.message().find("overallLen"), std::string::npos) << s.message();
  EXPECT_EQ(host_.stats().accepted, 0u);
}

TEST_F(ProviderHostTest, SilenceEndsInATimeOutAndALateAnswerIsNotMistakenForAnother) {
  Exchange x;
  SendOptions quick;
  quick.timeout = 20ms;
  Status s = host_.Send(FakeRequest(testing::kSilent), quick, &x);
  EXPECT_EQ(s.code(), Status::kTimedOut) << s.ToString();
  EXPECT_NE(s.message().find(std::to_string(x.correlatorId)), std::string::npos) << s.message();
  EXPECT_EQ(host_.stats().timeouts, 1u);
  // The host still works afterwards.
  ASSERT_TRUE(host_.Send(FakeRequest(1), &x).ok());
}

TEST_F(ProviderHostTest, ALongWaitIsReportedEachIntervalUntilTheConfirmationComes) {
  std::vector<std::chrono::milliseconds> calls;
  SendOptions options;
  options.timeout = 10s;
  options.progressInterval = 5ms;
  options.onWaiting = [&](std::chrono::milliseconds waited) {
    calls.push_back(waited);
    // The provider answers after the third report; the wait goes on until then.
    if (calls.size() == 3) {
      EXPECT_EQ(fake_->releaseHeld(), 1);
    }
  };
  Exchange x;
  Status s = host_.Send(FakeRequest(testing::kHeld, 0x77), options, &x);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(HeaderField(x.confirmation, protocol::hdr::kBrokerReserved), 0x77u);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_GE(calls[0], 5ms);
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i], calls[i - 1]);
  EXPECT_LT(calls.back(), 10s);

  // An answer that comes at once is never reported as waited for.
  calls.clear();
  options.progressInterval = 10s;
  ASSERT_TRUE(host_.Send(FakeRequest(1), options, &x).ok());
  EXPECT_TRUE(calls.empty());
}

TEST_F(ProviderHostTest, ReportingProgressKeepsTheTimeOut) {
  std::vector<std::chrono::milliseconds> calls;
  SendOptions options;
  options.timeout = 60ms;
  options.progressInterval = 10ms;
  options.onWaiting = [&](std::chrono::milliseconds waited) { calls.push_back(waited); };
  Exchange x;
  const auto start = std::chrono::steady_clock::now();
  Status s = host_.Send(FakeRequest(testing::kSilent), options, &x);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(s.code(), Status::kTimedOut) << s.ToString();
  EXPECT_NE(s.message().find("within 60 ms"), std::string::npos) << s.message();
  EXPECT_GE(took, 60ms);
  EXPECT_LT(took, 5s);
  // A report for each interval that ended before the deadline, none after it.
  ASSERT_FALSE(calls.empty());
  EXPECT_LE(calls.size(), 5u);
  for (std::chrono::milliseconds waited : calls) EXPECT_LT(waited, 60ms);
  EXPECT_EQ(host_.stats().timeouts, 1u);

  // A report that takes longer than the interval does not lengthen the wait either.
  calls.clear();
  options.onWaiting = [&](std::chrono::milliseconds waited) {
    calls.push_back(waited);
    std::this_thread::sleep_for(25ms);
  };
  s = host_.Send(FakeRequest(testing::kSilent), options, &x);
  EXPECT_EQ(s.code(), Status::kTimedOut);
  EXPECT_GE(calls.size(), 1u);
  EXPECT_LE(calls.size(), 3u);
}

TEST_F(ProviderHostTest, RefusalsAreReportedWithTheReceiveResult) {
  Exchange x;
  SendOptions noRetry;
  noRetry.retryNotPosted = false;
  Status s = host_.Send(FakeRequest(testing::kNeverPosted), noRetry, &x);
  EXPECT_EQ(s.code(), Status::kIoError);
  EXPECT_EQ(x.receiveResult, 2u);
  EXPECT_NE(s.message().find("answered 2"), std::string::npos) << s.message();

  // Retrying gives up at the deadline with the same report.
  SendOptions retry;
  retry.timeout = 10ms;
  s = host_.Send(FakeRequest(testing::kNeverPosted), retry, &x);
  EXPECT_EQ(s.code(), Status::kIoError);
  EXPECT_EQ(x.receiveResult, 2u);

  // An inconsistent header (headerLen beyond overallLen) is not offered again.
  std::vector<uint8_t> bad = FakeRequest(1);
  protocol::hdr::kHeaderLen.Put(protocol::MutableByteView(bad.data(), bad.size()), 1000);
  retry.timeout = 10s;
  s = host_.Send(bad, retry, &x);
  EXPECT_EQ(s.code(), Status::kIoError);
  EXPECT_EQ(host_.stats().refused, 3u);
}

TEST_F(ProviderHostTest, NotPostedIsOfferedAgainUntilAccepted) {
  fake_->refuseNext(3);
  Exchange x;
  Status s = host_.Send(FakeRequest(1), &x);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(x.receiveResult, 0u);
  EXPECT_EQ(HeaderField(x.confirmation, protocol::hdr::kCorrelatorId), x.correlatorId);
}

// A put sequence's blocks are confirmed only once its end block came: the
// broker posts them all, in order, and waits afterwards.
TEST_F(ProviderHostTest, PostedRequestsAreAwaitedLaterEachWithItsOwnConfirmation) {
  PendingSend pending[3];
  for (uint32_t i = 0; i < 3; ++i) {
    Status s = host_.Post(FakeRequest(testing::kHeld, 0x100 + i), SendOptions{}, &pending[i]);
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_TRUE(pending[i].pending());
    EXPECT_EQ(pending[i].exchange().receiveResult, 0u);
  }
  EXPECT_EQ(host_.stats().accepted, 3u);
  // Nothing is confirmed before the provider lets go of them; then the two
  // workers may answer in any order, and each await takes its own.
  Drain();
  EXPECT_EQ(fake_->releaseHeld(), 3);
  for (uint32_t i : {2u, 0u, 1u}) {
    Exchange x;
    Status s = host_.Await(&pending[i], &x);
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_FALSE(pending[i].pending());
    EXPECT_EQ(HeaderField(x.confirmation, protocol::hdr::kBrokerReserved), 0x100 + i);
    EXPECT_EQ(HeaderField(x.confirmation, protocol::hdr::kCorrelatorId), x.correlatorId);
    EXPECT_EQ(x.request.size(), x.confirmation.size());
  }
  EXPECT_EQ(host_.stats().confirmations, 5u);  // Drain's two and the three

  // A spent pending send has nothing more to await.
  Exchange again;
  EXPECT_EQ(host_.Await(&pending[0], &again).code(), Status::kInvalidArgument);
}

TEST_F(ProviderHostTest, APostedRequestTimesOutFromItsPostAndOneNotAwaitedIsWithdrawn) {
  SendOptions quick;
  quick.timeout = 30ms;
  PendingSend silent;
  ASSERT_TRUE(host_.Post(FakeRequest(testing::kSilent), quick, &silent).ok());
  std::this_thread::sleep_for(40ms);  // the deadline passes before the await begins
  Exchange x;
  const auto start = std::chrono::steady_clock::now();
  Status s = host_.Await(&silent, &x);
  EXPECT_EQ(s.code(), Status::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_NE(x.correlatorId, 0u);
  EXPECT_NE(s.message().find(std::to_string(x.correlatorId)), std::string::npos) << s.message();
  EXPECT_EQ(host_.stats().timeouts, 1u);

  // A pending send dropped unawaited: its confirmation, when it comes, is a
  // stray one, not a reply to anybody.
  {
    PendingSend dropped;
    ASSERT_TRUE(host_.Post(FakeRequest(testing::kHeld), SendOptions{}, &dropped).ok());
    PendingSend moved = std::move(dropped);
    EXPECT_FALSE(dropped.pending());
    EXPECT_TRUE(moved.pending());
  }
  Drain();
  EXPECT_EQ(fake_->releaseHeld(), 1);
  Drain();
  EXPECT_EQ(host_.stats().unmatched, 1u);
  EXPECT_EQ(host_.stats().confirmations, 4u);  // the two Drains' four

  // A refused post says why and leaves nothing pending.
  SendOptions noRetry;
  noRetry.retryNotPosted = false;
  PendingSend refused;
  EXPECT_EQ(host_.Post(FakeRequest(testing::kNeverPosted), noRetry, &refused).code(), Status::kIoError);
  EXPECT_FALSE(refused.pending());
  EXPECT_EQ(refused.exchange().receiveResult, 2u);
}

TEST_F(ProviderHostTest, KeptConfirmationsGoBackThroughDeleteReceive) {
  SendOptions keep;
  keep.keep = true;
  Exchange x;
  ASSERT_TRUE(host_.Send(FakeRequest(1), keep, &x).ok());
  ASSERT_NE(x.kept, nullptr);
  EXPECT_EQ(host_.keptCount(), 1u);
  EXPECT_EQ(fake_->outstandingBlocks(), 1u);
  // The kept block is the provider's own and holds the confirmation.
  EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(x.kept),
                                 static_cast<const uint8_t*>(x.kept) + x.confirmation.size()),
            x.confirmation);

  uint32_t result = 99;
  ASSERT_TRUE(host_.ReturnKept(x.kept, &result).ok());
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(host_.keptCount(), 0u);
  EXPECT_EQ(fake_->outstandingBlocks(), 0u);
  EXPECT_EQ(host_.ReturnKept(x.kept).code(), Status::kNotFound);  // never returned twice
  int local = 0;
  EXPECT_EQ(host_.ReturnKept(&local).code(), Status::kNotFound);
}

TEST_F(ProviderHostTest, UnloadReturnsEveryKeptBlockBeforeTheLibraryGoes) {
  SendOptions keep;
  keep.keep = true;
  for (int i = 0; i < 3; ++i) {
    Exchange x;
    ASSERT_TRUE(host_.Send(FakeRequest(1), keep, &x).ok());
  }
  host_.SetKeepIndications(true);
  Exchange x;
  ASSERT_TRUE(host_.Send(FakeRequest(testing::kWithIndication), &x).ok());
  Indication ind;
  ASSERT_TRUE(host_.WaitIndication(10s, &ind).ok());
  EXPECT_NE(ind.kept, nullptr);
  EXPECT_EQ(host_.keptCount(), 4u);
  EXPECT_EQ(fake_->outstandingBlocks(), 4u);

  size_t leftAtDetach = 99;
  fake_->reportAtDetach(&leftAtDetach);
  fake_.reset();
  host_.Unload();
  EXPECT_EQ(leftAtDetach, 0u);
  EXPECT_FALSE(host_.loaded());
  EXPECT_EQ(host_.keptCount(), 0u);
  EXPECT_EQ(host_.Send(FakeRequest(1), &x).code(), Status::kUnavailable);
}

// Sends posted before an unload that confirms them (an open put sequence is so
// confirmed) are answered after it; one kept so cannot be given back, and one
// the provider never confirmed times out.
TEST_F(ProviderHostTest, APostedSendOutlivesTheUnloadThatConfirmsIt) {
  SendOptions keep;
  keep.keep = true;
  SendOptions quick;
  quick.timeout = 30ms;
  PendingSend atDetach, keptAtDetach, silent;
  ASSERT_TRUE(host_.Post(FakeRequest(testing::kAtDetach, 0x61), SendOptions{}, &atDetach).ok());
  ASSERT_TRUE(host_.Post(FakeRequest(testing::kAtDetach, 0x62), keep, &keptAtDetach).ok());
  ASSERT_TRUE(host_.Post(FakeRequest(testing::kSilent), quick, &silent).ok());
  Drain();
  EXPECT_FALSE(atDetach.answered());
  EXPECT_FALSE(keptAtDetach.answered());

  fake_.reset();
  host_.Unload();
  EXPECT_TRUE(atDetach.answered());
  EXPECT_TRUE(keptAtDetach.answered());
  EXPECT_FALSE(silent.answered());

  Exchange x;
  ASSERT_TRUE(host_.Await(&atDetach, &x).ok());
  EXPECT_EQ(HeaderField(x.confirmation, protocol::hdr::kBrokerReserved), 0x61u);
  EXPECT_FALSE(atDetach.answered()) << "spent";
  ASSERT_TRUE(host_.Await(&keptAtDetach, &x).ok());
  EXPECT_EQ(HeaderField(x.confirmation, protocol::hdr::kBrokerReserved), 0x62u);
  EXPECT_NE(x.kept, nullptr);
  EXPECT_EQ(host_.keptCount(), 0u) << "the library that could take it back is gone";
  EXPECT_EQ(host_.ReturnKept(x.kept).code(), Status::kNotFound);
  EXPECT_EQ(host_.Await(&silent, &x).code(), Status::kTimedOut);
}

TEST_F(ProviderHostTest, IndicationsAndStrayConfirmationsAreKeptApartFromReplies) {
  Exchange x;
  ASSERT_TRUE(host_.Send(FakeRequest(testing::kWithIndication), &x).ok());
  Indication ind;
  ASSERT_TRUE(host_.WaitIndication(10s, &ind).ok());
  EXPECT_EQ(ind.kept, nullptr);
  EXPECT_EQ(HeaderField(ind.block, protocol::hdr::kSubsystemId), protocol::ORV_REQUIRED_SUBSYSTEM);
  EXPECT_EQ(HeaderField(ind.block, protocol::hdr::kCommandId), protocol::ORV_INDICATION_CALLBACK);
  EXPECT_EQ(HeaderField(ind.block, protocol::hdr::kProviderHandle), host_.handle());
  EXPECT_EQ(host_.WaitIndication(1ms, &ind).code(), Status::kTimedOut);

  // A second confirmation for the same correlatorID is counted, not delivered.
  ASSERT_TRUE(host_.Send(FakeRequest(testing::kTwice), &x).ok());
  Drain();
  HostStats st = host_.stats();
  EXPECT_EQ(st.unmatched, 1u);
  EXPECT_EQ(st.indications, 1u);
  EXPECT_EQ(host_.WaitIndication(1ms, &ind).code(), Status::kTimedOut);
}

TEST_F(ProviderHostTest, InformationBlockIsCopiedAndReturned) {
  std::vector<uint8_t> info;
  Status s = host_.GetInfo(&info);
  ASSERT_TRUE(s.ok()) << s.ToString();
  protocol::InfoBlock decoded;
  ASSERT_TRUE(protocol::DecodeInfoBlock(protocol::ByteView(info.data(), info.size()), &decoded).ok());
  EXPECT_EQ(decoded.product, u"Fake provider");
  EXPECT_EQ(fake_->outstandingBlocks(), 0u);
}

TEST(ProviderHostLoadTest, MissingLibraryAndDoubleLoadAreReported) {
  ProviderHost host;
  Status s = host.Load("/nonexistent/dir/libNothing.so");
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(host.loaded());
  ASSERT_TRUE(host.Load(testing::kFakeProviderPath).ok());
  EXPECT_EQ(host.Load(testing::kFakeProviderPath).code(), Status::kInvalidArgument);
  host.Unload();
  host.Unload();  // harmless
  EXPECT_EQ(host.handle(), 0u);
}

TEST(ProviderHostLoadTest, SeveralHostsInOneProcessEachGetTheirOwnBlocks) {
  ProviderHost a, b;
  ASSERT_TRUE(a.Load(testing::kFakeProviderPath).ok());
  ASSERT_TRUE(b.Load(testing::kFakeProviderPath).ok());
  EXPECT_NE(a.handle(), b.handle());

  Exchange xa, xb;
  ASSERT_TRUE(a.Send(FakeRequest(testing::kWithIndication, 0xA), &xa).ok());
  ASSERT_TRUE(b.Send(FakeRequest(testing::kWithIndication, 0xB), &xb).ok());
  EXPECT_EQ(HeaderField(xa.confirmation, protocol::hdr::kBrokerReserved), 0xAu);
  EXPECT_EQ(HeaderField(xb.confirmation, protocol::hdr::kBrokerReserved), 0xBu);

  Indication ia, ib;
  ASSERT_TRUE(a.WaitIndication(10s, &ia).ok());
  ASSERT_TRUE(b.WaitIndication(10s, &ib).ok());
  EXPECT_EQ(HeaderField(ia.block, protocol::hdr::kProviderHandle), a.handle());
  EXPECT_EQ(HeaderField(ib.block, protocol::hdr::kProviderHandle), b.handle());
  EXPECT_EQ(a.WaitIndication(1ms, &ia).code(), Status::kTimedOut);

  // Once one host is gone the other carries on.
  a.Unload();
  ASSERT_TRUE(b.Send(FakeRequest(testing::kWithIndication, 0xB), &xb).ok());
  ASSERT_TRUE(b.WaitIndication(10s, &ib).ok());
  EXPECT_EQ(b.stats().indications, 2u);
}

}  // namespace
}  // namespace orv::broker
