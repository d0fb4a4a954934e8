// AttributeRequest: one entry of an inventory read's attribute request list,
// the text class/key.../attribute, e.g.
//   DMI/DMTF|General Information|001/*    every attribute of a group without keys
//   DMI/DMTF|Processor|003/1/6            attribute 6 of the processor row of key 1
//   DMI/DMTF|Processor|003/*/*            everything in the processor group
// A separator is a "/" not immediately followed by another "/"; a "//" pair is
// two ordinary characters and stays in its piece. The class is everything
// before the second separator (so it holds the first), each piece between two
// later separators is a key, and the piece after the last one is the attribute
// part: a decimal DMI attribute number, or "*" for all attributes. A key of "*"
// stands for all rows.
#ifndef ORV_INVENTORY_ATTRIBUTE_REQUEST_H_
#define ORV_INVENTORY_ATTRIBUTE_REQUEST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ids.h"

namespace orv::inventory {

// What a request asks of a group's rows and attributes.
enum Selector : uint32_t {
  kKeyedRowsOneAttribute = 0,  // no key "*", attribute number other than 0
  kKeyedRowsAllAttributes = 1,  // no key "*", attribute part "*"
  kAllRowsOneAttribute = 2,     // one key "*", attribute part not "*"
  kAllRowsAllAttributes = 3,    // one key "*", attribute part "*"
  kNothing = 4,                 // no key "*" and attribute number 0
};

// Parser codes (return codes of the read).
// Empty, or fewer than two separators.
inline constexpr uint32_t kRequestUnparsable = protocol::ORV_INVENTORY_REQUEST_FAILURE;
// A "*" key among two or more keys.
inline constexpr uint32_t kRequestTooManyKeys = protocol::ORV_TOO_MANY_KEYS;

struct AttributeRequest {
  std::u16string groupClass;
  std::vector<std::u16string> keys;
  uint32_t attributeId = 0;
  Selector selector = kNothing;
};

// Splits `text`; 0 on success, else a parser code. The class is filled
// whenever the text holds one (also for code 31), for the caller's trace.
uint32_t ParseAttributeRequest(std::u16string_view text, AttributeRequest* out);

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_ATTRIBUTE_REQUEST_H_
