// The arguments of orvbroker's alert commands: which subscription a subscribe or
// listen sends.
//
//   subscribe "Printer Manager.Printer Offline"      code 0, IntelAMSV1, cooked
//   subscribe --raw "Desktop Manager.Inventory Changed"
//   subscribe --cancel "Printer Manager.Printer Offline"      code 2
//   subscribe                                        code 1 | bit 31: every type
//   subscribe --code all                             code 1: every predicated type
//   subscribe --code cancel-all --non-predicated     code 4 | bit 31
//   subscribe --code 7                               a code the provider refuses (40)
//
// Codes by name: subscribe 0, all 1, cancel 2, cancel-all 4, architecture 5,
// cancel-architecture 6; a number (decimal or 0x) goes as given. Without
// --code: 0 for a UID, 2 with --cancel; without a UID, all types (1 | bit 31),
// or cancel-all (4 | bit 31) with --cancel. --flags F sends F as the Alert Flags
// (default 0x1, cooked; 0 with --raw).
#ifndef ORV_BROKER_TOOL_ALERT_ARGS_H_
#define ORV_BROKER_TOOL_ALERT_ARGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "broker/tool/context.h"

namespace orv::broker::tool {

// The options of the subscription commands' table rows (commands.h).
#define ORV_SUBSCRIBE_OPTIONS "--code= --arch= --flags= --raw --cancel --non-predicated"

inline constexpr const char* kIntelAmsArchitecture = "IntelAMSV1";

struct Subscription {
  uint32_t code = 0;
  uint32_t alertFlags = 0x1;
  std::string architecture = kIntelAmsArchitecture;
  std::optional<std::string> uid;  // absent: no UID in the request
};

// The subscriptions the options and the UIDs given ask for: one per UID, or one
// without a UID. False (with `error`) for options that do not parse or do not
// go together.
bool ParseSubscriptions(const CommandOptions& options, const std::vector<std::string>& uids,
                        std::vector<Subscription>* out, std::string* error);

// A subscription code by name ("cancel-all") or number; false when it is neither.
bool ParseSubscriptionCode(const std::string& text, uint32_t* code);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_ALERT_ARGS_H_
