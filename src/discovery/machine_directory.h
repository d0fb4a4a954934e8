// MachineDirectory: what discovery asks of the inventory database — the LANDesk
// machine of a system's address and back, and a machine's value of a few
// well-known inventory items. The provider's inventory object (DmiGroups, over
// InventoryDb) answers it; tests hand in their own.
//
// Used on the provider main thread only.
#ifndef ORV_DISCOVERY_MACHINE_DIRECTORY_H_
#define ORV_DISCOVERY_MACHINE_DIRECTORY_H_

#include <cstdint>
#include <string>

namespace orv::discovery {

class MachineDirectory {
 public:
  // The well-known items: "Full Name", "LAN - Server Connection 1", "Processor - Type".
  enum WellKnownItem { kFullName = 0, kServerConnection = 1, kProcessorType = 2 };

  virtual ~MachineDirectory() = default;

  // The machine whose address is `address`; 0 when there is none.
  virtual uint32_t machineIdForAddress(const std::string& address) = 0;
  // The address of machine `machineId`: true and the address, or false with
  // `address` unchanged.
  virtual bool addressForMachineId(uint32_t machineId, std::string* address) = 0;
  // The value text of a well-known item of machine `machineId`: 0 and the text,
  // or the database's status (not 0) and "".
  virtual uint16_t machineValue(uint32_t machineId, WellKnownItem item, std::string* value) = 0;
};

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_MACHINE_DIRECTORY_H_
