/*
 * Runs one provider library: it loads it, hands it requests, waits for the answers and gives its
 * blocks back. Post registers a PendingReply with the CallbackRouter and offers the block to
 * orv_Receive; the router completes that reply on delivery, and Await, or Withdraw for an
 * abandoned send, takes it from there. Blocks that match no awaited reply come in through
 * TakeUnmatched and, if they are indications, queue up for WaitIndication. Kept blocks are listed
 * in kept_ under keptMu_ until ReturnKept or Unload returns them, which must happen while the
 * library is still loaded.
 */
#include "broker/provider_host.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "broker/callback_router.h"
#include "protocol/block.h"
#include "protocol/ids.h"

namespace orv::broker {
namespace {

using SteadyClock = std::chrono::steady_clock;

// An information block is a few hundred bytes; anything claiming more than this
// is not one, and is not copied.
constexpr uint32_t kMaxInfoBlockSize = 64 * 1024;
// No wait is longer than a day, whatever the caller asks.
constexpr std::chrono::milliseconds kLongestWait{24LL * 3600 * 1000};

const char* ReceiveResultText(uint32_t result) {
  switch (result) {
    case ORV_RECEIVE_ACCEPTED: return "accepted";
    case ORV_RECEIVE_EXCEPTION: return "the block could not be read";
    case ORV_RECEIVE_NOT_POSTED: return "the block was not posted";
    case ORV_RECEIVE_NO_MEMORY: return "no memory for the provider's copy";
    default: return "an answer orv_Receive does not give";
  }
}

// Clamping keeps the sum from overflowing for huge time-outs and turns a negative one into no
// wait: -5 ms gives `start` itself, 48 hours gives `start` plus 24.
SteadyClock::time_point DeadlineAfter(std::chrono::milliseconds timeout,
                                      SteadyClock::time_point start = SteadyClock::now()) {
  return start + std::clamp(timeout, std::chrono::milliseconds(0), kLongestWait);
}

// Waits under `lock` (on reply->mu) until the reply is done or `deadline` passes;
// answers whether it is done. With options.onWaiting the wait goes in slices of
// options.progressInterval, and the lock is let go for each call.
bool WaitForReply(PendingReply* reply, std::unique_lock<std::mutex>* lock, const SendOptions& options,
                  SteadyClock::time_point start, SteadyClock::time_point deadline) {
  auto done = [reply] { return reply->done; };
  const auto interval = options.progressInterval;
  if (!options.onWaiting || interval <= std::chrono::milliseconds::zero())
    return reply->cv.wait_until(*lock, deadline, done);
  // With an interval of 1000 ms and a deadline at 2500, the calls come at about 1000 and 2000; the
  // next tick, 3000, lies past the deadline, so the last wait runs straight to 2500.
  auto tick = start + interval;
  for (;;) {
    if (tick >= deadline) return reply->cv.wait_until(*lock, deadline, done);
    if (reply->cv.wait_until(*lock, tick, done)) return true;
    // With the lock released, a delivery can complete the reply during the call. Its notification
    // then finds nobody waiting, but the next wait tests `done` before it sleeps.
    lock->unlock();
    options.onWaiting(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start));
    lock->lock();
    // A call that took longer than the interval is not followed by a burst of calls.
    tick += interval;
    // If the call due at 1000 returns at 3500, the tick of 2000 is already past and the next one
    // is set to 4500.
    if (const auto after = SteadyClock::now(); tick <= after) tick = after + interval;
  }
}

template <typename Fn>
Fn ExportByOrdinal(platform::ModuleHandle module, uint32_t ordinal) {
  return reinterpret_cast<Fn>(platform::GetProcAddress(module, ordinal));
}

// Registers `fn` with the provider in `module`: its reference in *ref (0 when
// the provider gave none). The export that is missing, or null.
const char* RegisterWith(platform::ModuleHandle module, OrvBrokerCallback fn, uint32_t* ref) {
  *ref = 0;
#if UINTPTR_MAX > 0xFFFFFFFFu
  // A function address does not fit the 32-bit reference on such a build, so the provider has to
  // issue one; on a 32-bit build the address itself serves.
  auto registerCallback = ExportByOrdinal<OrvRegisterCallbackFn>(module, kOrdinalRegisterCallback);
  if (!registerCallback) return "orv_RegisterCallback (ordinal 4)";
  *ref = registerCallback(fn);
#else
  (void)module;
  *ref = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn));
