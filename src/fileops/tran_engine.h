// OrvTranEngine: the transaction engine. One instance lives from provider
// initialisation to termination; it owns the transaction engine thread (32 KB
// stack) and the queue of transactions the command handlers fill on the main
// thread. The thread takes one transaction at a time and holds the system-wide
// mutex "Orv2LdFileOpsMutex" while it processes it, so that one transaction at a
// time works on the file servers among all processes of the machine.
//
// The thread makes its own Desktop Manager application ("DTM.Application") and
// node collection, through which agents are started. A finished confirmation is
// handed to the broker through the delivery function the provider gives. The
// constructor returns once the thread has made them: a provider unloaded right
// after it started then never waits for a thread that is still loading the
// console's library (on Windows the unloading thread holds the loader lock that
// the load needs, and waits for this thread).
//
// Destruction asks the thread to stop and waits for it: a transaction in its
// execution loop ends the loop after the current pass and delivers its
// confirmations (targets without an answer get 43), and transactions still
// queued are confirmed as having had no answer, before the thread ends.
#ifndef ORV_FILEOPS_TRAN_ENGINE_H_
#define ORV_FILEOPS_TRAN_ENGINE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "fileops/tran_services.h"
#include "platform/automation.h"
#include "platform/mutex.h"
#include "platform/thread.h"

namespace orv::fileops {

class OrvTran;

inline constexpr size_t kEngineThreadStackSize = 32768;
inline constexpr const char* kFileOpsMutexName = "Orv2LdFileOpsMutex";
// The wait of the idle engine between two looks at its queue.
inline constexpr uint32_t kIdleWaitMilliseconds = 3000;

class OrvTranEngine : public TranServices {
 public:
  using DeliverFn = std::function<void(uint32_t callbackRef, void* block)>;
  // Starts an agent: the engine's default asks Desktop Manager (run-application)
  // through the thread's own node collection.
  using StartAgentFn = std::function<bool(const discovery::topoNode& node, const std::string& cmdLine)>;

  // `config` outlives the engine. A null `startAgent` uses Desktop Manager.
  // `idleWait` is how long the idle thread waits before it looks at its queue
  // again (a queued transaction wakes it at once).
  OrvTranEngine(const command::ProviderConfig& config, DeliverFn deliver, StartAgentFn startAgent = nullptr,
                std::chrono::milliseconds idleWait = std::chrono::milliseconds(kIdleWaitMilliseconds));
  ~OrvTranEngine() override;
  OrvTranEngine(const OrvTranEngine&) = delete;
  OrvTranEngine& operator=(const OrvTranEngine&) = delete;

  // Running: the mutex and the thread were both created.
  bool running() const { return running_; }

  // Appends `tran` to the queue and wakes the thread; true when queued. When the
  // engine is not running the transaction is left with the caller and false is
  // returned.
  bool Enqueue(std::unique_ptr<OrvTran>* tran);

  // Deletes the files matching `pattern` (a Windows path with wildcards); the
  // number deleted.
  static uint32_t EraseFiles(const std::string& pattern);

  // TranServices.
  const command::ProviderConfig& config() const override { return config_; }
  bool StartAgent(const discovery::topoNode& node, const std::string& cmdLine) override;
  void Deliver(uint32_t callbackRef, void* block) override;
  bool stopRequested() const override { return stopRequested_.load(); }
  void WaitSeconds(uint32_t seconds) override;

 private:
  void TranEngineThread();
  // Waits up to `ms` for a stop request or (when `forWork`) a queued transaction.
  void Wait(std::chrono::milliseconds ms, bool forWork);

  const command::ProviderConfig& config_;
  DeliverFn deliver_;
  StartAgentFn startAgent_;
  std::chrono::milliseconds idleWait_;
  bool running_ = false;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> stopped_{false};
  std::unique_ptr<platform::NamedMutex> fileOpsMutex_;
  std::unique_ptr<platform::Thread> thread_;

  std::mutex mu_;  // the queue mutex
  std::condition_variable wake_;
  bool startedUp_ = false;  // the thread has made its automation clients
  std::deque<std::unique_ptr<OrvTran>> queue_;

  // The thread's own Desktop Manager objects.
  platform::DispatchPtr application_;
  platform::DispatchPtr nodeCollection_;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_TRAN_ENGINE_H_
