// DiscoveryServices: what the discovery command handlers work with — the
// topology object, the main thread's Desktop Manager node collection and the
// inventory's machine values. The running provider's services are found by
// ProviderDiscoveryServices(); tests construct handlers with their own.
//
// The services borrow everything they name; the provider keeps those objects
// alive from initialisation to termination, and handlers use them only during
// their construction on the main thread.
#ifndef ORV_DISCOVERY_DISC_SERVICES_H_
#define ORV_DISCOVERY_DISC_SERVICES_H_

#include "discovery/detail_catalogue.h"
#include "platform/automation.h"

namespace orv::inventory {
class InventoryDb;
}

namespace orv::discovery {

class LDdiscover;

struct DiscoveryServices {
  // Null while the provider is not ready (no topology object).
  LDdiscover* topology = nullptr;
  platform::DispatchPtr nodeCollection;
  // Empty: no machine values (details 1, 13 and 26 then give none).
  MachineValueFn machineValue;
};

// The services of the running provider: its topology object, that object's node
// collection and the inventory object's well-known values. Empty when the
// provider has not been initialised or has no topology object.
DiscoveryServices ProviderDiscoveryServices();

// The machine values of `inventory` (borrowed; null gives an empty function).
MachineValueFn InventoryMachineValues(inventory::InventoryDb* inventory);

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_DISC_SERVICES_H_
