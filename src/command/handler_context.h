// HandlerContext: everything a command handler may use of the running
// provider, handed to it explicitly by the dispatcher — the provider's module
// (for its string resources), the configuration, and the provider objects of
// the subsystems. Handlers never reach for a process-wide instance.
//
// The context borrows everything it names. The frame fills it once provider
// initialisation has run and keeps it, and every object it names, alive until
// the main thread has ended, that is until the last handler has finished; a
// null object means the provider has none (initialisation could not make it).
// Tests hand handlers a context of their own.
#ifndef ORV_COMMAND_HANDLER_CONTEXT_H_
#define ORV_COMMAND_HANDLER_CONTEXT_H_

#include <cstdint>
#include <string>

#include "platform/module.h"

namespace orv::discovery {
class LDdiscover;
}
namespace orv::inventory {
class DmiGroups;
}
namespace orv::fileops {
class OrvFilePutTranQ;
class OrvTranEngine;
}
namespace orv::alerts {
class AlertTypeTable;
}

namespace orv::command {

class AlertSourceLookup;
class CallbackDelivery;
class ProviderConfig;

// String resources are loaded into buffers of this size (so at most 255 characters).
inline constexpr size_t kResourceBufferSize = 256;

struct HandlerContext {
  // The provider library's module; its string table answers ResourceString.
  platform::ModuleHandle module = nullptr;
  const ProviderConfig* config = nullptr;
  discovery::LDdiscover* topology = nullptr;
  inventory::DmiGroups* inventory = nullptr;
  fileops::OrvTranEngine* engine = nullptr;
  // The open put-handle sequences (main thread only).
  fileops::OrvFilePutTranQ* putTrans = nullptr;
  alerts::AlertTypeTable* alertTypes = nullptr;
  // Finds the system an alert comes from (the topology object).
  AlertSourceLookup* alertSources = nullptr;
  // The frame's delivery of provider-originated blocks to broker callbacks,
  // and its table of registered callback references.
  CallbackDelivery* callbacks = nullptr;

  // String resource `id` of the module; "" when it has none.
  std::string ResourceString(uint32_t id) const;
};

}  // namespace orv::command

#endif  // ORV_COMMAND_HANDLER_CONTEXT_H_
