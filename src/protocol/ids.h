// Numbering carried by every block: subsystem identifiers, command identifiers,
// return codes and attribute value types, with the names that traces, dumps and
// the broker tool print for them.
#ifndef ORV_PROTOCOL_IDS_H_
#define ORV_PROTOCOL_IDS_H_

#include <cstdint>

namespace orv::protocol {

// Subsystem identifiers.
inline constexpr uint32_t ORV_BROKER_SUBSYSTEM = 0;
// Entries in the provider information block carry this number and those of Inventory, File and
// Execute, after the Required subsystem's entry.
inline constexpr uint32_t ORV_DISCOVERY_SUBSYSTEM = 1;
inline constexpr uint32_t ORV_INVENTORY_SUBSYSTEM = 2;
inline constexpr uint32_t ORV_FILE_SUBSYSTEM = 3;
inline constexpr uint32_t ORV_EXECUTE_SUBSYSTEM = 4;
// This value lies far outside the run 0 to 4, so a subsystem identifier cannot serve directly as
// an index into a small table.
inline constexpr uint32_t ORV_REQUIRED_SUBSYSTEM = 0xFFFF;

// Broker subsystem (0).
inline constexpr uint32_t ORV_GET_KNOWN_SUBSYSTEMS = 0;
// Command numbers restart at 0 in each subsystem, so a number means nothing alone: 1 is this
// command under Broker but ORV_FILE_GET under File. Its confirmation shares the provider
// information body up to byte 68, without the subsystem entries.
inline constexpr uint32_t ORV_GET_BROKER_INFO = 1;
inline constexpr uint32_t ORV_GET_BROKER_STATS = 2;
inline constexpr uint32_t ORV_BROKER_TABLE_REFRESH = 3;
inline constexpr uint32_t ORV_BROKER_PROVIDER_UPDATE = 4;
// Discovery (1).
inline constexpr uint32_t ORV_DISC_GET_SUPPORTED_FEATURES = 0;
inline constexpr uint32_t ORV_DISC_GET_GROUPS = 1;
inline constexpr uint32_t ORV_DISC_GET_SYSTEMS_BY_GROUP = 2;
// Shares its confirmation layout with commands 1 and 2 (layout::disc::list_cnf), but its request
// has a subsystem ID at 20, which moves the detail fields 4 bytes on.
inline constexpr uint32_t ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS = 3;
inline constexpr uint32_t ORV_DISC_GET_GROUP_DETAILS = 4;
inline constexpr uint32_t ORV_DISC_GET_SYSTEM_DETAILS = 5;
inline constexpr uint32_t ORV_DISC_GET_GROUP_DETAIL_DESC = 6;
inline constexpr uint32_t ORV_DISC_GET_SYSTEM_DETAIL_DESC = 7;
// Inventory (2).
inline constexpr uint32_t ORV_INV_GET_SUPPORTED_FEATURES = 0;
inline constexpr uint32_t ORV_INV_GET_ATTRIBUTES_IN_GROUP = 1;
// The confirmation returns a query ID that the read and end requests carry. The numbers therefore
// do not follow the order of use: 2 opens the query, 4 reads from it and 3 ends it.
inline constexpr uint32_t ORV_INV_BEGIN_READ = 2;
inline constexpr uint32_t ORV_INV_END_READ = 3;
inline constexpr uint32_t ORV_INV_READ_DATA = 4;
inline constexpr uint32_t ORV_INV_REFRESH_DATABASE = 5;
// File (3).
inline constexpr uint32_t ORV_FILE_GET_SYSTEM_INFO = 0;
inline constexpr uint32_t ORV_FILE_GET = 1;
inline constexpr uint32_t ORV_FILE_PUT = 2;
inline constexpr uint32_t ORV_FILE_QUERY = 3;
inline constexpr uint32_t ORV_DIRECTORY_ADD = 4;
inline constexpr uint32_t ORV_DIRECTORY_DELETE = 5;
inline constexpr uint32_t ORV_FILE_DELETE = 6;
// The confirmation hands out the put handle that ORV_FILE_PUT (2) and ORV_FILE_PUT_END (8) carry
// at offset 16, so a put sequence runs 7, 2, 8.
inline constexpr uint32_t ORV_FILE_PUT_BEGIN = 7;
inline constexpr uint32_t ORV_FILE_PUT_END = 8;
// Unlike ORV_FILE_GET, which takes a target descriptor, this request names a single system ID, and
// its confirmation holds the time and length directly instead of response records.
inline constexpr uint32_t ORV_FILE_GET_SINGLE = 9;
// Execute (4).
inline constexpr uint32_t ORV_EXEC_REMOTE = 0;
// The four execute commands share one request layout, user ID, password and domain included, so
// only the command number tells the variants apart.
inline constexpr uint32_t ORV_EXEC_REMOTE_NOWAIT = 1;
inline constexpr uint32_t ORV_EXEC_REMOTE_USERID = 2;
inline constexpr uint32_t ORV_EXEC_REMOTE_USERID_NOWAIT = 3;
// Required (0xFFFF).
inline constexpr uint32_t ORV_INDICATION_ENUMERATE = 0;
inline constexpr uint32_t ORV_INDICATION_SUBSCRIBE = 1;
inline constexpr uint32_t ORV_SUBSYSTEM_RESET = 2;
// Names the indication itself, whose body is laid out in layout::alert::indication.
inline constexpr uint32_t ORV_INDICATION_CALLBACK = 3;
inline constexpr uint32_t ORV_GET_SUPPORTED_LANGUAGES = 4;
inline constexpr uint32_t ORV_SET_RESPONSE_LANGUAGE = 5;

// Return codes (the ones this system refers to by name; every code has a message).
inline constexpr uint32_t ORV_SUCCESS = 0;
inline constexpr uint32_t ORV_GENERAL_EXCEPTION = 1;
inline constexpr uint32_t ORV_GENERAL_FAILURE = 2;
inline constexpr uint32_t ORV_MEMORY_FAILURE = 3;
inline constexpr uint32_t ORV_INVALID_HANDLE = 4;
// The named codes have gaps (5 is skipped here, 7 to 11 below), so they must not be used as
// positions in a packed list.
inline constexpr uint32_t ORV_INVALID_COMMAND_ID = 6;
inline constexpr uint32_t ORV_INVALID_GROUP_ID = 12;
inline constexpr uint32_t ORV_INVALID_SYSTEM_ID = 13;
inline constexpr uint32_t ORV_PROVIDER_ACCESS_ERROR = 14;
inline constexpr uint32_t ORV_INVALID_PARAMETER = 17;
inline constexpr uint32_t ORV_FILE_DOES_NOT_EXIST = 21;
inline constexpr uint32_t ORV_UNSUPPORTED_DMI_GROUP_CLASS = 27;
inline constexpr uint32_t ORV_MORE_KEYS_NEEDED = 30;
inline constexpr uint32_t ORV_TOO_MANY_KEYS = 31;
inline constexpr uint32_t ORV_INVENTORY_REQUEST_FAILURE = 33;
inline constexpr uint32_t ORV_LANGUAGE_NOT_SUPPORTED = 34;
inline constexpr uint32_t ORV_INVALID_PUT_HANDLE = 36;
inline constexpr uint32_t ORV_PUT_END_MISSING = 42;
inline constexpr uint32_t ORV_SUBPROVIDER_NOT_AVAILABLE = 43;
inline constexpr uint32_t ORV_FILE_COPY_ERROR = 49;

// Attribute value types.
inline constexpr uint32_t ORV_ULONG = 0;
// The numbers do not follow value size: this one-byte type sits between ORV_ULONG and ORV_USHORT,
// so a size has to be chosen per type, not computed from the number.
inline constexpr uint32_t ORV_UCHAR = 1;
inline constexpr uint32_t ORV_USHORT = 2;
inline constexpr uint32_t ORV_QUAD = 3;
inline constexpr uint32_t ORV_FLOAT = 4;
inline constexpr uint32_t ORV_DOUBLE = 5;
inline constexpr uint32_t ORV_STRING = 6;
inline constexpr uint32_t ORV_OCTET = 7;
inline constexpr uint32_t ORV_DATETIME = 8;

// Names as traces and dumps print them ("Undefined ..." for values outside the tables).
const char* SubsystemName(uint32_t subsystemId);
// Needs both numbers because command identifiers repeat across subsystems: command 4 is
// ORV_INV_READ_DATA for subsystem 2 and ORV_DIRECTORY_ADD for subsystem 3.
const char* CommandName(uint32_t subsystemId, uint32_t commandId);
const char* ReturnCodeMessage(uint32_t code);
const char* AttribTypeName(uint32_t type);
// True when the (subsystem, command) pair is in the command table.
bool IsKnownCommand(uint32_t subsystemId, uint32_t commandId);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_IDS_H_
