// The host's local time and time zone on POSIX: localtime_r and TZ.
#include <time.h>

#include "platform/clock.h"
#include "platform/clock_backend.h"

namespace orv::platform {

bool LocalCalendar(time_t seconds, struct tm* out) { return localtime_r(&seconds, out) != nullptr; }

int StandardOffsetMinutes() {
  tzset();
  // Mid-January and mid-July of this year: in a zone with daylight saving one of
  // them is in standard time (January in the north, July in the south).
  time_t now = time(nullptr);
  struct tm tm {};
  if (localtime_r(&now, &tm) == nullptr) return static_cast<int>(-timezone / 60);
  int year = tm.tm_year;
  for (int month : {0, 6}) {
    struct tm probe {};
    probe.tm_year = year;
    probe.tm_mon = month;
    probe.tm_mday = 15;
    probe.tm_hour = 12;
    probe.tm_isdst = -1;
    time_t when = mktime(&probe);
    struct tm local {};
    if (when != static_cast<time_t>(-1) && localtime_r(&when, &local) != nullptr && local.tm_isdst == 0)
      return static_cast<int>(local.tm_gmtoff / 60);
  }
  // Daylight saving all year long: the zone's declared standard offset.
  return static_cast<int>(-timezone / 60);
}

}  // namespace orv::platform
