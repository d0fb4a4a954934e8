/*
 * Collects the options of an inventory read into InvReadArgs, targets first and then the --attr
 * values, and stops at the first problem with a message in error.
 */
#include "broker/tool/inv_args.h"

#include "broker/tool/target_args.h"

namespace orv::broker::tool {

bool ParseInvReadArgs(const CommandOptions& options, InvReadArgs* out, std::string* error) {
  *out = InvReadArgs{};
  if (!ParseTargets(options, &out->targets, error)) return false;
  // Repeats are kept, since each --attr is a request of its own.
  for (auto [it, end] = options.equal_range("--attr"); it != end; ++it) {
    if (it->second.empty()) {
      *error = "--attr needs an attribute request such as \"DMI/DMTF|Processor|003/*/*\"";
      return false;
    }
    out->attributeRequests.push_back(it->second);
  }
  if (out->attributeRequests.empty()) {
    *error = "nothing to read: name at least one --attr REQUEST";
    return false;
  }
  return true;
}

}  // namespace orv::broker::tool
