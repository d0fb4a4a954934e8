/*
 * Prints keys by reading the segments back from the key bytes. After a call in which the record
 * manager rewrote the buffer, the output therefore shows the key it left there, not the one the
 * constructor was given.
 */
#include "inventory/db_key.h"

#include <cstdio>

namespace orv::inventory {

void MachinesKey0::dump() const { std::printf("MachinesKey0:  machineID   = 0x%08x\n", machineID()); }

void MachinesKey1::dump() const {
  std::printf("MachinesKey1:  machineID   = 0x%08x\n", machineID());
  std::printf("MachinesKey1:  componentID = 0x%08x\n", componentID());
}

void MachinesKey2::dump() const {
  std::printf("MachinesKey2:  machineID     = 0x%08x\n", machineID());
  std::printf("MachinesKey2:  attributeType = 0x%08x\n", attributeType());
}

void MachinesKey5::dump() const {
  std::printf("MachinesKey5:  machineID     = 0x%08x\n", machineID());
  std::printf("MachinesKey5:  componentType = 0x%08x\n", componentType());
}

void TypesKey0::dump() const { std::printf("TypesKey0:  typeID      = 0x%08x\n", typeID()); }

// A description that did not fit was never written, so it prints as empty.
void TypesKey1::dump() const { std::printf("TypesKey1:  description = %s\n", description().c_str()); }

void ValuesKey0::dump() const { std::printf("ValuesKey0:  objectID    = 0x%08x\n", objectID()); }

void ValuesKey1::dump() const { std::printf("ValuesKey1:  description = %s\n", description().c_str()); }

}  // namespace orv::inventory
