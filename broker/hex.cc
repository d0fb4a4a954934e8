/*
 * Converts between hex text and bytes in both directions. The parser walks the text once, holding
 * at most one unpaired digit, and hands over its result only when the whole text was good. The
 * formatter also serves the parser's error messages.
 */
#include "broker/hex.h"

namespace orv::broker {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

Status ParseHex(std::string_view text, std::vector<uint8_t>* out) {
  // Collected apart from `out`, which therefore keeps its old content on every error.
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  int high = -1;  // the first digit of a pair, while waiting for the second
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsSpace(c)) continue;
    const int v = DigitValue(c);
    if (v < 0) {
      // Bytes outside printable ASCII are shown as an escape, so a control character reads as
      // \x01.
      std::string shown = (c >= 0x20 && c < 0x7F) ? std::string(1, c) : "\\x" + FormatHex(protocol::ByteView(&c, 1));
      return Status::InvalidArgument("'" + shown + "' at position " + std::to_string(i) + " is not a hex digit");
    }
    if (high < 0) {
      high = v;
    } else {
      // For "2C" this is 2 << 4 | 12, which is 0x2c.
      bytes.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) return Status::InvalidArgument("odd number of hex digits: the last byte has only one digit");
  *out = std::move(bytes);
  return Status::Ok();
}

std::string FormatHex(protocol::ByteView bytes, size_t perLine) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The separator goes before a byte, so none trails: five bytes at two per line break before
    // bytes 2 and 4.
    if (i > 0) s += (perLine != 0 && i % perLine == 0) ? '\n' : ' ';
    const uint8_t b = bytes.data()[i];
    s += kDigits[b >> 4];
    s += kDigits[b & 0xF];
  }
  return s;
}

}  // namespace orv::broker
