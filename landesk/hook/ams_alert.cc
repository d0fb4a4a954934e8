/*
 * Turns typed field values into the bytes of an alert. The parsers check a text and give either
 * bytes or a normalized text, which a caller then hands to AddBytes or AddText. AddText goes
 * through AddBytes, which appends each finished field to one growing body, so fields keep the
 * order of the calls. Build puts the count in front of that body and pads it to the fixed size.
 * The parsers write to their output only once the whole text has passed.
 */
#include "landesk/hook/ams_alert.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace orv::hook {

namespace {

// The value 0 to 15, or -1 for any other character. The cast to unsigned char is needed because
// tolower is undefined for negative values.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False when the range runs past the end, so callers may ask without checking the length first.
bool AllDigits(const std::string& s, size_t from, size_t n) {
  if (from + n > s.size()) return false;
  return std::all_of(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + n),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// std::stoi throws on text without digits, so each caller tests AllDigits first, relying on || to
// stop there.
int Number(const std::string& s, size_t from, size_t n) { return std::stoi(s.substr(from, n)); }

// `text` as exactly `digits` hex digits, appended as bytes, most significant first.
bool AppendHexRun(const std::string& text, size_t digits, std::vector<uint8_t>* out) {
  // `digits` must be even, as the loop reads pairs. A bad digit can leave earlier bytes in `out`,
  // so callers pass a local vector and drop it on failure.
  if (text.size() != digits) return false;
  for (size_t i = 0; i < digits; i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

// Both limits are tested before anything is appended, so a refused field leaves the alert as it
// was. The total size is not checked here but in Build.
Status AmsAlert::AddBytes(uint16_t id, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > kMaxFieldPayload)
    return Status::OutOfRange("field " + std::to_string(id) + " holds at most " + std::to_string(kMaxFieldPayload) +
                              " bytes");
  if (fields_ >= 127) return Status::OutOfRange("an alert holds at most 127 fields");
  // The length counts the two identifier bytes as well: "App" with its NUL is 4 bytes and gives 6.
  // The largest payload gives 253 + 2 = 255, the most a byte holds.
  body_.push_back(static_cast<uint8_t>(bytes.size() + 2));
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  body_.push_back(static_cast<uint8_t>(id & 0xFF));
  body_.push_back(static_cast<uint8_t>(id >> 8));
  ++fields_;
  return Status::Ok();
}

Status AmsAlert::AddText(uint16_t id, const std::string& text) {
  // The NUL marks the end of a text payload, so one inside would cut the text short for a reader.
  if (text.find('\0') != std::string::npos) return Status::InvalidArgument("a text holds no NUL");
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return AddBytes(id, bytes);
}

// Changes nothing in the alert, so it can be called again after more fields are added. On failure
// `out` is left untouched.
Status AmsAlert::Build(std::array<uint8_t, kAmsAlertSize>* out) const {
  if (1 + body_.size() > kAmsAlertSize)
    return Status::OutOfRange("the fields take " + std::to_string(1 + body_.size()) + " bytes, more than 640");
  out->fill(0);
  (*out)[0] = static_cast<uint8_t>(fields_);
  std::copy(body_.begin(), body_.end(), out->begin() + 1);
  return Status::Ok();
}

Status ParseSeverity(const std::string& text, std::string* out) {
  for (const char* name : {"Critical", "Major", "Normal", "Information"}) {
    // The lengths must match first: std::equal gets no end for `name` and would otherwise read
    // past it.
    if (text.size() == std::strlen(name) &&
        std::equal(text.begin(), text.end(), name, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      *out = name;
      return Status::Ok();
    }
  }
  return Status::InvalidArgument("severity '" + text + "' is not Critical, Major, Normal or Information");
}

Status ParseDate(const std::string& text, std::string* out) {
  // The length test comes first, so the fixed positions 4 and 7 exist when they are read.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !AllDigits(text, 0, 4) || !AllDigits(text, 5, 2) ||
      !AllDigits(text, 8, 2))
    return Status::InvalidArgument("date '" + text + "' is not yyyy-mm-dd");
  const int month = Number(text, 5, 2), day = Number(text, 8, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31)
    return Status::InvalidArgument("date '" + text + "' has no such month or day");
  *out = " " + text.substr(8, 2) + "/" + text.substr(5, 2) + "/" + text.substr(0, 4);
  return Status::Ok();
}

Status ParseTime(const std::string& text, std::string* out) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':' || !AllDigits(text, 0, 2) || !AllDigits(text, 3, 2) ||
      !AllDigits(text, 6, 2) || Number(text, 0, 2) > 23 || Number(text, 3, 2) > 59 || Number(text, 6, 2) > 59)
    return Status::InvalidArgument("time '" + text + "' is not hh:mm:ss");
  *out = text;
  return Status::Ok();
}

Status ParseIp(const std::string& text, std::vector<uint8_t>* out) {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  // The first three parts end at a dot, the last at the end of the text. "1.2.3.4.5" thus leaves
  // "4.5" as its last part, which AllDigits refuses, while "1.2.3" finds no third dot.
  for (int i = 0; i < 4; ++i) {
    size_t end = text.find('.', pos);
    if (i == 3) end = text.size();
    if (end == std::string::npos || end == pos || end - pos > 3 || !AllDigits(text, pos, end - pos) ||
        Number(text, pos, end - pos) > 255)
      return Status::InvalidArgument("IP address '" + text + "' is not a.b.c.d");
    bytes.push_back(static_cast<uint8_t>(Number(text, pos, end - pos)));
    pos = end + 1;
  }
  *out = bytes;
  return Status::Ok();
}

Status ParseEthernet(const std::string& text, std::vector<uint8_t>* out) {
  std::vector<uint8_t> bytes;
  bool ok = text.size() == 17;
  // Pair i starts at 3 * i, with its separator just before it: pairs at 0, 3 to 15, separators at
  // 2, 5 to 14.
  for (size_t i = 0; ok && i < 6; ++i) {
    if (i > 0 && text[3 * i - 1] != ':' && text[3 * i - 1] != '-') ok = false;
    if (ok) ok = AppendHexRun(text.substr(3 * i, 2), 2, &bytes);
  }
  if (!ok) return Status::InvalidArgument("Ethernet address '" + text + "' is not xx:xx:xx:xx:xx:xx");
  *out = bytes;
  return Status::Ok();
}

Status ParseIpx(const std::string& text, std::vector<uint8_t>* out) {
  std::vector<uint8_t> bytes;
  // 8 + 1 + 12 + 1 + 4 = 26 characters, so the parts start at 0, 9 and 22.
  if (text.size() != 26 || text[8] != ':' || text[21] != ':' || !AppendHexRun(text.substr(0, 8), 8, &bytes) ||
      !AppendHexRun(text.substr(9, 12), 12, &bytes) || !AppendHexRun(text.substr(22, 4), 4, &bytes))
    return Status::InvalidArgument("IPX address '" + text + "' is not NNNNNNNN:NNNNNNNNNNNN:NNNN");
  *out = bytes;
  return Status::Ok();
}

Status ParseHex(const std::string& text, std::vector<uint8_t>* out) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ' || text[i] == ':') {
      ++i;
      continue;
    }
    // Separators are skipped only between pairs, so "d e" is refused. An empty text passes and
    // gives no bytes.
    if (i + 1 >= text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0)
      return Status::InvalidArgument("'" + text + "' is not hex bytes");
    bytes.push_back(static_cast<uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
    i += 2;
  }
  *out = bytes;
  return Status::Ok();
}

Status ParseNumber(const std::string& text, uint32_t max, uint32_t* out) {
  // "0x" alone is too short to count as hex and then fails as decimal at the x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // Ten digits are enough for any decimal uint32_t, and even ten hex digits stay below 2^40, so
  // `v` cannot overflow before it is compared with `max`.
  if (digits.empty() || digits.size() > 10) return Status::InvalidArgument("'" + text + "' is not a number");
  uint64_t v = 0;
  for (char c : digits) {
    const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) return Status::InvalidArgument("'" + text + "' is not a number");
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
  }
  if (v > max) return Status::InvalidArgument("'" + text + "' is above " + std::to_string(max));
  *out = static_cast<uint32_t>(v);
  return Status::Ok();
}

}  // namespace orv::hook
