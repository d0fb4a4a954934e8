// The operations on one system's Desktop Manager node: hasUser (is a user logged
// on at a workstation; on the way learns its LANDesk server and operating-system
// class) and RunApplication (start a command line on the system).
//
// hasUser runs on the main thread and writes the node's flags, last user check,
// server name and osType; RunApplication runs on the transaction engine thread
// and reads the node only through copies (topo_node.h). Time comes from
// Env::Current(), so tests can move it.
#ifndef ORV_DISCOVERY_NODE_OPS_H_
#define ORV_DISCOVERY_NODE_OPS_H_

#include <chrono>
#include <string>

#include "discovery/topo_node.h"
#include "platform/automation.h"
#include "util/status.h"

namespace orv::discovery {

// A workstation is asked again only when its last check is more than this long ago.
inline constexpr std::chrono::minutes kUserCheckInterval{30};

// The osType of a "DOSVersion" text: the first of "DOS", "WIN95", "WIN NT",
// "OS/2" it contains gives 1 to 4; none gives 0.
uint32_t OsTypeFromDosVersion(const std::string& dosVersion);
// "WINDOWS", "WINDOWS_9X", "WINDOWS_NT", "OS2" for osType 1 to 4; null for any other.
const char* OsTypeName(uint32_t osType);

// Sets *loggedOn to whether a user is logged on at `node`. Only a workstation
// whose last check is more than 30 minutes old is asked (through `dmNode`);
// otherwise the answer comes from the node's logged-on flag. A workstation
// without a user agent gets osType 0 and flags 0 (its server name stays). A node without a
// Desktop Manager node (empty `dmNode`) is not asked and answers from the node.
// A failing member call leaves the node as it was and returns the failure.
Status hasUser(topoNode* node, const platform::DispatchPtr& dmNode, bool* loggedOn);

// Starts `cmdLine` on the system of `node` through its Desktop Manager node,
// found by address in `nodeCollection`; *started is run-application's result
// (false when Desktop Manager has no node for the address).
Status RunApplication(const topoNode* node, const platform::DispatchPtr& nodeCollection, const std::string& cmdLine,
                      bool* started);

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_NODE_OPS_H_
