// Names that the block dump and the broker tool print for values inside bodies:
// flag bits, detail attribute numbers, subscription codes, cooked element types.
// (Subsystem, command, return code and attribute type names are in ids.h.)
#ifndef ORV_PROTOCOL_NAMES_H_
#define ORV_PROTOCOL_NAMES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace orv::protocol {

// One name per set bit, lowest bit first; a set bit outside the table gives the
// table's "Undefined ..." name (once per such bit).
std::vector<std::string> FileCharacteristicNames(uint32_t bits);
std::vector<std::string> FileAttributeNames(uint32_t bits);
std::vector<std::string> InventoryFeatureNames(uint32_t bits);

// Discovery detail attribute names ("Unknown" outside the tables).
const char* GroupDetailName(uint32_t id);
const char* SystemDetailName(uint32_t id);

// Subscription code name of bits 0-30 ("UNKNOWN" for 3 and above 6), followed by
// " and NON-PREDICATED" when bit 31 is set.
std::string SubscriptionCodeName(uint32_t code);

// The type of a cooked alert element: "ULONG", "UCHAR", ... "DATETIME", or
// "UNKNOWN (n)".
std::string CookedTypeName(uint32_t type);

// ORV_BROKER_PROVIDER_UPDATE AddFlag: "ADD_PROVIDER", "DELETE_PROVIDER", "Illegal value".
const char* AddFlagName(uint32_t flag);

// Flags of an alert type in the enumerate confirmation: COOKED or RAW; VALID GROUP ID
// or VALID SYSTEM ID when bit 0x2 is set (GROUP when 0x8 is set too); NON-PREDICATED.
std::vector<std::string> AlertTypeFlagNames(uint32_t flags);
// Alert Flags of an indication: COOKED or RAW, VALID TOPO or NO TOPO ID, NON PREDICATED
// or PREDICATED, GROUP ID or SYSTEM ID.
std::vector<std::string> IndicationFlagNames(uint32_t flags);

// The names of the 14 counters of the ORV_GET_BROKER_STATS confirmation, in order.
const char* BrokerStatName(uint32_t index);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_NAMES_H_
