// A discovery confirmation taken apart for orvbroker's discovery commands: the
// header, and the body of the command it confirms as plain values (the feature
// lists, the group or system records, one object's values, or a detail's
// description). Every read is bounds-checked against the block; the answer owns
// copies of everything.
#ifndef ORV_BROKER_TOOL_DISC_ANSWER_H_
#define ORV_BROKER_TOOL_DISC_ANSWER_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "protocol/attrib.h"
#include "protocol/block.h"
#include "protocol/le.h"
#include "util/status.h"

namespace orv::broker::tool {

struct DiscFeatures {
  uint32_t commandFeaturesSupported = 0;
  std::vector<uint32_t> commands;
  std::vector<std::pair<uint32_t, uint32_t>> proprietary;  // commandID, commandArchitectureID
  std::vector<uint32_t> groupDetails;
  std::vector<uint32_t> systemDetails;
};

struct DiscDescription {
  bool present = false;  // false when the confirmation holds no strings
  std::string label;
  std::string description;
  std::string idString;
};

struct DiscAnswer {
  protocol::Header header;
  // Set by the command the confirmation answers (header.commandId); left empty
  // when the return code is not 0.
  DiscFeatures features;                         // ORV_DISC_GET_SUPPORTED_FEATURES
  std::vector<protocol::DetailRecord> records;  // ORV_DISC_GET_GROUPS, _SYSTEMS_BY_GROUP, _BY_SUBSYSTEMS
  uint32_t id = 0;                               // ORV_DISC_GET_GROUP_DETAILS, _SYSTEM_DETAILS
  std::vector<protocol::AttribValue> values;     // the same two
  DiscDescription description;                   // ORV_DISC_GET_GROUP_DETAIL_DESC, _SYSTEM_DETAIL_DESC
};

// Takes apart a confirmation of the discovery subsystem. The header must be
// whole and consistent; with return code 0 the body must lie inside the block.
//   kInvalidArgument — not a discovery confirmation, or a header that does not hold;
//   kOutOfRange      — a body that reaches outside the block.
Status DecodeDiscAnswer(protocol::ByteView block, DiscAnswer* out);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_DISC_ANSWER_H_
