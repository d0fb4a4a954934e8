// Helpers of the body tests: little-endian bytes written out by hand, the
// decoded body in the dump's line form, and a byte listing that diffs well.
#ifndef ORV_PROTOCOL_BODY_TESTING_H_
#define ORV_PROTOCOL_BODY_TESTING_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/bodies.h"
#include "protocol/body_format.h"
#include "protocol/strings.h"

namespace orv::protocol::body_testing {

// Little-endian bytes appended field by field.
class Bytes {
 public:
  Bytes& U8(uint8_t v) { return Put(v, 1); }
  Bytes& U16(uint16_t v) { return Put(v, 2); }
  Bytes& U32(uint32_t v) { return Put(v, 4); }
  Bytes& U64(uint64_t v) { return Put(v, 8); }
  Bytes& Raw(std::string_view b) {
    s_.append(b);
    return *this;
  }
  Bytes& Zeros(size_t n) {
    s_.append(n, '\0');
    return *this;
  }
  // A counted string: uint32 count (the text's length + 1), the UTF-16 units, a NUL.
  Bytes& Str(std::u16string_view t) { return Raw(EncodeCountedString(t)); }
  uint32_t size() const { return static_cast<uint32_t>(s_.size()); }
  const std::string& str() const { return s_; }
  // Overwrites the uint32 at `at` (for lengths known only at the end).
  Bytes& Patch(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s_[at + i] = static_cast<char>(v >> (8 * i));
    return *this;
  }

 private:
  Bytes& Put(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s_.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  std::string s_;
};

// The decoded body in the dump's line form, every field included; the two base
// tabs dropped and each further tab shown as two blanks.
inline std::string Render(const std::vector<BodyField>& fields) {
  std::string out;
  for (const BodyLine& line : FormatBodyLines(fields, /*includeAll=*/true)) {
    std::string t = line.text.substr(3);  // "\n\t\t"
    size_t tabs = t.find_first_not_of('\t');
    out += std::string(2 * tabs, ' ') + t.substr(tabs) + "\n";
  }
  return out;
}

// The bytes as lines of four, each headed by its offset ("  36: 3C 00 00 00"), so
// that a comparison failure points at the field that differs.
inline std::string ByteLines(std::string_view bytes) {
  std::string out;
  char buf[32];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 4 == 0) {
      if (i) out += '\n';
      std::snprintf(buf, sizeof buf, "%4zu:", i);
      out += buf;
    }
    std::snprintf(buf, sizeof buf, " %02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
    out += buf;
  }
  return out;
}

}  // namespace orv::protocol::body_testing

#endif  // ORV_PROTOCOL_BODY_TESTING_H_
