/*
 * Gathers the discovery handlers' services from a handler context; without a topology object, only
 * the context pointer is filled in.
 */
#include "discovery/disc_services.h"

#include "discovery/ld_discover.h"

namespace orv::discovery {

MachineValueFn MachineValues(MachineDirectory* machines) {
  if (!machines) return {};
  // The function keeps the bare pointer, so it must not be called after the directory is gone.
  return [machines](uint32_t machineId, int wellKnown, std::string* value) -> uint16_t {
    return machines->machineValue(machineId, static_cast<MachineDirectory::WellKnownItem>(wellKnown), value);
  };
}

DiscoveryServices DiscoveryServices::From(const command::HandlerContext& context) {
  DiscoveryServices s;
  s.context = &context;
  s.topology = context.topology;
  if (!s.topology) return s;
  s.nodeCollection = s.topology->nodeCollection();
  s.machineValue = MachineValues(s.topology->machines());
  return s;
}

}  // namespace orv::discovery
