// Modules: loading a library of this system, its entry point, its exports and
// its string resources.
//
// A library of this system has the entry point (export.h)
//   ORV_EXPORT int ORV_WINAPI DllMain(void* module, uint32_t reason, void* reserved)
// (reason 1 attach, 0 detach; non-zero = success). LoadLibrary loads the
// library, calls DllMain with attach and, when that answers 0, calls nothing
// more, unloads it and fails with Status::Refused. FreeLibrary calls DllMain with
// detach and unloads. A library without DllMain loads as a plain library.
// Failures: an empty name is InvalidArgument, a library that is not there
// NotFound, a file that is there but does not load IoError.
//
// Each library declares its exports by ordinal in one module-definition file
// (NAME.def: "EXPORTS", "name @ordinal") and its string table in one resource
// script (NAME.rc: a STRINGTABLE of id, "text" lines); cmake/OrvModuleDefinitions
// .cmake gives them to the library in the form its system reads.
//
// The POSIX backend (posix/module_posix.cc) dlopens the library and keeps the
// reference counts and the entry-point calls of Windows itself.
//   Names: a path in Windows form ("C:\Orv\LdHook.dll", "Z:\opt\x.so") is
//   mapped to the host (paths.h); a host path is used as it is. For a name
//   ending in ".dll" the loader tries, in the same directory, the name with
//   ".dll" replaced by ".so", then "lib" + that, then the name itself; each
//   looked up without regard to letter case when the exact name is missing. A
//   bare name (no directory) is looked up in the directory of the calling
//   library's file and then by the host's rules.
//   Ordinals: the library exports the table generated from its .def,
//     extern "C" const OrvOrdinalEntry OrvOrdinals[]   (ended by {0, nullptr});
//   GetProcAddress(module, ordinal) is the symbol listed for that ordinal.
//   String resources: the library exports the table generated from its .rc,
//     extern "C" const OrvStringResource OrvStringResources[]  (ended by {0, nullptr});
//   LoadString(module, id) looks it up in the module given.
//
// The Win32 backend (win32/module_win32.cc) is the system's loader: LoadLibraryExW
// (a path as given, a bare name by the system's search; a DllMain answering 0
// makes it fail with ERROR_DLL_INIT_FAILED), FreeLibrary, GetProcAddress by name
// and by ordinal (the .def is given to the linker), GetModuleFileNameW (the host
// path is the same name), GetModuleHandleExW for ModuleOfAddress, and LoadStringW
// of the RT_STRING resources windres compiled from the .rc, as UTF-8.
//
// A null module stands for the program itself (its own string table, its file).
#ifndef ORV_PLATFORM_MODULE_H_
#define ORV_PLATFORM_MODULE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/export.h"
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

using DllMainFn = int(ORV_WINAPI*)(void* module, uint32_t reason, void* reserved);

// An opaque module handle (what DllMain receives as `module`).
using ModuleHandle = void*;

Status LoadLibrary(const std::string& name, ModuleHandle* out);
void FreeLibrary(ModuleHandle module);
// The export named `name`, or null.
void* GetProcAddress(ModuleHandle module, const char* name);
// The export listed for `ordinal`, or null.
void* GetProcAddress(ModuleHandle module, uint32_t ordinal);
// The module's file name in Windows form (see paths.h; on Windows the system's
// name for it); empty when unknown.
std::string GetModuleFileName(ModuleHandle module);
// The host path of the module's file (on Windows the same as GetModuleFileName);
// empty when unknown.
std::string GetModuleHostPath(ModuleHandle module);
// The module that contains `address` (e.g. a function of the caller's library).
ModuleHandle ModuleOfAddress(const void* address);

// Copies string resource `id` of `module` into buf as UTF-8 (at most size − 1
// bytes and a NUL, never part of a character) and returns the number of bytes
// copied; 0 when absent.
int LoadString(ModuleHandle module, uint32_t id, char* buf, size_t size);

// The time a library's detach waits for threads of its own to end. On Windows
// the detaching thread holds the system's loader lock meanwhile, and a thread it
// waits for that entered the loader would wait for that lock in turn. So while
// a DetachScope lives, the other threads of the process stay out of the loader:
// FreeLibrary leaves the library loaded (until the process ends) and
// CoUninitialize (automation.h) leaves the thread's apartment to the system,
// which closes it as the thread ends. The detaching thread itself goes on as
// usual (the lock is its own). On POSIX, whose loader the platform keeps itself,
// nothing changes. One scope at a time in a process; it belongs to the thread
// that made it.
class DetachScope {
 public:
  DetachScope();
  ~DetachScope();
  DetachScope(const DetachScope&) = delete;
  DetachScope& operator=(const DetachScope&) = delete;
};
// Whether a DetachScope of another thread than the caller lives now.
bool InAnotherThreadsDetach();

}  // namespace orv::platform

#endif  // ORV_PLATFORM_MODULE_H_
