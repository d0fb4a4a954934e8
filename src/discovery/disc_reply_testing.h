// Reading discovery confirmations in tests: a confirmation block as the broker
// gets it, its detail values and records decoded, and a short text form of a
// value ("detail=value") that expectations can be written in.
#ifndef ORV_DISCOVERY_DISC_REPLY_TESTING_H_
#define ORV_DISCOVERY_DISC_REPLY_TESTING_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/attrib.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/strings.h"

namespace orv::discovery::testing {

// A confirmation block, owned by value.
struct Reply {
  std::vector<uint8_t> block;

  protocol::ByteView view() const { return protocol::ByteView(block.data(), block.size()); }
  uint32_t rc() const { return protocol::hdr::kReturnCode.GetOr(view()); }
  uint32_t headerLen() const { return protocol::hdr::kHeaderLen.GetOr(view()); }
  protocol::ByteView sub() const { return view().From(headerLen()); }
  std::vector<uint8_t> subBytes() const { return std::vector<uint8_t>(block.begin() + headerLen(), block.end()); }
  uint32_t subFuncLen() const { return protocol::sub::kSubFuncLen.GetOr(sub()); }
  // A 32-bit field of the subfunction block; a field outside it fails the test.
  uint32_t U32(size_t offset) const {
    uint32_t v = 0;
    EXPECT_TRUE(sub().U32(offset, &v)) << "offset " << offset;
    return v;
  }
};

// "detail=value": numbers as they are, strings quoted, octets as #text.
inline std::string Show(const protocol::AttribValue& v) {
  std::string s = std::to_string(v.attributeID) + "=";
  if (v.type == protocol::ORV_ULONG) return s + std::to_string(v.number);
  if (v.type == protocol::ORV_STRING) return s + "'" + protocol::Utf16ToAnsi(v.text) + "'";
  if (v.type == protocol::ORV_OCTET) return s + "#" + v.bytes;
  return s + "type " + std::to_string(v.type);
}

inline std::vector<std::string> Show(const std::vector<protocol::AttribValue>& values) {
  std::vector<std::string> out;
  for (const auto& v : values) out.push_back(Show(v));
  return out;
}

// The values of a group or system details confirmation (count at 20, offset at
// 24). A value that does not decode fails the test and ends the list; the
// values must end the block.
inline std::vector<protocol::AttribValue> DetailValues(const Reply& r) {
  std::vector<protocol::AttribValue> out;
  size_t at = r.U32(24);
  for (uint32_t i = 0, n = r.U32(20); i < n; ++i) {
    protocol::AttribValue v;
    if (!protocol::DecodeAttribValue(r.sub(), at, &v).ok()) {
      ADD_FAILURE() << "value " << i << " does not decode";
      return out;
    }
    out.push_back(v);
    at += v.length;
  }
  EXPECT_EQ(at, r.sub().size()) << "values end the block";
  return out;
}

// The records of a group or system list confirmation (count at 16, offset at
// 20, which is always 24). A record that does not decode fails the test and
// ends the list; the records must end the block.
inline std::vector<protocol::DetailRecord> Records(const Reply& r) {
  std::vector<protocol::DetailRecord> out;
  EXPECT_EQ(r.U32(20), 24u) << "records start after the fixed part";
  size_t at = r.U32(20);
  for (uint32_t i = 0, n = r.U32(16); i < n; ++i) {
    protocol::DetailRecord rec;
    if (!protocol::DecodeDetailRecord(r.sub(), at, &rec).ok()) {
      ADD_FAILURE() << "record " << i << " does not decode";
      return out;
    }
    EXPECT_EQ(rec.count, rec.values.size());
    out.push_back(rec);
    at += rec.length;
  }
  EXPECT_EQ(at, r.sub().size()) << "records end the block";
  return out;
}

}  // namespace orv::discovery::testing

#endif  // ORV_DISCOVERY_DISC_REPLY_TESTING_H_
