// TargetArray: the systems a request's targets resolve to, in the order the
// walk reached them, each once. The caller of the resolution owns the array; the
// nodes stay owned by the system store.
//
// TargetCollector: the walk receiver that fills a TargetArray. With its
// check-user switch on it runs hasUser on each system (for its effect on the
// node: server name, osType, logged-on flag), with the node's Desktop Manager
// node looked up in the main thread's node collection.
#ifndef ORV_DISCOVERY_TARGET_COLLECTOR_H_
#define ORV_DISCOVERY_TARGET_COLLECTOR_H_

#include <cstddef>
#include <vector>

#include "discovery/topo_node.h"
#include "command/disc_callback.h"
#include "platform/automation.h"

namespace orv::discovery {

class TargetArray {
 public:
  void Add(topoNode* node);
  size_t size() const { return nodes_.size(); }
  topoNode* operator[](size_t i) const { return nodes_[i]; }
  const std::vector<topoNode*>& nodes() const { return nodes_; }

 private:
  std::vector<topoNode*> nodes_;
};

class TargetCollector : public command::DiscCallback {
 public:
  // `targets` and the collection are borrowed for the collector's life.
  TargetCollector(TargetArray* targets, uint16_t walkFlags, bool checkUser, platform::DispatchPtr nodeCollection);
  void CBaddr(topoNode* node, const platform::DispatchPtr& entry) override;

 private:
  TargetArray* targets_;
  bool checkUser_;
  platform::DispatchPtr nodeCollection_;
};

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_TARGET_COLLECTOR_H_
