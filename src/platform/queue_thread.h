// A thread that owns a message queue from its first instruction: when
// StartThreadWithQueue has waited to the end, posts to the new thread succeed;
// QuitAndJoin reaches it also when the wait ran out first.
#ifndef ORV_PLATFORM_QUEUE_THREAD_H_
#define ORV_PLATFORM_QUEUE_THREAD_H_

#include <chrono>
#include <functional>
#include <memory>

#include "platform/thread.h"
#include "util/status.h"

namespace orv::platform {

// Starts `body` on a new thread after making its queue. Waits at most
// `readyWait` for the queue (the thread keeps starting when the wait runs out).
Status StartThreadWithQueue(size_t stackSize, std::function<void()> body, std::unique_ptr<Thread>* out,
                            std::chrono::milliseconds readyWait = std::chrono::milliseconds::max());

// StartThreadWithQueue's thread started held (thread.h). `*release` lets it run
// and waits until it has made its queue and run `startUp` (when given), or has
// ended; it does so once, and returns at once when called again. Not to be
// called in a library's attach or detach. `startUp` is the thread's work that
// must be over before anyone goes on, the library's own detach included: on
// Windows, work that loads a library or starts a thread needs the loader lock,
// which a detach holds while it waits for the thread.
Status StartHeldThreadWithQueue(size_t stackSize, std::function<void()> body, std::unique_ptr<Thread>* out,
                                std::function<void()>* release, std::function<void()> startUp = {});

// Posts WM_QUIT to `thread` (again and again while the thread has no queue yet
// and has not ended) and joins it; a thread still held is discarded.
void QuitAndJoin(Thread* thread);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_QUEUE_THREAD_H_
