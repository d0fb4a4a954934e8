#include "platform/queue_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace orv::platform {

Status StartThreadWithQueue(size_t stackSize, std::function<void()> body, std::unique_ptr<Thread>* out,
                            std::chrono::milliseconds readyWait) {
  struct Latch {
    std::mutex mu;
    std::condition_variable cv;
    bool ready = false;
  };
  auto latch = std::make_shared<Latch>();  // outlives this call if the wait runs out
  Status s = Thread::Start(
      stackSize,
      [latch, body = std::move(body)] {
        EnsureMessageQueue();
        {
          std::lock_guard<std::mutex> lock(latch->mu);
          latch->ready = true;
        }
        latch->cv.notify_all();
        body();
      },
      out);
  if (!s.ok()) return s;
  std::unique_lock<std::mutex> lock(latch->mu);
  if (readyWait == std::chrono::milliseconds::max())
    latch->cv.wait(lock, [&] { return latch->ready; });
  else
    latch->cv.wait_for(lock, readyWait, [&] { return latch->ready; });
  return Status::Ok();
}

void QuitAndJoin(Thread* thread) {
  if (!thread) return;
  // A thread whose start was not waited for to the end may not have made its
  // queue yet: the quit is offered until the queue takes it or the thread is gone.
  while (!PostThreadMessage(thread->id(), WM_QUIT, 0, 0) && !thread->finished())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  thread->Join();
}

}  // namespace orv::platform
