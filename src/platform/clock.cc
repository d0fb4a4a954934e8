// The clock forms, from the host's local time and time zone (clock_backend.h
// gives the two things that differ between systems).
//
// The names of days and months are always the English ones of the C locale,
// whatever the process's locale: the forms are read by programs as well as people.
//
//   CTimeString          "Tue Dec  1 09:04:07 2026"  asctime's layout: the day of
//                        the month right-aligned in two columns, no newline.
//   LongDateTimeString   "Tuesday, December 01, 2026 09:04:07"  the long date
//                        ("dddd, MMMM dd, yyyy") and the 24-hour time ("HH:mm:ss")
//                        separated by one blank, every number zero-padded; this
//                        is what the Windows runtime's "%#c" gives in the C locale.

#include "platform/clock.h"

#include "platform/clock_backend.h"

#include <time.h>

#include <cstdio>

namespace orv::platform {

namespace {

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

const char* DayName(int weekday) { return kDayNames[(weekday % 7 + 7) % 7]; }
const char* MonthName(int month) { return kMonthNames[((month - 1) % 12 + 12) % 12]; }

// Whole seconds since the epoch (rounded down) and the milliseconds past them.
void Split(TimePoint t, time_t* seconds, int* millis) {
  auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
  auto whole = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  *seconds = static_cast<time_t>(whole.count());
  *millis = static_cast<int>((sinceEpoch - whole).count());
}

}  // namespace

LocalTime ToLocalTime(TimePoint t) {
  time_t seconds;
  int millis;
  Split(t, &seconds, &millis);
  struct tm tm {};
  LocalTime lt;
  if (!LocalCalendar(seconds, &tm)) return lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  lt.millisecond = millis;
  lt.weekday = tm.tm_wday;
  return lt;
}

TimePoint FromLocalTime(const LocalTime& lt) {
  struct tm tm {};
  tm.tm_year = lt.year - 1900;
  tm.tm_mon = lt.month - 1;
  tm.tm_mday = lt.day;
  tm.tm_hour = lt.hour;
  tm.tm_min = lt.minute;
  tm.tm_sec = lt.second;
  tm.tm_isdst = -1;
  // mktime answers -1 both for failure and for 23:59:59 on 1969-12-31; tm_wday,
  // which only a successful call sets, tells them apart.
  tm.tm_wday = -1;
  const time_t seconds = mktime(&tm);
  if (seconds == static_cast<time_t>(-1) && tm.tm_wday == -1) return TimePoint{};
  return Clock::from_time_t(seconds) + std::chrono::milliseconds(lt.millisecond);
}

std::string DateTimeString(TimePoint t) {
  LocalTime lt = ToLocalTime(t);
  protocol::CalendarTime ct;
  ct.year = lt.year;
  ct.month = lt.month;
  ct.day = lt.day;
  ct.hour = lt.hour;
  ct.minute = lt.minute;
  ct.second = lt.second;
  ct.millisecond = lt.millisecond;
  return protocol::FormatDateTime(ct, StandardOffsetMinutes());
}

bool ParseDateTimeString(std::string_view text, TimePoint* out) {
  protocol::CalendarTime ct;
  int offsetEast = 0;
  if (!protocol::ParseDateTime(text, &ct, &offsetEast)) return false;
  if (offsetEast == StandardOffsetMinutes()) {
    LocalTime lt;
    lt.year = ct.year;
    lt.month = ct.month;
    lt.day = ct.day;
    lt.hour = ct.hour;
    lt.minute = ct.minute;
    lt.second = ct.second;
    lt.millisecond = ct.millisecond;
    // FromLocalTime answers the epoch for fields mktime cannot place; the one
    // string that truly names the epoch is read the other way below.
    const TimePoint t = FromLocalTime(lt);
    if (t != TimePoint{}) {
      *out = t;
      return true;
    }
  }
  using namespace std::chrono;
  const sys_days day = year{ct.year} / month{static_cast<unsigned>(ct.month)} / static_cast<unsigned>(ct.day);
  *out = TimePoint(day) + hours{ct.hour} + minutes{ct.minute - offsetEast} + seconds{ct.second} +
         milliseconds{ct.millisecond};
  return true;
}

std::string CTimeString(TimePoint t) {
  LocalTime lt = ToLocalTime(t);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %02d:%02d:%02d %d", DayName(lt.weekday), MonthName(lt.month), lt.day,
                lt.hour, lt.minute, lt.second, lt.year);
  return buf;
}

std::string LongDateTimeString(TimePoint t) {
  LocalTime lt = ToLocalTime(t);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s, %s %02d, %04d %02d:%02d:%02d", DayName(lt.weekday), MonthName(lt.month), lt.day,
                lt.year, lt.hour, lt.minute, lt.second);
  return buf;
}

}  // namespace orv::platform
