/*
 * Drives DeliverAlert with hand-built Intel AMS alerts and checks the block that reaches the
 * callback and, in several tests, the trace of the route taken. A test subscribes through the type
 * table where it needs to, delivers, then reads the recorded block, whose subfunction starts after
 * the 44-byte header. The last test enters one step earlier, through HandleAlertRecord, which gets
 * its table, sources and callbacks from a handler context.
 */
#include "alerts/alert_delivery.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alerts/alert_handler.h"
#include "alerts/alert_testing.h"
#include "diag/trace_testing.h"
#include "platform/env_fake.h"
#include "protocol/block.h"
#include "protocol/body_testing.h"
#include "protocol/ids.h"
#include "protocol/layout.h"

namespace orv::alerts {
namespace {

using protocol::body_testing::ByteLines;
using protocol::body_testing::Bytes;
using testing::AmsAlert;
using testing::Text;
using testing::View;

namespace ind = protocol::layout::alert::indication;

constexpr uint32_t kCallback = 5;
constexpr uint32_t kHandle = 0x77;
constexpr char16_t kArch[] = u"IntelAMSV1";

SubscriptionRequest Request(uint32_t code, std::u16string_view uid, uint32_t flags) {
  SubscriptionRequest r;
  r.code = code;
  r.callback = kCallback;
  r.alertFlags = flags;
  r.handle = kHandle;
  // Lengths count the terminator: IntelAMSV1 has 10 characters, so 11.
  r.architecture = protocol::CountedString{11, std::u16string(kArch) + u'\0'};
  // An empty uid gives length 1, the terminator alone; the kSubscribeAll requests below pass it
  // so.
  r.uid = protocol::CountedString{static_cast<uint32_t>(uid.size() + 1), std::u16string(uid) + u'\0'};
  return r;
}

// An alert of application `app` and event `event` from "PC-1".
std::string AlertOf(const std::string& app, const std::string& event) {
  // Fields 6 and 5 joined by a dot form the UID (A and B give A.B), 3 names the system looked up
  // for the topology id, and 0x2011 sets the severity, 16 for Critical.
  return AmsAlert({{6, Text(app)}, {5, Text(event)}, {3, Text("PC-1")}, {0x2011, Text("Critical")}});
}

class AlertDeliveryTest : public ::testing::Test {
 protected:
  // Delivers the alert and answers the trace.
  std::string Deliver(const std::string& alert) {
    // Level and category match those of the delivery traces; bit 0x8 is off, so the block dump
    // stays out of the captured text.
    diag::testing::TraceCapture capture(&env_, "0x1", "0x800");
    DeliverAlert(IntelAmsAlert(View(alert)), types_, &sources_, &callbacks_);
    return capture.Stop();
  }
  protocol::ByteView Delivered(size_t i) const {
    const auto& b = callbacks_.delivered.at(i).block;
    return protocol::ByteView(b.data(), b.size());
  }

