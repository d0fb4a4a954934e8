// DiscoveryServices: what the discovery command handlers work with — the
// topology object, the main thread's Desktop Manager node collection, the
// inventory's machine values and the provider's string resources — taken from
// the handler context the dispatcher hands each handler.
//
// The services borrow everything they name; the provider keeps those objects
// alive from initialisation to termination, and handlers use them only during
// their construction on the main thread.
#ifndef ORV_DISCOVERY_DISC_SERVICES_H_
#define ORV_DISCOVERY_DISC_SERVICES_H_

#include "command/handler_context.h"
#include "discovery/detail_catalogue.h"
#include "platform/automation.h"

namespace orv::discovery {

class LDdiscover;

struct DiscoveryServices {
  // Null while the provider is not ready (no topology object).
  LDdiscover* topology = nullptr;
  platform::DispatchPtr nodeCollection;
  // Empty: no machine values (details 1, 13 and 26 then give none).
  MachineValueFn machineValue;
  // The context's string resources.
  const command::HandlerContext* context = nullptr;

  // The services of `context`: its topology object, that object's node
  // collection and machine directory. `context` outlives the services.
  static DiscoveryServices From(const command::HandlerContext& context);
};

// The well-known values of `machines` (borrowed; null gives an empty function).
MachineValueFn MachineValues(MachineDirectory* machines);

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_DISC_SERVICES_H_
