// Threads on pthreads and thread message queues.
//
// The queues live in one process-wide registry keyed by host thread id. A queue
// is a deque under a mutex with a condition variable that only its owning thread
// waits on. A thread's queue goes when the thread calls DestroyMessageQueue or
// when the thread ends, so that a later thread given the same host id by the
// kernel does not find the old queue. After fork() the child starts with no
// queues at all.

#include <limits.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cxxabi.h>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/thread.h"

#include <map>

#include "util/no_destructor.h"

namespace orv::platform {

namespace {

thread_local ThreadId t_threadId = 0;

struct Queue {
  std::mutex mu;
  std::condition_variable ready;  // only the owning thread waits on it
  std::deque<Message> messages;
  bool closed = false;  // set once the queue has left the registry
};

// A node-based map: once the last queue is gone it holds no memory, so an
// unloaded library leaves nothing behind.
struct Registry {
  std::shared_mutex mu;
  std::map<ThreadId, std::shared_ptr<Queue>> queues;
};

// Never destroyed (threads still running at exit may post), and rebuilt in the
// child of a fork.
NoDestructor<Registry> g_registry;

Registry& TheRegistry() { return *g_registry; }

// Takes the queue of `id` out of the registry and closes it; returns what it held.
std::deque<Message> RemoveQueue(ThreadId id, const std::shared_ptr<Queue>& queue) {
  {
    std::unique_lock<std::shared_mutex> lock(TheRegistry().mu);
    auto it = TheRegistry().queues.find(id);
    if (it != TheRegistry().queues.end() && it->second == queue) TheRegistry().queues.erase(it);
  }
  std::lock_guard<std::mutex> lock(queue->mu);
  queue->closed = true;
  return std::move(queue->messages);
}

// The calling thread's own queue; removes it from the registry when the thread ends.
struct OwnQueue {
  std::shared_ptr<Queue> queue;
  ThreadId owner = 0;
  ~OwnQueue() {
    if (queue) RemoveQueue(owner, queue);
  }
};

thread_local OwnQueue t_queue;

void ForgetAfterFork() {
  // Only the forking thread lives on in the child, as a new host thread. The old
  // registry may have been locked by a thread that is gone: leave it behind.
  t_threadId = 0;
  g_registry.Rebuild();
  new std::shared_ptr<Queue>(std::move(t_queue.queue));  // deliberately never released
  t_queue.owner = 0;
}

std::once_flag g_atforkOnce;

Queue& OwnQueueOfThisThread() {
  if (!t_queue.queue) {
    std::call_once(g_atforkOnce, [] { pthread_atfork(nullptr, nullptr, ForgetAfterFork); });
    auto queue = std::make_shared<Queue>();
    ThreadId id = CurrentThreadId();
    {
      std::unique_lock<std::shared_mutex> lock(TheRegistry().mu);
      TheRegistry().queues[id] = queue;
    }
    t_queue.queue = std::move(queue);
    t_queue.owner = id;
  }
  return *t_queue.queue;
}

}  // namespace

ThreadId CurrentThreadId() {
  if (t_threadId == 0) {
    std::call_once(g_atforkOnce, [] { pthread_atfork(nullptr, nullptr, ForgetAfterFork); });
    t_threadId = static_cast<ThreadId>(::syscall(SYS_gettid));
  }
  return t_threadId;
}

void EnsureMessageQueue() { OwnQueueOfThisThread(); }

void DestroyMessageQueue(const std::function<void(const Message&)>& leftover) {
  if (!t_queue.queue) return;
  std::shared_ptr<Queue> queue = std::move(t_queue.queue);
  std::deque<Message> rest = RemoveQueue(t_queue.owner, queue);
  t_queue.owner = 0;
  if (leftover)
    for (const Message& m : rest) leftover(m);
}

bool PostThreadMessage(ThreadId thread, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::shared_ptr<Queue> queue;
  {
    std::shared_lock<std::shared_mutex> lock(TheRegistry().mu);
    auto it = TheRegistry().queues.find(thread);
    if (it == TheRegistry().queues.end()) return false;
    queue = it->second;
  }
  std::lock_guard<std::mutex> lock(queue->mu);
  if (queue->closed) return false;
  queue->messages.push_back(Message{message, wParam, lParam});
  // The owner waits only while the queue is empty.
  if (queue->messages.size() == 1) queue->ready.notify_one();
  return true;
}

bool GetMessage(Message* out) {
  Queue& queue = OwnQueueOfThisThread();
  std::unique_lock<std::mutex> lock(queue.mu);
  queue.ready.wait(lock, [&] { return !queue.messages.empty(); });
  *out = queue.messages.front();
  queue.messages.pop_front();
  return out->message != WM_QUIT;
}

bool PeekMessage(Message* out) {
  Queue& queue = OwnQueueOfThisThread();
  std::lock_guard<std::mutex> lock(queue.mu);
  if (queue.messages.empty()) return false;
  *out = queue.messages.front();
  queue.messages.pop_front();
  return true;
}

namespace {

// Where a held thread waits before its body: until it is let run or discarded.
struct Gate {
  enum State { kHeld, kReleased, kDiscarded };
  std::mutex mu;
  std::condition_variable cv;
  State state = kHeld;

