/*
 * Drops a record that is not an Intel AMS alert, then wraps the record's data bytes in an alert
 * object and passes it to delivery with the type table, the alert sources and the callbacks.
 */
#include "alerts/alert_handler.h"

#include "alerts/alert.h"
#include "alerts/alert_delivery.h"
#include "alerts/alert_type_table.h"
#include "diag/trace.h"
#include "protocol/layout.h"

namespace orv::alerts {

void HandleAlertRecord(const command::HandlerContext& context, protocol::ByteView record) {
  namespace rec = protocol::layout::alert_record;
  ORV_TRACE(0x1, 0x800, "\nProvAlrt()");
  uint32_t kind = 0;
  // A record whose kind cannot be read is dropped like one of another kind.
  if (!rec::kKind.Get(record, &kind) || kind != rec::kKindIntelAms) return;
  if (!context.alertTypes) return;  // the provider has no alert types: nobody subscribed
  const IntelAmsAlert alert(record.Sub(rec::kAlertData, rec::kAlertDataSize));
  DeliverAlert(alert, *context.alertTypes, context.alertSources, context.callbacks);
}

}  // namespace orv::alerts
