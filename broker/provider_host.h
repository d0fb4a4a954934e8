// ProviderHost: the broker's side of one loaded provider library.
//
//   ProviderHost host;
//   Status s = host.Load("C:\\Orv2Ld\\Orv2Ld.dll");   // runs DllMain (attach)
//   std::vector<uint8_t> info;  s = host.GetInfo(&info);
//   Exchange x;  s = host.Send(requestBytes, SendOptions{}, &x);  // x.confirmation
//   host.Unload();                                      // returns kept blocks, DllMain (detach)
//
// Load goes through the platform loader (platform/module.h), so a Windows name
// finds the library by the loader's rules, and resolves the exports by ordinal:
// 1 orv_DeleteReceive, 2 orv_Receive, 3 orv_GetSubSystemInfo and, on a 64-bit
// build, 4 orv_RegisterCallback, through which it registers the process's one
// broker callback (CallbackRouter::Callback). Every request then carries that
// callback's reference in callBack, this host's handle in ProviderHandle (so that
// indications for subscriptions made through this host come back to it) and a
// correlatorID unique in the process.
//
// Send is safe to call from many threads at once; each call waits for the
// confirmation with its own correlatorID. Load, Unload and the destructor must
// not run while a Send, GetInfo or WaitIndication of the same host is under way.
//
// Blocks the broker keeps: with SendOptions::keep (or SetKeepIndications) the
// callback answers 1 and the provider's block stays with the broker; the host
// lists it and gives it back through orv_DeleteReceive on ReturnKept, or at the
// latest in Unload, before the library goes.
#ifndef ORV_BROKER_PROVIDER_HOST_H_
#define ORV_BROKER_PROVIDER_HOST_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "protocol/provider_exports.h"
#include "platform/module.h"
#include "protocol/le.h"
#include "util/status.h"

namespace orv::broker {

struct SendOptions {
  // How long to wait for the confirmation (and, while orv_Receive answers 2 for a
  // consistent header, how long to go on offering the block).
  std::chrono::milliseconds timeout{10000};
  // The callback answers 1 and keeps the provider's confirmation block
  // (Exchange::kept) until ReturnKept or Unload.
  bool keep = false;
  // Offer the block again while orv_Receive answers 2 ("not posted": the
  // provider's main thread has no queue yet) and the header is consistent.
  bool retryNotPosted = true;
  // Called on the sending thread once per `progressInterval` that passes without
  // the confirmation, with the time waited since the send began (for a progress
  // display). No lock of the host is held during the call. It does not change the
  // time-out: the wait still ends `timeout` after the send began. Not called when
  // empty, or when the interval is not positive.
  std::function<void(std::chrono::milliseconds waited)> onWaiting;
  std::chrono::milliseconds progressInterval{1000};
};

// One request and its confirmation.
struct Exchange {
  uint32_t correlatorId = 0;   // the correlatorID the host gave the request
  uint32_t receiveResult = 0;  // orv_Receive's last answer (0 accepted, 1, 2, 3)
  std::vector<uint8_t> request;       // the request as sent (header fields filled in)
  std::vector<uint8_t> confirmation;  // a copy of the confirmation block
  const void* kept = nullptr;         // the provider's block, when SendOptions::keep
};

struct PendingReply;
class ProviderHost;

// A request that ProviderHost::Post has handed to the provider and whose
// confirmation is still to be taken with ProviderHost::Await. It lets a broker
// hand over several blocks in order before it waits for any confirmation (a put
// sequence, whose blocks are confirmed only after its end block came).
//
// Move-only; used by one thread at a time. Destroying one that was not awaited
// withdraws the expectation: a confirmation that comes later is counted as
// unmatched. It may outlive its host's Unload: a confirmation the provider
// hands over while it is being unloaded (an open put sequence's) completes it,
// and Await answers it then; but it must be awaited or destroyed before the
// host object itself ends.
class PendingSend {
 public:
  PendingSend() = default;
  ~PendingSend() { Withdraw(); }
  PendingSend(PendingSend&& other) noexcept { *this = std::move(other); }
  PendingSend& operator=(PendingSend&& other) noexcept;
  PendingSend(const PendingSend&) = delete;
  PendingSend& operator=(const PendingSend&) = delete;

  // True from a successful Post until Await (or the object's end).
  bool pending() const { return reply_ != nullptr; }
  // Whether the confirmation has come, so that Await answers at once.
  bool answered() const;
  // The request as sent, its correlatorID and orv_Receive's answer; also after a
  // Post that failed.
  const Exchange& exchange() const { return exchange_; }

 private:
  friend class ProviderHost;
  using TimePoint = std::chrono::steady_clock::time_point;

  void Withdraw();

  std::shared_ptr<PendingReply> reply_;
  SendOptions options_;
  TimePoint start_{};
  TimePoint deadline_{};
  Exchange exchange_;
};

// A block that came without an awaited correlatorID and is an indication
// (subsystem 0xFFFF, command ORV_INDICATION_CALLBACK).
struct Indication {
  std::vector<uint8_t> block;
  const void* kept = nullptr;  // the provider's block, when kept (SetKeepIndications)
};

struct HostStats {
  uint64_t accepted = 0;       // requests orv_Receive accepted (answered 0)
  uint64_t refused = 0;        // requests orv_Receive answered 1, 2 or 3 for, after any retry
  uint64_t confirmations = 0;  // confirmations handed to a waiting Send
  uint64_t timeouts = 0;       // Send calls that gave up waiting
  uint64_t unmatched = 0;      // other blocks for this host: late or duplicate confirmations
  uint64_t indications = 0;    // indications queued
  uint64_t droppedIndications = 0;  // indications dropped because the queue was full
};

class ProviderHost {
 public:
  // Indications waiting beyond this many are dropped (and counted).
  static constexpr size_t kMaxQueuedIndications = 65536;

