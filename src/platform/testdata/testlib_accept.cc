// A library that accepts its load. Its entry point appends "accept attach <handle>"
// and "accept detach <handle>" to the file named by ORV_TESTLIB_LOG; it lists two
// exports by ordinal (testlib_accept.def) and carries a string table
// (testlib_accept.rc). TestlibAcceptState tells whether the attach has completed.
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/export.h"
#include "platform/module.h"

namespace {

void Record(const char* event, void* module) {
  const char* path = std::getenv("ORV_TESTLIB_LOG");
  if (path == nullptr) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "accept %s %p\n", event, module);
    std::fclose(f);
  }
}

enum State { kDetached = 0, kAttaching = 1, kAttached = 2 };
std::atomic<int> g_state{kDetached};

}  // namespace

ORV_EXPORT int ORV_WINAPI DllMain(void* module, uint32_t reason, void* reserved) {
  if (reason == orv::platform::DLL_PROCESS_ATTACH) {
    g_state = kAttaching;
    // Give other threads every chance to use the library before the attach has
    // answered, which the loader must not let them do.
    for (int i = 0; i < 200; ++i) sched_yield();
    Record("attach", module);
    g_state = kAttached;
  } else {
    Record("detach", module);
    g_state = kDetached;
  }
  return 1;
}

// 2 once attached, 1 during the attach, 0 otherwise.
ORV_EXPORT int TestlibAcceptState() { return g_state; }

ORV_EXPORT int TestlibAcceptFirst() { return 1; }
ORV_EXPORT int TestlibAcceptSecond() { return 2; }
