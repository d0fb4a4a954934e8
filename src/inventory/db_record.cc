/*
 * Prints records by decoding their fields from the bytes at the time of the call; a record that no
 * lookup has filled yet shows zeros. IDs appear as eight hexadecimal digits, as in the key dumps,
 * so the two can be matched.
 */
#include "inventory/db_record.h"

#include <cstdio>

namespace orv::inventory {

void MachineRecord::dump() const {
  std::printf("MachineRecord:  machineID     = 0x%08x\n", machineID());
  std::printf("MachineRecord:  componentID   = 0x%08x\n", componentID());
  std::printf("MachineRecord:  componentType = 0x%08x\n", componentType());
  std::printf("MachineRecord:  attributeID   = 0x%08x\n", attributeID());
  std::printf("MachineRecord:  attributeType = 0x%08x\n", attributeType());
}

void TypeRecord::dump() const {
  std::printf("TypeRecord:  typeID      = 0x%08x\n", typeID());
  std::printf("TypeRecord:  typeOfType  = 0x%08x\n", typeOfType());
  // The temporary string lives until printf returns.
  std::printf("TypeRecord:  description = %s\n", description().c_str());
}

void ValueRecord::dump() const {
  std::printf("ValueRecord:  objectID    = 0x%08x\n", objectID());
  std::printf("ValueRecord:  typeID      = 0x%08x\n", typeID());
  std::printf("ValueRecord:  description = %s\n", description().c_str());
}

}  // namespace orv::inventory
