// Reading a body the protocol's decoder took apart (protocol/bodies.h) by the
// labels its fields carry: the answers of orvbroker's inventory, file and
// execute commands are made from these. The decoder has checked every offset,
// count and length against the block already; a field missing here means the
// decoded tree is not the shape the answer expects, and is reported as
// kOutOfRange naming the field.
#ifndef ORV_BROKER_TOOL_BODY_FIELDS_H_
#define ORV_BROKER_TOOL_BODY_FIELDS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/bodies.h"
#include "util/status.h"

namespace orv::broker::tool {

using BodyFields = std::vector<protocol::BodyField>;

// The first field labelled `label` among `fields`.
Status FindField(const BodyFields& fields, std::string_view label, const protocol::BodyField** out);
// The number of the field labelled `label` (cut to 32 bits, or all 64).
Status FieldNumber(const BodyFields& fields, std::string_view label, uint32_t* out);
Status FieldNumber64(const BodyFields& fields, std::string_view label, uint64_t* out);
// The text of the string field labelled `label` (UTF-8; "" for an absent string).
Status FieldText(const BodyFields& fields, std::string_view label, std::string* out);
// The records (or attribute value records) labelled `label`, in order.
std::vector<const protocol::BodyField*> FieldRecords(const BodyFields& fields, std::string_view label);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_BODY_FIELDS_H_
