/*
 * Loads a module's string resource through a fixed stack buffer, turning a reported count of zero
 * or less into an empty string.
 */
#include "command/handler_context.h"

namespace orv::command {

std::string HandlerContext::ResourceString(uint32_t id) const {
  char buf[kResourceBufferSize];
  const int n = platform::LoadString(module, id, buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace orv::command
