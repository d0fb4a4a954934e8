// The AMS alert as the alert hook hands it over (any bytes; shorter input is
// zero-padded to 640 as the alert window pads it): the field walk, the
// conversion into an IntelAmsAlert and its delivery to a subscriber of its type
// (or the catch-all), once cooked and once raw, with the trace and the
// indication dump on. Every delivered indication must decode with the
// protocol's own decoder, its Alert length must be its subfunction length, and
// its cooked list must hold no more elements than the alert has fields + 1.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "alerts/alert.h"
#include "alerts/alert_delivery.h"
#include "alerts/alert_type_table.h"
#include "fuzz/fuzz_support.h"
#include "protocol/alert_records.h"
#include "protocol/block.h"
#include "protocol/bodies.h"
#include "protocol/ids.h"
#include "protocol/layout.h"

namespace {

namespace ind = orv::protocol::layout::alert::indication;
using orv::protocol::ByteView;

constexpr uint32_t kCallback = 1;

// Answers every source with a system ID of its length, so both topology paths run.
class Sources : public orv::command::AlertSourceLookup {
 public:
  uint32_t systemIdForAlertSource(const std::string& text) override { return static_cast<uint32_t>(text.size()); }
};

// Checks each indication it is handed, then frees it.
class Checker : public orv::command::CallbackDelivery {
 public:
  explicit Checker(size_t fields) : fields_(fields) {}
  bool IsRegistered(uint32_t ref) const override { return ref == kCallback; }
  void Deliver(uint32_t ref, void* block) override {
    const ByteView head(block, orv::protocol::kHeaderSize);
    const uint32_t overallLen = orv::protocol::hdr::kOverallLen.GetOr(head);
    auto view = orv::protocol::BlockView::Parse(ByteView(block, overallLen));
    if (!view) std::abort();
    const ByteView sub = view->subfunction();
    if (ind::kAlertLength.GetOr(sub) != sub.size()) std::abort();
    orv::protocol::DecodedBody body;
    if (!orv::protocol::DecodeBody(orv::protocol::ORV_REQUIRED_SUBSYSTEM, orv::protocol::ORV_INDICATION_CALLBACK,
                                   orv::protocol::BodyForm::kConfirm, sub, &body)
             .ok())
      std::abort();
    const uint32_t flags = ind::kAlertFlags.GetOr(sub);
    if (flags & orv::protocol::layout::alert::kCooked) {
      const uint32_t list = ind::kData.GetOr(sub);
      const uint16_t count = orv::protocol::layout::alert::cooked::kCount.GetOr(sub.From(list));
      if (count > fields_ + 1) std::abort();
      if (orv::protocol::layout::alert::cooked::kLength.GetOr(sub.From(list)) != sub.size() - list) std::abort();
    } else if (sub.size() - ind::kData.GetOr(sub) != orv::protocol::kAmsAlertSize) {
      std::abort();
    }
    ++delivered;
    std::free(block);
  }
  int delivered = 0;

 private:
  size_t fields_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool traced = (orv::fuzz::TraceEverything(), true);
  (void)traced;
  const orv::alerts::IntelAmsAlert alert(ByteView(data, size));
  if (alert.dataLength() != orv::protocol::kAmsAlertSize) std::abort();
  const ByteView kept = alert.data();
  for (const orv::protocol::AmsField& f : alert.fields()) {
    // Every payload lies inside the alert's own copy.
    if (f.payload.size() && (f.payload.data() < kept.data() || f.payload.data() + f.payload.size() >
                                                                   kept.data() + kept.size()))
      std::abort();
  }
  Sources sources;
  for (const uint32_t flags : {orv::alerts::kTypeCooked, 0u}) {
    orv::alerts::AlertTypeTable table;
    orv::alerts::SubscriptionRequest all;
    all.code = orv::alerts::kSubscribeAll | orv::alerts::kAndNonPredicated;
    all.callback = kCallback;
    all.alertFlags = flags;
    if (table.Subscribe(all) != 0) std::abort();
    Checker checker(alert.fields().size());
    orv::alerts::DeliverAlert(alert, table, &sources, &checker);
    if (checker.delivered != 1) std::abort();  // every type and the catch-all are subscribed
  }
  return 0;
}
