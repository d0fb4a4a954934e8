/*
 * Turns the fields of a record into byte strings that sort with memcmp in key order. Both
 * encoders, one fed from a record and one from a caller's key buffer, go through ReadLe and
 * AppendBe for numbers and end each text with one NUL, so equal keys give equal bytes by either
 * path. Validate checks segments against the record length; the record encoders and
 * ExtractToBuffer read at the segments' offsets unchecked, so a definition must have passed it
 * first.
 */
#include "landesk/recordmgr/key_def.h"

#include <cstring>

namespace orv::recordmgr {

namespace {

bool ValidUnsignedLength(uint32_t n) { return n == 1 || n == 2 || n == 4 || n == 8; }

uint64_t ReadLe(const uint8_t* p, uint32_t n) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// With the highest byte first, memcmp agrees with numeric order: as two bytes, 2 becomes 00 02 and
// 256 becomes 01 00.
void AppendBe(uint64_t v, uint32_t n, std::string* out) {
  for (uint32_t i = n; i-- > 0;) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The text of a field: up to its NUL or its end.
size_t TextLength(const uint8_t* p, uint32_t length) {
  const void* nul = std::memchr(p, 0, length);
  return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : length;
}

}  // namespace

uint32_t KeyDef::Size() const {
  uint32_t n = 0;
  for (const KeySegment& s : segments) n += s.length;
  return n;
}

Status KeyDef::Validate(uint32_t recordLength) const {
  if (number < 0 || number > 118) return Status::InvalidArgument("key number out of range");
  if (segments.empty()) return Status::InvalidArgument("key without segments");
  for (const KeySegment& s : segments) {
    if (s.type == KeySegment::Type::kUnsigned && !ValidUnsignedLength(s.length)) {
      return Status::InvalidArgument("unsigned key segment of " + std::to_string(s.length) + " bytes");
    }
    if (s.type == KeySegment::Type::kText && (s.length == 0 || s.length > 255)) {
      return Status::InvalidArgument("text key segment of " + std::to_string(s.length) + " bytes");
    }
    // Subtracting avoids the 32-bit wraparound that offset + length could have. In a 16-byte
    // record, offset 14 with length 4 fails because 4 > 2.
    if (s.offset > recordLength || s.length > recordLength - s.offset) {
      return Status::InvalidArgument("key segment outside the record");
    }
  }
  if (Size() > 255) return Status::InvalidArgument("key longer than 255 bytes");
  return Status::Ok();
}

std::string KeyDef::EncodeFromRecord(std::string_view record) const {
  std::string out;
  EncodeFromRecord(record, &out);
  return out;
}

void KeyDef::EncodeFromRecord(std::string_view record, std::string* out) const {
  out->clear();
  const auto* base = reinterpret_cast<const uint8_t*>(record.data());
  for (const KeySegment& s : segments) {
    const uint8_t* p = base + s.offset;
    if (s.type == KeySegment::Type::kUnsigned) {
      AppendBe(ReadLe(p, s.length), s.length, out);
    } else {
      out->append(reinterpret_cast<const char*>(p), TextLength(p, s.length));
      // The NUL puts a text before its own extensions (61 62 00 before 61 62 63 00) and keeps the
      // next segment's bytes from being compared as text.
      out->push_back('\0');
    }
  }
}

bool KeyDef::EncodeFromBuffer(const uint8_t* buffer, size_t size, std::string* out) const {
  out->clear();
  size_t at = 0;
  for (const KeySegment& s : segments) {
    if (s.type == KeySegment::Type::kUnsigned) {
      if (at > size || s.length > size - at) return false;
      AppendBe(ReadLe(buffer + at, s.length), s.length, out);
    } else {
      // Read byte by byte so that nothing after the NUL is touched.
      size_t n = 0;
      while (n < s.length) {
        if (at + n >= size) return false;
        if (buffer[at + n] == 0) break;
        ++n;
      }
      out->append(reinterpret_cast<const char*>(buffer + at), n);
      out->push_back('\0');
    }
    // Moves on by the whole field even when the text ended early. This can pass `size`, which is
    // why the unsigned branch tests `at > size` before it subtracts.
    at += s.length;
  }
  return true;
}

void KeyDef::ExtractToBuffer(std::string_view record, uint8_t* out) const {
  for (const KeySegment& s : segments) {
    std::memcpy(out, record.data() + s.offset, s.length);
    out += s.length;
  }
}

}  // namespace orv::recordmgr
