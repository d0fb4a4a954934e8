// Clock forms the provider's traces, logs and blocks need. The time itself comes
// from Env::Current()->Now(); these functions only convert it, using the host's
// local time zone.
#ifndef ORV_PLATFORM_CLOCK_H_
#define ORV_PLATFORM_CLOCK_H_

#include <string>
#include <string_view>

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
// The moment a date-time string names; false when the text is not one
// (protocol::ParseDateTime). The fields are local time of the writer, whose
// standard offset the string carries: when that is this host's standard offset,
// the fields are taken as local time here, daylight saving included, so the
// string of DateTimeString reads back as the same moment (to the millisecond;
// in the hour that repeats when daylight saving ends, a string names two
// moments and the C library's mktime picks one);
// another offset is a writer in another zone, and the fields less that offset
// are the UTC time (that writer's daylight saving is not known).
bool ParseDateTimeString(std::string_view text, TimePoint* out);
// The 24-character ctime form: "Tue Dec 15 11:44:17 2026".
std::string CTimeString(TimePoint t);
// The long local date-and-time form: "Tuesday, December 15, 2026 11:44:17".
std::string LongDateTimeString(TimePoint t);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CLOCK_H_
