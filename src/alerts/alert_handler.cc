#include "alerts/alert_handler.h"

#include "diag/trace.h"

namespace orv::alerts {

void HandleAlertRecord(AlertTypeTable* table, protocol::ByteView record) {
  ORV_TRACE(0x1, 0x800, "\nProvAlrt()");
  uint32_t kind = 0;
  if (!record.U32(4, &kind) || kind != kAlertKindIntelAms) return;
  // Conversion into an indication and delivery to the subscriber come here.
}

}  // namespace orv::alerts
