/*
 * Turns numeric values into printable names. Flag words with a name table go through one helper
 * that walks their bits, while numbered values index a table after a bounds test and get a
 * fallback text outside it; two flag decoders and the add flag are tested by hand. The tables are
 * positional: an entry's index is the bit or number it names, so removing or inserting one renames
 * those after it. Functions that answer const char* hand out string literals, which the caller
 * must not free.
 */
#include "protocol/names.h"

#include <cstdio>
#include <iterator>

#include "protocol/ids.h"

namespace orv::protocol {
namespace {

// Walks all 32 bits rather than just the first n, so that set bits without a table entry still
// show up. With the seven file characteristics, 0x81 gives "FILE_CASE_SENSITIVE" for bit 0 and
// `undefined` for bit 7. Zero bits give an empty vector.
std::vector<std::string> BitNames(uint32_t bits, const char* const* table, size_t n, const char* undefined) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < 32; ++i) {
    if (!(bits & (1u << i))) continue;
    out.push_back(i < n ? table[i] : undefined);
  }
  return out;
}

const char* const kFileCharacteristics[] = {"FILE_CASE_SENSITIVE",    "FILE_CASE_PRESERVIING", "FILE_UNICODE_SUPPORTED",
                                            "FILE_COMPRESSED_VOLUME", "FILE_NETWORK_DRIVE",    "FILE_REMOVABLE_MEDIA",
                                            "FILE_READ_ONLY"};
const char* const kFileAttributes[] = {"FILE_ATTR_READ_ACCESS", "FILE_ATTR_WRITE_ACCESS", "FILE_ATTR_EXECUTE_ACCESS",
                                       "FILE_ATTR_HIDDEN",      "FILE_ATTR_SYSTEM",       "FILE_ATTR_ARCHIVE",
                                       "FILE_ATTR_DIRECTORY"};
const char* const kInventoryFeatures[] = {"ORV_INV_REAL_TIME", "ORV_INV_DATABASE", "ORV_INV_SYNCRONIZED"};

const char* const kGroupDetails[] = {"Label", "Description", "Type"};
// Numbers 0 to 26. The group table is separate and shorter: 3 is "Availability" for a system but
// "Unknown" for a group.
const char* const kSystemDetails[] = {
    "Label",          "Description",     "Type",           "Availability",   "Oper. Status",  "ORV systems",
    "TCP/IP Hostname", "TCP/IP Address", "IPX Address",    "NETBIOS Address", "SNA NET ID",   "MAC Address",
    "Network Name",   "Domain",          "Workgroup",      "Serial Number",  "Model Name",    "Model Number",
    "User Pass Exec", "User Pass File",  "Timezone",       "Locale",         "Oper. Sys.",    "OS Major ver.",
    "OS Minor ver.",  "OS revision",     "Processor Family"};

// The "UNKNOWN" entry holds place 3, so that codes 4 to 6 stay at their own indexes.
const char* const kSubscriptionCodes[] = {"SUBSCRIBE",   "SUBSCRIBE ALL",  "CANCEL SUBSCRIPTION",
                                          "UNKNOWN",     "CANCEL ALL SUBSCRIPTIONS", "SUBSCRIBE ALL ARCHITECTURE",
                                          "CANCEL ALL ARCHITECTURE"};

const char* const kCookedTypes[] = {"ULONG",  "UCHAR",      "USHORT", "QUAD",    "FLOAT",
                                    "DOUBLE", "ORV_STRING", "OCTET",  "DATETIME"};

const char* const kBrokerStats[] = {"knownSubsystems",       "commandBlocksRec",       "commandBlocksProc",
                                    "commandBlocksRej",      "asyncCommandBlocksRec",  "asyncCommandBlocksProc",
                                    "asyncCommandBlocksRej", "syncCommandBlocksRec",   "syncCommandBlocksProc",
                                    "syncCommandBlocksRej",  "bytesMemoryAllocated",   "bytesMemoryInUse",
                                    "bytesMemoryFree",       "numBlockedResponses"};

}  // namespace

std::vector<std::string> FileCharacteristicNames(uint32_t bits) {
  return BitNames(bits, kFileCharacteristics, std::size(kFileCharacteristics), "Undefined File Characteristic");
}

std::vector<std::string> FileAttributeNames(uint32_t bits) {
  return BitNames(bits, kFileAttributes, std::size(kFileAttributes), "Undefined File Attribute");
}

std::vector<std::string> InventoryFeatureNames(uint32_t bits) {
  return BitNames(bits, kInventoryFeatures, std::size(kInventoryFeatures), "Undefined Inventory commandFeature");
}

const char* GroupDetailName(uint32_t id) { return id < std::size(kGroupDetails) ? kGroupDetails[id] : "Unknown"; }

const char* SystemDetailName(uint32_t id) { return id < std::size(kSystemDetails) ? kSystemDetails[id] : "Unknown"; }

std::string SubscriptionCodeName(uint32_t code) {
  // Bit 31 must go before the lookup, or a flagged code would fall outside the table: 0x80000001
  // becomes 1 and gives "SUBSCRIBE ALL and NON-PREDICATED".
  const uint32_t c = code & 0x7FFFFFFFu;
  std::string name = c < std::size(kSubscriptionCodes) ? kSubscriptionCodes[c] : "UNKNOWN";
  if (code & 0x80000000u) name += " and NON-PREDICATED";
  return name;
}

std::string CookedTypeName(uint32_t type) {
  if (type < std::size(kCookedTypes)) return kCookedTypes[type];
  char buf[32];
  // The longest result has 20 characters (ten digits), so buf has room to spare. The cast makes
  // the argument match %lu whatever type uint32_t stands for.
  std::snprintf(buf, sizeof buf, "UNKNOWN (%lu)", static_cast<unsigned long>(type));
  return buf;
}

const char* AddFlagName(uint32_t flag) {
  if (flag == 1) return "ADD_PROVIDER";
  if (flag == 0) return "DELETE_PROVIDER";
  return "Illegal value";
}

std::vector<std::string> AlertTypeFlagNames(uint32_t flags) {
  std::vector<std::string> out;
  out.push_back(flags & 0x1 ? "COOKED" : "RAW");
  // Bit 0x8 counts only together with 0x2: 0xB gives COOKED and VALID GROUP ID, while 0x8 alone
  // gives just RAW.
  if (flags & 0x2) out.push_back(flags & 0x8 ? "VALID GROUP ID" : "VALID SYSTEM ID");
  if (flags & 0x4) out.push_back("NON-PREDICATED");
  return out;
}

// Gives four names in fixed positions, one for each state of a bit, unlike AlertTypeFlagNames,
// whose length varies. For example, 0x5 gives COOKED, NO TOPO ID, NON PREDICATED, SYSTEM ID.
std::vector<std::string> IndicationFlagNames(uint32_t flags) {
  return {flags & 0x1 ? "COOKED" : "RAW", flags & 0x2 ? "VALID TOPO" : "NO TOPO ID",
          flags & 0x4 ? "NON PREDICATED" : "PREDICATED", flags & 0x8 ? "GROUP ID" : "SYSTEM ID"};
}

// An index of 14 or more gives an empty string, not "Unknown" as the detail names do.
const char* BrokerStatName(uint32_t index) { return index < std::size(kBrokerStats) ? kBrokerStats[index] : ""; }

}  // namespace orv::protocol
