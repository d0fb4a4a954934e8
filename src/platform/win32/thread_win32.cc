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

// How a thread ends. A library's detach runs under the system's loader lock,
// and so does a thread's exit: a detach that waited for its threads' exit would
// wait forever, and one that waited for less could unmap the code a thread
// still runs. So a thread whose body has returned parks outside the library's
// code: one system call sets its done event and starts an endless alertable
// wait (SignalObjectAndWait). Join waits for that event and then queues the
// system's ExitThread to the thread as an APC: the thread ends from inside the
// wait and never returns to this library's code, whether or not the library is
// still there. A thread that was let go before its body returned ends on its
// own instead. (The parked thread's copy of its event handle ends with the
// process: one handle for each thread that ended so.)
enum class End : int { kRunning, kParked, kLetGo };

namespace {

struct StartData {
  std::function<void()> body;
  std::shared_ptr<void> done;
  std::shared_ptr<std::atomic<End>> end;
};

}  // namespace

struct Thread::Impl {
  HANDLE handle = nullptr;
  bool joinable = false;
  // Set by the thread as it parks (manual reset; shared with the thread, which
  // may outlive this object).
  std::shared_ptr<void> done;
  std::shared_ptr<std::atomic<End>> end;
  // A held thread is made suspended; its start data stays here until Release.
  std::unique_ptr<StartData> held;

  // Ends a held thread that never ran: it was made suspended, so the system
  // ends it before any of its code (the loader's start-up of a thread
  // included) has run. Should that fail it stays suspended, and its data with
  // it, until the process ends.
  void Discard() {
    if (::TerminateThread(handle, 0)) held.reset();
    else (void)held.release();
    ::CloseHandle(handle);
    handle = nullptr;
    joinable = false;
  }
};

namespace {

// Ends a parked thread: ExitThread, the system's, run from inside its wait.
void EndParked(HANDLE thread) {
  ::QueueUserAPC(reinterpret_cast<PAPCFUNC>(reinterpret_cast<void (*)()>(&::ExitThread)), thread, 0);
}

std::shared_ptr<void> NewDoneEvent() {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!event) return nullptr;
  return std::shared_ptr<void>(event, [](HANDLE h) { ::CloseHandle(h); });
}

DWORD WINAPI ThreadMain(void* arg) {
  HANDLE done = nullptr;
  std::shared_ptr<std::atomic<End>> end;
  {
    std::unique_ptr<StartData> data(static_cast<StartData*>(arg));
    end = data->end;
    // The event lives as long as its handle, which the owner closes only after
    // Join or Detach: a copy of the handle keeps it for the park.
    ::DuplicateHandle(::GetCurrentProcess(), data->done.get(), ::GetCurrentProcess(), &done, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    try {
      data->body();
    } catch (...) {
      // An exception ends the thread's body, not the process it runs in.
    }
  }
  End running = End::kRunning;
  // Without its copy of the event the thread cannot park: it ends on its own,
  // and Join sees its handle signalled.
  const bool park = done != nullptr && end->compare_exchange_strong(running, End::kParked);
  end.reset();
  if (!park) {
    if (done) ::CloseHandle(done);
    return 0;  // let go: nobody waits for it
  }
  // The thread's own handle is never signalled while it waits on it.
  ::SignalObjectAndWait(done, ::GetCurrentThread(), INFINITE, TRUE);
  ::ExitThread(0);  // not reached: the APC ends the thread inside the wait
}

}  // namespace

Status Thread::Start(size_t stackSize, std::function<void()> body, std::unique_ptr<Thread>* out) {
  return Begin(stackSize, std::move(body), false, out);
}

Status Thread::StartHeld(size_t stackSize, std::function<void()> body, std::unique_ptr<Thread>* out) {
  return Begin(stackSize, std::move(body), true, out);
}

Status Thread::Begin(size_t stackSize, std::function<void()> body, bool held, std::unique_ptr<Thread>* out) {
  out->reset();
  if (!body) return Status::InvalidArgument("thread without a body");
  auto thread = std::unique_ptr<Thread>(new Thread);
  thread->impl_ = std::make_unique<Impl>();
  thread->impl_->done = NewDoneEvent();
  if (!thread->impl_->done)
    return Status::IoError("CreateEvent failed (error " + std::to_string(::GetLastError()) + ")");
  thread->impl_->end = std::make_shared<std::atomic<End>>(End::kRunning);
  auto data = std::make_unique<StartData>();
  data->body = std::move(body);
  data->done = thread->impl_->done;
  data->end = thread->impl_->end;
  DWORD id = 0;
  // The stack size is the committed size, as the provider gives it; the
  // reservation stays the executable's default, so a thread never gets less.
  HANDLE h = ::CreateThread(nullptr, stackSize, &ThreadMain, data.get(), held ? CREATE_SUSPENDED : 0, &id);
  if (!h) return Status::IoError("CreateThread failed (error " + std::to_string(::GetLastError()) + ")");
  if (held) {
    thread->impl_->held = std::move(data);
  } else {
    data.release();  // the thread owns it now
  }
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

// A thread the system ended (ExitProcess ends every other thread before the
// libraries' detach) never sets its event: its handle tells instead.
bool Thread::finished() const {
  if (!impl_) return false;
  if (::WaitForSingleObject(impl_->done.get(), 0) == WAIT_OBJECT_0) return true;
  return impl_->handle && ::WaitForSingleObject(impl_->handle, 0) == WAIT_OBJECT_0;
}

void Thread::Release() {
  if (!impl_ || !impl_->held) return;
  (void)impl_->held.release();  // the thread owns it now
  ::ResumeThread(impl_->handle);
}

bool Thread::held() const { return impl_ && impl_->held; }

void Thread::Join() {
  if (!impl_ || !impl_->joinable) return;
  if (impl_->held) return impl_->Discard();
  if (id_ == CurrentThreadId()) {  // a thread cannot wait for itself: it is let go
    Detach();
    return;
  }
  impl_->joinable = false;
  const HANDLE ends[] = {impl_->done.get(), impl_->handle};
  if (::WaitForMultipleObjects(2, ends, FALSE, INFINITE) == WAIT_OBJECT_0) EndParked(impl_->handle);
  ::CloseHandle(impl_->handle);
  impl_->handle = nullptr;
}

void Thread::Detach() {
  if (!impl_ || !impl_->joinable) return;
  if (impl_->held) return impl_->Discard();
  impl_->joinable = false;
  End running = End::kRunning;
  if (!impl_->end->compare_exchange_strong(running, End::kLetGo)) EndParked(impl_->handle);
  ::CloseHandle(impl_->handle);
  impl_->handle = nullptr;
}

}  // namespace orv::platform
