// Threads and thread message queues on Win32: the system's own. A thread's
// queue is the one Windows makes on its first call into the window manager
// (PeekMessage); posts are PostThreadMessage, so the messages a window of the
// thread is sent (WM_COPYDATA from another process) are delivered while the
// thread waits in GetMessage, as on Windows.
//
// Windows keeps a thread's queue until the thread ends; DestroyMessageQueue
// has to end it sooner (a provider that unloads must refuse further posts to
// its main thread). The backend therefore keeps the set of threads whose queue
// is open: a post checks the set and posts under the same lock, and
// DestroyMessageQueue takes the thread out of the set before it drains what is
// left, so no post lands after the drain.
#include "platform/win32/win32.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include "platform/thread.h"

namespace orv::platform {
namespace {

struct OpenQueues {
  std::mutex mu;
  std::set<ThreadId> open;
};

// Never destroyed: threads may post while the process ends.
OpenQueues& Queues() {
  static auto* queues = new OpenQueues;
  return *queues;
}

Message FromMsg(const MSG& m) {
  Message out;
  out.message = m.message;
  out.wParam = static_cast<uintptr_t>(m.wParam);
  out.lParam = static_cast<intptr_t>(m.lParam);
  out.systemWindow = reinterpret_cast<uintptr_t>(m.hwnd);
  return out;
}

}  // namespace

ThreadId CurrentThreadId() { return static_cast<ThreadId>(::GetCurrentThreadId()); }

void EnsureMessageQueue() {
  MSG m;
  ::PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the queue
  OpenQueues& q = Queues();
  std::lock_guard<std::mutex> lock(q.mu);
  q.open.insert(CurrentThreadId());
}

void DestroyMessageQueue(const std::function<void(const Message&)>& leftover) {
  OpenQueues& q = Queues();
  {
    std::lock_guard<std::mutex> lock(q.mu);
    q.open.erase(CurrentThreadId());
  }
  MSG m;
  while (::PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
    if (leftover) leftover(FromMsg(m));
  }
}

bool PostThreadMessage(ThreadId thread, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  OpenQueues& q = Queues();
  std::lock_guard<std::mutex> lock(q.mu);
  if (q.open.count(thread) == 0) return false;
  return ::PostThreadMessageA(static_cast<DWORD>(thread), message, static_cast<WPARAM>(wParam),
                              static_cast<LPARAM>(lParam)) != 0;
}

bool GetMessage(Message* out) {
  EnsureMessageQueue();
  MSG m;
  // The thread's messages and those posted to its windows (systemWindow set,
  // for DispatchMessage); messages sent to its windows are delivered to their
  // procedures inside the wait.
  for (;;) {
    const BOOL got = ::GetMessageW(&m, nullptr, 0, 0);
    if (got == -1) continue;
    *out = FromMsg(m);
    return got != 0;
  }
}

bool PeekMessage(Message* out) {
  MSG m;
  if (!::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return false;
  *out = FromMsg(m);
  return true;
}

struct Thread::Impl {
  HANDLE handle = nullptr;
  bool joinable = false;
  // Set by the thread when its body has returned.
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
};

namespace {

struct StartData {
  std::function<void()> body;
  std::shared_ptr<std::atomic<bool>> finished;
};

DWORD WINAPI ThreadMain(void* arg) {
  std::unique_ptr<StartData> data(static_cast<StartData*>(arg));
  try {
    data->body();
  } catch (...) {
    // An exception ends the thread's body, not the process it runs in.
  }
  data->finished->store(true, std::memory_order_release);
  return 0;
}

}  // namespace

Status Thread::Start(size_t stackSize, std::function<void()> body, std::unique_ptr<Thread>* out) {
  out->reset();
  if (!body) return Status::InvalidArgument("thread without a body");
  auto thread = std::unique_ptr<Thread>(new Thread);
  thread->impl_ = std::make_unique<Impl>();
  auto data = std::make_unique<StartData>();
  data->body = std::move(body);
  data->finished = thread->impl_->finished;
  DWORD id = 0;
  // The stack size is the committed size, as the provider gives it; the
  // reservation stays the executable's default, so a thread never gets less.
  HANDLE h = ::CreateThread(nullptr, stackSize, &ThreadMain, data.get(), 0, &id);
  if (!h) return Status::IoError("CreateThread failed (error " + std::to_string(::GetLastError()) + ")");
  data.release();  // the thread owns it now
  thread->impl_->handle = h;
  thread->impl_->joinable = true;
  thread->id_ = static_cast<ThreadId>(id);
  *out = std::move(thread);
  return Status::Ok();
}

Thread::~Thread() {
  if (impl_ && impl_->joinable) {
    if (id_ == CurrentThreadId())
      Detach();
    else
      Join();
  }
}

bool Thread::finished() const { return impl_ && impl_->finished->load(std::memory_order_acquire); }

void Thread::Join() {
  if (!impl_ || !impl_->joinable) return;
  impl_->joinable = false;
  if (id_ != CurrentThreadId()) ::WaitForSingleObject(impl_->handle, INFINITE);
  ::CloseHandle(impl_->handle);  // a thread cannot wait for itself: it is let go
  impl_->handle = nullptr;
}

void Thread::Detach() {
  if (!impl_ || !impl_->joinable) return;
  impl_->joinable = false;
  ::CloseHandle(impl_->handle);
  impl_->handle = nullptr;
}

}  // namespace orv::platform
