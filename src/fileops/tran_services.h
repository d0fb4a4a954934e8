// TranServices: what a transaction needs of the engine that runs it — the
// configuration, the agent start on a managed system, the delivery of a finished
// confirmation to the broker, and the execution loop's wait with the engine's stop
// request. OrvTranEngine is the provider's; tests give transactions their own.
#ifndef ORV_FILEOPS_TRAN_SERVICES_H_
#define ORV_FILEOPS_TRAN_SERVICES_H_

#include <cstdint>
#include <string>

namespace orv::command {
class ProviderConfig;
}
namespace orv::discovery {
class topoNode;
}

namespace orv::fileops {

class TranServices {
 public:
  virtual ~TranServices() = default;
  virtual const command::ProviderConfig& config() const = 0;
  // Starts `cmdLine` on the system of `node` (run-application); false when the
  // system refused or could not be asked.
  virtual bool StartAgent(const discovery::topoNode& node, const std::string& cmdLine) = 0;
  // Hands a finished confirmation block to the broker's callback `callbackRef`;
  // the block then belongs to the broker (or is freed when it answers 0).
  virtual void Deliver(uint32_t callbackRef, void* block) = 0;
  virtual bool stopRequested() const = 0;
  // The execution loop's wait between two passes; ends early on a stop request.
  virtual void WaitSeconds(uint32_t seconds) = 0;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_TRAN_SERVICES_H_