#endif
  return nullptr;
}

}  // namespace

ProviderHost::~ProviderHost() { Unload(); }

Status ProviderHost::RegisterCallback(OrvBrokerCallback fn, uint32_t* ref) const {
  *ref = 0;
  if (module_ == nullptr) return Status::Unavailable("no provider is loaded");
  // A non-null result names the missing export, so the branch is taken on failure.
  if (const char* missing = RegisterWith(module_, fn, ref)) return Status::NotFound(path_ + " does not export " + missing);
  if (*ref == 0) return Status::Refused(path_ + ": orv_RegisterCallback gave no reference");
  return Status::Ok();
}

Status ProviderHost::Load(const std::string& path) {
  if (module_ != nullptr) return Status::InvalidArgument("a provider is loaded already: " + path_);
  // The handle and the exports stay in locals until every check has passed, so a failed Load
  // leaves the host as it was and may be tried again.
  platform::ModuleHandle module = nullptr;
  Status s = platform::LoadLibrary(path, &module);
  if (!s.ok()) return s;

  auto deleteReceive = ExportByOrdinal<OrvDeleteReceiveFn>(module, kOrdinalDeleteReceive);
  auto receive = ExportByOrdinal<OrvReceiveFn>(module, kOrdinalReceive);
  auto getInfo = ExportByOrdinal<OrvGetSubSystemInfoFn>(module, kOrdinalGetSubSystemInfo);
  const char* missing = !deleteReceive ? "orv_DeleteReceive (ordinal 1)"
                        : !receive     ? "orv_Receive (ordinal 2)"
                        : !getInfo     ? "orv_GetSubSystemInfo (ordinal 3)"
                                       : nullptr;
  uint32_t ref = 0;
  // Registration runs only when the other three exports were found, and it may itself report a
  // missing one.
  if (!missing) missing = RegisterWith(module, &CallbackRouter::Callback, &ref);
  if (missing) {
    platform::FreeLibrary(module);
    return Status::NotFound(path + " does not export " + missing);
  }
  if (ref == 0) {
    platform::FreeLibrary(module);
    return Status::Refused(path + ": orv_RegisterCallback gave no reference for the broker callback");
  }

  path_ = path;
  module_ = module;
  deleteReceive_ = deleteReceive;
  receive_ = receive;
  getSubSystemInfo_ = getInfo;
  callbackRef_ = ref;
  // Comes last because blocks can reach this host as soon as it has a handle.
  handle_ = CallbackRouter::Instance().AddHost(this);
  return Status::Ok();
}

void ProviderHost::Unload() {
  if (module_ == nullptr) return;
  // From here no block without an awaited correlatorID reaches this host.
  CallbackRouter::Instance().RemoveHost(handle_);

  std::vector<const void*> kept;
  {
    // The list is emptied under the lock, but the provider is called without it: a delivery can
    // still enter RememberKept, which takes the same mutex.
    std::lock_guard<std::mutex> lock(keptMu_);
    kept.assign(kept_.begin(), kept_.end());
    kept_.clear();
  }
  for (const void* block : kept) deleteReceive_(const_cast<void*>(block));
  {
    // Indications nobody fetched are lost here. Their kept blocks were in kept_ too, so they have
    // just gone back.
    std::lock_guard<std::mutex> lock(indicationsMu_);
    indications_.clear();
  }

  // The module and its function pointers are cleared only after this call, since the provider may
  // still deliver awaited confirmations while it detaches.
  platform::FreeLibrary(module_);
  {
    // A confirmation kept while the library was detaching stays where it is:
    // nothing can give it back any more.
    std::lock_guard<std::mutex> lock(keptMu_);
    kept_.clear();
  }
  module_ = nullptr;
  deleteReceive_ = nullptr;
  receive_ = nullptr;
  getSubSystemInfo_ = nullptr;
  callbackRef_ = 0;
  handle_ = 0;
  path_.clear();
}

