// OrvTranEngine: the transaction engine that carries file and execute commands
// to the agents. It owns the transaction engine thread (32 KB stack), started on
// construction (event 3109, or 3110 when it cannot start) and stopped on
// destruction.
#ifndef ORV_FILEOPS_TRAN_ENGINE_H_
#define ORV_FILEOPS_TRAN_ENGINE_H_

#include <memory>

#include "platform/thread.h"

namespace orv::fileops {

inline constexpr size_t kEngineThreadStackSize = 32768;

class OrvTranEngine {
 public:
  OrvTranEngine();
  ~OrvTranEngine();
  bool running() const { return thread_ != nullptr; }

 private:
  void Run();
  std::unique_ptr<platform::Thread> thread_;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_TRAN_ENGINE_H_
