// The check every request passes before its handler is made: its body, as the
// command's layout describes it, lies inside the block. A request that fails is
// answered with "Invalid parameter" (17): a confirmation with the request's
// header and slush space and a bare subfunction header.
#ifndef ORV_FRAME_REQUEST_CHECK_H_
#define ORV_FRAME_REQUEST_CHECK_H_

#include <memory>

#include "frame/orv_cmd.h"
#include "protocol/block.h"

namespace orv::frame {

bool RequestFits(const protocol::BlockView& request);
std::unique_ptr<OrvCmd> MakeInvalidParameterReply(const void* requestBlock);

}  // namespace orv::frame

#endif  // ORV_FRAME_REQUEST_CHECK_H_
