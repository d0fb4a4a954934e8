// Delivery of one alert to its subscriber, on the main thread: the type table
// says which type the alert is (a predicated type of its architecture and UID,
// else the catch-all of its architecture); when that type has a subscriber,
// the alert becomes an ORV_INDICATION_CALLBACK block handed to the subscriber's
// callback through the frame's callback contract. Otherwise the alert is
// dropped; a predicated type without a subscriber does not pass its alert on
// to the catch-all. Every step is traced (level 0x1, category 0x800).
#ifndef ORV_ALERTS_ALERT_DELIVERY_H_
#define ORV_ALERTS_ALERT_DELIVERY_H_

#include <memory>

#include "alerts/alert.h"
#include "alerts/alert_type_table.h"
#include "alerts/indication.h"
#include "command/alert_source_lookup.h"
#include "command/callback_delivery.h"

namespace orv::alerts {

// The indication of `alert` for the subscriber of `entry`, with the delivery
// flags `flags` (the subscriber's flags, plus 0x4 through the catch-all): its
// topology id from `lookup` (may be null), the entry's label, and the cooked
// list when flags has 0x1, else the raw data. Null when no block could be made.
std::unique_ptr<OrvIndication> MakeIndication(const Alert& alert, const AlertTypeEntry& entry, uint32_t flags,
                                              command::AlertSourceLookup* lookup);

// Delivers `alert` as the table says; `callbacks` null drops it (no frame).
void DeliverAlert(const Alert& alert, const AlertTypeTable& table, command::AlertSourceLookup* lookup,
                  command::CallbackDelivery* callbacks);

}  // namespace orv::alerts

#endif  // ORV_ALERTS_ALERT_DELIVERY_H_
