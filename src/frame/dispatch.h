// The six subsystem dispatchers (discovery, inventory, file, execute, and the
// Required subsystem's indication and language dispatchers). Each traces the
// request, dumps it as its trace settings ask, makes the handler of the command
// and, when the handler finished at once, hands back its confirmation.
#ifndef ORV_FRAME_DISPATCH_H_
#define ORV_FRAME_DISPATCH_H_

#include "protocol/block.h"

namespace orv::frame {

// Dispatches `request` (the provider's private copy) by its subsystem. Sets
// *reply to the confirmation to hand to the callback, or leaves it null (an
// unsupported command, or a reply that comes later). False when no dispatcher
// serves the subsystem.
bool Dispatch(const protocol::BlockView& request, void** reply);

}  // namespace orv::frame

#endif  // ORV_FRAME_DISPATCH_H_
