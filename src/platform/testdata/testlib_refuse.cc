// A library whose entry point refuses the load. It appends "refuse attach" and
// (were it ever called) "refuse detach" to the file named by ORV_TESTLIB_LOG.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/export.h"
#include "platform/module.h"

ORV_EXPORT int ORV_WINAPI DllMain(void* module, uint32_t reason, void* reserved) {
  const char* path = std::getenv("ORV_TESTLIB_LOG");
  if (path != nullptr) {
    if (FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "refuse %s\n", reason == orv::platform::DLL_PROCESS_ATTACH ? "attach" : "detach");
      std::fclose(f);
    }
  }
  return reason == orv::platform::DLL_PROCESS_ATTACH ? 0 : 1;
}

ORV_EXPORT int TestlibRefuseFunction() { return 1; }
