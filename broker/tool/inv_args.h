// The arguments of orvbroker's inventory read: its targets (target_args.h) and
// its attribute requests, one per --attr in the order given. An attribute
// request names a group class, its keys and an attribute, "*" for all:
//
//   DMI/DMTF|Processor|003/*/*            every row, every attribute
//   DMI/DMTF|Processor|003/1/4            attribute 4 of the row whose key is 1
//   DMI/DMTF|General Information|001/*    a group without keys: every attribute
//   DMI/DMTF|Disks|002/3/0/*              a group of two keys: the row of keys 3 and 0
//   DMI/DMTF|Processor|/*/*               the class without version: any version
//
// The tool only refuses an empty request; the provider judges the rest (return
// codes 27 to 33).
#ifndef ORV_BROKER_TOOL_INV_ARGS_H_
#define ORV_BROKER_TOOL_INV_ARGS_H_

#include <string>
#include <vector>

#include "broker/tool/context.h"
#include "protocol/target.h"

namespace orv::broker::tool {

struct InvReadArgs {
  protocol::TargetDescriptor targets;
  std::vector<std::string> attributeRequests;
};

// Reads the targets and the --attr values of `options`; false (with `error`)
// when the targets do not parse (ParseTargets), no --attr is given, or one is empty.
bool ParseInvReadArgs(const CommandOptions& options, InvReadArgs* out, std::string* error);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_INV_ARGS_H_