  platform::FakeEnv env_;
  // Declared after env_, so that it is set up once env_ exists and is gone before env_ is
  // destroyed.
  platform::ScopedCurrentEnv current_{&env_};
  AlertTypeTable types_;
  testing::FakeSources sources_{{{"PC-1", 0x1234}}};
  testing::RecordingCallbacks callbacks_{{kCallback}};
};

TEST_F(AlertDeliveryTest, RawIndicationAsWrittenOutByHand) {
  ASSERT_EQ(types_.Subscribe(Request(kSubscribe, u"Printer Manager.Printer Ready", 0)), 0u);
  const std::string alert = AlertOf("Printer Manager", "Printer Ready");
  const std::string trace = Deliver(alert);
  ASSERT_EQ(callbacks_.delivered.size(), 1u);
  EXPECT_EQ(callbacks_.delivered[0].ref, kCallback);
  const protocol::ByteView block = Delivered(0);
  const auto header = protocol::ReadHeader(block);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->subsystemId, protocol::ORV_REQUIRED_SUBSYSTEM);
  EXPECT_EQ(header->commandId, protocol::ORV_INDICATION_CALLBACK);
  EXPECT_EQ(header->providerHandle, kHandle);
  EXPECT_EQ(header->headerLen, 44u);
  // Strings at 48 (IntelAMSV1: 26 bytes), 74 (the UID: 4 + 30 * 2 = 64), 138
  // (Printer Ready: 32); the raw data at 170.
  const uint32_t alertLength = 48 + 26 + 64 + 32 + 640;
  // The total is 48 + 26 + 64 + 32 + 640 = 810 and stands twice, as the subfunction length and as
  // the alert length. Each string takes 4 bytes of count and 2 per character, terminator included:
  // Printer Ready is 4 + 14 * 2 = 32.
  const std::string expected = Bytes()
                                   .U32(alertLength)
                                   .U16(1)
                                   .U16(0)
                                   .U32(0)
                                   .U32(0)
                                   .U32(alertLength)
                                   .U32(0x1234)
                                   .U32(0x2)  // VALID TOPO
                                   .U32(48)
                                   .U32(74)
                                   .U32(138)
                                   .U32(16)
                                   .U32(170)
                                   .Str(u"IntelAMSV1")
                                   .Str(u"Printer Manager.Printer Ready")
                                   .Str(u"Printer Ready")
                                   .Raw(alert)
                                   .str();
  const std::string sub(reinterpret_cast<const char*>(block.data()) + 44, block.size() - 44);
  EXPECT_EQ(ByteLines(sub), ByteLines(expected));
  EXPECT_EQ(trace,
            "\nAlert was FOUND in the enumerated list: IntelAMSV1 Printer Manager.Printer Ready"
            "\nUser IS subscribed to alert");
}

TEST_F(AlertDeliveryTest, CookedIndicationCarriesTheList) {
  ASSERT_EQ(types_.Subscribe(Request(kSubscribeAll, u"", 1)), 0u);
  Deliver(AlertOf("LDMETER", "Meter NLM is loaded"));
  ASSERT_EQ(callbacks_.delivered.size(), 1u);
  const protocol::ByteView sub = Delivered(0).From(44);
  // 0x1 for cooked plus 0x2 for the topology found; 0x4 is absent since the alert has a type of
  // its own.
  EXPECT_EQ(ind::kAlertFlags.GetOr(sub), 0x3u);
  EXPECT_EQ(ind::kAlertLength.GetOr(sub), sub.size());
  protocol::DecodedBody body;
  ASSERT_TRUE(protocol::DecodeBody(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_INDICATION_CALLBACK,
                                   protocol::BodyForm::kConfirm, sub, &body)
                  .ok());
  const std::string rendered = protocol::body_testing::Render(body.fields);
  EXPECT_NE(rendered.find("Alert Label      : Meter NLM is loaded\n"), std::string::npos) << rendered;
  // AlertOf writes four fields, but 0x2011 turns into the severity and not into an element.
  EXPECT_NE(rendered.find("Cooked Elements  : 3\n"), std::string::npos) << rendered;  // 6, 5, 3
}

TEST_F(AlertDeliveryTest, CatchAllTakesAlertsNoTypeNamesWithFlagFour) {
  ASSERT_EQ(types_.Subscribe(Request(kSubscribeAll | kAndNonPredicated, u"", 1)), 0u);
  const std::string trace = Deliver(AlertOf("Inventory", "Disk Full"));
  ASSERT_EQ(callbacks_.delivered.size(), 1u);
  const protocol::ByteView sub = Delivered(0).From(44);
  EXPECT_EQ(ind::kAlertFlags.GetOr(sub), 0x1u | 0x2u | 0x4u);
  EXPECT_EQ(ind::kSeverity.GetOr(sub), 16u);
  protocol::CountedString label;
  ASSERT_TRUE(protocol::ReadCountedString(sub, ind::kLabel.GetOr(sub), &label));
  // The label comes from the table entry, not from the alert, so through the catch-all it no
  // longer tells the event; the UID string still does.
  EXPECT_EQ(label.text(), u"LanDesk non-predicated alert");
  EXPECT_EQ(trace,
            "\nAlert was not FOUND in the enumerated list: IntelAMSV1 Inventory.Disk Full"
            "\nAlert was FOUND in the non-predicated list: IntelAMSV1 Inventory.Disk Full"
            "\nUser IS subscribed to alert");
}

TEST_F(AlertDeliveryTest, PredicatedTypeWithoutSubscriberDropsItsAlert) {
  ASSERT_EQ(types_.Subscribe(Request(kSubscribeAll | kAndNonPredicated, u"", 1)), 0u);
  // The cancel has to follow the subscription to everything, which would otherwise set this type
  // again. The catch-all stays subscribed, so an empty recorder shows the alert was not passed to
  // it.
  ASSERT_EQ(types_.Subscribe(Request(kCancel, u"Printer Manager.Printer Ready", 0)), 0u);
  const std::string trace = Deliver(AlertOf("Printer Manager", "Printer Ready"));
  EXPECT_TRUE(callbacks_.delivered.empty()) << "not passed on to the catch-all";
  EXPECT_EQ(trace,
            "\nAlert was FOUND in the enumerated list: IntelAMSV1 Printer Manager.Printer Ready"
            "\nUser NOT subscribed; trashing the alert: IntelAMSV1 Printer Manager.Printer Ready");
}

TEST_F(AlertDeliveryTest, NobodySubscribedDropsTheAlert) {
  // A.B is no type's name, so Find returns the catch-all, which nobody has subscribed in a fresh
  // table; the alert is dropped by the subscribed test, not for lack of an entry.
  const std::string trace = Deliver(AlertOf("A", "B"));
  EXPECT_TRUE(callbacks_.delivered.empty());
  EXPECT_EQ(trace,
            "\nAlert was not FOUND in the enumerated list: IntelAMSV1 A.B"
            "\nAlert was FOUND in the non-predicated list: IntelAMSV1 A.B"
            "\nUser NOT subscribed; trashing the alert: IntelAMSV1 A.B");
}

TEST_F(AlertDeliveryTest, WithoutTopologyTheIndicationHasNoValidTopo) {
  ASSERT_EQ(types_.Subscribe(Request(kSubscribeAll, u"", 0)), 0u);
  // The alert still names PC-1; only the lookup is missing, so the id stays 0 and bit 0x2 is off.
  DeliverAlert(IntelAmsAlert(View(AlertOf("LDMETER", "Meter NLM is loaded"))), types_, nullptr, &callbacks_);
  ASSERT_EQ(callbacks_.delivered.size(), 1u);
  const protocol::ByteView sub = Delivered(0).From(44);
  EXPECT_EQ(ind::kAlertFlags.GetOr(sub), 0u);
  EXPECT_EQ(ind::kTopologyID.GetOr(sub), 0u);
}

TEST_F(AlertDeliveryTest, IndicationIsDumpedAtLevelEight) {
  ASSERT_EQ(types_.Subscribe(Request(kSubscribeAll, u"", 0)), 0u);
  // 0xA contains 0x8 and 0x2 does not. Neither has 0x1, the level of the delivery traces that also
  // carry the event name, so a match can come from the dump alone.
  for (const char* level : {"0xA", "0x2"}) {
    SCOPED_TRACE(level);
    diag::testing::TraceCapture capture(&env_, level, "0x3");
    DeliverAlert(IntelAmsAlert(View(AlertOf("LDMETER", "Meter NLM is loaded"))), types_, &sources_, &callbacks_);
    const std::string out = capture.Stop();
    EXPECT_EQ(out.find("Meter NLM is loaded") != std::string::npos, std::string(level) == "0xA") << out;
  }
  EXPECT_EQ(callbacks_.delivered.size(), 2u);
}

// The main thread's entry: only records of the Intel AMS kind are delivered.
TEST_F(AlertDeliveryTest, AlertRecordsOfTheIntelKindAreDelivered) {
  ASSERT_EQ(types_.Subscribe(Request(kSubscribeAll, u"", 0)), 0u);
  command::HandlerContext context;
  context.alertTypes = &types_;
  context.alertSources = &sources_;
  context.callbacks = &callbacks_;
  const std::string alert = AlertOf("LDMETER", "Meter NLM is loaded");
  // Kind 2 comes first and must be skipped; only kind 1 reaches the recorder.
  for (const uint32_t kind : {2u, 1u}) {
    // 652 bytes: 4 of length, 4 of kind, the alert's 640 and a closing 4.
    std::string record = Bytes().U32(652).U32(kind).Raw(alert).U32(0).str();
    HandleAlertRecord(context, View(record));
  }
  ASSERT_EQ(callbacks_.delivered.size(), 1u);
  const protocol::ByteView sub = Delivered(0).From(44);
  const uint32_t data = ind::kData.GetOr(sub);
  // Subscriber flags 0 ask for raw data, which runs from its offset to the end of the block, so
  // all 640 bytes can be compared.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sub.data()) + data, sub.size() - data), alert);
  context.alertTypes = nullptr;  // a provider without types handles records quietly
  HandleAlertRecord(context, View(Bytes().U32(652).U32(1).Raw(alert).U32(0).str()));
  EXPECT_EQ(callbacks_.delivered.size(), 1u);
}

}  // namespace
}  // namespace orv::alerts
