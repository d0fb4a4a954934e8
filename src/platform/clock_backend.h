// What the clock forms (clock.h) take from the host, one implementation per
// backend (posix/clock_posix.cc, win32/clock_win32.cc). Internal to the platform.
#ifndef ORV_PLATFORM_CLOCK_BACKEND_H_
#define ORV_PLATFORM_CLOCK_BACKEND_H_

#include <time.h>

namespace orv::platform {

// The local calendar fields of `seconds` since the epoch (localtime); false
// when the host cannot place that moment.
bool LocalCalendar(time_t seconds, struct tm* out);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CLOCK_BACKEND_H_
