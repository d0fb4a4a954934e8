/*
 * Turns the number at the start of a text into 32 bits. One scanner, Magnitude, yields a sign and
 * a magnitude capped at a limit its caller picks; Signed or Unsigned then fits that pair to the
 * result's range. The limit must be large enough for the second step to notice overflow.
 */
#include "inventory/value_text.h"

#include <string>

namespace orv::inventory {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Gives -1 for a character that is no digit of the base: 'a' is 10, which base 16 accepts and base
// 10 does not.
int DigitValue(char16_t c, int base) {
  int v = -1;
  if (c >= u'0' && c <= u'9') v = c - u'0';
  else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
  return v < base ? v : -1;
}

// The sign and magnitude of the number at the start of `text` (after white
// space and, in base 16, an optional "0x"); the magnitude is held at `limit`.
template <typename Text>
uint64_t Magnitude(Text text, int base, uint64_t limit, bool* negative) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  *negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) *negative = text[i++] == '-';
  // Skips the prefix just when a hex digit follows; otherwise "0xg" is read as the digit 0, ending
  // at the x.
  if (base == 16 && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      DigitValue(i + 2 < text.size() ? text[i + 2] : u'\0', 16) >= 0)
    i += 2;
  uint64_t value = 0;
  for (int d; i < text.size() && (d = DigitValue(text[i], base)) >= 0; ++i) {
    value = value * base + d;
    // Capping at each digit keeps the 64-bit product from overflowing, however long the text.
    if (value > limit) value = limit;
  }
  return value;
}

int32_t Signed(uint64_t magnitude, bool negative) {
  // A magnitude capped at 2^31 becomes INT32_MIN when negative and is cut to INT32_MAX when
  // positive.
  const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

template <typename Text>
uint32_t Unsigned(Text text) {
  bool negative = false;
  // The limit is one past UINT32_MAX, which tells 4294967295 itself from an overflow.
  const uint64_t m = Magnitude(text, 10, UINT64_C(0x100000000), &negative);
  if (m > UINT32_MAX) return UINT32_MAX;
  const uint32_t v = static_cast<uint32_t>(m);
  return negative ? 0u - v : v;
}

}  // namespace

int32_t ParseDecimal(std::string_view text) {
  bool negative = false;
  const uint64_t m = Magnitude(text, 10, UINT64_C(0x80000000), &negative);
  return Signed(m, negative);
}

uint32_t ParseUnsigned(std::string_view text) { return Unsigned(text); }
uint32_t ParseUnsigned(std::u16string_view text) { return Unsigned(text); }

uint32_t ParseHex(std::string_view text) {
  bool negative = false;
  const uint64_t m = Magnitude(text, 16, UINT64_C(0x80000000), &negative);
  return static_cast<uint32_t>(Signed(m, negative));
}

}  // namespace orv::inventory
