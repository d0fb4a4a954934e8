// Clock forms the provider's traces, logs and blocks need. The time itself comes
// from Env::Current()->Now(); these functions only convert it, using the host's
// local time zone.
#ifndef ORV_PLATFORM_CLOCK_H_
#define ORV_PLATFORM_CLOCK_H_

#include <string>

#include "platform/env.h"
#include "protocol/strings.h"

namespace orv::platform {

struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month 1..12
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int weekday = 4;  // 0 = Sunday
};

LocalTime ToLocalTime(TimePoint t);
// The moment the local calendar fields name (weekday ignored), with the host's
// daylight-saving rule for that date; the epoch when the fields name no time.
TimePoint FromLocalTime(const LocalTime& lt);
// Offset of local standard time from UTC in minutes east (daylight saving not applied).
int StandardOffsetMinutes();
// The 28-character date-time string of `t` in local time with the standard offset.
std::string DateTimeString(TimePoint t);
// The 24-character ctime form: "Tue Dec 15 11:44:17 2026".
std::string CTimeString(TimePoint t);
// The long local date-and-time form: "Tuesday, December 15, 2026 11:44:17".
std::string LongDateTimeString(TimePoint t);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CLOCK_H_
