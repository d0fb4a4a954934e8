/*
 * Holds the fixed data that routes a request, and the two lookups over it. Dispatch first asks
 * DispatcherFor for the subsystem's tracing and dump rules, then FindCommand for the row that
 * makes the handler. The lookups are independent: a command may have a dispatcher but no row, and
 * is then reported as unsupported. A row whose subsystem has no dispatcher would never be reached,
 * so a new subsystem needs both. The tables are constant and have static storage, so the pointers
 * given out stay valid and need no lock.
 */
#include "frame/command_table.h"

#include "alerts/alert_commands.h"
#include "discovery/disc_commands.h"
#include "frame/languages.h"
#include "fileops/file_commands.h"
#include "inventory/inv_commands.h"
#include "protocol/ids.h"

namespace orv::frame {
namespace {

using namespace protocol;  // subsystem and command identifiers
using command::Body;
using command::CommandEntry;
using command::Serve;

// The dispatchers: entry trace, its category (level 0x1), the standard-output line
// for an unsupported command, dump rules, delay trace.
constexpr Dispatcher kDiscovery{"\nProvDiscovery()", 0x80, "\n\tDiscovery commandID %d is not supported.",
                                DumpStyle::kStandard, true};
// The unsupported text is used as a printf format with the command ID as its single int argument,
// so it must keep exactly one %d. Command 9 without a row prints "Inventory commandID 9 is not
// supported."
constexpr Dispatcher kInventory{"\nProvInventory()", 0x80, "\n\tInventory commandID %d is not supported.",
                                DumpStyle::kStandard, true};
// The 0x80 here is a trace category; it is separate from the level bit 0x80 that turns on the hex
// dump.
constexpr Dispatcher kFile{"\nProvFile()", 0x80, "\n\tFile commandID %d is not supported.", DumpStyle::kStandard,
                           true};
// The entry trace is printed through "%s", so unlike the unsupported text it may hold a percent
// sign.
constexpr Dispatcher kExec{"\nProvExec()", 0x80, "\n\tExec commandID %d is not supported.", DumpStyle::kStandard,
                           true};
// With this style the request goes to the hex dump whatever the trace level is. The final false
// keeps "Response delayed..." out of the trace even when a handler is not ready yet.
constexpr Dispatcher kIndication{"\nProvAlrt()", 0x800, "\n\tRequired commandID %d is not supported.",
                                 DumpStyle::kIndication, false};
// Also speaks for Required commands that have nothing to do with languages: ORV_SUBSYSTEM_RESET,
// command 2, is reported as "Language commandID 2 is not supported."
constexpr Dispatcher kLanguage{"\nProvLang()", 0x100, "\n\tLanguage commandID %d is not supported.",
                               DumpStyle::kLanguage, false};

// The commands served: subsystem, command, handler class, whether it reads its body.
const CommandEntry kCommands[] = {
    Serve<alerts::OrvIndicationEnumerate>(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_ENUMERATE, "OrvIndicationEnumerate",
                                          Body::kNotRead),
    Serve<alerts::OrvIndicationSubscribe>(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_SUBSCRIBE, "OrvIndicationSubscribe",
                                          Body::kRead),
    Serve<OrvGetSupportedLanguages>(ORV_REQUIRED_SUBSYSTEM, ORV_GET_SUPPORTED_LANGUAGES, "OrvGetSupportedLanguages",
                                    Body::kNotRead),
    Serve<OrvSetResponseLanguage>(ORV_REQUIRED_SUBSYSTEM, ORV_SET_RESPONSE_LANGUAGE, "OrvSetResponseLanguage",
                                  Body::kRead),
    Serve<discovery::OrvDiscGetSupportedFeatures>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SUPPORTED_FEATURES,
                                                  "OrvDiscGetSupportedFeatures", Body::kNotRead),
    Serve<discovery::OrvDiscGetGroups>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUPS, "OrvDiscGetGroups", Body::kRead),
    Serve<discovery::OrvDiscGetSystemsByGroup>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SYSTEMS_BY_GROUP,
                                               "OrvDiscGetSystemsByGroup", Body::kRead),
    Serve<discovery::OrvDiscGetSystemsBySubsystems>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS,
                                                    "OrvDiscGetSystemsBySubsystems", Body::kRead),
    Serve<discovery::OrvDiscGetGroupDetails>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUP_DETAILS,
                                             "OrvDiscGetGroupDetails", Body::kRead),
    Serve<discovery::OrvDiscGetSystemDetails>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SYSTEM_DETAILS,
                                              "OrvDiscGetSystemDetails", Body::kRead),
    Serve<discovery::OrvDiscGetGroupDetailDesc>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUP_DETAIL_DESC,
                                                "OrvDiscGetGroupDetailDesc", Body::kRead),
    Serve<discovery::OrvDiscGetSystemDetailDesc>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SYSTEM_DETAIL_DESC,
                                                 "OrvDiscGetSystemDetailDesc", Body::kRead),
    Serve<inventory::OrvInvGetSupportedFeatures>(ORV_INVENTORY_SUBSYSTEM, ORV_INV_GET_SUPPORTED_FEATURES,
                                                 "OrvInvGetSupportedFeatures", Body::kNotRead),
    Serve<inventory::OrvInvGetAttributesInGroup>(ORV_INVENTORY_SUBSYSTEM, ORV_INV_GET_ATTRIBUTES_IN_GROUP,
                                                 "OrvInvGetAttributesInGroup", Body::kRead),
    Serve<inventory::OrvInvBeginRead>(ORV_INVENTORY_SUBSYSTEM, ORV_INV_BEGIN_READ, "OrvInvBeginRead", Body::kNotRead),
    Serve<inventory::OrvInvEndRead>(ORV_INVENTORY_SUBSYSTEM, ORV_INV_END_READ, "OrvInvEndRead", Body::kNotRead),
    Serve<inventory::OrvInvReadData>(ORV_INVENTORY_SUBSYSTEM, ORV_INV_READ_DATA, "OrvInvReadData", Body::kRead),
    Serve<inventory::OrvInvRefreshDatabase>(ORV_INVENTORY_SUBSYSTEM, ORV_INV_REFRESH_DATABASE,
                                            "OrvInvRefreshDatabase", Body::kNotRead),
    Serve<fileops::OrvFileGetSystemInfo>(ORV_FILE_SUBSYSTEM, ORV_FILE_GET_SYSTEM_INFO, "OrvFileGetSystemInfo",
                                         Body::kRead),
    Serve<fileops::OrvFileGet>(ORV_FILE_SUBSYSTEM, ORV_FILE_GET, "OrvFileGet", Body::kRead),
    Serve<fileops::OrvFilePut>(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT, "OrvFilePut", Body::kRead),
    Serve<fileops::OrvFileQuery>(ORV_FILE_SUBSYSTEM, ORV_FILE_QUERY, "OrvFileQuery", Body::kRead),
    Serve<fileops::OrvDirectoryAdd>(ORV_FILE_SUBSYSTEM, ORV_DIRECTORY_ADD, "OrvDirectoryAdd", Body::kRead),
    Serve<fileops::OrvDirectoryDelete>(ORV_FILE_SUBSYSTEM, ORV_DIRECTORY_DELETE, "OrvDirectoryDelete", Body::kRead),
    Serve<fileops::OrvFileDelete>(ORV_FILE_SUBSYSTEM, ORV_FILE_DELETE, "OrvFileDelete", Body::kRead),
    Serve<fileops::OrvFilePutBegin>(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT_BEGIN, "OrvFilePutBegin", Body::kRead),
    Serve<fileops::OrvFilePutEnd>(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT_END, "OrvFilePutEnd", Body::kRead),
    Serve<fileops::OrvFileGetSingle>(ORV_FILE_SUBSYSTEM, ORV_FILE_GET_SINGLE, "OrvFileGetSingle", Body::kRead),
    Serve<fileops::OrvExecRemote>(ORV_EXECUTE_SUBSYSTEM, ORV_EXEC_REMOTE, "OrvExecRemote", Body::kRead),
    Serve<fileops::OrvExecRemoteNowait>(ORV_EXECUTE_SUBSYSTEM, ORV_EXEC_REMOTE_NOWAIT, "OrvExecRemoteNowait",
                                        Body::kNotRead),
    Serve<fileops::OrvExecRemoteUserid>(ORV_EXECUTE_SUBSYSTEM, ORV_EXEC_REMOTE_USERID, "OrvExecRemoteUserid",
                                        Body::kNotRead),
    Serve<fileops::OrvExecRemoteUseridNowait>(ORV_EXECUTE_SUBSYSTEM, ORV_EXEC_REMOTE_USERID_NOWAIT,
                                              "OrvExecRemoteUseridNowait", Body::kNotRead),
};

}  // namespace

