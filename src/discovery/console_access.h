// The provider's calls on the LANDesk console's automation servers: the
// Software Distribution Console's group list, entries and finders, and Desktop
// Manager's node collection and nodes. Each call is one member by its dispatch
// ID (the type name by name, looked up at every call) with the argument forms
// the servers take; text results are converted to the provider's 8-bit text.
//
// A call that fails (the server refused it or is gone, or the object is missing)
// returns a Status naming the member and the HRESULT and traces an "Error:"
// line; an answer of "nothing" (a finder or the node collection that knows no
// such address) is not a failure but an empty DispatchPtr. The caller ends its
// operation on a failure (discovery commands answer 14).
#ifndef ORV_DISCOVERY_CONSOLE_ACCESS_H_
#define ORV_DISCOVERY_CONSOLE_ACCESS_H_

#include <cstdint>
#include <string>

#include "platform/automation.h"
#include "util/status.h"

namespace orv::discovery::console {

using platform::DispatchPtr;

// Software Distribution Console: group list.
Status GroupCount(const DispatchPtr& groupList, int32_t* count);
Status GroupItem(const DispatchPtr& groupList, int32_t index, DispatchPtr* entry);  // index from 1
Status EntryDone(const DispatchPtr& groupList);

// Entries (groups, servers, workstations).
Status MemberCount(const DispatchPtr& entry, int32_t* count);
Status Member(const DispatchPtr& entry, int32_t index, DispatchPtr* member);  // index from 1
Status Name(const DispatchPtr& entry, std::string* name);
Status Address(const DispatchPtr& entry, std::string* address);
// The type name, looked up by the name "TypeName" at every call; empty when the
// name cannot be resolved (not a failure).
Status TypeName(const DispatchPtr& entry, std::string* typeName);

// Server finder and system finder: the entry with this address, or empty.
Status Find(const DispatchPtr& finder, const std::string& address, DispatchPtr* entry);

// Desktop Manager: the node of a system by its address, or empty.
// Desktop Manager: the application's node collection.
Status NodeCollection(const DispatchPtr& desktopManager, DispatchPtr* nodes);
Status FindNode(const DispatchPtr& nodeCollection, const std::string& address, DispatchPtr* node);
Status NodeName(const DispatchPtr& node, std::string* name);
Status AgentFlag(const DispatchPtr& node, int32_t* flag);
Status NamedValue(const DispatchPtr& node, const std::string& valueName, std::string* value);
Status IpxAddress(const DispatchPtr& node, std::string* address);
Status TcpAddress(const DispatchPtr& node, std::string* address);
Status NetbiosAddress(const DispatchPtr& node, std::string* address);
Status RunApplication(const DispatchPtr& node, const std::string& commandLine, bool* started);

}  // namespace orv::discovery::console

#endif  // ORV_DISCOVERY_CONSOLE_ACCESS_H_
