// LDdiscover: the provider's topology object — the console's groups and
// systems with their stable identifiers, kept in the group and system store
// files. Created by the provider context from the console's group list.
#ifndef ORV_DISCOVERY_LD_DISCOVER_H_
#define ORV_DISCOVERY_LD_DISCOVER_H_

#include <string>

#include "platform/automation.h"

namespace orv::discovery {

class LDdiscover {
 public:
  LDdiscover(const platform::DispatchPtr& groupList, const std::string& groupFile, const std::string& systemFile)
      : groupList_(groupList), groupFile_(groupFile), systemFile_(systemFile) {}

 private:
  platform::DispatchPtr groupList_;
  std::string groupFile_;
  std::string systemFile_;
};

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_LD_DISCOVER_H_
