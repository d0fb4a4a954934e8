// The byte forms of the alert subsystem: the AMS alert as the alert hook sends
// it, the cooked element list and its value records that an indication carries,
// and the alert type records of the enumerate confirmation.
//
// AMS alert (kAmsAlertSize bytes): byte 0 is the number of fields (signed; 0 or
// less: none); the fields follow one after another, each a length byte L and L
// bytes whose first L - 2 are the payload and whose last 2 the field's
// identifier (uint16 LE). The walk ends at the count, at a length byte below 2,
// or at a field that would run past the data: nothing is ever read outside it.
//
// Cooked element list (offsets of elements, labels, descriptions and values
// count from the subfunction block): a 32-byte head (uint32 list length,
// uint16 count, 6 reserved bytes, the first 20-byte element record), then each
// element's label, description and value record, each later element's record
// coming before its strings. Element record: next (0 in the last), label,
// description, value, hint. Value record: uint32 type, then the value: numbers
// and the date-time 32 bytes in all, UCHAR 34, STRING 32 + the counted string,
// OCTET 36 + n (count, then the octets).
//
// Enumerate body (from offset 16 of the subfunction block): the count, the first
// 24-byte type record, then its three strings; each later record is appended
// after the strings of the one before, then its own strings.
#ifndef ORV_PROTOCOL_ALERT_RECORDS_H_
#define ORV_PROTOCOL_ALERT_RECORDS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/attrib.h"
#include "protocol/le.h"

namespace orv::protocol {

inline constexpr uint32_t kAmsAlertSize = 640;

// One field of an AMS alert; `payload` points into the alert's bytes.
struct AmsField {
  uint16_t id = 0;
  ByteView payload;
};

// The fields of `alert` in order (see above for where the walk ends).
std::vector<AmsField> ReadAmsFields(ByteView alert);
// The 8-bit text of a payload: up to its first NUL, or the whole payload.
std::string AmsPayloadText(ByteView payload);

// The value record of a cooked element for any of the nine kinds (`value.type`
// chooses; number, real, text or bytes carry the value). A date-time is cut or
// padded with blanks to 28 characters; an unknown type gives the 4-byte type alone.
std::string EncodeCookedValue(const AttribValue& value);
// The common kinds.
std::string EncodeCookedUShort(uint16_t value);
std::string EncodeCookedString(std::u16string_view text);
std::string EncodeCookedOctets(std::string_view octets);
std::string EncodeCookedDateTime(std::string_view text);

// Builds a cooked element list that will lie `listOffset` bytes into the
// subfunction block.
class CookedListBuilder {
 public:
  explicit CookedListBuilder(uint32_t listOffset);
  // Appends one element; false (nothing added) once the count is at its limit
  // of 65535 elements.
  bool Add(std::u16string_view label, std::u16string_view description, std::string_view valueRecord,
           uint32_t hint);
  uint16_t count() const { return count_; }
  // The whole list (its length field is its size).
  const std::string& bytes() const { return bytes_; }

 private:
  uint32_t listOffset_;
  uint16_t count_ = 0;
  size_t lastRecord_ = 0;  // position of the last element's record in bytes_
  std::string bytes_;
};

struct AlertTypeRecord {
  uint32_t flags = 0;
  std::u16string architecture;
  std::u16string uid;
  std::u16string label;
};

// The enumerate confirmation's body from offset 16 of the subfunction block:
// the count, the records with their strings, in the given order.
std::string EncodeEnumerateBody(const std::vector<AlertTypeRecord>& records);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_ALERT_RECORDS_H_
