// CommandEntry: one row of the provider's command table — which handler class
// answers (subsystem, command), and the layout of the request body that handler
// reads. The frame's table (src/frame/command_table.cc) is the one list of the
// commands served; a subsystem contributes handler classes, nothing else.
//
// The body check follows from the row: a row with a request body layout has its
// request checked against that layout before the handler is made, and a request
// whose offsets, counts or strings reach outside the block is answered with
// "Invalid parameter" and never read. A handler that answers without reading its
// body has no layout in its row, so its answer does not depend on the body.
#ifndef ORV_COMMAND_COMMAND_ENTRY_H_
#define ORV_COMMAND_COMMAND_ENTRY_H_

#include <cstdint>
#include <memory>
#include <new>

#include "command/disc_callback.h"
#include "command/handler_context.h"
#include "protocol/bodies.h"

namespace orv::command {

// Makes the handler of one request. The handler's constructor does the command's
// work with the request block (the provider's private copy) and the context.
using HandlerFactory = std::unique_ptr<DiscCallback> (*)(const void* requestBlock, const HandlerContext& context);

struct CommandEntry {
  uint32_t subsystemId;
  uint32_t commandId;
  const char* handlerName;  // for traces
  HandlerFactory make;
  // The request body the handler reads; none when it answers without reading it.
  protocol::BodyLayout requestBody;
};

// Whether a handler reads its request body.
enum class Body { kRead, kNotRead };

// A handler that cannot be allocated is not made (null); what its constructor
// throws reaches the caller, with the handler's memory freed.
template <typename Handler>
std::unique_ptr<DiscCallback> MakeHandler(const void* block, const HandlerContext& context) {
  return std::unique_ptr<DiscCallback>(new (std::nothrow) Handler(block, context));
}

// The row of `Handler` for (subsystem, command): the request body layout is the
// protocol's layout of that command's request when the handler reads its body.
// A handler that reads a body the protocol has no layout for gets the unknown
// layout, which no request passes: it is never run on an unchecked body.
template <typename Handler>
CommandEntry Serve(uint32_t subsystemId, uint32_t commandId, const char* handlerName, Body body) {
  protocol::BodyLayout layout;
  if (body == Body::kRead) {
    layout = protocol::FindBodyLayout(subsystemId, commandId, protocol::BodyForm::kRequest);
    if (!layout) layout = protocol::BodyLayout::Unknown();
  }
  return CommandEntry{subsystemId, commandId, handlerName, MakeHandler<Handler>, layout};
}

}  // namespace orv::command

#endif  // ORV_COMMAND_COMMAND_ENTRY_H_
