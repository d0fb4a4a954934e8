/*
 * Checks the readers against short texts, mainly at the edges: signs, prefixes, trailing
 * characters, missing digits and range ends.
 */
#include "inventory/value_text.h"

#include <gtest/gtest.h>

namespace orv::inventory {
namespace {

TEST(ValueTextTest, DecimalHex) {
  struct Case {
    const char* text;
    int32_t decimal;
    uint32_t hex;
  };
  // Each text goes through both readers, which may stop at different places: "3F8" is 3 in
  // decimal, where F ends it, and 0x3F8 in hex.
  const Case cases[] = {
      {"540", 540, 0x540},
      {"  +12 MB", 12, 0x12},
      {"-7", -7, 0xFFFFFFF9},
      {"abc", 0, 0xABC},
      {"", 0, 0},
      {"3F8", 3, 0x3F8},
      {"0x378", 0, 0x378},
      {"0X2f8h", 0, 0x2F8},
      {"0xg", 0, 0},
      {"99999999999", INT32_MAX, 0x7FFFFFFF},
      {"-99999999999", INT32_MIN, 0x80000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text), c.decimal) << c.text;
    EXPECT_EQ(ParseHex(c.text), c.hex) << c.text;
  }
}

TEST(ValueTextTest, UnsignedWrapsNegativesAndHoldsAtTheTop) {
  EXPECT_EQ(ParseUnsigned("7"), 7u);
  // The u prefix selects the UTF-16 overload.
  EXPECT_EQ(ParseUnsigned(u" 7x"), 7u);
  EXPECT_EQ(ParseUnsigned("-1"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseUnsigned("-2"), 0xFFFFFFFEu);
  // 2^32, the first value out of range.
  EXPECT_EQ(ParseUnsigned("4294967296"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseUnsigned("*"), 0u);
}

}  // namespace
}  // namespace orv::inventory
