/*
 * Checks the conversions between moments, local calendar fields and text under time zones that
 * each test picks. The zone comes from the process-wide TZ variable, so the fixture saves it,
 * SetZone changes it, and teardown puts it back. Expected moments are built by Utc from chrono's
 * calendar types, which do not depend on the zone. The last test compares the text forms with the
 * C library's own output.
 */
#include "platform/clock.h"

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace orv::platform {
namespace {

using namespace std::chrono;

// A time point from UTC calendar fields.
TimePoint Utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0) {
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

// Runs each test in a time zone of its choice and puts the process's one back.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied at once because a later setenv may invalidate the pointer getenv
    // returned.
    if (const char* tz = getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    // An empty optional means TZ was not set at all. It must then be removed, since an empty value
    // is not the same to the C library as no value.
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    // Makes the C library reread TZ; localtime_r is not required to do so by itself.
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(ClockTest, StandardOffsetIgnoresDaylightSaving) {
  // In a TZ string the offset counts hours west of UTC, the opposite sign to the expected minutes
  // east: EST5EDT gives -300 and IST-5:30 gives 330. The last row is 12 * 60 + 45 = 765.
  struct Case {
    const char* tz;
    int minutes;
  } cases[] = {
      {"UTC0", 0},
      {"EST5EDT", -300},
      {"CET-1CEST", 60},
      {"IST-5:30", 330},                              // no daylight saving, half hour
      {"NST3:30NDT", -210},                           // west, half hour, with daylight saving
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", 600},          // southern: January is summer time
      {"<-03>3", -180},
      {"<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45", 765},  // Chatham
  };
  for (const Case& c : cases) {
    SetZone(c.tz);
    EXPECT_EQ(StandardOffsetMinutes(), c.minutes) << c.tz;
  }
}

TEST_F(ClockTest, DateTimeStringIsLocalTimeWithStandardOffset) {
  // The first row prints 12:05, four hours behind 16:05 UTC, next to an offset of five hours. The
  // NST3:30NDT row also crosses into the previous year.
  struct Case {
    const char* tz;
    TimePoint t;
    const char* text;
  } cases[] = {
      // In July New York keeps summer time, yet the offset is the standard -0500.
      {"EST5EDT", Utc(2026, 7, 4, 16, 5, 9, 250), "2026-07-04T12:05:09.250-0500"},
      {"EST5EDT", Utc(2026, 1, 4, 16, 5, 9, 250), "2026-01-04T11:05:09.250-0500"},
      {"CET-1CEST", Utc(2026, 7, 4, 16, 5, 9, 7), "2026-07-04T18:05:09.007+0100"},
      {"UTC0", Utc(1997, 6, 30, 14, 5, 9, 999), "1997-06-30T14:05:09.999+0000"},
      {"NST3:30NDT", Utc(2026, 1, 1, 3, 0, 0), "2025-12-31T23:30:00.000-0330"},
      {"IST-5:30", Utc(2026, 12, 31, 20, 0, 0), "2027-01-01T01:30:00.000+0530"},
  };
  for (const Case& c : cases) {
    SetZone(c.tz);
    std::string s = DateTimeString(c.t);
    EXPECT_EQ(s, c.text) << c.tz;
    EXPECT_EQ(s.size(), protocol::kDateTimeSize);
  }
}

TEST_F(ClockTest, DateTimeStringsReadBackAsTheirMoment) {
  // The same text appears under EST5EDT and UTC0 with moments an hour apart: 12:05 is summer time
  // at 16:05 UTC where the offset is the host's own, but plain 12:05 + 5:00 = 17:05 elsewhere. The
  // 1970 row equals the failure value of FromLocalTime, so it is resolved by the UTC arithmetic
  // instead.
  struct Case {
    const char* tz;
    const char* text;
    TimePoint t;
  } cases[] = {
      // Written here: local time with this zone's rules, summer time included.
      {"EST5EDT", "2026-07-04T12:05:09.250-0500", Utc(2026, 7, 4, 16, 5, 9, 250)},
      {"EST5EDT", "2026-01-04T11:05:09.250-0500", Utc(2026, 1, 4, 16, 5, 9, 250)},
      {"CET-1CEST", "2026-07-04T18:05:09.007+0100", Utc(2026, 7, 4, 16, 5, 9, 7)},
      {"NST3:30NDT", "2025-12-31T23:30:00.000-0330", Utc(2026, 1, 1, 3, 0, 0)},
      {"UTC0", "1969-12-31T23:59:59.750+0000", Utc(1969, 12, 31, 23, 59, 59, 750)},
      {"UTC0", "1970-01-01T00:00:00.000+0000", Utc(1970, 1, 1, 0, 0, 0)},
      // Written in another zone: the fields less the writer's offset.
      {"UTC0", "2026-07-04T12:05:09.250-0500", Utc(2026, 7, 4, 17, 5, 9, 250)},
      {"CET-1CEST", "2027-01-01T01:30:00.000+0530", Utc(2026, 12, 31, 20, 0, 0)},
      {"EST5EDT", "2000-02-29T00:00:00.000+0000", Utc(2000, 2, 29, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SetZone(c.tz);
    TimePoint t;
    ASSERT_TRUE(ParseDateTimeString(c.text, &t)) << c.text;
    EXPECT_EQ(t, c.t) << c.tz << " " << c.text;
  }
  // What DateTimeString writes reads back the same, daylight saving or not
  // (but for the hour that repeats when it ends, whose strings name two moments).
  SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // The moments sit close to the zone's changes. In spring, 00:59:59.999 and 01:00 UTC are
  // 01:59:59.999 and 03:00 local. In autumn the hour from 02:00 to 03:00 local repeats, and the
  // samples at 01:59:59 and 03:00 local lie just outside it.
  for (TimePoint t : {Utc(2026, 3, 29, 0, 59, 59, 999), Utc(2026, 3, 29, 1, 0, 0), Utc(2026, 8, 1, 12, 0, 0, 1),
                      Utc(2026, 10, 24, 23, 59, 59), Utc(2026, 10, 25, 2, 0, 0), Utc(2026, 12, 24, 23, 0, 0)}) {
    TimePoint back;
    ASSERT_TRUE(ParseDateTimeString(DateTimeString(t), &back)) << DateTimeString(t);
    EXPECT_EQ(back, t) << DateTimeString(t);
  }
}

TEST_F(ClockTest, TextsThatAreNoDateTimeStringLeaveTheTime) {
  SetZone("UTC0");
  const TimePoint before = Utc(2001, 2, 3, 4, 5, 6);
  // The bad texts cover a missing time, offsets of three and five digits, 29 February in a year
  // that is not a leap year, and a blank in place of the T.
  for (const char* text : {"", "2026-01-15", "2026-01-15T10:00:00.000+000", "2026-01-15T10:00:00.000+00000",
                           "2026-02-29T10:00:00.000+0000", "2026-01-15 10:00:00.000+0000"}) {
    TimePoint t = before;
    EXPECT_FALSE(ParseDateTimeString(text, &t)) << text;
    EXPECT_EQ(t, before) << text;
  }
}

TEST_F(ClockTest, LocalTimeFields) {
  SetZone("CET-1CEST");
  LocalTime lt = ToLocalTime(Utc(2026, 12, 15, 10, 44, 17, 321));
  EXPECT_EQ(lt.year, 2026);
  EXPECT_EQ(lt.month, 12);
  EXPECT_EQ(lt.day, 15);
  EXPECT_EQ(lt.hour, 11);
  EXPECT_EQ(lt.minute, 44);
  EXPECT_EQ(lt.second, 17);
  EXPECT_EQ(lt.millisecond, 321);
  EXPECT_EQ(lt.weekday, 2);  // Tuesday
}

TEST_F(ClockTest, FromLocalTimeIsTheInverseOfToLocalTime) {
  SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  LocalTime lt;
  lt.year = 1961, lt.month = 1, lt.day = 25, lt.hour = 12, lt.minute = 34, lt.second = 56;
  EXPECT_EQ(FromLocalTime(lt), Utc(1961, 1, 25, 11, 34, 56));
  // The time of day carries over from the 1961 case, so only the season differs: 12:34:56 was
  // 11:34:56 UTC in winter and is 10:34:56 in summer.
  lt.year = 2026, lt.month = 7, lt.day = 1, lt.millisecond = 5;  // daylight saving time
  EXPECT_EQ(FromLocalTime(lt), Utc(2026, 7, 1, 10, 34, 56, 5));
  SetZone("UTC0");
  // Starting afresh clears the 5 milliseconds left from the case before, which would otherwise be
  // added to the result.
  lt = LocalTime{};
  lt.year = 1969, lt.month = 12, lt.day = 31, lt.hour = 23, lt.minute = 59, lt.second = 59;
  EXPECT_EQ(FromLocalTime(lt), Utc(1969, 12, 31, 23, 59, 59));  // mktime's -1 that is a time
}

TEST_F(ClockTest, TimesBeforeTheEpochRoundDown) {
  SetZone("UTC0");
  // This moment is -250 ms from the epoch. Rounding down splits it into -1 s and 750 ms, where
  // truncation would give 0 s and -250 ms and so land in 1970.
  LocalTime lt = ToLocalTime(Utc(1969, 12, 31, 23, 59, 59, 750));
  EXPECT_EQ(lt.year, 1969);
  EXPECT_EQ(lt.second, 59);
  EXPECT_EQ(lt.millisecond, 750);
  EXPECT_EQ(DateTimeString(Utc(1969, 12, 31, 23, 59, 59, 750)), "1969-12-31T23:59:59.750+0000");
}

TEST_F(ClockTest, TextForms) {
  SetZone("UTC0");
  // The first of December shows the two paddings, a blank in the short form and a zero in the long
  // one. Its 999 ms are dropped, not rounded up to the next second.
  struct Case {
    TimePoint t;
    const char* ctime;
    const char* longForm;
  } cases[] = {
      {Utc(2026, 12, 15, 11, 44, 17), "Tue Dec 15 11:44:17 2026", "Tuesday, December 15, 2026 11:44:17"},
      {Utc(2026, 12, 1, 9, 4, 7, 999), "Tue Dec  1 09:04:07 2026", "Tuesday, December 01, 2026 09:04:07"},
      {Utc(2000, 2, 29, 0, 0, 0), "Tue Feb 29 00:00:00 2000", "Tuesday, February 29, 2000 00:00:00"},
      {Utc(1999, 12, 31, 23, 59, 59), "Fri Dec 31 23:59:59 1999", "Friday, December 31, 1999 23:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CTimeString(c.t), c.ctime);
    EXPECT_EQ(LongDateTimeString(c.t), c.longForm);
  }
}

// Every day and month name, against the C library's own forms in the C locale.
TEST_F(ClockTest, TextFormsAgreeWithTheCLibrary) {
  SetZone("EST5EDT");
  for (int m = 1; m <= 12; ++m) {
    for (int d : {1, 9, 10, 13, 28}) {
      // 15:07 UTC is 10:07 or 11:07 local here, so the local date stays the one the loops chose.
      TimePoint t = Utc(2026, static_cast<unsigned>(m), static_cast<unsigned>(d), 15, 7, 3);
      time_t secs = Clock::to_time_t(t);
      struct tm tm {};
      ASSERT_NE(localtime_r(&secs, &tm), nullptr);
      char ctime[64];
      ASSERT_NE(asctime_r(&tm, ctime), nullptr);
      std::string expected(ctime);
      // asctime_r ends its text with a newline that CTimeString leaves out, so it is removed
      // before comparing.
      ASSERT_EQ(expected.back(), '\n');
      expected.pop_back();
      EXPECT_EQ(CTimeString(t), expected);
      EXPECT_EQ(CTimeString(t).size(), 24u);

      char longForm[96];
      // strftime takes its names from the process's locale, which is the C locale unless setlocale
      // has changed it.
      ASSERT_GT(strftime(longForm, sizeof longForm, "%A, %B %d, %Y %H:%M:%S", &tm), 0u);
      EXPECT_EQ(LongDateTimeString(t), longForm);
    }
  }
}

}  // namespace
}  // namespace orv::platform
