#include "alerts/alert_handler.h"

#include "diag/trace.h"
#include "protocol/layout.h"

namespace orv::alerts {

void HandleAlertRecord(const command::HandlerContext& context, protocol::ByteView record) {
  namespace rec = protocol::layout::alert_record;
  ORV_TRACE(0x1, 0x800, "\nProvAlrt()");
  uint32_t kind = 0;
  if (!rec::kKind.Get(record, &kind) || kind != rec::kKindIntelAms) return;
  // Conversion into an indication and delivery to the subscribers come here.
}

}  // namespace orv::alerts
