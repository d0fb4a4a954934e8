/*
 * Encodes attribute values as they are constructed and joins a list of them into one detail
 * record.
 */
#include "command/attrib_value.h"

#include <cstring>

#include "protocol/attrib.h"

namespace orv::command {

OrvAttribValue::OrvAttribValue(uint32_t attributeID, uint32_t value)
    : record_(protocol::EncodeULongValue(attributeID, value)) {}

OrvAttribValue::OrvAttribValue(uint32_t attributeID, const char* text)
    : record_(protocol::EncodeAnsiStringValue(attributeID, text ? text : "")) {}

// strnlen stops at n or at the terminator, so a text shorter than n yields fewer octets; null
// yields none.
OrvAttribValue::OrvAttribValue(uint32_t attributeID, const char* text, uint32_t n)
    : record_(protocol::EncodeOctetValue(attributeID, std::string_view(text ? text : "", text ? strnlen(text, n) : 0))) {}

void OrvDetailList::Add(OrvAttribValue value) {
  // Read before the move below, which may leave the value's record empty.
  length_ += value.length();
  ++count_;
  values_.push_back(std::move(value));
}

std::string OrvDetailList::Bytes() const {
  protocol::DetailRecordBuilder b(id_);
  for (const auto& v : values_) b.Add(v.record());
  return b.Finish();
}

}  // namespace orv::command