  ProviderHost() = default;
  ~ProviderHost();  // Unload
  ProviderHost(const ProviderHost&) = delete;
  ProviderHost& operator=(const ProviderHost&) = delete;

  // Loads the provider at `path` (Windows or host form). NotFound for a missing
  // library or export, Refused when its DllMain declines, InvalidArgument when a
  // provider is loaded already.
  Status Load(const std::string& path);
  // Gives back every kept block, frees the library (DllMain detach). Harmless
  // when nothing is loaded.
  void Unload();
  bool loaded() const { return module_ != nullptr; }
  const std::string& path() const { return path_; }
  // The value every request carries in ProviderHandle; 0 while unloaded.
  uint32_t handle() const { return handle_; }
  // The reference every request carries in callBack; 0 while unloaded.
  uint32_t callbackRef() const { return callbackRef_; }
  platform::ModuleHandle module() const { return module_; }
  // Registers another callback of this process with the loaded provider and
  // gives its reference for callBack (on a 32-bit build the function's address
  // is its reference). Unavailable when not loaded, Refused when the provider
  // gives no reference. Blocks sent so reach `fn`, not this host.
  Status RegisterCallback(OrvBrokerCallback fn, uint32_t* ref) const;

  // Asks orv_GetSubSystemInfo for the information block, copies it into `out` and
  // returns the provider's block through orv_DeleteReceive. IoError when the
  // provider gives none (or one too short for a header, or the delete fails).
  Status GetInfo(std::vector<uint8_t>* out);

  // Sends `request` (at least the 44-byte header; overallLen may not exceed the
  // bytes given) with ProviderHandle, correlatorID and callBack filled in, and
  // waits for its confirmation. IoError when orv_Receive refuses the block
  // (Exchange::receiveResult says how), TimedOut when no confirmation comes in
  // time, InvalidArgument for a request too short, Unavailable when not loaded.
  Status Send(protocol::ByteView request, const SendOptions& options, Exchange* out);
  Status Send(protocol::ByteView request, Exchange* out) { return Send(request, SendOptions{}, out); }
  Status Send(const std::vector<uint8_t>& request, const SendOptions& options, Exchange* out) {
    return Send(protocol::ByteView(request.data(), request.size()), options, out);
  }
  Status Send(const std::vector<uint8_t>& request, Exchange* out) { return Send(request, SendOptions{}, out); }

  // Send in two steps. Post fills in the header fields as Send does and hands the
  // block to orv_Receive (offering it again as Send does); it answers at once,
  // with the errors Send answers before its wait. Await then waits for that
  // confirmation until `options.timeout` after the Post began, with the progress
  // calls of `options`, and answers as Send; the pending send is spent after it.
  // Blocks posted one after the other reach orv_Receive in that order. The
  // second Await reports progress to `onWaiting` in place of the options' own
  // (a broker that waits for several confirmations says at each which it awaits).
  Status Post(protocol::ByteView request, const SendOptions& options, PendingSend* out);
  Status Post(const std::vector<uint8_t>& request, const SendOptions& options, PendingSend* out) {
    return Post(protocol::ByteView(request.data(), request.size()), options, out);
  }
  Status Await(PendingSend* pending, Exchange* out);
  Status Await(PendingSend* pending, const std::function<void(std::chrono::milliseconds)>& onWaiting, Exchange* out);

  // The next queued indication, waiting up to `timeout`; TimedOut when none came.
  Status WaitIndication(std::chrono::milliseconds timeout, Indication* out);
  // Indications from now on are kept (callback answers 1) instead of copied and freed.
  void SetKeepIndications(bool keep) { keepIndications_.store(keep); }

  // Returns a kept block through orv_DeleteReceive; `result` gets its answer.
  // NotFound for a block this host does not hold.
  Status ReturnKept(const void* block, uint32_t* result = nullptr);
  size_t keptCount() const;

  HostStats stats() const;

 private:
  friend class CallbackRouter;

  // Called by the router for a confirmation whose reply asked to keep it.
  void RememberKept(void* block);
  // Called by the router for a block without an awaited correlatorID whose
  // ProviderHandle is this host's; returns the callback's answer.
  int32_t TakeUnmatched(void* block, uint32_t length);

  std::string path_;
  platform::ModuleHandle module_ = nullptr;
  OrvDeleteReceiveFn deleteReceive_ = nullptr;
  OrvReceiveFn receive_ = nullptr;
  OrvGetSubSystemInfoFn getSubSystemInfo_ = nullptr;
  uint32_t callbackRef_ = 0;
  uint32_t handle_ = 0;

  mutable std::mutex keptMu_;
  std::unordered_set<const void*> kept_;

  std::mutex indicationsMu_;
  std::condition_variable indicationsCv_;
  std::deque<Indication> indications_;
  std::atomic<bool> keepIndications_{false};

  std::atomic<uint64_t> accepted_{0}, refused_{0}, confirmations_{0}, timeouts_{0}, unmatched_{0},
      indicationCount_{0}, droppedIndications_{0};
};

}  // namespace orv::broker

#endif  // ORV_BROKER_PROVIDER_HOST_H_
