/*
 * Maps numeric subsystem, command, return code and attribute type values to fixed text, and tells
 * whether a command number is known. Command lookups go through one table of subsystems, each row
 * pointing to its own list of command names; return codes and attribute types index their arrays
 * directly. In all these arrays the position is the number, and an index is compared with the
 * array's size before it is used. The functions share only constant data, and the text they return
 * is a string literal that the caller must not free.
 */
#include "protocol/ids.h"

#include <iterator>

namespace orv::protocol {
namespace {

// The index in each of these lists is the command ID, counted from 0, so a new name belongs at the
// end: inserting or sorting would rename the commands behind it. Here ID 1 is ORV_GET_BROKER_INFO.
const char* const kBrokerCommands[] = {"ORV_GET_KNOWN_SUBSYSTEMS", "ORV_GET_BROKER_INFO", "ORV_GET_BROKER_STATS",
                                       "ORV_BROKER_TABLE_REFRESH", "ORV_BROKER_PROVIDER_UPDATE"};
// The order runs along each row, not down the columns: ID 2 is ORV_DISC_GET_SYSTEMS_BY_GROUP and
// ID 3 is ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS.
const char* const kDiscoveryCommands[] = {
    "ORV_DISC_GET_SUPPORTED_FEATURES", "ORV_DISC_GET_GROUPS",           "ORV_DISC_GET_SYSTEMS_BY_GROUP",
    "ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS", "ORV_DISC_GET_GROUP_DETAILS", "ORV_DISC_GET_SYSTEM_DETAILS",
    "ORV_DISC_GET_GROUP_DETAIL_DESC",  "ORV_DISC_GET_SYSTEM_DETAIL_DESC"};
const char* const kInventoryCommands[] = {"ORV_INV_GET_SUPPORTED_FEATURES", "ORV_INV_GET_ATTRIBUTES_IN_GROUP",
                                          "ORV_INV_BEGIN_READ",             "ORV_INV_END_READ",
                                          "ORV_INV_READ_DATA",              "ORV_INV_REFRESH_DATABASE"};
// Ten names, so IDs 0 to 9 are known; ID 9 is ORV_FILE_GET_SINGLE.
const char* const kFileCommands[] = {"ORV_FILE_GET_SYSTEM_INFO", "ORV_FILE_GET",         "ORV_FILE_PUT",
                                     "ORV_FILE_QUERY",           "ORV_DIRECTORY_ADD",    "ORV_DIRECTORY_DELETE",
                                     "ORV_FILE_DELETE",          "ORV_FILE_PUT_BEGIN",   "ORV_FILE_PUT_END",
                                     "ORV_FILE_GET_SINGLE"};
const char* const kExecuteCommands[] = {"ORV_EXEC_REMOTE", "ORV_EXEC_REMOTE_NOWAIT", "ORV_EXEC_REMOTE_USERID",
                                        "ORV_EXEC_REMOTE_USERID_NOWAIT"};
const char* const kRequiredCommands[] = {"ORV_INDICATION_ENUMERATE",    "ORV_INDICATION_SUBSCRIBE",
                                         "ORV_SUBSYSTEM_RESET",         "ORV_INDICATION_CALLBACK",
                                         "ORV_GET_SUPPORTED_LANGUAGES", "ORV_SET_RESPONSE_LANGUAGE"};

// One row per subsystem. `commands` points to an array of `count` names without an end marker, so
// `count` is the only bound on it; `undefined` is the text for IDs at or past that bound.
struct SubsystemTable {
  uint32_t id;
  const char* name;
  const char* const* commands;
  uint32_t count;
  const char* undefined;
};

// Rows are found by comparing `id`, so unlike in the name lists their order carries no meaning.
// Each count comes from std::size of the list named beside it, and a name added to a list is
// picked up without a change here; pairing a list with another list's size would break the bound.
const SubsystemTable kSubsystems[] = {
    {ORV_BROKER_SUBSYSTEM, "Broker Subsystem", kBrokerCommands, std::size(kBrokerCommands),
     "Undefined Broker Command ID"},
    {ORV_DISCOVERY_SUBSYSTEM, "Discovery Subsystem", kDiscoveryCommands, std::size(kDiscoveryCommands),
     "Undefined Discovery Command ID"},
    {ORV_INVENTORY_SUBSYSTEM, "Inventory Subsystem", kInventoryCommands, std::size(kInventoryCommands),
     "Undefined Inventory Command ID"},
    {ORV_FILE_SUBSYSTEM, "File Subsystem", kFileCommands, std::size(kFileCommands), "Undefined File Command ID"},
    {ORV_EXECUTE_SUBSYSTEM, "Execute Subsystem", kExecuteCommands, std::size(kExecuteCommands),
     "Undefined Execute Command ID"},
    {ORV_REQUIRED_SUBSYSTEM, "Required Subsystem", kRequiredCommands, std::size(kRequiredCommands),
     "Undefined Required Command ID"},
};

// Returns null for an unknown ID, which each caller tests before using the row.
const SubsystemTable* FindSubsystem(uint32_t id) {
  for (const auto& s : kSubsystems)
    if (s.id == id) return &s;
  return nullptr;
}

// Indexed by return code, with the code noted beside each text. Codes 15 and 16 have no text, and
// their null entries hold the places so that 17 and later stay aligned; removing them would shift
// every following message by two.
const char* const kReturnCodes[] = {
    "Success",                                                                    // 0
    "General Exception",                                                          // 1
    "General Failure",                                                            // 2
    "Memory failure",                                                             // 3
    "Invalid Handle",                                                             // 4
    "Invalid subsystem",                                                          // 5
    "Invalid command ID",                                                         // 6
    "Provider delete failed",                                                     // 7
    "Provider list error",                                                        // 8
    "Provider add failed",                                                        // 9
    "Invalid Provider",                                                           // 10
    "Duplicate Provider",                                                         // 11
    "Invalid Group ID",                                                           // 12
    "Invalid System ID",                                                          // 13
    "Provider Access Error - check error log on provider system",                 // 14
    nullptr,                                                                      // 15
    nullptr,                                                                      // 16
    "Invalid parameter",                                                          // 17
    "Not Authorized",                                                             // 18
    "System unavailable",                                                         // 19
    "Directory already exists",                                                   // 20
    "File does not exist",                                                        // 21
    "Directory does not exist",                                                   // 22
    "Unknown executable",                                                         // 23
    "Access denied",                                                              // 24
    "Unsupported version",                                                        // 25
    "Unsupported style of mapping, i.e. \"DMI\"",                                 // 26
    "Unsupported DMI Group Class",                                                // 27
    "Unsupported DMI Group Class Version",                                        // 28
    "Supplied key value is invalid",                                              // 29
    "More keys needed to retrieve information",                                   // 30
    "Too many keys were specified for the Group Class",                           // 31
    "Attribute id unsupported",                                                   // 32
    "General inventory request failure, no specific error can be determined",     // 33
    "The requested language is not supported by this provider",                   // 34
    "Completion state of a remote command is unknown",                            // 35
    "Invalid file put handle",                                                    // 36
    "Subscribe request failed; No match found for Alert flags specified",         // 37
    "Subscribe request failed; No match found for Alert Architecture specified",  // 38
    "Subscribe request failed; No match found for Alert UID specified",           // 39
    "Subscribe request failed; Invalid subscription code specified",              // 40
    "Subscribe request failed; Invalid callback address specified",               // 41
    "File-put-end command missing from file put-block sequence",                  // 42
    "Sub-provider not available on target end node",                              // 43
    "Run-file-error; sub-provider cound not create signature file",               // 44
    "File is read only",                                                          // 45
    "Directory is empty",                                                         // 46
    "Directory is not empty",                                                     // 47
    "Too many arguments",                                                         // 48
    "File copy error",                                                            // 49
    "Path not found",                                                             // 50
};

// Indexed by the type value, 0 for ORV_ULONG up to 8 for ORV_DATETIME, so the order must be kept.
const char* const kAttribTypes[] = {"ORV_ULONG", "ORV_UCHAR",  "ORV_USHORT", "ORV_QUAD",    "ORV_FLOAT",
                                    "ORV_DOUBLE", "ORV_STRING", "ORV_OCTET",  "ORV_DATETIME"};

}  // namespace

const char* SubsystemName(uint32_t id) {
  const SubsystemTable* s = FindSubsystem(id);
  return s ? s->name : "Undefined Subsystem ID";
}

// The subsystem is looked up first, and the command's top bit matters only when that fails. File
// command 9 gives "ORV_FILE_GET_SINGLE", and 10 or 0x80000000 gives "Undefined File Command ID".
// Under an unknown subsystem, 0x80000001 gives "User defined Command ID", while 1 gives "Undefined
// Subsystem ID".
const char* CommandName(uint32_t subsystemId, uint32_t commandId) {
  if (const SubsystemTable* s = FindSubsystem(subsystemId))
    return commandId < s->count ? s->commands[commandId] : s->undefined;
  return (commandId & 0x80000000u) ? "User defined Command ID" : "Undefined Subsystem ID";
}

// Uses the same bound as CommandName, so the two agree on which IDs have a name. Callers should
// ask here rather than compare the returned text, because CommandName also returns a string for
// unknown IDs.
bool IsKnownCommand(uint32_t subsystemId, uint32_t commandId) {
  const SubsystemTable* s = FindSubsystem(subsystemId);
  return s && commandId < s->count;
}

const char* ReturnCodeMessage(uint32_t code) {
  // The size test must come first, as it guards the array access in the second. The second catches
  // the null entries, so codes 15 and 16 end in the same text as 51 and above, and the result is
  // never null.
  if (code < std::size(kReturnCodes) && kReturnCodes[code]) return kReturnCodes[code];
  return "Undefined Return Code";
}

const char* AttribTypeName(uint32_t type) {
  // No null test is needed here since every entry of this array has a name; a gap added to it
  // would call for one, as in ReturnCodeMessage.
  return type < std::size(kAttribTypes) ? kAttribTypes[type] : "Undefined Attrib Type";
}

}  // namespace orv::protocol
