// The members of the console's automation objects: dispatch IDs and the names
// GetIDsOfNames knows them by. Kinds and argument forms are in the member tables
// (desktop_manager.cc, sd_console.cc) and in docs/console.md.
#ifndef ORV_CONSOLE_DISPIDS_H_
#define ORV_CONSOLE_DISPIDS_H_

#include "platform/automation.h"

namespace orv::console::dispid {

using platform::DISPID;

// Desktop Manager application ("DTM.Application").
inline constexpr DISPID kNodes = 0x6001010E;  // "Nodes", property get → node collection

// Node collection.
inline constexpr DISPID kNodeItem = 0;  // "Item" (the default value), property get (key string) → node

// Node.
inline constexpr DISPID kNodeName = 0x60010016;        // "Name", property get → string
inline constexpr DISPID kAgentFlag = 0x6001030A;       // "AgentFlag", property get → I4
inline constexpr DISPID kNamedValue = 0x60010130;      // "Value", method (string) → string
inline constexpr DISPID kIpxAddress = 0x60010320;      // "IPXAddress", property get → string
inline constexpr DISPID kRunApplication = 0x6001017A;  // "RunApplication", method (string) → BOOL
inline constexpr DISPID kTcpAddress = 0x60010350;      // "TCPIPAddress", property get → string
inline constexpr DISPID kNetbiosAddress = 0x600103B0;  // "NetBIOSAddress", property get → string

// Software Distribution Console application ("SDConsole", "SDConsole.Application").
inline constexpr DISPID kConsoleObject17 = 0x11;  // "ConsoleObject17", method → object without members
inline constexpr DISPID kGroupList = 0x13;        // "GroupList", method → group list
inline constexpr DISPID kServerFinder = 0x14;     // "ServerFinder", method → server finder
inline constexpr DISPID kConsoleObject21 = 0x15;  // "ConsoleObject21", method → object without members
inline constexpr DISPID kSystemFinder = 0x16;     // "SystemFinder", method → system finder

// Group list.
inline constexpr DISPID kItem = 0x10005;       // "Item", method (I2 index from 1) → entry
inline constexpr DISPID kCount = 0x10006;      // "Count", method → I4
inline constexpr DISPID kEntryDone = 0x10007;  // "EntryDone", method → nothing

// Entries (groups, servers, workstations).
inline constexpr DISPID kTypeName = 0x10003;     // "TypeName", method → string; callers look it up by name
inline constexpr DISPID kName = 0x10004;         // "Name", property get → string
inline constexpr DISPID kAddress = 0x10005;      // "Address", property get → string
inline constexpr DISPID kMember = 0x10009;       // "Member", method (I2 index from 1) → entry
inline constexpr DISPID kMemberCount = 0x1000A;  // "MemberCount", property get → I4

// Server finder and system finder.
inline constexpr DISPID kFind = 0x10005;  // "Find", method (key string) → entry or nothing

}  // namespace orv::console::dispid

#endif  // ORV_CONSOLE_DISPIDS_H_
