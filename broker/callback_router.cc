/*
 * Takes blocks in on the providers' threads and hands each to its receiver. Callback leads to
 * Deliver, which claims an awaited reply by removing it from its shard and has Complete fill it,
 * or else finds the host by handle and lets it decide. Expect and Forget work on the same shards
 * from the sending side, so whoever removes an entry first settles its outcome. The number that
 * travels back is the answer to the provider: 1 keeps its block, 0 leaves it to the provider.
 */
#include "broker/callback_router.h"

#include <new>

#include "broker/provider_host.h"
#include "protocol/block.h"

namespace orv::broker {

CallbackRouter& CallbackRouter::Instance() {
  static CallbackRouter* router = new CallbackRouter();
  return *router;
}

int32_t ORV_WINAPI CallbackRouter::Callback(void* block) {
  // Nothing may escape into the provider's thread.
  try {
    return Instance().Deliver(block);
  } catch (...) {
    return 0;
  }
}

uint32_t CallbackRouter::Expect(std::shared_ptr<PendingReply> reply) {
  for (;;) {
    const uint32_t correlator = nextCorrelator_.fetch_add(1, std::memory_order_relaxed);
    if (correlator == 0) continue;  // 0 is never handed out; the counter wrapped
    Shard& shard = ShardOf(correlator);
    std::lock_guard<std::mutex> lock(shard.mu);
    // After a wrap a correlatorID may still be awaited by a slow Send: skip it.
    if (shard.pending.emplace(correlator, reply).second) return correlator;
  }
}

bool CallbackRouter::Forget(uint32_t correlator) {
  Shard& shard = ShardOf(correlator);
  std::lock_guard<std::mutex> lock(shard.mu);
  return shard.pending.erase(correlator) != 0;
}

uint32_t CallbackRouter::AddHost(ProviderHost* host) {
  std::unique_lock<std::shared_mutex> lock(hostsMu_);
  uint32_t handle;
  do {
    handle = nextHandle_++;
  } while (handle == 0 || hosts_.count(handle) != 0);
  hosts_.emplace(handle, host);
  return handle;
}

void CallbackRouter::RemoveHost(uint32_t handle) {
  std::unique_lock<std::shared_mutex> lock(hostsMu_);
  hosts_.erase(handle);
}

int32_t CallbackRouter::Deliver(void* block) {
  if (block == nullptr) {
    malformed_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  // The provider's block is trusted to span its own overallLen; nothing shorter
  // than a header is read any further.
  const uint32_t length = protocol::hdr::kOverallLen.GetOr(protocol::ByteView(block, 4));
  if (length < protocol::kHeaderSize) {
    malformed_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  const protocol::ByteView view(block, length);
  const uint32_t correlator = protocol::hdr::kCorrelatorId.GetOr(view);

  std::shared_ptr<PendingReply> reply;
  if (correlator != 0) {
    Shard& shard = ShardOf(correlator);
    std::lock_guard<std::mutex> lock(shard.mu);
    auto it = shard.pending.find(correlator);
    if (it != shard.pending.end()) {
      // Taking the reply and erasing its entry happen under one lock: a second block with this
      // correlatorID finds nothing and goes on to the host, and Forget answers false from now on.
      reply = std::move(it->second);
      shard.pending.erase(it);
    }
  }
  // The shard lock is already released, so a long copy holds up no other Send.
  if (reply) return Complete(reply.get(), block, length);

  const uint32_t handle = protocol::hdr::kProviderHandle.GetOr(view);
  // Held across TakeUnmatched: RemoveHost needs this lock exclusively and so waits for the host to
  // finish.
  std::shared_lock<std::shared_mutex> lock(hostsMu_);
  auto it = hosts_.find(handle);
  if (it == hosts_.end()) {
    orphans_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  return it->second->TakeUnmatched(block, length);
}

int32_t CallbackRouter::Complete(PendingReply* reply, void* block, uint32_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  int32_t answer = 0;
  std::lock_guard<std::mutex> lock(reply->mu);
  try {
    reply->block.assign(bytes, bytes + length);
  } catch (const std::bad_alloc&) {
    reply->copyFailed = true;
  }
  if (reply->keep && !reply->copyFailed) {
    try {
      // Listing comes first; if it throws, `kept` stays null.
      reply->host->RememberKept(block);
      reply->kept = block;
      answer = 1;
    } catch (const std::bad_alloc&) {
      answer = 0;  // not listed, so not kept: the provider frees it
    }
  }
  // Set after a failed copy too, because a waiter whose Forget came too late waits for it without
  // a deadline.
  reply->done = true;
  reply->cv.notify_all();
  return answer;
}

}  // namespace orv::broker