// Chooses by subsystem alone except for the Required one, and does not check that the command is
// served. Discovery command 8 gets &kDiscovery although FindCommand has no row for it, which is
// how the unsupported line finds its wording.
const Dispatcher* DispatcherFor(uint32_t subsystemId, uint32_t commandId) {
  switch (subsystemId) {
    case ORV_DISCOVERY_SUBSYSTEM: return &kDiscovery;
    case ORV_INVENTORY_SUBSYSTEM: return &kInventory;
    case ORV_FILE_SUBSYSTEM: return &kFile;
    case ORV_EXECUTE_SUBSYSTEM: return &kExec;
    case ORV_REQUIRED_SUBSYSTEM:
      // One subsystem is shared by two dispatchers, so the command decides: the two indication
      // commands go to kIndication and any other value, known or not, to kLanguage.
      return commandId == ORV_INDICATION_ENUMERATE || commandId == ORV_INDICATION_SUBSCRIBE ? &kIndication
                                                                                              : &kLanguage;
    // Null makes Dispatch return false before it traces, dumps or looks up anything; the broker's
    // own subsystem ends here.
    default: return nullptr;
  }
}

// A view of the static array, not a copy, so an entry found through it is the row itself; the
// table test compares addresses on that ground.
std::span<const CommandEntry> CommandTable() { return kCommands; }

// Scans in order and returns the first row where both IDs match, so a second row for the same pair
// would be dead. The table is a parameter so that tests can pass their own handlers.
const CommandEntry* FindCommand(std::span<const CommandEntry> table, uint32_t subsystemId, uint32_t commandId) {
  // Must stay a reference: the address of c is returned, and a by-value copy would leave the
  // caller a dangling pointer.
  for (const auto& c : table)
    if (c.subsystemId == subsystemId && c.commandId == commandId) return &c;
  // An empty table also ends here. Dispatch then skips the body check, prints the unsupported line
  // and returns true with no reply.
  return nullptr;
}

}  // namespace orv::frame
