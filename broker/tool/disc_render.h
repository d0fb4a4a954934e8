// How orvbroker shows discovery confirmations: readable text for a person and
// JSON for programs, both from a DiscAnswer (disc_answer.h).
//
// Text:
//
//   ORV_DISC_GET_SYSTEMS_BY_GROUP (Discovery Subsystem)
//   returnCode: 0 (Success)
//   2 systems
//     system 0x00000001
//       Label (0): "FS1"
//       Type (2): 0 (server)
//       Availability (3): 2 (off-line)
//
// A value is shown by its attribute type: ULONG (and the other numbers) as a
// number, with its meaning for Type, Availability and ORV systems; STRING
// quoted; OCTET quoted as text and in hex ("PC-7" (octets 50 43 2d 37)); DATETIME as its 28 characters.
//
// JSON: {"command", "subsystem", "returnCode", "returnMessage", then by command
// "features" | "groups"/"systems" (records of {"groupID"|"systemID", "values"}) |
// "groupID"/"systemID" with "values" | "label", "description", "idString"}. A value
// is {"attributeID", "name", "type" (ORV_ULONG, ORV_STRING, ORV_OCTET ...), "value", and
// "meaning" or "hex" where the text form shows them}.
#ifndef ORV_BROKER_TOOL_DISC_RENDER_H_
#define ORV_BROKER_TOOL_DISC_RENDER_H_

#include <string>

#include <nlohmann/json.hpp>

#include "broker/tool/answer.h"
#include "broker/tool/disc_answer.h"
#include "broker/tool/disc_args.h"

namespace orv::broker::tool {

// What a value of a detail means, "" when nothing more than the number:
// Type 4 "group", 0 "server", 7 "workstation"; Availability 2 "off-line",
// 3 "on-line"; ORV systems 1 "Discovery", 2 "Inventory", 3 "File", 4 "Execute".
std::string DetailMeaning(DetailKind kind, uint32_t attributeID, uint64_t number);

// One value as it follows "Label (0): ".
std::string DiscValueText(const protocol::AttribValue& value, DetailKind kind);
nlohmann::json DiscValueJson(const protocol::AttribValue& value, DetailKind kind);

// The whole confirmation, ending in "\n".
std::string DiscAnswerText(const DiscAnswer& answer);
nlohmann::json DiscAnswerJson(const DiscAnswer& answer);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_DISC_RENDER_H_