Status ProviderHost::GetInfo(std::vector<uint8_t>* out) {
  out->clear();
  if (module_ == nullptr) return Status::Unavailable("no provider is loaded");
  void* block = getSubSystemInfo_();
  if (block == nullptr) return Status::IoError("orv_GetSubSystemInfo gave no block (no memory in the provider)");
  // Only the four bytes of the length field are read before the claimed length has been checked.
  const uint32_t length = protocol::hdr::kOverallLen.GetOr(protocol::ByteView(block, 4));
  Status s;
  if (length < protocol::kHeaderSize) {
    s = Status::IoError("the information block claims " + std::to_string(length) +
                        " bytes, fewer than a block header");
  } else if (length > kMaxInfoBlockSize) {
    s = Status::IoError("the information block claims " + std::to_string(length) + " bytes; not copied");
  } else {
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    out->assign(bytes, bytes + length);
  }
  // The block goes back whether or not it was copied. An earlier error takes precedence over a
  // failed delete.
  const uint32_t deleted = deleteReceive_(block);
  if (s.ok() && deleted != 0)
    s = Status::IoError("orv_DeleteReceive answered " + std::to_string(deleted) + " for the information block");
  return s;
}

PendingSend& PendingSend::operator=(PendingSend&& other) noexcept {
  if (this == &other) return *this;
  // Must come before the members are overwritten: it uses the old correlatorID to drop the
  // expectation this object still holds.
  Withdraw();
  reply_ = std::move(other.reply_);
  options_ = std::move(other.options_);
  start_ = other.start_;
  deadline_ = other.deadline_;
  exchange_ = std::move(other.exchange_);
  other.reply_.reset();
  return *this;
}

bool PendingSend::answered() const {
  if (!reply_) return false;
  std::lock_guard<std::mutex> lock(reply_->mu);
  return reply_->done;
}

void PendingSend::Withdraw() {
  if (!reply_) return;
  // True means no delivery will ever touch the reply; a confirmation that still comes is then
  // routed by its ProviderHandle.
  if (!CallbackRouter::Instance().Forget(exchange_.correlatorId)) {
    // A delivery has taken the reply: it finishes with it before the host may go.
    std::unique_lock<std::mutex> lock(reply_->mu);
    reply_->cv.wait(lock, [&] { return reply_->done; });
  }
  reply_.reset();
}

Status ProviderHost::Send(protocol::ByteView request, const SendOptions& options, Exchange* out) {
  PendingSend pending;
  Status s = Post(request, options, &pending);
  if (!s.ok()) {
    *out = std::move(pending.exchange_);
    return s;
  }
  return Await(&pending, out);
}

