// An inventory confirmation taken apart for orvbroker's inventory commands: the
// header, and the body of the command it confirms as plain values — the
// features with their group classes, the attributes of one group, or the
// attribute tables of a read, system by system. The body is read by the
// protocol's decoder (protocol/bodies.h), so every offset, count and length is
// checked against the block there; the answer owns copies of everything.
#ifndef ORV_BROKER_TOOL_INV_ANSWER_H_
#define ORV_BROKER_TOOL_INV_ANSWER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "broker/tool/answer.h"
#include "protocol/attrib.h"
#include "protocol/block.h"
#include "protocol/le.h"
#include "util/status.h"

namespace orv::broker::tool {

struct InvFeatures {
  uint32_t commandFeaturesSupported = 0;
  std::vector<uint32_t> commands;
  std::vector<ProprietaryCommand> proprietary;
  std::vector<std::string> groupClasses;  // UTF-8
};

struct InvAttribute {
  uint32_t attributeID = 0;
  uint32_t type = 0;  // orv_type as sent
};

struct InvAttributes {
  std::vector<InvAttribute> attributes;
  std::vector<uint32_t> keyIDs;
};

// One attribute table: a group class and its rows, each row the values it holds.
struct InvGroupTable {
  std::string groupClass;  // UTF-8
  std::vector<std::vector<protocol::AttribValue>> rows;
};

// What a read holds for one system.
struct InvSystemTable {
  uint32_t systemID = 0;
  uint32_t returnCode = 0;
  std::vector<InvGroupTable> groups;
};

struct InvAnswer {
  protocol::Header header;
  // True when the confirmation carried a body and it was read; the members below
  // are then those of the command it answers.
  bool hasBody = false;
  InvFeatures features;                // ORV_INV_GET_SUPPORTED_FEATURES, return code 0
  InvAttributes attributes;            // ORV_INV_GET_ATTRIBUTES_IN_GROUP, return code 0
  std::vector<InvSystemTable> systems;  // ORV_INV_READ_DATA, whatever its return code
};

// Takes apart a confirmation of ORV_INV_GET_SUPPORTED_FEATURES,
// ORV_INV_GET_ATTRIBUTES_IN_GROUP or ORV_INV_READ_DATA. The header must be whole
// and consistent. The first two carry a body with return code 0 only. A read's
// return code is that of its last attribute request, so its tables are read
// whatever the code, unless the confirmation is the subfunction header alone.
//   kInvalidArgument — another subsystem or command, or a header that does not hold;
//   kOutOfRange      — a body that reaches outside the block or does not hold
//                      together (the message says where).
Status DecodeInvAnswer(protocol::ByteView block, InvAnswer* out);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_INV_ANSWER_H_
