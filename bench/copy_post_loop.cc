/*
 * Carries a request to a serving thread and the answer back. RoundTrip posts a malloc'd copy
 * together with a pointer to a Reply on its own stack; Serve frees the copy after TakeConfirmation
 * has filled that Reply. Each Reply has its own mutex and condition variable, so an answer wakes
 * just its sender.
 */
#include "bench/copy_post_loop.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/queue_thread.h"

namespace orv::bench {
namespace {

// The message number and the stack size the provider's main thread uses.
constexpr uint32_t kMsgBlock = 0x2000;
constexpr size_t kServerStackSize = 64 * 1024;

}  // namespace

// What one RoundTrip waits for; lives on the sender's stack until the callback
// has marked it done.
struct CopyPostLoop::Reply {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool failed = false;  // the serving thread had no memory for the confirmation
  std::vector<uint8_t> block;
};

CopyPostLoop::CopyPostLoop(std::vector<uint8_t> confirmation)
    : confirmation_(std::move(confirmation)), callback_(&CopyPostLoop::TakeConfirmation) {}

Status CopyPostLoop::Start(std::vector<uint8_t> confirmation, std::unique_ptr<CopyPostLoop>* out) {
  std::unique_ptr<CopyPostLoop> loop(new CopyPostLoop(std::move(confirmation)));
  CopyPostLoop* self = loop.get();
  // self stays valid after the move into out, which moves the pointer and not the object.
  Status s = platform::StartThreadWithQueue(kServerStackSize, [self] { self->Serve(); }, &loop->thread_);
  if (!s.ok()) return s;
  *out = std::move(loop);
  return Status::Ok();
}

CopyPostLoop::~CopyPostLoop() { Stop(); }

void CopyPostLoop::Stop() {
  if (!thread_) return;
  platform::QuitAndJoin(thread_.get());
  thread_.reset();
}

void CopyPostLoop::Serve() {
  platform::Message msg;
  while (platform::GetMessage(&msg)) {
    if (msg.message != kMsgBlock) continue;
    void* request = reinterpret_cast<void*>(msg.lParam);
    Reply* reply = reinterpret_cast<Reply*>(msg.wParam);
    const uint32_t length = static_cast<uint32_t>(confirmation_.size());
    void* block = std::malloc(length);
    if (block) std::memcpy(block, confirmation_.data(), length);
    // 0 means the callback did not keep the block, so it is freed here; after a failed malloc
    // block is null and free does nothing.
    if (callback_(reply, block, length) == 0) std::free(block);
    std::free(request);
  }
  // Request copies still queued at the quit have no other owner, so they are freed here.
  platform::DestroyMessageQueue([](const platform::Message& m) {
    if (m.message == kMsgBlock) std::free(reinterpret_cast<void*>(m.lParam));
  });
}

int32_t CopyPostLoop::TakeConfirmation(Reply* reply, void* block, uint32_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  std::lock_guard<std::mutex> lock(reply->mu);
  if (bytes) reply->block.assign(bytes, bytes + length);
  else reply->failed = true;
  reply->done = true;
  // Notified with mu held: the sender cannot return and destroy the Reply, cv included, until this
  // call is over.
  reply->cv.notify_all();
  return 0;
}

Status CopyPostLoop::RoundTrip(protocol::ByteView request, std::chrono::milliseconds timeout,
                               std::vector<uint8_t>* confirmation) {
  if (!thread_) return Status::Unavailable("the loop is stopped");
  Reply reply;
  void* copy = std::malloc(request.size());
  if (!copy) return Status::IoError("no memory for the copy of the request");
  std::memcpy(copy, request.data(), request.size());
  // A successful post hands copy to the serving thread; after a failed one it still belongs to
  // this call.
  if (!platform::PostThreadMessage(thread_->id(), kMsgBlock, reinterpret_cast<uintptr_t>(&reply),
                                   reinterpret_cast<intptr_t>(copy))) {
    std::free(copy);
    return Status::Unavailable("the serving thread has no queue");
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(reply.mu);
  if (!reply.cv.wait_until(lock, deadline, [&] { return reply.done; })) {
    // The block is queued and names this reply: it must not go before the answer.
    reply.cv.wait(lock, [&] { return reply.done; });
    // The late answer is dropped: with a timeout of 10 ms and an answer after 15 ms, the call
    // returns TimedOut at about 15 ms and leaves confirmation untouched.
    return Status::TimedOut("no confirmation within " + std::to_string(timeout.count()) + " ms");
  }
  if (reply.failed) return Status::IoError("no memory for the confirmation");
  *confirmation = std::move(reply.block);
  return Status::Ok();
}

}  // namespace orv::bench