Status ProviderHost::Post(protocol::ByteView request, const SendOptions& options, PendingSend* out) {
  *out = PendingSend{};
  if (module_ == nullptr) return Status::Unavailable("no provider is loaded");
  if (request.size() < protocol::kHeaderSize)
    return Status::InvalidArgument("a request needs at least the 44-byte header; " + std::to_string(request.size()) +
                                   " bytes given");
  // Bytes beyond overallLen are allowed: of 100 bytes given, an overallLen of 120 is refused and
  // one of 80 passes.
  const uint32_t overallLen = protocol::hdr::kOverallLen.GetOr(request);
  if (overallLen > request.size())
    return Status::InvalidArgument("overallLen " + std::to_string(overallLen) + " is larger than the " +
                                   std::to_string(request.size()) + " bytes given");

  Exchange& x = out->exchange_;
  // The header fields are filled in on this copy, so the caller's bytes stay unchanged.
  x.request.assign(request.data(), request.data() + request.size());
  const protocol::MutableByteView block(x.request.data(), x.request.size());
  protocol::hdr::kProviderHandle.Put(block, handle_);
  protocol::hdr::kCallBack.Put(block, callbackRef_);

  CallbackRouter& router = CallbackRouter::Instance();
  auto reply = std::make_shared<PendingReply>(this, options.keep);
  // The expectation has to stand before receive_ is called, because the confirmation can arrive on
  // another thread before that call returns.
  const uint32_t correlator = router.Expect(reply);
  protocol::hdr::kCorrelatorId.Put(block, correlator);
  x.correlatorId = correlator;

  out->options_ = options;
  out->start_ = SteadyClock::now();
  out->deadline_ = DeadlineAfter(options.timeout, out->start_);
  // The caller's header is judged. One that is inconsistent gets a single offer, however long the
  // time-out.
  const auto header = protocol::ReadHeader(request);
  const bool mayRetry = options.retryNotPosted && header && protocol::IsConsistentHeader(*header);
  // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms each. The deadline is tested before a pause,
  // so the last offer can come somewhat after it; a time-out of 0 allows no second offer.
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    x.receiveResult = receive_(x.request.data());
    if (x.receiveResult == ORV_RECEIVE_ACCEPTED) break;
    if (x.receiveResult == ORV_RECEIVE_NOT_POSTED && mayRetry && SteadyClock::now() < out->deadline_) {
      // The provider's main thread has no queue yet; the broker offers the block again.
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
      continue;
    }
    refused_.fetch_add(1, std::memory_order_relaxed);
    // Without this the router would keep an entry for a request that was never accepted.
    if (!router.Forget(correlator)) {
      // A provider that refused the block and answered it all the same: the
      // answer is not wanted, but the delivery must finish with the reply first.
      std::unique_lock<std::mutex> lock(reply->mu);
      reply->cv.wait(lock, [&] { return reply->done; });
    }
    return Status::IoError("orv_Receive answered " + std::to_string(x.receiveResult) + " (" +
                           ReceiveResultText(x.receiveResult) + ")");
  }
  accepted_.fetch_add(1, std::memory_order_relaxed);
  // Set only on acceptance, so pending() stays false after every failure and the destructor has
  // nothing to withdraw.
  out->reply_ = std::move(reply);
  return Status::Ok();
}

Status ProviderHost::Await(PendingSend* pending, const std::function<void(std::chrono::milliseconds)>& onWaiting,
                           Exchange* out) {
  // Only the function is replaced; the interval stays that of the posted options, and an empty
  // function turns progress calls off.
  pending->options_.onWaiting = onWaiting;
  return Await(pending, out);
}

Status ProviderHost::Await(PendingSend* pending, Exchange* out) {
  *out = Exchange{};
  if (!pending->reply_) return Status::InvalidArgument("nothing is posted and awaiting its confirmation");
  // Taking the reply out spends the pending send: a second Await gets InvalidArgument, and its
  // destructor withdraws nothing.
  const std::shared_ptr<PendingReply> reply = std::move(pending->reply_);
  pending->reply_.reset();
  *out = std::move(pending->exchange_);
  const uint32_t correlator = out->correlatorId;

  std::unique_lock<std::mutex> lock(reply->mu);
  if (!WaitForReply(reply.get(), &lock, pending->options_, pending->start_, pending->deadline_)) {
    lock.unlock();
    // Forget and Deliver both remove the entry under the shard lock, so exactly one of them
    // succeeds. If Forget does, this is a time-out; if not, the confirmation counts although the
    // deadline has passed.
    if (CallbackRouter::Instance().Forget(correlator)) {
      timeouts_.fetch_add(1, std::memory_order_relaxed);
      return Status::TimedOut("no confirmation for correlatorID " + std::to_string(correlator) + " within " +
                              std::to_string(pending->options_.timeout.count()) + " ms");
    }
    // The confirmation arrived just as the wait ended; its delivery is finishing.
    lock.lock();
    reply->cv.wait(lock, [&] { return reply->done; });
  }
  // Complete keeps no block it could not copy, so there is none to report here.
  if (reply->copyFailed) return Status::IoError("no memory to copy the confirmation");
  out->confirmation = std::move(reply->block);
  out->kept = reply->kept;
  confirmations_.fetch_add(1, std::memory_order_relaxed);
  return Status::Ok();
}

