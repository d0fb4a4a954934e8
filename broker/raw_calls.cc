/*
 * Hands blocks straight to a loaded provider's orv_Receive and keeps one process-wide callback
 * that can stall the thread calling it. The returned Status says only whether the call could be
 * made; the provider's own result goes out through a pointer. The callback is used in the order
 * Register, blocks, Release, Codes, and its state sits behind one mutex because the provider may
 * call from threads of its own.
 */
#include "broker/raw_calls.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/memory.h"
#include "platform/module.h"
#include "protocol/block.h"
#include "protocol/provider_exports.h"

namespace orv::broker {
namespace {

Status ReceiveExport(const ProviderHost& host, OrvReceiveFn* out) {
  *out = nullptr;
  if (!host.loaded()) return Status::Unavailable("no provider is loaded");
  *out = reinterpret_cast<OrvReceiveFn>(platform::GetProcAddress(host.module(), kOrdinalReceive));
  if (*out == nullptr) return Status::NotFound(host.path() + " has no orv_Receive");
  return Status::Ok();
}

// The holding callback's state.
struct Holding {
  std::mutex mu;
  std::condition_variable released_cv;
  bool released = false;
  std::vector<uint32_t> codes;
};

Holding& TheHolding() {
  static Holding* holding = new Holding();  // never destroyed: a provider thread may call late
  return *holding;
}

constexpr std::chrono::seconds kLongestHold{5};
// After the release: the unload that released the hold is under way by then.
constexpr std::chrono::milliseconds kAfterRelease{100};

}  // namespace

Status ReceiveRaw(const ProviderHost& host, protocol::ByteView block, uint32_t* result) {
  uint64_t accepted = 0;
  return ReceiveRepeatedly(host, block, 1, &accepted, result);
}

Status ReceiveRepeatedly(const ProviderHost& host, protocol::ByteView block, uint64_t times, uint64_t* accepted,
                         uint32_t* last) {
  *accepted = 0;
  *last = 0;
  OrvReceiveFn receive = nullptr;
  Status s = ReceiveExport(host, &receive);
  if (!s.ok()) return s;
  // One copy serves all the rounds, so the caller's bytes stay untouched, but whatever the
  // provider writes into the block is what the next round hands over.
  std::vector<uint8_t> copy(block.data(), block.data() + block.size());
  if (copy.size() < protocol::kHeaderSize) copy.resize(protocol::kHeaderSize, 0);
  for (uint64_t i = 0; i < times; ++i) {
    *last = receive(copy.data());
    // The refusal itself is not counted: results 0, 0, 1 leave *accepted at 2 and *last at 1, and
    // the Status is still Ok.
    if (*last != ORV_RECEIVE_ACCEPTED) break;
    ++*accepted;
  }
  return Status::Ok();
}

Status ReceiveUnreadable(const ProviderHost& host, protocol::ByteView block, UnreadableReceives* out) {
  *out = UnreadableReceives{};
  OrvReceiveFn receive = nullptr;
  Status s = ReceiveExport(host, &receive);
  if (!s.ok()) return s;
  const size_t page = platform::MappedPages::PageSize();
  if (block.size() > page)
    return Status::InvalidArgument("a block of " + std::to_string(block.size()) + " bytes is longer than a page of " +
                                   std::to_string(page));
  std::unique_ptr<platform::MappedPages> pages;
  s = platform::MappedPages::Map(2, &pages);
  if (s.ok()) s = pages->MakeInaccessible(1);
  if (!s.ok()) return s;
  uint8_t* const unreadable = pages->data() + page;
  // With a page of 4096 bytes and a block of 44, the copy starts at offset 4052 and its last byte
  // is 4095. An empty block makes this the same address as `unreadable`.
  uint8_t* const at = unreadable - block.size();
  if (block.size() > 0) std::copy(block.data(), block.data() + block.size(), at);
  out->acrossPages = receive(at);
  out->onPage = receive(unreadable);
  out->null = receive(nullptr);
  return Status::Ok();
}

Status HoldingCallback::Register(const ProviderHost& host, uint32_t* ref) {
  Holding& h = TheHolding();
  {
    // The reset comes before the registration, so the first call finds an empty list and an armed
    // hold. The lock ends with this scope and is not held while the provider is called.
    std::lock_guard<std::mutex> lock(h.mu);
    h.released = false;
    h.codes.clear();
  }
  return host.RegisterCallback(&HoldingCallback::Callback, ref);
}

void HoldingCallback::Release() {
  Holding& h = TheHolding();
  {
    std::lock_guard<std::mutex> lock(h.mu);
    h.released = true;
  }
  h.released_cv.notify_all();
}

std::vector<uint32_t> HoldingCallback::Codes() {
  Holding& h = TheHolding();
  std::lock_guard<std::mutex> lock(h.mu);
  return h.codes;
}

int32_t ORV_WINAPI HoldingCallback::Callback(void* block) {
  if (block == nullptr) return 0;
  Holding& h = TheHolding();
  try {
    const uint32_t code = protocol::hdr::kReturnCode.GetOr(protocol::ByteView(block, protocol::kHeaderSize));
    std::unique_lock<std::mutex> lock(h.mu);
    // The empty list marks the first call, so this must be read before the push.
    const bool first = h.codes.empty();
    h.codes.push_back(code);
    if (first) {
      // Waiting gives up the mutex, so Release and Codes can get in. If Release came first, the
      // predicate holds at once and only the pause below remains.
      h.released_cv.wait_for(lock, kLongestHold, [&] { return h.released; });
      lock.unlock();
      std::this_thread::sleep_for(kAfterRelease);
    }
  } catch (...) {
    // Nothing may escape into the provider's thread.
  }
  return 0;
}

}  // namespace orv::broker
