// Text forms carried inside blocks.
//
// Counted string: uint32 count of UTF-16 code units including the terminating
// NUL, then exactly that many units; an absent or empty text is count 1 and one
// NUL (6 bytes). Date-time string: 28 ASCII characters, no terminator,
// "yyyy-mm-ddThh:mm:ss.mmm+hhmm" with the offset of local standard time.
//
// 8-bit text is this system's single-byte code page: each byte is the code unit
// of the same value (ISO 8859-1); a code unit above 0xFF becomes '?' on the way
// back.
#ifndef ORV_PROTOCOL_STRINGS_H_
#define ORV_PROTOCOL_STRINGS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/le.h"

namespace orv::protocol {

inline constexpr uint32_t kDateTimeSize = 28;

// Bytes a counted string of `count` units takes (count × 2 + 4).
constexpr uint32_t CountedStringSize(uint32_t count) { return count * 2 + 4; }
// Bytes the counted string of a text takes (its count is length + 1).
inline uint32_t CountedStringSizeOf(std::u16string_view text) {
  return CountedStringSize(static_cast<uint32_t>(text.size()) + 1);
}

std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);

// The bytes of a counted string holding `text` (count = length + 1, NUL last).
std::string EncodeCountedString(std::u16string_view text);
// Writes the counted string at `offset`; returns the bytes written, 0 when it does not fit.
uint32_t WriteCountedString(MutableByteView base, size_t offset, std::u16string_view text);

// A counted string as it lies in a block.
struct CountedString {
  uint32_t count = 0;    // the count field as stored
  std::u16string units;  // all `count` units, the stored NUL(s) included
  // The text up to the first NUL.
  std::u16string text() const;
  uint32_t size() const { return CountedStringSize(count); }
};

// Reads the counted string at `offset`; false when its count or units reach
// outside `base`.
bool ReadCountedString(ByteView base, size_t offset, CountedString* out);

// A date-time string from calendar fields of local time and the offset of local
// standard time in minutes east of UTC (negative west).
struct CalendarTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};
std::string FormatDateTime(const CalendarTime& t, int standardOffsetMinutesEast);
// Reads a date-time string as FormatDateTime writes it: exactly 28 characters,
// every digit and separator in its place, a date that exists (2026-02-29 does
// not), hours 0..23, minutes and seconds 0..59, an offset of at most 23:59 with
// minutes 0..59. False for anything else; `out` and `offsetMinutesEast` are
// then unchanged.
bool ParseDateTime(std::string_view text, CalendarTime* out, int* standardOffsetMinutesEast);
// Reads 28 characters at `offset`; false when they reach outside `base`.
bool ReadDateTime(ByteView base, size_t offset, std::string* out);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_STRINGS_H_
