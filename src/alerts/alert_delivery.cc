/*
 * Routes one alert to at most one subscriber. DeliverAlert finds the alert's type in the table,
 * works out the delivery flags and stops if nobody is subscribed; MakeIndication then builds the
 * block, fixed values first, then strings, then data, and the finished block goes to the callback
 * recorded in the entry. The table is read here, never changed.
 */
#include "alerts/alert_delivery.h"

#include <string>

#include "diag/dump.h"
#include "diag/trace.h"
#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::alerts {
namespace {

namespace flags = protocol::layout::alert;

constexpr uint32_t kLevel = 0x1;
constexpr uint32_t kCategory = 0x800;

}  // namespace

std::unique_ptr<OrvIndication> MakeIndication(const Alert& alert, const AlertTypeEntry& entry, uint32_t deliveryFlags,
                                              command::AlertSourceLookup* lookup) {
  auto indication = std::make_unique<OrvIndication>(entry.handle);
  // Of the incoming flags just 0x4 and, below, 0x1 get through; 0x2 is set from the lookup result
  // alone, whatever the subscriber passed. Flags 0x5 with topology 0x1234 give 0x7.
  uint32_t alertFlags = deliveryFlags & flags::kNonPredicated;
  const uint32_t topology = alert.GetTopologyID(lookup);
  if (topology != 0) alertFlags |= flags::kValidSystemID;
  const bool cooked = (deliveryFlags & flags::kCooked) != 0;
  if (cooked) alertFlags |= flags::kCooked;
  indication->SetTopologyId(topology);
  indication->SetAlertFlags(alertFlags);
  indication->SetSeverity(alert.GetSeverity());
  indication->AppendStrings(alert.GetArchitecture(), alert.GetUID(), entry.label);
  if (cooked) {
    alert.WriteCooked(indication.get());
  } else {
    const protocol::ByteView raw = alert.data();
    indication->AppendData(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
  }
  // One check at the end stands for the setters and appends above; on failure the unique_ptr
  // destroys the half-built indication.
  if (indication->failed() || !indication->hasBuffer()) return nullptr;
  return indication;
}

void DeliverAlert(const Alert& alert, const AlertTypeTable& table, command::AlertSourceLookup* lookup,
                  command::CallbackDelivery* callbacks) {
  // Narrow copies for the trace lines alone; the table is searched with the UTF-16 originals.
  const std::string architecture = protocol::Utf16ToAnsi(alert.GetArchitecture());
  const std::string uid = protocol::Utf16ToAnsi(alert.GetUID());
  const AlertTypeTable::Route route = table.Find(alert.GetArchitecture(), alert.GetUID());
  ORV_TRACE(kLevel, kCategory, "\nAlert was %s in the enumerated list: %s %s",
            route.entry && route.predicated ? "FOUND" : "not FOUND", architecture.c_str(), uid.c_str());
  uint32_t deliveryFlags = 0;
  if (route.entry && route.predicated) {
    deliveryFlags = route.entry->subscriberFlags;
  } else {
    ORV_TRACE(kLevel, kCategory, "\nAlert was %s in the non-predicated list: %s %s",
              route.entry ? "FOUND" : "not FOUND", architecture.c_str(), uid.c_str());
    if (route.entry) deliveryFlags = route.entry->subscriberFlags | flags::kNonPredicated;
  }
  if (!route.entry || !route.entry->subscribed) {
    ORV_TRACE(kLevel, kCategory, "\nUser NOT subscribed; trashing the alert: %s %s", architecture.c_str(),
              uid.c_str());
    return;
  }
  ORV_TRACE(kLevel, kCategory, "\nUser IS subscribed to alert");
  std::unique_ptr<OrvIndication> indication = MakeIndication(alert, *route.entry, deliveryFlags, lookup);
  if (!indication || !callbacks) return;  // nothing to hand on; the indication frees its block
  const uint32_t size = indication->usedLength();
  uint8_t* block = indication->GetBlock();
  // Deliver gets a bare pointer, so size serves the dump alone, which runs before the block is
  // handed on.
  if (diag::Trace::level() & 0x8) diag::DumpBlock(block, diag::DumpForm::kConfirm, size);
  callbacks->Deliver(route.entry->callback, block);
}

}  // namespace orv::alerts
