#include "discovery/target_collector.h"

#include <utility>

#include "discovery/console_access.h"
#include "discovery/node_ops.h"

namespace orv::discovery {

// Grows geometrically: a fixed step would copy the array once per ten systems,
// which a site of many thousands of systems makes quadratic.
void TargetArray::Add(topoNode* node) { nodes_.push_back(node); }

TargetCollector::TargetCollector(TargetArray* targets, uint16_t walkFlags, bool checkUser,
                                 platform::DispatchPtr nodeCollection)
    : targets_(targets), checkUser_(checkUser), nodeCollection_(std::move(nodeCollection)) {
  setWalkFlags(walkFlags);
}

void TargetCollector::CBaddr(topoNode* node, const platform::DispatchPtr& /*entry*/) {
  targets_->Add(node);
  if (!checkUser_) return;
  // Only hasUser's effect on the node matters (server name, osType, logged-on bit).
  platform::DispatchPtr dmNode;
  Status s = console::FindNode(nodeCollection_, node->address(), &dmNode);
  bool loggedOn = false;
  if (s.ok()) s = hasUser(node, dmNode, &loggedOn);
  if (!s.ok()) Fail(std::move(s));
}

}  // namespace orv::discovery
