// The main thread's handling of one alert record (thread message 0x3000): a
// 652-byte record of length, kind (1 = Intel AMS alert) and the 640-byte alert.
#ifndef ORV_ALERTS_ALERT_HANDLER_H_
#define ORV_ALERTS_ALERT_HANDLER_H_

#include <cstdint>

#include "protocol/le.h"

namespace orv::alerts {

class AlertTypeTable;

inline constexpr uint32_t kAlertRecordSize = 652;
inline constexpr uint32_t kAlertKindIntelAms = 1;

// Converts and delivers the alert of `record`; records of another kind are ignored.
void HandleAlertRecord(AlertTypeTable* table, protocol::ByteView record);

}  // namespace orv::alerts

#endif  // ORV_ALERTS_ALERT_HANDLER_H_
