// The text forms: the date-time string read back field by field.
#include "protocol/strings.h"

#include <string>

#include <gtest/gtest.h>

namespace orv::protocol {
namespace {

// Runs each case in both directions. The offsets are minutes: -330 is 5:30 west, 765 is 12:45
// east, and -1439 is 23:59 west, the largest offset the parser accepts.
TEST(DateTimeTest, ReadsWhatFormatWrites) {
  struct Case {
    CalendarTime t;
    int offset;
    const char* text;
  } cases[] = {
      {{2026, 1, 15, 10, 0, 0, 0}, 0, "2026-01-15T10:00:00.000+0000"},
      {{1997, 6, 30, 23, 59, 59, 999}, -330, "1997-06-30T23:59:59.999-0530"},
      {{2000, 2, 29, 0, 0, 0, 7}, 765, "2000-02-29T00:00:00.007+1245"},
      {{1, 12, 31, 12, 34, 56, 100}, -1439, "0001-12-31T12:34:56.100-2359"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTime(c.t, c.offset), c.text);
    CalendarTime t;
    // No case expects 1, so a parse that succeeds without setting the offset is noticed.
    int offset = 1;
    ASSERT_TRUE(ParseDateTime(c.text, &t, &offset)) << c.text;
    // Formatting the parsed fields again compares those not checked one by one below, such as
    // month and minute.
    EXPECT_EQ(FormatDateTime(t, offset), c.text);
    EXPECT_EQ(offset, c.offset) << c.text;
    EXPECT_EQ(t.year, c.t.year);
    EXPECT_EQ(t.millisecond, c.t.millisecond);
  }
}

// The texts fail at different stages: wrong length, a wrong separator, a non-digit in a number, or
// a value out of range. "+-100" has a valid sign at 23 and fails on the '-' where an hour digit
// belongs.
TEST(DateTimeTest, RefusesAnythingElseAndLeavesItsOutputs) {
  const char* const texts[] = {
      "",
      "2026-01-15T10:00:00.000+000",    // 27 characters
      "2026-01-15T10:00:00.000+00000",  // 29
      "                            ",   // the blanks of a failed get
      "2026-01-15 10:00:00.000+0000",   // a blank for the T
      "2026/01/15T10:00:00.000+0000",
      "2026-01-15T10:00:00,000+0000",
      "2026-01-15T10:00:00.000 0000",
      "2026-01-15T10:0a:00.000+0000",
      "2026-01-15T10:00:00.000+-100",
      "+026-01-15T10:00:00.000+0000",
      "2026-00-15T10:00:00.000+0000",
      "2026-13-15T10:00:00.000+0000",
      "2026-01-00T10:00:00.000+0000",
      "2026-04-31T10:00:00.000+0000",
      "2026-02-29T10:00:00.000+0000",  // not a leap year
      "1900-02-29T10:00:00.000+0000",  // nor is 1900
      "2026-01-15T24:00:00.000+0000",
      "2026-01-15T10:60:00.000+0000",
      "2026-01-15T10:00:60.000+0000",
      "2026-01-15T10:00:00.000+2400",
      "2026-01-15T10:00:00.000+0060",
  };
  for (const char* text : texts) {
    CalendarTime t;
    // 1234 and 99 are neither defaults nor values from the texts, so any write to the outputs
    // shows.
    t.year = 1234;
    int offset = 99;
    EXPECT_FALSE(ParseDateTime(text, &t, &offset)) << '"' << text << '"';
    EXPECT_EQ(t.year, 1234) << text;
    EXPECT_EQ(offset, 99) << text;
  }
}

}  // namespace
}  // namespace orv::protocol
