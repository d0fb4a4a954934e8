// CallbackRouter: the one place where confirmation and indication blocks enter
// the broker. Every ProviderHost of the process registers the same function,
// CallbackRouter::Callback, with its provider, so one routing table serves them
// all:
//
//   - correlatorIDs are unique in the process while they are awaited; a block
//     whose correlatorID is awaited goes to the PendingReply of that Send call,
//     whichever host sent it;
//   - any other block (an indication, or a confirmation nobody waits for any
//     more) goes to the host whose handle is in the block's ProviderHandle; a
//     block for no live host is counted as an orphan and left to the provider.
//
// Awaited replies sit in a table split into shards, each with its own mutex, so
// that many broker threads sending at once rarely meet on a lock. A reply is
// shared between the waiting Send call and a delivery in progress, so neither
// outlives the other's use of it.
//
// Internal to the broker library; ProviderHost is its only user.
#ifndef ORV_BROKER_CALLBACK_ROUTER_H_
#define ORV_BROKER_CALLBACK_ROUTER_H_

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "util/calling_convention.h"

namespace orv::broker {

class ProviderHost;

// The reply one Send call waits for. `host` and `keep` are fixed at creation;
// the rest is written once by the delivery, under `mu`, which then sets `done`.
struct PendingReply {
  PendingReply(ProviderHost* h, bool k) : host(h), keep(k) {}

  ProviderHost* const host;
  const bool keep;  // answer 1: the broker keeps the provider's block

  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool copyFailed = false;     // the block could not be copied (no memory)
  std::vector<uint8_t> block;  // a copy of the confirmation
  void* kept = nullptr;        // the provider's own block, when keep is set
};

class CallbackRouter {
 public:
  // The router of the process (never destroyed, so that a provider thread that
  // calls back during process exit still finds it).
  static CallbackRouter& Instance();

  // The function registered with every provider (orv_RegisterCallback) and put
  // into every request's callBack field.
  static int32_t ORV_WINAPI Callback(void* block);

  // Makes `reply` the receiver of the next free correlatorID, which it returns
  // (never 0).
  uint32_t Expect(std::shared_ptr<PendingReply> reply);
  // Withdraws the expectation. False when a delivery has taken the reply already
  // (it completes the reply soon, if it has not yet).
  bool Forget(uint32_t correlator);

  // Gives `host` a handle (never 0, unique in the process) under which blocks
  // without an awaited correlatorID reach it; RemoveHost ends that. A delivery in
  // progress to the host completes before RemoveHost returns.
  uint32_t AddHost(ProviderHost* host);
  void RemoveHost(uint32_t handle);

  // Blocks that reached no host (their ProviderHandle named none) and blocks too
  // short to hold a header.
  uint64_t orphans() const { return orphans_.load(std::memory_order_relaxed); }
  uint64_t malformed() const { return malformed_.load(std::memory_order_relaxed); }

 private:
  static constexpr size_t kShards = 64;

  struct Shard {
    std::mutex mu;
    std::unordered_map<uint32_t, std::shared_ptr<PendingReply>> pending;
  };

  CallbackRouter() = default;
  int32_t Deliver(void* block);
  int32_t Complete(PendingReply* reply, void* block, uint32_t length);
  Shard& ShardOf(uint32_t correlator) { return shards_[correlator % kShards]; }

  std::array<Shard, kShards> shards_;
  std::atomic<uint32_t> nextCorrelator_{1};

  std::shared_mutex hostsMu_;
  std::unordered_map<uint32_t, ProviderHost*> hosts_;
  uint32_t nextHandle_ = 1;  // guarded by hostsMu_

  std::atomic<uint64_t> orphans_{0};
  std::atomic<uint64_t> malformed_{0};
};

}  // namespace orv::broker

#endif  // ORV_BROKER_CALLBACK_ROUTER_H_
