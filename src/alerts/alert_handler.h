// The main thread's handling of one alert record (thread message 0x3000; its
// layout is protocol::layout::alert_record): an Intel AMS alert is converted
// into an indication and delivered to its subscribers; records of any other
// kind are ignored.
#ifndef ORV_ALERTS_ALERT_HANDLER_H_
#define ORV_ALERTS_ALERT_HANDLER_H_

#include "command/handler_context.h"
#include "protocol/le.h"

namespace orv::alerts {

// `record` is the whole record; `context` gives the alert type table and the
// topology (either may be null: the provider has none).
void HandleAlertRecord(const command::HandlerContext& context, protocol::ByteView record);

}  // namespace orv::alerts

#endif  // ORV_ALERTS_ALERT_HANDLER_H_
