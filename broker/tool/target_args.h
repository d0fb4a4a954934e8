// The target flags of orvbroker's commands that act on a set of systems (the
// inventory read, and any later command whose request carries a target
// descriptor): --group ID and --system ID, each as often as needed, and
// --scope subtree|members for the groups. Together they make the target
// descriptor of protocol/target.h:
//
//   --group 1 --group 0x4 --system 7 --scope members
//     → OperationsScope 1, group IDs {1, 4}, system IDs {7}
//
// Groups and systems keep the order given, repeats included (the provider
// resolves them). "subtree" (the default, OperationsScope 0) takes every system
// below a group at any depth; "members" (1) only the group's own members.
#ifndef ORV_BROKER_TOOL_TARGET_ARGS_H_
#define ORV_BROKER_TOOL_TARGET_ARGS_H_

#include <string>

#include "broker/tool/context.h"
#include "protocol/target.h"

namespace orv::broker::tool {

// The options of a command's table row that name its targets (commands.h).
#define ORV_TARGET_OPTIONS "--group=* --system=* --scope="

inline constexpr uint32_t kScopeSubtree = 0;
inline constexpr uint32_t kScopeMembers = 1;

// The descriptor the target options in `options` name; false (with `error`) when
// an ID does not parse, --scope is neither word or comes without --group, or
// neither --group nor --system is given.
bool ParseTargets(const CommandOptions& options, protocol::TargetDescriptor* out, std::string* error);

// The targets in a few words, for a line that says what is waited for: "system
// 0x00000002", "3 systems", "the systems of group 0x00000001", "2 systems and the
// systems of 2 groups". Repeated IDs count once.
std::string TargetsText(const protocol::TargetDescriptor& targets);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_TARGET_ARGS_H_
