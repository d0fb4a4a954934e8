#include "frame/bare_reply.h"

#include <new>

#include "protocol/block.h"

namespace orv::frame {
namespace {

// A confirmation that carries nothing but its header and subfunction header.
class OrvBareCnf : public command::OrvCmd {
 public:
  explicit OrvBareCnf(const void* block)
      : OrvCmd(block, kStartConfirm, 1, 0, command::kCmdInitialSize, command::kCmdGrowth) {
    StartSubfunction(protocol::kSubFuncHeaderSize);
  }
  void RebindBody() override {}
};

}  // namespace

std::unique_ptr<command::OrvCmd> MakeBareReply(const void* requestBlock, uint32_t returnCode) {
  std::unique_ptr<command::OrvCmd> cnf(new (std::nothrow) OrvBareCnf(requestBlock));
  if (!cnf || !cnf->hasBuffer()) return nullptr;
  cnf->SetReturnCode(returnCode);
  return cnf;
}

}  // namespace orv::frame
