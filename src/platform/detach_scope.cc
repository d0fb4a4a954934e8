// DetachScope (module.h): which thread, if any, is detaching a library now.
#include <atomic>

#include "platform/module.h"
#include "platform/thread.h"

namespace orv::platform {

namespace {

std::atomic<bool> g_detaching{false};
std::atomic<ThreadId> g_detachingThread{};

}  // namespace

DetachScope::DetachScope() {
  g_detachingThread.store(CurrentThreadId(), std::memory_order_relaxed);
  g_detaching.store(true, std::memory_order_release);
}

DetachScope::~DetachScope() { g_detaching.store(false, std::memory_order_release); }

bool InAnotherThreadsDetach() {
  return g_detaching.load(std::memory_order_acquire) &&
         g_detachingThread.load(std::memory_order_relaxed) != CurrentThreadId();
}

}  // namespace orv::platform
