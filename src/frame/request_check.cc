/*
 * Decodes a request's body by its subsystem and command IDs to see whether it stays inside the
 * block, and builds the bare confirmation that answers one that does not.
 */
#include "frame/request_check.h"

#include "protocol/bodies.h"
#include "protocol/ids.h"

namespace orv::frame {
namespace {

// A confirmation that carries nothing but its header and subfunction header.
class OrvBareCnf : public OrvCmd {
 public:
  explicit OrvBareCnf(const void* block) : OrvCmd(block, kStartConfirm, 1, 0, kCmdInitialSize, kCmdGrowth) {
    StartSubfunction(protocol::kSubFuncHeaderSize);
  }
  void RebindBody() override {}
};

}  // namespace

bool RequestFits(const protocol::BlockView& request) {
  protocol::DecodedBody body;
  const Status s = protocol::DecodeBody(request.header().subsystemId, request.header().commandId,
                                        protocol::BodyForm::kRequest, request.subfunction(), &body);
  // Only kOutOfRange counts as a misfit; a decode that ends in another status still passes here.
  return s.code() != Status::kOutOfRange;
}

std::unique_ptr<OrvCmd> MakeInvalidParameterReply(const void* requestBlock) {
  auto cnf = std::make_unique<OrvBareCnf>(requestBlock);
  cnf->SetReturnCode(protocol::ORV_INVALID_PARAMETER);
  return cnf;
}

}  // namespace orv::frame