  void Open(State to) {
    {
      std::lock_guard<std::mutex> lock(mu);
      state = to;
    }
    cv.notify_all();
  }
  // True when the body may run.
  bool Pass() {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return state != kHeld; });
    return state == kReleased;
  }
};

}  // namespace

struct Thread::Impl {
  pthread_t handle{};
  bool joinable = false;
  // Set by the thread when its body has returned.
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Gate> gate;  // while held
};

namespace {

struct StartData {
  std::function<void()> body;
  std::shared_ptr<std::atomic<bool>> finished;
  std::shared_ptr<Gate> gate;  // null: the body runs at once
  std::mutex mu;
  std::condition_variable started;
  ThreadId id = 0;
};

void* ThreadMain(void* arg) {
  // `data` belongs to Thread::Start, which waits for the id before going on.
  auto* data = static_cast<StartData*>(arg);
  std::function<void()> body = std::move(data->body);
  std::shared_ptr<std::atomic<bool>> finished = data->finished;
  std::shared_ptr<Gate> gate = data->gate;
  {
    std::lock_guard<std::mutex> lock(data->mu);
    data->id = CurrentThreadId();
    data->started.notify_one();
  }
  if (gate && !gate->Pass()) {
    finished->store(true, std::memory_order_release);
    return nullptr;  // discarded before it ran
  }
  try {
    body();
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind
  } catch (...) {
    // An exception ends the thread's body, not the process it runs in.
  }
  finished->store(true, std::memory_order_release);
  return nullptr;
}

size_t DefaultStackSize() {
  size_t size = 0;
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  if (size == 0 && pthread_attr_init(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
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
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t size = std::max(stackSize, DefaultStackSize());
  size = std::max(size, static_cast<size_t>(PTHREAD_STACK_MIN));
  size = (size + page - 1) / page * page;

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return Status::IoError("pthread_attr_init failed");
  int rc = pthread_attr_setstacksize(&attr, size);
  if (rc != 0) {
    pthread_attr_destroy(&attr);
    return Status::InvalidArgument("stack size " + std::to_string(size) + " refused");
  }

  StartData data;
  data.body = std::move(body);
  auto thread = std::unique_ptr<Thread>(new Thread);
  thread->impl_ = std::make_unique<Impl>();
  data.finished = thread->impl_->finished;
  if (held) data.gate = thread->impl_->gate = std::make_shared<Gate>();
  rc = pthread_create(&thread->impl_->handle, &attr, ThreadMain, &data);
  pthread_attr_destroy(&attr);
  if (rc != 0) return Status::IoError("pthread_create failed (error " + std::to_string(rc) + ")");
  thread->impl_->joinable = true;
  {
    std::unique_lock<std::mutex> lock(data.mu);
    data.started.wait(lock, [&] { return data.id != 0; });
    thread->id_ = data.id;
  }
  *out = std::move(thread);
  return Status::Ok();
}

Thread::~Thread() {
  if (impl_ && impl_->joinable) {
    if (pthread_equal(impl_->handle, pthread_self()))
      Detach();
    else
      Join();
  }
}

bool Thread::finished() const { return impl_ && impl_->finished->load(std::memory_order_acquire); }

void Thread::Release() {
  if (!impl_ || !impl_->gate) return;
  impl_->gate->Open(Gate::kReleased);
  impl_->gate.reset();
}

bool Thread::held() const { return impl_ && impl_->gate; }

void Thread::Join() {
  if (!impl_ || !impl_->joinable) return;
  if (impl_->gate) {  // never released: it ends without running its body
    impl_->gate->Open(Gate::kDiscarded);
    impl_->gate.reset();
  }
  impl_->joinable = false;
  if (pthread_equal(impl_->handle, pthread_self())) {
    pthread_detach(impl_->handle);  // a thread cannot wait for itself
    return;
  }
  pthread_join(impl_->handle, nullptr);
}

void Thread::Detach() {
  if (!impl_ || !impl_->joinable) return;
  impl_->joinable = false;
  if (impl_->gate) {
    impl_->gate->Open(Gate::kDiscarded);
    impl_->gate.reset();
  }
  pthread_detach(impl_->handle);
}

}  // namespace orv::platform
