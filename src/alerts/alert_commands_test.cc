/*
 * Runs the two indication handlers on complete request blocks and checks the bytes of their
 * confirmations. The fixture shares one type table and one callback recorder through the context,
 * so a subscription made by one request is there for the next within a test, while each test
 * starts from a fresh table. Tests take away the callbacks or the table by setting the context
 * pointer to null.
 */
#include "alerts/alert_commands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alerts/alert_testing.h"
#include "protocol/bodies.h"
#include "protocol/body_testing.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"

namespace orv::alerts {
namespace {

using protocol::body_testing::ByteLines;
using protocol::body_testing::Bytes;

// The one callback reference the recorder is set up with; 0 and 6 serve below as refused ones.
constexpr uint32_t kCallback = 5;
constexpr uint32_t kHandle = 0x77;

class AlertCommandsTest : public ::testing::Test {
 protected:
  AlertCommandsTest() {
    context_.alertTypes = &types_;
    context_.callbacks = &callbacks_;
  }

  // The subscribe request's confirmation: its whole block.
  std::string Subscribe(uint32_t code, uint32_t callback, const protocol::Text& arch, uint32_t flags,
                        const protocol::Text& uid) {
    protocol::BlockBuilder b = protocol::IndicationSubscribeRequest(code, callback, arch, flags, uid);
    // The request builder is given no handle, so it is put in the header before Finish makes the
    // bytes.
    b.header().providerHandle = kHandle;
    const std::vector<uint8_t> request = b.Finish();
    // The constructor does all the work, so the confirmation can be read right after it.
    OrvIndicationSubscribe handler(request.data(), context_);
    EXPECT_EQ(handler.ready(), 1u);
    const protocol::ByteView used = handler.confirmation()->used();
    // Returned as a copy, since the confirmation is reached through the handler, which is gone on
    // return.
    return std::string(reinterpret_cast<const char*>(used.data()), used.size());
  }
  static uint32_t ResultCode(const std::string& block) {
    // The result code is a field of the subfunction, so the 44-byte header is skipped first.
    return protocol::layout::alert::subscribe_cnf::kResultCode.GetOr(
        protocol::ByteView(block.data(), block.size()).From(protocol::kHeaderSize));
  }