Status ProviderHost::WaitIndication(std::chrono::milliseconds timeout, Indication* out) {
  std::unique_lock<std::mutex> lock(indicationsMu_);
  // The condition is tested again after each wake-up, so a thread that finds the queue already
  // emptied by another goes on waiting. A time-out of 0 only looks at the queue.
  if (!indicationsCv_.wait_until(lock, DeadlineAfter(timeout), [&] { return !indications_.empty(); }))
    return Status::TimedOut("no indication within " + std::to_string(timeout.count()) + " ms");
  *out = std::move(indications_.front());
  indications_.pop_front();
  return Status::Ok();
}

Status ProviderHost::ReturnKept(const void* block, uint32_t* result) {
  {
    // Erasing first means that of two threads returning the same block only one reaches the
    // provider. The block is off the list even when the provider then answers with an error.
    std::lock_guard<std::mutex> lock(keptMu_);
    if (kept_.erase(block) == 0) return Status::NotFound("the host holds no such block");
  }
  const uint32_t answer = deleteReceive_(const_cast<void*>(block));
  if (result != nullptr) *result = answer;
  if (answer != 0) return Status::IoError("orv_DeleteReceive answered " + std::to_string(answer));
  return Status::Ok();
}

size_t ProviderHost::keptCount() const {
  std::lock_guard<std::mutex> lock(keptMu_);
  return kept_.size();
}

// The counters are read one by one while others may be changing them, so the figures need not
// belong to a single moment.
HostStats ProviderHost::stats() const {
  HostStats s;
  s.accepted = accepted_.load(std::memory_order_relaxed);
  s.refused = refused_.load(std::memory_order_relaxed);
  s.confirmations = confirmations_.load(std::memory_order_relaxed);
  s.timeouts = timeouts_.load(std::memory_order_relaxed);
  s.unmatched = unmatched_.load(std::memory_order_relaxed);
  s.indications = indicationCount_.load(std::memory_order_relaxed);
  s.droppedIndications = droppedIndications_.load(std::memory_order_relaxed);
  return s;
}

// The insertion can run out of memory; Complete catches that and leaves the block with the
// provider.
void ProviderHost::RememberKept(void* block) {
  std::lock_guard<std::mutex> lock(keptMu_);
  kept_.insert(block);
}

int32_t ProviderHost::TakeUnmatched(void* block, uint32_t length) {
  const protocol::ByteView view(block, length);
  const bool isIndication = protocol::hdr::kSubsystemId.GetOr(view) == protocol::ORV_REQUIRED_SUBSYSTEM &&
                            protocol::hdr::kCommandId.GetOr(view) == protocol::ORV_INDICATION_CALLBACK;
  if (!isIndication) {
    // A confirmation nobody waits for: its Send timed out, or it is a second one.
    unmatched_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  Indication indication;
  // Copied before the lock is taken, so that readers of the queue do not wait for it.
  indication.block.assign(view.data(), view.data() + view.size());
  const bool keep = keepIndications_.load();
  std::lock_guard<std::mutex> lock(indicationsMu_);
  // A full queue drops the newcomer, not the oldest entry, and answers 0 so that the provider
  // retains its block.
  if (indications_.size() >= kMaxQueuedIndications) {
    droppedIndications_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  if (keep) {
    // Listed before the indication is queued, so whoever fetches it finds its block in kept_ when
    // calling ReturnKept. This takes keptMu_ inside indicationsMu_; code that needs both must
    // follow that order.
    RememberKept(block);
    indication.kept = block;
  }
  indications_.push_back(std::move(indication));
  indicationCount_.fetch_add(1, std::memory_order_relaxed);
  indicationsCv_.notify_one();
  return keep ? 1 : 0;
}

}  // namespace orv::broker
