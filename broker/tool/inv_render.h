// How orvbroker shows inventory confirmations: readable text for a person and
// JSON for programs, both from an InvAnswer (inv_answer.h). Both begin as every
// answer does (answer.h).
//
// inv-features:
//
//   commandFeaturesSupported: 0x00000002 (ORV_INV_DATABASE)
//   supported commands (3):  ... proprietary commands (0)
//   group classes (12):
//     "DMI/DMTF|General Information|001"
//
// inv-attributes:
//
//   attributes (5):
//     1 ULONG (key)
//     4 STRING
//   keys (1): 1
//
// inv-read: each system, then each of its groups as a table whose columns are
// the group's attributes, named by number and type; a value a row does not hold
// is "-". Values are shown as answer.h's AttribValueText shows them (strings
// quoted, so that "-" and "" are told from a missing value).
//
//   1 system
//     system 0x00000002 "ADMIN-PC": returnCode 0 (Success), 2 groups
//       group "DMI/DMTF|Processor|003": 1 row
//         1:ULONG  2:ULONG  4:STRING       6:ULONG
//         1        3        "Pentium Pro"  200
//       group "DMI/DMTF|Mouse|003": no rows
//
// JSON: the head members, then "features" {"commandFeaturesSupported",
// "commands", "proprietaryCommands", "groupClasses"} | "attributes"
// [{"attributeID", "type", "typeID", "key"}] and "keyIDs" | "systems"
// [{"systemID", "name" (when known), "returnCode", "returnMessage", "groups"
// [{"groupClass", "rows" [[value...]]}]}]; a value is {"attributeID", "type",
// "value"} as answer.h's AttribValueJson gives it.
#ifndef ORV_BROKER_TOOL_INV_RENDER_H_
#define ORV_BROKER_TOOL_INV_RENDER_H_

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "broker/tool/inv_answer.h"
#include "broker/tool/system_names.h"

namespace orv::broker::tool {

// An attribute type as the tables name it: "ULONG", "STRING", "DATETIME" ...;
// "TYPE 12" outside the nine.
std::string InvTypeName(uint32_t type);

// One group's rows as an aligned table, each line indented by `indent` blanks.
std::string InvTableText(const InvGroupTable& group, size_t indent);

// The whole confirmation, ending in "\n".
std::string InvAnswerText(const InvAnswer& answer, const SystemNames& names = {});
nlohmann::json InvAnswerJson(const InvAnswer& answer, const SystemNames& names = {});

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_INV_RENDER_H_