  AlertTypeTable types_;
  testing::RecordingCallbacks callbacks_{{kCallback}};
  command::HandlerContext context_;
};

TEST_F(AlertCommandsTest, SubscribeConfirmationAsWrittenOutByHand) {
  const std::string block = Subscribe(kSubscribeAll, kCallback, "IntelAMSV1", 1, "");
  ASSERT_EQ(block.size(), 44u + 24u);
  const protocol::ByteView header(block.data(), protocol::kHeaderSize);
  EXPECT_EQ(protocol::hdr::kOverallLen.GetOr(header), 68u);
  EXPECT_EQ(protocol::hdr::kReturnCode.GetOr(header), 0u);
  EXPECT_EQ(protocol::hdr::kCommandId.GetOr(header), protocol::ORV_INDICATION_SUBSCRIBE);
  // Sixteen bytes of subfunction head (4 + 2 + 2 + 4 + 4), then two 16-bit zeros and the 32-bit
  // result code: 24 in all, and 68 with the header.
  const std::string expected = Bytes().U32(24).U16(1).U16(0).U32(0).U32(0).U16(0).U16(0).U32(0).str();
  EXPECT_EQ(ByteLines(block.substr(44)), ByteLines(expected));
  // An architecture the table does not have gives 38; a known architecture with a UID it lacks
  // gives 39.
  EXPECT_EQ(ResultCode(Subscribe(kSubscribe, kCallback, "IntelAMSV2", 1, "x")), 38u);
  const std::string refused = Subscribe(kSubscribe, kCallback, "IntelAMSV1", 1, "x");
  EXPECT_EQ(ByteLines(refused.substr(44)),
            ByteLines(Bytes().U32(24).U16(1).U16(0).U32(0).U32(0).U16(0).U16(0).U32(39).str()));
  EXPECT_EQ(protocol::hdr::kReturnCode.GetOr(protocol::ByteView(refused.data(), 44)), 0u)
      << "the outcome is the result code; the header says the command ran";
}

TEST_F(AlertCommandsTest, SubscribeKeepsTheRequestersCallbackAndHandle) {
  ASSERT_EQ(ResultCode(Subscribe(kSubscribe, kCallback, "IntelAMSV1", 1, "Printer Manager.Printer Error")), 0u);
  const auto route = types_.Find(u"IntelAMSV1", u"Printer Manager.Printer Error");
  // predicated tells that the type was found by its own name and not through the catch-all.
  ASSERT_TRUE(route.entry && route.predicated);
  EXPECT_EQ(route.entry->subscribed, 1u);
  EXPECT_EQ(route.entry->callback, kCallback);
  EXPECT_EQ(route.entry->handle, kHandle);
  EXPECT_EQ(route.entry->subscriberFlags, 1u);
}

TEST_F(AlertCommandsTest, CallbackThatIsNotRegisteredIsRefused) {
  // 0 fails the handler's own zero test; 6 gets as far as IsRegistered and fails there.
  for (const uint32_t callback : {0u, 6u}) {
    SCOPED_TRACE(callback);
    EXPECT_EQ(ResultCode(Subscribe(kSubscribeAll, callback, "IntelAMSV1", 1, "")), 41u);
    EXPECT_EQ(ResultCode(Subscribe(3, callback, "IntelAMSV1", 1, "")), 41u) << "before the code is looked at";
  }
  // A refused request must leave every entry of the table without a subscriber.
  for (const auto& e : types_.entries()) EXPECT_EQ(e.subscribed, 0u);
  context_.callbacks = nullptr;  // no frame: nothing is registered
  EXPECT_EQ(ResultCode(Subscribe(kSubscribeAll, kCallback, "IntelAMSV1", 1, "")), 41u);
}

TEST_F(AlertCommandsTest, SubscribeWithoutATypeTableIsAGeneralFailure) {
  context_.alertTypes = nullptr;
  const std::string block = Subscribe(kSubscribeAll, kCallback, "IntelAMSV1", 1, "");
  EXPECT_EQ(protocol::hdr::kReturnCode.GetOr(protocol::ByteView(block.data(), 44)), protocol::ORV_GENERAL_FAILURE);
}

TEST_F(AlertCommandsTest, EnumerateListsTheTwentyTwoTypes) {
  // Subscriptions do not change what is listed.
  ASSERT_EQ(ResultCode(Subscribe(kSubscribeAll | 0x80000000u, kCallback, "IntelAMSV1", 1, "")), 0u);
  const std::vector<uint8_t> request = protocol::IndicationEnumerateRequest().Finish();
  // The null pass makes the handler list a table of its own, so both passes must give the same
  // bytes.
  for (AlertTypeTable* table : {&types_, static_cast<AlertTypeTable*>(nullptr)}) {
    context_.alertTypes = table;
    OrvIndicationEnumerate handler(request.data(), context_);
    const protocol::ByteView sub = handler.confirmation()->subfunction();
    // Records past the first were appended behind the fixed part, so the length field must have
    // grown with them.
    EXPECT_EQ(protocol::sub::kSubFuncLen.GetOr(sub), sub.size());
    std::vector<protocol::AlertTypeRecord> records;
    const AlertTypeTable fresh;
    for (const auto& e : fresh.entries()) records.push_back({e.typeFlags, e.architecture, e.uid, e.label});
    // The encoded body starts after the 16-byte subfunction head, so the comparison does too.
    const std::string body(reinterpret_cast<const char*>(sub.data()) + 16, sub.size() - 16);
    EXPECT_EQ(ByteLines(body), ByteLines(protocol::EncodeEnumerateBody(records)));

    protocol::DecodedBody decoded;
    ASSERT_TRUE(protocol::DecodeBody(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_INDICATION_ENUMERATE,
                                     protocol::BodyForm::kConfirm, sub, &decoded)
                    .ok());
    ASSERT_EQ(decoded.fields.size(), 23u);  // the count, then the records
    EXPECT_EQ(decoded.fields[0].number, 22u);
    const std::string rendered = protocol::body_testing::Render(decoded.fields);
    EXPECT_NE(rendered.find("Alert UID        : *\n"), std::string::npos) << rendered;
    EXPECT_NE(rendered.find("Alert Label      : LanDesk non-predicated alert\n"), std::string::npos);
    EXPECT_NE(rendered.find("Alert Label      : Printer Not Connected\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace orv::alerts
