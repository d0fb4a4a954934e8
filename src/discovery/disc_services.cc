#include "discovery/disc_services.h"

#include "discovery/ld_discover.h"
#include "frame/frame.h"
#include "frame/provider.h"
#include "inventory/inventory_db.h"

namespace orv::discovery {

MachineValueFn InventoryMachineValues(inventory::InventoryDb* inventory) {
  if (!inventory) return {};
  return [inventory](uint32_t machineId, int wellKnown, std::string* value) -> uint16_t {
    return inventory->getComponentValue(machineId, inventory->wellKnownTypeId(wellKnown), value);
  };
}

DiscoveryServices ProviderDiscoveryServices() {
  DiscoveryServices s;
  frame::Frame* f = frame::Frame::Instance();
  frame::Provider* provider = f ? f->provider() : nullptr;
  if (!provider || !provider->context() || !provider->context()->topology()) return s;
  s.topology = provider->context()->topology();
  s.nodeCollection = s.topology->nodeCollection();
  s.machineValue = InventoryMachineValues(provider->inventory());
  return s;
}

}  // namespace orv::discovery
