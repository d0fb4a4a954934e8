#include "platform/queue_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace orv::platform {

namespace {

// Set by the new thread once its queue is made.
struct Latch {
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
};

// `body` behind the making of its thread's queue and `startUp`, which it
// reports to `latch` when both are done.
std::function<void()> WithQueue(std::shared_ptr<Latch> latch, std::function<void()> body,
                                std::function<void()> startUp = {}) {
  return [latch = std::move(latch), body = std::move(body), startUp = std::move(startUp)] {
    EnsureMessageQueue();
    if (startUp) startUp();
    {
      std::lock_guard<std::mutex> lock(latch->mu);
      latch->ready = true;
    }
    latch->cv.notify_all();
    body();
  };
}

}  // namespace

Status StartThreadWithQueue(size_t stackSize, std::function<void()> body, std::unique_ptr<Thread>* out,
                            std::chrono::milliseconds readyWait) {
  auto latch = std::make_shared<Latch>();  // outlives this call if the wait runs out
  Status s = Thread::Start(stackSize, WithQueue(latch, std::move(body)), out);
  if (!s.ok()) return s;
  std::unique_lock<std::mutex> lock(latch->mu);
  if (readyWait == std::chrono::milliseconds::max())
    latch->cv.wait(lock, [&] { return latch->ready; });
  else
    latch->cv.wait_for(lock, readyWait, [&] { return latch->ready; });
  return Status::Ok();
}

Status StartHeldThreadWithQueue(size_t stackSize, std::function<void()> body, std::unique_ptr<Thread>* out,
                                std::function<void()>* release, std::function<void()> startUp) {
  auto latch = std::make_shared<Latch>();
  Status s = Thread::StartHeld(stackSize, WithQueue(latch, std::move(body), std::move(startUp)), out);
  if (!s.ok()) return s;
  Thread* thread = out->get();
  auto once = std::make_shared<std::once_flag>();
  *release = [thread, latch, once] {
    std::call_once(*once, [&] {
      thread->Release();
      // A thread that has ended without getting that far is not waited for.
      std::unique_lock<std::mutex> lock(latch->mu);
      while (!latch->cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return latch->ready; }))
        if (thread->finished()) break;
    });
  };
  return Status::Ok();
}

void QuitAndJoin(Thread* thread) {
  if (!thread) return;
  if (thread->held()) return thread->Join();
  // A thread whose start was not waited for to the end may not have made its
  // queue yet: the quit is offered until the queue takes it or the thread is gone.
  while (!PostThreadMessage(thread->id(), WM_QUIT, 0, 0) && !thread->finished())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  thread->Join();
}

}  // namespace orv::platform
