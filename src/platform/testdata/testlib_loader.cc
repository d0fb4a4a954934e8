// A library that loads other libraries through its own copy of the loader, so
// that a bare name is looked up in this library's folder.
#include "platform/export.h"
#include "platform/module.h"

ORV_EXPORT int TestlibLoaderLoad(const char* name, void** module) {
  return static_cast<int>(orv::platform::LoadLibrary(name, module).code());
}

ORV_EXPORT void TestlibLoaderFree(void* module) { orv::platform::FreeLibrary(module); }
