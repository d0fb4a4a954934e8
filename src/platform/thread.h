// Threads and thread message queues, with the semantics the provider was written
// for: a thread gets a queue the first time it asks for messages (or calls
// EnsureMessageQueue); posting to a thread that has no queue yet fails.
//
// Thread identifiers are the host's thread ids (32-bit), so they are the numbers
// the trace prints.
#ifndef ORV_PLATFORM_THREAD_H_
#define ORV_PLATFORM_THREAD_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "util/status.h"

namespace orv::platform {

using ThreadId = uint32_t;
ThreadId CurrentThreadId();

inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_COPYDATA = 0x004A;

struct Message {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  // Win32 backend: the system window a message posted to a window is for
  // (DispatchMessage delivers it there); 0 for a message of the thread itself.
  uintptr_t systemWindow = 0;
};

// Creates the calling thread's queue if it has none.
void EnsureMessageQueue();
// Removes the calling thread's queue; messages still in it are returned to
// `leftover` (when not null) so that their owner can free what they carry.
void DestroyMessageQueue(const std::function<void(const Message&)>& leftover = nullptr);
// Appends a message to the queue of `thread`; false when that thread has no queue.
bool PostThreadMessage(ThreadId thread, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Waits for the next message of the calling thread (creating its queue first).
// Returns false for WM_QUIT, true for any other message.
bool GetMessage(Message* out);
// Takes the next message without waiting; false when the queue is empty.
bool PeekMessage(Message* out);

// A started thread. The stack size is what Windows calls the committed size: the
// thread never gets less than the platform's default stack.
//
// A thread started held runs nothing, not even the system's start-up of a new
// thread, until Release. One never released is discarded by Join, Detach or
// the destructor: its body never runs. A library starts its threads so in its
// attach, where Windows lets no new thread start before the attach is over, and
// releases them from a later call into it: a detach that comes first, and holds
// the loader lock that a starting thread waits for, then has no thread to wait for.
class Thread {
 public:
  static Status Start(size_t stackSize, std::function<void()> body, std::unique_ptr<Thread>* out);
  static Status StartHeld(size_t stackSize, std::function<void()> body, std::unique_ptr<Thread>* out);
  ~Thread();  // joins if still joinable
  ThreadId id() const { return id_; }
  // True once the thread's body has returned, or the system ended the thread.
  bool finished() const;
  // Waits until the body has returned and its state is gone (a held thread is
  // discarded). Safe in a
  // library's detach: on Windows it does not wait for the system's end of the
  // thread, which needs the loader lock the detach holds.
  void Join();
  // Lets the thread run on by itself; the object no longer joins it.
  void Detach();
  // Lets a held thread run; nothing for one that runs already. Not to be called
  // at the same time as Join or Detach.
  void Release();
  bool held() const;

 private:
  struct Impl;
  Thread() = default;
  static Status Begin(size_t stackSize, std::function<void()> body, bool held, std::unique_ptr<Thread>* out);
  std::unique_ptr<Impl> impl_;
  ThreadId id_ = 0;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_THREAD_H_
