// The command table: every command the provider serves, with the handler class
// that answers it. The dispatchers look commands up here; a command that is not
// in the table is not supported (no confirmation). For a command whose handler
// reads its request body (checkBody), the body is first checked against its
// layout (src/protocol): a request whose offsets, counts or strings reach
// outside the block is answered with "Invalid parameter" and never read.
// Handlers that answer without reading the body are not checked, so their
// answer does not depend on it.
#ifndef ORV_FRAME_COMMAND_TABLE_H_
#define ORV_FRAME_COMMAND_TABLE_H_

#include <cstdint>
#include <memory>

#include "frame/disc_callback.h"

namespace orv::frame {

using HandlerFactory = std::unique_ptr<DiscCallback> (*)(const void* requestBlock);

struct CommandEntry {
  uint32_t subsystemId;
  uint32_t commandId;
  const char* handlerName;
  bool checkBody;
  HandlerFactory make;
};

// The entry of (subsystem, command), or null when the provider does not serve it.
const CommandEntry* FindCommand(uint32_t subsystemId, uint32_t commandId);

template <typename Handler>
std::unique_ptr<DiscCallback> MakeHandler(const void* block) {
  return std::make_unique<Handler>(block);
}

}  // namespace orv::frame

#endif  // ORV_FRAME_COMMAND_TABLE_H_
