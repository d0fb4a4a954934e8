// The conversions of LANDesk texts into DMI values.
#include <gtest/gtest.h>

#include <string>

#include "inventory/dmi_catalogue.h"

namespace orv::inventory {
namespace {

// Several texts match more than one family, so the order of the tests counts. "Pentium 486
// OverDrive" holds both "Pentium" and "486" and must give 11, and "80486DX" also holds "86" but
// must give 6, not 3. "8088" holds none of the numbers and falls to 2, as does an empty text.
TEST(DmiConversionsTest, ProcessorFamily) {
  struct Case {
    const char* type;
    uint32_t family;
  };
  const Case cases[] = {
      {"Pentium", 11}, {"Pentium 486 OverDrive", 11}, {"80486DX", 6}, {"486DX2", 6}, {"386SX", 5},
      {"80286", 4},    {"8086", 3},                   {"8088", 2},    {"NEC V20", 2}, {"", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessorFamilyOf(c.type), c.family) << c.type;
}

// The pair 80 and 79 pins the century switch: 1980 against 2079. Blanks around a date are
// accepted, but other trailing text, a three-digit month or year, and a month or day out of range
// each make it no date.
TEST(DmiConversionsTest, BiosDate) {
  struct Case {
    const char* text;
    const char* dateTime;  // null: no date
  };
  const Case cases[] = {
      {"05/16/95", "1995-05-16T00:00:00.000-0000"},
      {"12/31/96", "1996-12-31T00:00:00.000-0000"},
      {"1/2/95", "1995-01-02T00:00:00.000-0000"},
      {"03/14/80", "1980-03-14T00:00:00.000-0000"},
      {"03/14/79", "2079-03-14T00:00:00.000-0000"},
      {"07/04/02", "2002-07-04T00:00:00.000-0000"},
      {"05/16/1995", "1995-05-16T00:00:00.000-0000"},
      {"05/16/2003", "2003-05-16T00:00:00.000-0000"},
      {" 05/16/95 ", "1995-05-16T00:00:00.000-0000"},
      {"", nullptr},
      {"unknown", nullptr},
      {"05/16", nullptr},
      {"05/16/", nullptr},
      {"05/16/995", nullptr},
      {"13/01/95", nullptr},
      {"00/10/95", nullptr},
      {"05/32/95", nullptr},
      {"05-16-95", nullptr},
      {"005/16/95", nullptr},
      {"05/16/95 rev 2", nullptr},
  };
  for (const Case& c : cases) {
    // The preset text shows that a failed conversion leaves the caller's string untouched.
    std::string out = "unchanged";
    EXPECT_EQ(BiosDateToDateTime(c.text, &out), c.dateTime != nullptr) << c.text;
    EXPECT_EQ(out, c.dateTime ? c.dateTime : "unchanged") << c.text;
  }
}

TEST(DmiConversionsTest, FloppySizeAndMouseIrq) {
  uint32_t n = 0;
  EXPECT_TRUE(FloppySizeOf("1.44 MB 3.5\"", &n));
  EXPECT_EQ(n, 2048u);
  EXPECT_TRUE(FloppySizeOf("2.88 MB 3.5\"", &n));
  EXPECT_EQ(n, 4096u);
  // No floppy size is 7, so a write on the failing path would show.
  n = 7;
  EXPECT_FALSE(FloppySizeOf("1.2 MB 5.25\"", &n));
  EXPECT_EQ(n, 7u);

  EXPECT_TRUE(MouseIrqOf("IRQ 12", &n));
  EXPECT_EQ(n, 12u);
  // Only the first run of digits counts: 5, not the 1 of "COM1".
  EXPECT_TRUE(MouseIrqOf("Interrupt 5 (COM1)", &n));
  EXPECT_EQ(n, 5u);
  EXPECT_FALSE(MouseIrqOf("none", &n));
}

TEST(DmiConversionsTest, SoftwareTypesThatGetRows) {
  struct Case {
    uint32_t typeOfType;
    const char* description;
    bool accepted;
  };
  // The type number can reject a description by itself: "Microsoft Word" passes with 9 and fails
  // with 0. "Cfg - " needs its dash to be rejected, and one "MIF-DMI" description is let through
  // while another is not.
  const Case cases[] = {
      {9, "Microsoft Word", true},
      {0, "Microsoft Word", false},
      {9, "Driver - ATI Mach64", false},
      {9, "Cfg - AUTOEXEC.BAT", false},
      {9, "Cfg AUTOEXEC.BAT", true},
      {9, "MIF-DMI Component Instrumentation", false},
      {9, "MIF-DMI Servic-Software Co-Major Versi", true},
      {9, "X MIF-DMI Servic-Software Co-Major Versi", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GroupSoftComp::Accepts(c.typeOfType, c.description), c.accepted) << c.description;
}

}  // namespace
}  // namespace orv::inventory
