// The confirmation the frame itself gives when a handler cannot answer: the
// request's header and slush space, a bare 16-byte subfunction header and a
// return code — 17 ("Invalid parameter") for a body that reaches outside its
// block, 2 ("General Failure") for a command that failed inside its handler.
#ifndef ORV_FRAME_BARE_REPLY_H_
#define ORV_FRAME_BARE_REPLY_H_

#include <cstdint>
#include <memory>

#include "command/orv_cmd.h"

namespace orv::frame {

// Null when no memory is left for it.
std::unique_ptr<command::OrvCmd> MakeBareReply(const void* requestBlock, uint32_t returnCode);

}  // namespace orv::frame

#endif  // ORV_FRAME_BARE_REPLY_H_
