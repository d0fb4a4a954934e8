// ORV_EXPORT marks a symbol that a library of this system exports (all others
// are hidden): the entry point, the exported functions, the ordinal and string
// tables. On Windows it is dllexport; a library's ordinals come from its
// module-definition file (NAME.def, cmake/OrvModuleDefinitions.cmake) there.
//
// ORV_WINAPI (util/calling_convention.h) is the Windows API's calling
// convention, which every export of a library of this system uses, the entry
// point first: stdcall on 32-bit Windows, the default everywhere else. Every
// library's entry point is declared
//   ORV_EXPORT int ORV_WINAPI DllMain(void* module, uint32_t reason, void* reserved)
// so that the same source is the entry point on both systems. On 32-bit
// Windows a stdcall name is decorated (_orv_Receive@4); every DLL of this
// system is linked so that it exports the plain name its .def lists
// (cmake/mingw-w64-i686.cmake).
#ifndef ORV_PLATFORM_EXPORT_H_
#define ORV_PLATFORM_EXPORT_H_

#include "util/calling_convention.h"

#if defined(_WIN32)
#define ORV_EXPORT extern "C" __declspec(dllexport)
// The tables are what the POSIX loader reads in place of the ordinals and
// string resources a Windows library carries; a Windows library exports them
// like any data (no section of their own is needed).
#define ORV_EXPORT_TABLE ORV_EXPORT
#else
#define ORV_EXPORT extern "C" __attribute__((visibility("default")))
// ORV_EXPORT_TABLE marks the exported tables OrvOrdinals and OrvStringResources.
// Every library has them under the same names, so they are left out of
// AddressSanitizer's one-definition check: a program that exports its own table
// and loads a library with another would otherwise be stopped for an
// "odr-violation". GCC's sanitizer skips globals in a section of their own;
// clang's needs the attribute.
#if defined(__clang__)
#define ORV_TABLE_NO_ASAN __attribute__((no_sanitize("address")))
#else
#define ORV_TABLE_NO_ASAN
#endif
#define ORV_EXPORT_TABLE ORV_EXPORT ORV_TABLE_NO_ASAN __attribute__((section(".data.rel.ro.orv_tables")))
#endif

#endif  // ORV_PLATFORM_EXPORT_H_
