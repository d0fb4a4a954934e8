// A library that runs a thread of its own from attach to detach, as the
// provider does: its entry point starts a thread with a message queue (waiting
// at most half a second for it) and, at detach, quits and joins it. On Windows
// both happen under the system's loader lock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/export.h"
#include "platform/module.h"
#include "platform/queue_thread.h"
#include "platform/thread.h"

namespace {

std::unique_ptr<orv::platform::Thread> g_thread;
std::atomic<int> g_messages{0};

void Loop() {
  orv::platform::Message msg;
  while (orv::platform::GetMessage(&msg)) g_messages.fetch_add(1);
}

}  // namespace

ORV_EXPORT int ORV_WINAPI DllMain(void* /*module*/, uint32_t reason, void* /*reserved*/) {
  if (reason == orv::platform::DLL_PROCESS_ATTACH)
    return orv::platform::StartThreadWithQueue(64 * 1024, Loop, &g_thread, std::chrono::milliseconds(500)).ok() ? 1 : 0;
  if (reason == orv::platform::DLL_PROCESS_DETACH) {
    orv::platform::QuitAndJoin(g_thread.get());
    g_thread.reset();
  }
  return 1;
}

// Posts a message to the thread, as the provider's entry points do (through
// this library's own queues): 1 when the queue took it.
ORV_EXPORT int TestlibThreadPost() {
  return g_thread && orv::platform::PostThreadMessage(g_thread->id(), 0x2000, 0, 0) ? 1 : 0;
}
// How many messages other than the quit the thread has taken.
ORV_EXPORT int TestlibThreadMessages() { return g_messages.load(); }
