// The six subsystem dispatchers (discovery, inventory, file, execute, and the
// Required subsystem's indication and language dispatchers), as listed in the
// command table (command_table.h). A dispatcher traces the request, dumps it as
// its rules ask, checks the body of a handler that reads one, makes the handler
// of the command with the handler context and, when the handler finished at
// once, hands back its confirmation.
//
// Nothing a handler does can take the provider down: a handler that cannot be
// made behaves like an unsupported command; one that throws, or whose blocks
// could not be allocated, is traced, its request freed, and answered with a bare
// confirmation of return code 2 ("General Failure") where one can still be made.
#ifndef ORV_FRAME_DISPATCH_H_
#define ORV_FRAME_DISPATCH_H_

#include <span>

#include "command/command_entry.h"
#include "command/handler_context.h"
#include "protocol/block.h"

namespace orv::frame {

// Dispatches `request` (the provider's private copy) by its subsystem. Sets
// *reply to the confirmation to hand to the callback, or leaves it null (an
// unsupported command, or a reply that comes later). False when no dispatcher
// serves the subsystem.
bool Dispatch(const protocol::BlockView& request, const command::HandlerContext& context, void** reply);
// The same with the commands of `table` (tests serve their own handlers).
bool Dispatch(const protocol::BlockView& request, const command::HandlerContext& context,
              std::span<const command::CommandEntry> table, void** reply);

}  // namespace orv::frame

#endif  // ORV_FRAME_DISPATCH_H_
