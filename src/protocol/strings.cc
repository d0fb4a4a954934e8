/*
 * Converts text between single-byte, UTF-8 and UTF-16 forms, and writes and reads the two string
 * layouts blocks carry. EncodeCountedString sizes a buffer and fills it through
 * WriteCountedString, whose layout ReadCountedString takes apart again. ReadDateTime only lifts
 * the 28 characters out of a block; ParseDateTime checks them and inverts FormatDateTime.
 * Conversions replace what they cannot represent, while the block and date readers report failure
 * by returning false.
 */
#include "protocol/strings.h"

#include <cstdio>
#include <cstdlib>

namespace orv::protocol {

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  // Going through unsigned char keeps byte E9 at 0x00E9; where char is signed, a direct cast would
  // sign-extend it to 0xFFE9.
  for (char c : ansi) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t u : text) out.push_back(u <= 0xFF ? static_cast<char>(u) : '?');
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // The bound on i + 1 is tested before text[i + 1] is read, so a high surrogate at the very end
    // falls to the next branch.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
      // below as F0 9F 98 80.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner becomes U+FFFD, so no surrogate value reaches the
      // three-byte branch.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // U+20AC takes this branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, that is E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // The step depends on the lead byte, so each path through the body advances i itself or leaves
  // the loop.
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 0x6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 0xE) { cp = c & 0x0F; n = 3; }
    else if ((c >> 3) == 0x1E) { cp = c & 0x07; n = 4; }
    else { out.push_back(0xFFFD); ++i; continue; }
    // Checked before the continuation bytes are read: a text ending in E2 82 needs three bytes and
    // has two, so it yields one U+FFFD and the loop ends.
    if (i + n > s.size()) { out.push_back(0xFFFD); break; }
    bool ok = true;
    for (size_t k = 1; k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Only the lead byte is skipped, so the byte that broke the sequence is looked at again: C3 41
    // gives U+FFFD and then 'A'.
    if (!ok) { out.push_back(0xFFFD); ++i; continue; }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // 0x1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its low ten bits 0x200
      // give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string EncodeCountedString(std::u16string_view text) {
  // The buffer has exactly the size WriteCountedString computes for the same text, so its result
  // needs no check.
  std::string out(CountedStringSizeOf(text), '\0');
  WriteCountedString(MutableByteView(out.data(), out.size()), 0, text);
  return out;
}

uint32_t WriteCountedString(MutableByteView base, size_t offset, std::u16string_view text) {
  const uint32_t count = static_cast<uint32_t>(text.size()) + 1;
  const uint32_t size = CountedStringSize(count);
  // The whole string is checked before the first write, so a text that does not fit leaves the
  // block untouched. "ab" has count 3 and needs 10 bytes.
  if (!base.Contains(offset, size)) return 0;
  base.PutU32(offset, count);
  for (size_t i = 0; i < text.size(); ++i) base.PutU16(offset + 4 + 2 * i, text[i]);
  base.PutU16(offset + 4 + 2 * text.size(), 0);
  return size;
}

std::u16string CountedString::text() const {
  // Units without a NUL are returned whole, as the reader does not insist on a terminator.
  size_t n = units.find(u'\0');
  return n == std::u16string::npos ? units : units.substr(0, n);
}

bool ReadCountedString(ByteView base, size_t offset, CountedString* out) {
  uint32_t count = 0;
  // The failure returns come before the first write to out, which then keeps its old value.
  if (!base.U32(offset, &count)) return false;
  // count × 2 must fit in what is left after the count field (no overflow).
  if (!base.Contains(offset + 4, 0) || count > (base.size() - offset - 4) / 2) return false;
  out->count = count;
  // The check above bounds this allocation by the bytes really present. A count of 0 passes and
  // leaves units empty.
  out->units.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t u = 0;
    base.U16(offset + 4 + 2 * i, &u);
    out->units[i] = static_cast<char16_t>(u);
  }
  return true;
}

std::string FormatDateTime(const CalendarTime& t, int offsetEast) {
  const char sign = offsetEast < 0 ? '-' : '+';
  const int abs = std::abs(offsetEast);
  char buf[64];
  // The remainders keep non-negative fields within their columns. An offset of -330 splits into
  // sign '-', 330 / 60 = 5 and 330 % 60 = 30, giving "-0530".
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d%02d", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100, t.millisecond % 1000, sign,
                (abs / 60) % 100, abs % 60);
  return std::string(buf, kDateTimeSize);
}

namespace {

// The number written by the `count` digits at `at`; -1 when one is not a digit.
int Digits(std::string_view text, size_t at, size_t count) {
  // The caller must make sure that at + count lies inside text; there is no bounds check here. A
  // sign or blank is not a digit and also gives -1.
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

int DaysInMonth(int year, int month) {
  // month must be 1..12, since month - 1 indexes the table.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool ParseDateTime(std::string_view text, CalendarTime* out, int* offsetEast) {
  // yyyy-mm-ddThh:mm:ss.mmm+hhmm
  // 0    5  8  11 14 17 20  24
  if (text.size() != kDateTimeSize) return false;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != '.' ||
      (text[23] != '+' && text[23] != '-'))
    return false;
  CalendarTime t;
  // Fields go into a local first, so a refused text leaves the caller's outputs alone. A -1 from
  // Digits fails the range checks below.
  t.year = Digits(text, 0, 4);
  t.month = Digits(text, 5, 2);
  t.day = Digits(text, 8, 2);
  t.hour = Digits(text, 11, 2);
  t.minute = Digits(text, 14, 2);
  t.second = Digits(text, 17, 2);
  t.millisecond = Digits(text, 20, 3);
  const int offsetHours = Digits(text, 24, 2);
  const int offsetMinutes = Digits(text, 26, 2);
  // The month range stands before DaysInMonth on purpose: short-circuiting keeps month 0, 13 or -1
  // away from its table.
  if (t.year < 0 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
      t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
      t.millisecond < 0 || offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
    return false;
  *out = t;
  // The sign applies to hours and minutes together: "-0530" is 330 minutes, then -330.
  const int offset = offsetHours * 60 + offsetMinutes;
  *offsetEast = text[23] == '-' ? -offset : offset;
  return true;
}

bool ReadDateTime(ByteView base, size_t offset, std::string* out) {
  ByteView v = base.Sub(offset, kDateTimeSize);
  // A view of any other length means the 28 bytes are not all there. The characters themselves are
  // not checked here.
  if (v.size() != kDateTimeSize) return false;
  out->assign(reinterpret_cast<const char*>(v.data()), kDateTimeSize);
  return true;
}

}  // namespace orv::protocol
