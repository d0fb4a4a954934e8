// The broker's raw calls over the fake provider: blocks handed to orv_Receive
// as given, over and over, or where they cannot be read, and the holding
// callback's reference and the codes it noted.
#include "broker/raw_calls.h"

#include <gtest/gtest.h>

#include <vector>

#include "broker/testdata/fake_provider_client.h"
#include "platform/memory.h"
#include "protocol/block.h"
#include "protocol/provider_exports.h"

namespace orv::broker {
namespace {

using testing::FakeRequest;

protocol::ByteView View(const std::vector<uint8_t>& b) { return protocol::ByteView(b.data(), b.size()); }

class RawCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Status s = host_.Load(testing::kFakeProviderPath);
    ASSERT_TRUE(s.ok()) << s.ToString();
  }
  ProviderHost host_;
};

TEST_F(RawCallsTest, RepeatedReceivesStopAtTheFirstRefusal) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    uint64_t times;
    uint64_t accepted;
    uint32_t last;
  } cases[] = {
      {"accepted every time", FakeRequest(testing::kSilent), 5, 5, ORV_RECEIVE_ACCEPTED},
      {"refused at once", FakeRequest(testing::kNeverPosted), 5, 0, ORV_RECEIVE_NOT_POSTED},
      {"shorter than a header: padded, then refused", {0x2c, 0x00}, 3, 0, ORV_RECEIVE_NOT_POSTED},
      {"no times at all", FakeRequest(testing::kSilent), 0, 0, 0},
  };
  for (const Case& c : cases) {
    uint64_t accepted = 99;
    uint32_t last = 99;
    ASSERT_TRUE(ReceiveRepeatedly(host_, View(c.block), c.times, &accepted, &last).ok()) << c.what;
    EXPECT_EQ(accepted, c.accepted) << c.what;
    EXPECT_EQ(last, c.last) << c.what;
  }
  uint32_t result = 99;
  ASSERT_TRUE(ReceiveRaw(host_, View(FakeRequest(testing::kNeverPosted)), &result).ok());
  EXPECT_EQ(result, ORV_RECEIVE_NOT_POSTED);
}

TEST_F(RawCallsTest, BlocksThatCannotBeReadAreAnsweredOne) {
  // A header whose overallLen reaches past the page it ends on.
  std::vector<uint8_t> header = FakeRequest(testing::kSilent);
  header.resize(protocol::kHeaderSize);
  protocol::hdr::kOverallLen.Put(protocol::MutableByteView(header.data(), header.size()), 200);
  UnreadableReceives r;
  ASSERT_TRUE(ReceiveUnreadable(host_, View(header), &r).ok());
  EXPECT_EQ(r.acrossPages, ORV_RECEIVE_EXCEPTION);
  EXPECT_EQ(r.onPage, ORV_RECEIVE_EXCEPTION);
  EXPECT_EQ(r.null, ORV_RECEIVE_EXCEPTION);

  // A whole block ends on the page's last byte and is read whole.
  ASSERT_TRUE(ReceiveUnreadable(host_, View(FakeRequest(testing::kSilent)), &r).ok());
  EXPECT_EQ(r.acrossPages, ORV_RECEIVE_ACCEPTED);
  EXPECT_EQ(r.onPage, ORV_RECEIVE_EXCEPTION);

  const std::vector<uint8_t> tooLong(platform::MappedPages::PageSize() + 1, 0);
  EXPECT_EQ(ReceiveUnreadable(host_, View(tooLong), &r).code(), Status::kInvalidArgument);
}

TEST_F(RawCallsTest, TheHoldingCallbackNotesEveryCodeAndLetsGoAtTheUnload) {
  uint32_t ref = 0;
  ASSERT_TRUE(HoldingCallback::Register(host_, &ref).ok());
  EXPECT_NE(ref, 0u);
  EXPECT_NE(ref, host_.callbackRef()) << "a callback of its own";
  uint32_t again = 0;
  ASSERT_TRUE(HoldingCallback::Register(host_, &again).ok());
  EXPECT_EQ(again, ref);

  // The fake answers each block with the block itself, all on one of its
  // threads (they carry no correlatorID): the first holds that thread.
  std::vector<uint8_t> request = FakeRequest(1);
  const protocol::MutableByteView header(request.data(), request.size());
  protocol::hdr::kCallBack.Put(header, ref);
  protocol::hdr::kReturnCode.Put(header, 9);
  uint64_t accepted = 0;
  uint32_t last = 0;
  ASSERT_TRUE(ReceiveRepeatedly(host_, View(request), 20, &accepted, &last).ok());
  ASSERT_EQ(accepted, 20u);
  HoldingCallback::Release();
  host_.Unload();  // the fake answers what it still holds before it goes
  EXPECT_EQ(HoldingCallback::Codes(), std::vector<uint32_t>(20, 9));

  ASSERT_TRUE(host_.Load(testing::kFakeProviderPath).ok());
  ASSERT_TRUE(HoldingCallback::Register(host_, &ref).ok());
  EXPECT_TRUE(HoldingCallback::Codes().empty()) << "each registration starts afresh";
}

TEST(RawCallsUnloadedTest, NothingIsCalledWithoutAProvider) {
  ProviderHost host;
  uint32_t result = 0;
  uint64_t accepted = 0;
  UnreadableReceives r;
  uint32_t ref = 7;
  const std::vector<uint8_t> block = FakeRequest(1);
  EXPECT_EQ(ReceiveRaw(host, View(block), &result).code(), Status::kUnavailable);
  EXPECT_EQ(ReceiveRepeatedly(host, View(block), 3, &accepted, &result).code(), Status::kUnavailable);
  EXPECT_EQ(ReceiveUnreadable(host, View(block), &r).code(), Status::kUnavailable);
  EXPECT_EQ(HoldingCallback::Register(host, &ref).code(), Status::kUnavailable);
  EXPECT_EQ(ref, 0u);
}

}  // namespace
}  // namespace orv::broker
