// A stand-in provider for the broker's own tests: it exports what a provider
// exports and answers every request at once from one of two worker threads
// (so confirmations can overtake one another), with the request itself as its
// confirmation. A few user-defined command IDs ask for other behaviour:
//
//   0x80000001  never answered
//   0x80000002  answered, then followed by an indication (subsystem 0xFFFF,
//               command 3) carrying the request's ProviderHandle
//   0x80000003  answered twice
//   0x80000004  orv_Receive answers 2 (not posted) every time
//   0x80000005  held until FakeReleaseHeld(), then answered
//   0x80000006  answered in the library's detach, once its workers have ended
//
// orv_Receive answers 1 for a block it cannot read (the memory probe), and
// FakeRefuseNext(n) makes the next n calls of it answer 2.
// FakeOutstandingBlocks() counts the blocks this library handed out that were
// kept and not yet returned through orv_DeleteReceive (information blocks
// included); FakeUnknownCallbacks() counts blocks whose callBack named no
// registered function.
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "protocol/provider_exports.h"
#include "platform/callback.h"
#include "platform/export.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/thread.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/info_block.h"

namespace {

using namespace orv::protocol;

constexpr uint32_t kSilent = 0x80000001;
constexpr uint32_t kWithIndication = 0x80000002;
constexpr uint32_t kTwice = 0x80000003;
constexpr uint32_t kNeverPosted = 0x80000004;
constexpr uint32_t kHeld = 0x80000005;
constexpr uint32_t kAtDetach = 0x80000006;

class Worker {
 public:
  // The thread starts with the first request, not in the library's attach: on
  // Windows a thread started under the loader lock runs only once the load
  // returned, and a library freed before it ran could not join it. The start
  // returns once the thread runs (its own start needs the loader lock too: a
  // detach right after the first request would wait for a thread that waits for
  // the detach). It is a platform thread, whose join in the library's detach
  // does not wait for the thread's end (which needs the loader lock the detach
  // holds).
  void StartOnce() {
    std::lock_guard<std::mutex> lock(startMu_);
    if (thread_) return;
    if (!orv::platform::Thread::Start(0, [this] { Run(); }, &thread_).ok()) return;
    std::unique_lock<std::mutex> lock2(mu_);
    runningCv_.wait(lock2, [&] { return running_; });
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_one();
    std::lock_guard<std::mutex> lock(startMu_);
    if (thread_) thread_->Join();
  }
  // `released`: a held request that is now to be answered.
  void Post(std::vector<uint8_t> block, bool released = false) {
    StartOnce();
    {
      std::lock_guard<std::mutex> lock(mu_);
      queue_.push_back({std::move(block), released});
    }
    cv_.notify_one();
  }

 private:
  void Run();

  std::mutex startMu_;
  std::unique_ptr<orv::platform::Thread> thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  struct Item {
    std::vector<uint8_t> block;
    bool released;
  };
  std::deque<Item> queue_;
  bool stop_ = false;
  bool running_ = false;  // the thread has begun its body
  std::condition_variable runningCv_;
};

struct Fake {
  orv::platform::CallbackTable callbacks;
  Worker workers[2];
  std::mutex outstandingMu;
  std::unordered_set<void*> outstanding;
  std::atomic<int> refuseNext{0};
  std::atomic<int> unknownCallbacks{0};
  std::mutex heldMu;
  std::vector<std::vector<uint8_t>> held;
  std::vector<std::vector<uint8_t>> atDetach;  // guarded by heldMu
  size_t* reportAtDetach = nullptr;
};

Fake* g_fake = nullptr;

void* CopyOut(const std::vector<uint8_t>& bytes) {
  void* p = std::malloc(bytes.size());
  if (p) std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// Hands `bytes` (a fresh heap copy) to the callback `ref` under the callback contract.
void Deliver(uint32_t ref, const std::vector<uint8_t>& bytes) {
  orv::platform::OrvCallback fn = g_fake->callbacks.Resolve(ref);
  if (!fn) {
    g_fake->unknownCallbacks.fetch_add(1);
    return;
  }
  void* block = CopyOut(bytes);
  if (!block) return;
  {
    // Listed before the call: the broker may return it from another thread at once.
    std::lock_guard<std::mutex> lock(g_fake->outstandingMu);
    g_fake->outstanding.insert(block);
  }
  if (fn(block) == 0) {
    {
      std::lock_guard<std::mutex> lock(g_fake->outstandingMu);
      g_fake->outstanding.erase(block);
    }
    std::free(block);
  }
}

void Worker::Run() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    running_ = true;
  }
  runningCv_.notify_all();
  for (;;) {
    std::vector<uint8_t> request;
    bool released = false;
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      request = std::move(queue_.front().block);
      released = queue_.front().released;
      queue_.pop_front();
    }
    const ByteView view(request.data(), request.size());
    const uint32_t command = hdr::kCommandId.GetOr(view);
    const uint32_t ref = hdr::kCallBack.GetOr(view);
    if (command == kSilent) continue;
    if (command == kHeld && !released) {
      std::lock_guard<std::mutex> lock(g_fake->heldMu);
      g_fake->held.push_back(std::move(request));
      continue;
    }
    if (command == kAtDetach) {
      std::lock_guard<std::mutex> lock(g_fake->heldMu);
      g_fake->atDetach.push_back(std::move(request));
      continue;
    }
    Deliver(ref, request);
    if (command == kTwice) Deliver(ref, request);
    if (command == kWithIndication) {
      std::vector<uint8_t> indication(kHeaderSize + kSubFuncHeaderSize, 0);
      const MutableByteView out(indication.data(), indication.size());
      Header h;
      h.overallLen = static_cast<uint32_t>(indication.size());
      h.providerHandle = hdr::kProviderHandle.GetOr(view);
      h.subsystemId = ORV_REQUIRED_SUBSYSTEM;
      h.commandId = ORV_INDICATION_CALLBACK;
      WriteHeader(out, h);
      SubFuncHeader s;
      s.subFuncLen = kSubFuncHeaderSize;
      WriteSubFuncHeader(out.From(kHeaderSize), s);
      Deliver(ref, indication);
    }
  }
}

}  // namespace

