/*
 * Turns the --group, --system and --scope options into a target descriptor, and a descriptor back
 * into a short phrase for people. Parsing stops at the first error and leaves its message in the
 * caller's string.
 */
#include "broker/tool/target_args.h"

#include <set>

#include "broker/tool/answer.h"
#include "broker/tool/disc_args.h"

namespace orv::broker::tool {
namespace {

// Every value of option `name`, parsed as IDs in the order given.
bool Ids(const CommandOptions& options, const std::string& name, std::vector<uint32_t>* out, std::string* error) {
  // After a failure the list still holds the IDs read before the bad one.
  out->clear();
  for (auto [it, end] = options.equal_range(name); it != end; ++it) {
    uint32_t id = 0;
    if (!ParseId(it->second, name, &id, error)) return false;
    out->push_back(id);
  }
  return true;
}

// "system 0x00000002" or "3 systems" (`noun` "system"), the IDs counted once each.
std::string Several(const std::vector<uint32_t>& ids, const std::string& noun) {
  // The set drops repeats, so {2, 2} reads "system 0x00000002" and not "2 systems".
  const std::set<uint32_t> distinct(ids.begin(), ids.end());
  if (distinct.size() == 1) return noun + " " + Hex32(*distinct.begin());
  return std::to_string(distinct.size()) + " " + noun + "s";
}

}  // namespace

std::string TargetsText(const protocol::TargetDescriptor& targets) {
  std::string s;
  if (!targets.systemIDs.empty()) s = Several(targets.systemIDs, "system");
  // Systems 2 and 3 with group 5 give "2 systems and the systems of group 0x00000005".
  if (!targets.groupIDs.empty())
    s += (s.empty() ? "" : " and ") + std::string("the systems of ") + Several(targets.groupIDs, "group");
  return s.empty() ? "no systems" : s;
}

bool ParseTargets(const CommandOptions& options, protocol::TargetDescriptor* out, std::string* error) {
  *out = protocol::TargetDescriptor{};
  if (!Ids(options, "--group", &out->groupIDs, error) || !Ids(options, "--system", &out->systemIDs, error))
    return false;
  if (out->groupIDs.empty() && out->systemIDs.empty()) {
    *error = "no targets: name at least one --group ID or --system ID";
    return false;
  }
  auto scope = options.find("--scope");
  // Without the option the descriptor keeps its default scope.
  if (scope == options.end()) return true;
  // Reached with systems alone, for which a scope would have no meaning.
  if (out->groupIDs.empty()) {
    *error = "--scope says how far below a group to go; it needs a --group";
    return false;
  }
  if (scope->second == "subtree") {
    out->operationsScope = kScopeSubtree;
  } else if (scope->second == "members") {
    out->operationsScope = kScopeMembers;
  } else {
    *error = "--scope is \"subtree\" or \"members\", not '" + scope->second + "'";
    return false;
  }
  return true;
}

}  // namespace orv::broker::tool
