// Frame: the provider library's process-wide state between attach and detach —
// the identity strings, the event log, the configuration, the main thread with
// its queue, the queue mutex, the callback references and the ledger of blocks
// handed to the broker — and the logic behind the exported functions.
//
// Threads: broker threads enter Receive, DeleteReceive, GetSubSystemInfo and
// RegisterCallback only. Every request is copied and posted to the main thread
// (message 0x2000), which runs provider initialisation on its first message and
// then dispatches the requests one at a time in arrival order. At detach the
// main thread is told to quit; it frees what is still queued, runs provider
// termination on itself (the thread that owns the automation clients) and ends
// before the library is unloaded.
#ifndef ORV_FRAME_FRAME_H_
#define ORV_FRAME_FRAME_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "command/callback_delivery.h"
#include "command/handler_context.h"
#include "command/provider_config.h"
#include "diag/event_log.h"
#include "frame/block_ledger.h"
#include "frame/provider.h"
#include "platform/callback.h"
#include "platform/module.h"
#include "platform/mutex.h"
#include "platform/thread.h"

namespace orv::frame {

inline constexpr uint32_t kMsgCommandBlock = 0x2000;
inline constexpr uint32_t kMsgAlert = 0x3000;
inline constexpr size_t kMainThreadStackSize = 65536;
inline constexpr uint32_t kResourceCopyright = 2000;
inline constexpr uint32_t kResourceVendor = 2001;
inline constexpr uint32_t kResourceProduct = 2003;

class Frame : public command::CallbackDelivery {
 public:
  // Library attach: false refuses the load (nothing is left running).
  static bool Attach(platform::ModuleHandle module);
  // Library detach.
  static void Detach();
  // The attached frame, or null.
  static Frame* Instance();

  uint32_t Receive(void* block);
  uint32_t DeleteReceive(void* block);
  void* GetSubSystemInfo();
  uint32_t RegisterCallback(platform::OrvCallback fn) { return callbacks_.Register(fn); }

  // Hands a confirmation or indication block to the broker function `callbackRef`
  // names, under the callback contract: a result of 0 frees the block at once,
  // any other leaves it with the broker. An unknown reference is never called:
  // the block is freed and the fact traced.
  void Deliver(uint32_t callbackRef, void* block) override;
  bool IsRegistered(uint32_t callbackRef) const override { return callbacks_.Resolve(callbackRef) != nullptr; }

  // The queue mutex guarding the transaction queue.
  bool WaitQueueMutex() { return queueMutex_ && queueMutex_->Wait(); }
  void ReleaseQueueMutex() {
    if (queueMutex_) queueMutex_->Release();
  }

  platform::ModuleHandle module() const { return module_; }
  // The provider objects; null until the first message ran initialisation.
  Provider* provider() const { return provider_.get(); }
  uint32_t initResult() const { return initResult_.load(std::memory_order_acquire); }
  platform::ThreadId mainThreadId() const { return mainThreadId_.load(std::memory_order_acquire); }
  size_t blocksWithBroker() const { return ledger_.size(); }

 private:
  explicit Frame(platform::ModuleHandle module) : module_(module) {}
  bool Initialise();
  void MainThread();
  // Provider initialisation on the main thread's first message (and on later
  // ones while it answers 0); an exception in it leaves the provider failed.
  void InitialiseProvider();
  void HandleCommandBlock(void* block);
  void HandleAlertRecord(void* record);
  // Provider termination: takes the provider objects down and writes 3005.
  void Terminate();

  platform::ModuleHandle module_;
  std::u16string copyright_, vendor_, product_, homeDir_;
  std::unique_ptr<diag::EventLog> eventLog_;
  std::unique_ptr<ProviderConfig> config_;
  std::unique_ptr<Provider> provider_;
  // What handlers get; filled by the main thread after initialisation and used
  // by it alone, so it stays valid until the main thread has ended.
  command::HandlerContext handlerContext_;
  std::atomic<uint32_t> initResult_{0};
  std::atomic<platform::ThreadId> mainThreadId_{0};
  // Started held at attach; the first orv_Receive lets it run
  // (releaseMainThread_) and waits for its queue.
  std::unique_ptr<platform::Thread> mainThread_;
  std::function<void()> releaseMainThread_;
  std::unique_ptr<platform::Mutex> queueMutex_;
  platform::CallbackTable callbacks_;
  BlockLedger ledger_;
};

// The fallback reply: a copy of the request's header and slush space with
// returnCode 2 and overallLen = headerLen (malloc'd); null without memory.
void* MakeFallbackReply(const void* request);

// The main thread's answer to one request: `block` is a private copy that
// passed the header checks of Receive; `ready` whether provider initialisation
// succeeded. The confirmation to hand to the request's callback (malloc'd), or
// null when none is due now. Nothing thrown below reaches the caller.
void* AnswerRequest(const void* block, bool ready, const command::HandlerContext& context);

}  // namespace orv::frame

#endif  // ORV_FRAME_FRAME_H_
