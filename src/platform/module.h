// Modules: loading a library of this system, its entry point, its exports and
// its string resources.
//
// A library of this system exports
//   extern "C" int DllMain(void* module, uint32_t reason, void* reserved)
// (reason 1 attach, 0 detach; non-zero = success). LoadLibrary dlopens the
// library, calls DllMain with attach and, when that answers 0, calls nothing more,
// unloads it and fails with Status::Refused. FreeLibrary calls DllMain with detach
// and unloads. A library without DllMain loads as a plain shared object.
//
// Names: a path in Windows form ("C:\\Orv\\LdHook.dll", "Z:\\opt\\x.so") is mapped
// to the host (paths.h); a host path is used as it is. For a name ending in
// ".dll" the loader tries, in the same directory, the name with ".dll" replaced by
// ".so", then "lib" + that, then the name itself; each looked up without regard to
// letter case when the exact name is missing. A bare name (no directory) is looked
// up in the directory of the calling library's file and then by the host's rules.
//
// Ordinals: a library lists its exports by ordinal in the exported table
//   extern "C" const OrvOrdinalEntry OrvOrdinals[]   (ended by {0, nullptr});
// GetProcAddress(module, ordinal) is the symbol listed for that ordinal.
//
// String resources: a library's string table is the exported table
//   extern "C" const OrvStringResource OrvStringResources[]  (ended by {0, nullptr});
// LoadString(module, id) looks it up in the module given.
#ifndef ORV_PLATFORM_MODULE_H_
#define ORV_PLATFORM_MODULE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/status.h"

extern "C" {
struct OrvOrdinalEntry {
  uint32_t ordinal;
  const char* name;
};
struct OrvStringResource {
  uint32_t id;
  const char* text;
};
}

namespace orv::platform {

inline constexpr uint32_t DLL_PROCESS_DETACH = 0;
inline constexpr uint32_t DLL_PROCESS_ATTACH = 1;

using DllMainFn = int (*)(void* module, uint32_t reason, void* reserved);

// An opaque module handle (what DllMain receives as `module`).
using ModuleHandle = void*;

Status LoadLibrary(const std::string& name, ModuleHandle* out);
void FreeLibrary(ModuleHandle module);
// The export named `name`, or null.
void* GetProcAddress(ModuleHandle module, const char* name);
// The export listed for `ordinal`, or null.
void* GetProcAddress(ModuleHandle module, uint32_t ordinal);
// The module's file name in Windows form (see paths.h); empty when unknown.
std::string GetModuleFileName(ModuleHandle module);
// The host path of the module's file; empty when unknown.
std::string GetModuleHostPath(ModuleHandle module);
// The module that contains `address` (e.g. a function of the caller's library).
ModuleHandle ModuleOfAddress(const void* address);

// Copies string resource `id` of `module` into buf (at most size − 1 characters
// and a NUL) and returns the number of characters copied; 0 when absent.
int LoadString(ModuleHandle module, uint32_t id, char* buf, size_t size);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_MODULE_H_
