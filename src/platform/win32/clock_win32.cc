// The host's local time and time zone on Win32: the C runtime's localtime_s
// (which follows the system's zone) and GetTimeZoneInformation.
#include "platform/win32/win32.h"

#include <time.h>

#include "platform/clock.h"
#include "platform/clock_backend.h"

namespace orv::platform {

bool LocalCalendar(time_t seconds, struct tm* out) { return localtime_s(out, &seconds) == 0; }

int StandardOffsetMinutes() {
  // Bias and StandardBias are minutes west of UTC.
  TIME_ZONE_INFORMATION tz{};
  if (::GetTimeZoneInformation(&tz) == TIME_ZONE_ID_INVALID) return 0;
  return -static_cast<int>(tz.Bias + tz.StandardBias);
}

}  // namespace orv::platform
