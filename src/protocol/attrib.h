// Attribute value records and detail records: the typed values that discovery
// details, inventory rows and cooked alert elements carry.
//
// Attribute value record: uint32 len_attrib_value (the whole record; the next
// record starts that far on), uint32 attributeID, uint32 orv_type, then the value
// by its type (ORV_ULONG uint32, ORV_UCHAR one byte, ORV_USHORT uint16, ORV_QUAD
// 8 bytes, ORV_FLOAT / ORV_DOUBLE IEEE 754, ORV_STRING a counted string, ORV_OCTET
// uint32 n and n octets, ORV_DATETIME 28 characters). This system builds the
// first three kinds: ULONG 16 bytes, STRING 12 + the counted string, OCTET 16 + n.
//
// Detail record: uint32 length (16 + all value records), uint32 identifier
// (systemID or groupID), uint32 numDetailAttribsReturned, uint32 first value
// offset (always 16, from the record's start), then the value records back to back.
//
// Everything here works on bytes only; the encoders return the record as a
// string of bytes that the caller appends to its block.
#ifndef ORV_PROTOCOL_ATTRIB_H_
#define ORV_PROTOCOL_ATTRIB_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/le.h"
#include "util/status.h"

namespace orv::protocol {

// Attribute value record fields, relative to the record.
namespace attrib {
inline constexpr Field<uint32_t> kLen{0};
inline constexpr Field<uint32_t> kAttributeId{4};
inline constexpr Field<uint32_t> kType{8};
inline constexpr uint32_t kValueOffset = 12;
inline constexpr uint32_t kHeadSize = 12;
inline constexpr uint32_t kULongSize = 16;
inline constexpr uint32_t kOctetHeadSize = 16;  // head + octet count
}  // namespace attrib

// Detail record fields, relative to the record.
namespace detail {
inline constexpr Field<uint32_t> kLen{0};
inline constexpr Field<uint32_t> kId{4};
inline constexpr Field<uint32_t> kNumValues{8};
inline constexpr Field<uint32_t> kFirstValue{12};
inline constexpr uint32_t kHeadSize = 16;
}  // namespace detail

// The record bytes of the three kinds this system builds.
std::string EncodeULongValue(uint32_t attributeID, uint32_t value);
std::string EncodeStringValue(uint32_t attributeID, std::u16string_view text);
// An 8-bit text (each byte one code unit), as the provider's value classes take it.
std::string EncodeAnsiStringValue(uint32_t attributeID, std::string_view text);
std::string EncodeOctetValue(uint32_t attributeID, std::string_view octets);

// A decoded attribute value record.
struct AttribValue {
  uint32_t length = 0;       // len_attrib_value as stored
  uint32_t attributeID = 0;
  uint32_t type = 0;         // orv_type as stored (may be outside ORV_ULONG..ORV_DATETIME)
  bool known = false;        // type is one of the nine and its value was decoded
  uint64_t number = 0;       // ORV_ULONG, ORV_UCHAR, ORV_USHORT, ORV_QUAD
  double real = 0;           // ORV_FLOAT, ORV_DOUBLE
  std::u16string text;       // ORV_STRING: the text up to its first NUL
  std::string bytes;         // ORV_OCTET: the octets; ORV_DATETIME: the 28 characters
};

// Encodes any of the nine kinds from a decoded value (length is recomputed).
// Used by tests and tools; an unknown type gives just the 12-byte head.
std::string EncodeAttribValue(const AttribValue& value);

// Decodes a value of `type` lying at `offset` of `base` (as an attribute value
// record or a cooked element carries it). False when the value reaches outside
// `base`; an undefined type decodes nothing and leaves known = false.
bool DecodeTypedValue(ByteView base, size_t offset, uint32_t type, AttribValue* out);

// Decodes the record at `offset` of `base`. The record's head must lie in `base`,
// its length must be at least the head and lie in `base`, and its value must lie
// within the record; otherwise kOutOfRange. A record of an undefined type decodes
// with known = false.
Status DecodeAttribValue(ByteView base, size_t offset, AttribValue* out);

// Builds a detail record: the 16-byte head, then the value records in order.
class DetailRecordBuilder {
 public:
  explicit DetailRecordBuilder(uint32_t id) : id_(id) {}
  void Add(std::string_view valueRecord);
  uint32_t count() const { return count_; }
  uint32_t length() const { return detail::kHeadSize + static_cast<uint32_t>(values_.size()); }
  std::string Finish() const;

 private:
  uint32_t id_;
  uint32_t count_ = 0;
  std::string values_;
};

struct DetailRecord {
  uint32_t length = 0;
  uint32_t id = 0;
  uint32_t count = 0;
  uint32_t firstValueOffset = 0;
  std::vector<AttribValue> values;
};

// Decodes the detail record at `offset` of `base`: the record must lie in `base`
// and every value record within the record's length; `count` values are read.
Status DecodeDetailRecord(ByteView base, size_t offset, DetailRecord* out);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_ATTRIB_H_