ORV_EXPORT int ORV_WINAPI DllMain(void* module, uint32_t reason, void* reserved) {
  if (reason == orv::platform::DLL_PROCESS_ATTACH) {
    g_fake = new Fake();
  } else if (reason == orv::platform::DLL_PROCESS_DETACH && g_fake) {
    for (Worker& w : g_fake->workers) w.Stop();
    for (const std::vector<uint8_t>& request : g_fake->atDetach)
      Deliver(hdr::kCallBack.GetOr(ByteView(request.data(), request.size())), request);
    if (g_fake->reportAtDetach) *g_fake->reportAtDetach = g_fake->outstanding.size();
    for (void* block : g_fake->outstanding) std::free(block);
    delete g_fake;
    g_fake = nullptr;
  }
  return 1;
}

ORV_EXPORT uint32_t ORV_WINAPI orv_Receive(void* block) {
  if (!orv::platform::IsReadable(block, kHeaderSize)) return ORV_RECEIVE_EXCEPTION;
  const uint32_t length = hdr::kOverallLen.GetOr(ByteView(block, 4));
  if (!orv::platform::IsReadable(block, length)) return ORV_RECEIVE_EXCEPTION;
  const ByteView view(block, length);
  auto header = ReadHeader(view);
  if (!header || !IsConsistentHeader(*header) || header->commandId == kNeverPosted) return ORV_RECEIVE_NOT_POSTED;
  int refuse = g_fake->refuseNext.load();
  while (refuse > 0 && !g_fake->refuseNext.compare_exchange_weak(refuse, refuse - 1)) {
  }
  if (refuse > 0) return ORV_RECEIVE_NOT_POSTED;
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  g_fake->workers[header->correlatorId % 2].Post(std::vector<uint8_t>(bytes, bytes + length));
  return ORV_RECEIVE_ACCEPTED;
}

ORV_EXPORT uint32_t ORV_WINAPI orv_DeleteReceive(void* block) {
  {
    std::lock_guard<std::mutex> lock(g_fake->outstandingMu);
    if (g_fake->outstanding.erase(block) == 0) return ORV_RECEIVE_EXCEPTION;
  }
  std::free(block);
  return 0;
}

ORV_EXPORT void* ORV_WINAPI orv_GetSubSystemInfo() {
  InfoBlock info;
  info.dateAndTime = "2024-01-02T03:04:05.006+0100";
  info.product = u"Fake provider";
  std::vector<uint8_t> bytes(InfoBlockSize(info), 0);
  EncodeInfoBlock(info, MutableByteView(bytes.data(), bytes.size()));
  void* block = CopyOut(bytes);
  if (block) {
    std::lock_guard<std::mutex> lock(g_fake->outstandingMu);
    g_fake->outstanding.insert(block);
  }
  return block;
}

ORV_EXPORT uint32_t ORV_WINAPI orv_RegisterCallback(OrvBrokerCallback fn) { return g_fake->callbacks.Register(fn); }

ORV_EXPORT void FakeRefuseNext(int n) { g_fake->refuseNext.store(n); }

// Answers every held request; answers how many there were.
ORV_EXPORT int FakeReleaseHeld() {
  std::vector<std::vector<uint8_t>> held;
  {
    std::lock_guard<std::mutex> lock(g_fake->heldMu);
    held.swap(g_fake->held);
  }
  for (std::vector<uint8_t>& request : held) g_fake->workers[0].Post(std::move(request), /*released=*/true);
  return static_cast<int>(held.size());
}

ORV_EXPORT size_t FakeOutstandingBlocks() {
  std::lock_guard<std::mutex> lock(g_fake->outstandingMu);
  return g_fake->outstanding.size();
}

ORV_EXPORT void FakeReportAtDetach(size_t* out) { g_fake->reportAtDetach = out; }

ORV_EXPORT int FakeUnknownCallbacks() { return g_fake->unknownCallbacks.load(); }
