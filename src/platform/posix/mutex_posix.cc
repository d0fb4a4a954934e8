// Mutexes with Win32 semantics on std::mutex and condition variables.
//
// Ownership belongs to a thread (by host thread id) and counts: the owner may
// wait again and must release as many times. Release by a thread that is not the
// owner does nothing, as ReleaseMutex fails then.
//
// A named mutex has one shared state per lock file in the process, used by every
// NamedMutex object of that name, so threads of one process exclude each other
// without the file. The thread that owns the state also holds flock(LOCK_EX) on
// the file, which excludes other processes; the kernel drops that lock when the
// owning process ends, however it ends.

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/env.h"
#include "platform/mutex.h"

#include "util/no_destructor.h"
#include "platform/paths.h"
#include "platform/thread.h"

namespace orv::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Thread ownership with a recursion count; the part both mutex kinds share.
struct Ownership {
  std::mutex mu;
  std::condition_variable freed;
  ThreadId owner = 0;
  int count = 0;

  // Waits until the caller may own; true with the lock held by `lock` and owner
  // set to the caller. `recursive` tells whether the caller owned it already.
  bool Acquire(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout, bool* recursive) {
    const ThreadId self = CurrentThreadId();
    *recursive = owner == self;
    if (*recursive) return true;
    auto available = [&] { return owner == 0; };
    if (timeout.count() < 0) {
      freed.wait(lock, available);
    } else if (!freed.wait_for(lock, timeout, available)) {
      return false;
    }
    owner = self;
    return true;
  }

  // Gives ownership up; called with `mu` held.
  void Free() {
    owner = 0;
    count = 0;
    freed.notify_one();
  }
};

}  // namespace

struct Mutex::Impl {
  Ownership own;
};

Mutex::Mutex() : impl_(std::make_unique<Impl>()) {}
Mutex::~Mutex() = default;

bool Mutex::Wait(std::chrono::milliseconds timeout) {
  Ownership& own = impl_->own;
  std::unique_lock<std::mutex> lock(own.mu);
  bool recursive;
  if (!own.Acquire(lock, timeout, &recursive)) return false;
  ++own.count;
  return true;
}

void Mutex::Release() {
  Ownership& own = impl_->own;
  std::lock_guard<std::mutex> lock(own.mu);
  if (own.owner != CurrentThreadId()) return;
  if (--own.count == 0) own.Free();
}

namespace {

// The process's state of one lock file, shared by all NamedMutex objects on it.
struct NamedState {
  std::string path;
  int fd = -1;
  int users = 0;  // NamedMutex objects using this state; guarded by NamedTable::mu
  Ownership own;
};

struct NamedTable {
  std::mutex mu;
  std::map<std::string, NamedState*> states;
};

// Never destroyed, and rebuilt in the child of a fork (below). Empty, it holds
// no memory, so an unloaded library leaves nothing behind.
NoDestructor<NamedTable> g_table;

NamedTable& Table() { return *g_table; }

// A forked child must not share the parent's lock files: a lock belongs to the
// open file, which the child would otherwise keep alive (and hold) after the
// parent let go. The child starts with no named mutexes.
void LockTableForFork() { Table().mu.lock(); }
void UnlockTableInParent() { Table().mu.unlock(); }
void ForgetTableInChild() {
  NamedTable* old = &Table();
  for (auto& entry : old->states) {
    ::close(entry.second->fd);
    entry.second->fd = -1;  // NamedMutex objects the child inherited no longer lock anything
  }
  old->mu.unlock();
  g_table.Rebuild();  // the old entries are left behind
}

std::once_flag g_forkHandlersOnce;

// Takes the file lock, waiting at most until `deadline` (none: no limit).
bool LockFile(int fd, bool limited, SteadyClock::time_point deadline) {
  if (!limited) {
    while (::flock(fd, LOCK_EX) != 0)
      if (errno != EINTR) return false;
    return true;
  }
  // flock has no time-out: try, and sleep a little longer each time.
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    auto now = SteadyClock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<SteadyClock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

// Characters a file name cannot hold become "_".
std::string LockFileName(const std::string& name) {
  std::string file = name;
  std::replace(file.begin(), file.end(), '/', '_');
  return file + ".lock";
}

}  // namespace

struct NamedMutex::Impl {
  std::string name;
  NamedState* state = nullptr;
};

Status NamedMutex::Create(const std::string& name, bool initiallyOwned, std::unique_ptr<NamedMutex>* out) {
  out->reset();
  if (name.empty() || name.find('\0') != std::string::npos)
    return Status::InvalidArgument("a named mutex needs a name");
  const std::string path = RunDir() + "/" + LockFileName(name);

  std::call_once(g_forkHandlersOnce,
                 [] { pthread_atfork(LockTableForFork, UnlockTableInParent, ForgetTableInChild); });
  NamedState* state = nullptr;
  {
    NamedTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mu);
    auto it = table.states.find(path);
    if (it != table.states.end()) {
      state = it->second;
    } else {
      int fd;
      do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) {
        int error = errno;
        return Status::IoError(path + ": " + Env::Current()->ErrorText(error));
      }
      state = new NamedState;
      state->path = path;
      state->fd = fd;
      table.states[path] = state;
    }
    ++state->users;
  }

  auto mutex = std::unique_ptr<NamedMutex>(new NamedMutex);
  mutex->impl_ = std::make_unique<Impl>();
  mutex->impl_->name = name;
  mutex->impl_->state = state;
  if (initiallyOwned && !mutex->Wait(kInfinite)) return Status::IoError(path + ": cannot lock");
  *out = std::move(mutex);
  return Status::Ok();
}

NamedMutex::~NamedMutex() {
  if (!impl_) return;
  NamedState* state = impl_->state;
  NamedTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mu);
  if (--state->users > 0) return;
  // The last user: closing the file drops the lock if a thread still owns it.
  auto it = table.states.find(state->path);
  if (it != table.states.end() && it->second == state) table.states.erase(it);
  if (state->fd >= 0) ::close(state->fd);
  delete state;
}

const std::string& NamedMutex::name() const { return impl_->name; }

bool NamedMutex::Wait(std::chrono::milliseconds timeout) {
  NamedState& state = *impl_->state;
  const bool limited = timeout.count() >= 0;
  const auto deadline = limited ? SteadyClock::now() + timeout : SteadyClock::time_point::max();
  {
    std::unique_lock<std::mutex> lock(state.own.mu);
    bool recursive;
    if (!state.own.Acquire(lock, timeout, &recursive)) return false;
    if (recursive) {
      ++state.own.count;
      return true;
    }
    // This thread now owns the state (count 0 until the file is locked); other
    // threads keep waiting meanwhile.
  }
  const bool locked = LockFile(state.fd, limited, deadline);
  std::lock_guard<std::mutex> lock(state.own.mu);
  if (!locked) {
    state.own.Free();
    return false;
  }
  state.own.count = 1;
  return true;
}

void NamedMutex::Release() {
  NamedState& state = *impl_->state;
  std::lock_guard<std::mutex> lock(state.own.mu);
  if (state.own.owner != CurrentThreadId() || state.own.count == 0) return;
  if (--state.own.count == 0) {
    ::flock(state.fd, LOCK_UN);
    state.own.Free();
  }
}

}  // namespace orv::platform
