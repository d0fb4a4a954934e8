// ComServer: what a server library of this system (one that makes automation
// objects through its OrvCreateObject export, automation.h) needs to be an
// in-process COM server where automation is the system's COM (Win32): a class
// factory per CLSID asked for, whose objects are the library's own, each shown
// to COM as a real IDispatch (IUnknown and IDispatch, no type information; the
// variants of automation.h converted both ways), and the answer of
// DllCanUnloadNow.
//
// A server library states its entry points once, after its OrvCreateObject:
//
//   ORV_EXPORT int32_t OrvCreateObject(const char* clsid, orv::platform::IDispatch** out) { ... }
//   ORV_COM_SERVER_EXPORTS(OrvCreateObject)
//
// On Win32 that defines DllGetClassObject (the CLSID in its registry form,
// "{XXXXXXXX-XXXX-...}" in capitals, is what OrvCreateObject receives; a class
// the library does not serve is refused by OrvCreateObject's own answer when an
// object is asked for) and DllCanUnloadNow. On POSIX, where automation loads the
// library itself and calls OrvCreateObject, it defines DllCanUnloadNow only.
// The library is registered as on Windows:
//   HKEY_CLASSES_ROOT\<ProgID>\CLSID                  @="{...}"
//   HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32      @="<the library's path>"
//                                                     "ThreadingModel"="Apartment"
// (on i686 the entry points are __stdcall; every DLL of the i686 build exports
// plain names, cmake/mingw-w64-i686.cmake).
//
// Ownership: COM holds the factories and the objects it was given; each holds
// one reference to the library's object it shows. DllCanUnloadNow answers S_OK
// only when no such object, no factory, no server lock and no object of the
// library's DispatchObject count is alive.
#ifndef ORV_PLATFORM_COM_SERVER_H_
#define ORV_PLATFORM_COM_SERVER_H_

#include <cstdint>

#include "platform/automation.h"
#include "platform/export.h"

namespace orv::platform {

// The OrvCreateObject of a server library.
using ObjectCreator = int32_t (*)(const char* clsid, IDispatch** out);

// DllGetClassObject of a library whose objects `create` makes: `clsid` and `iid`
// point to the system's GUIDs, `out` receives the factory's interface `iid`.
// Fails on POSIX, which has no class factories.
HRESULT ComServerGetClassObject(ObjectCreator create, const void* clsid, const void* iid, void** out);
// DllCanUnloadNow: S_OK when nothing of the library is alive, S_FALSE otherwise.
HRESULT ComServerCanUnloadNow();

}  // namespace orv::platform

#if defined(_WIN32)
// The DLL's export table holds the two entry points (and whatever else the
// library marks for export), not every symbol of the library.
#define ORV_COM_ENTRY __declspec(dllexport) __stdcall
#define ORV_COM_SERVER_EXPORTS(create)                                                                 \
  ORV_EXPORT int32_t ORV_COM_ENTRY DllGetClassObject(const void* clsid, const void* iid, void** out) { \
    return ::orv::platform::ComServerGetClassObject(&create, clsid, iid, out);                         \
  }                                                                                                     \
  ORV_EXPORT int32_t ORV_COM_ENTRY DllCanUnloadNow() { return ::orv::platform::ComServerCanUnloadNow(); }
#else
#define ORV_COM_SERVER_EXPORTS(create) \
  ORV_EXPORT int32_t DllCanUnloadNow() { return ::orv::platform::ComServerCanUnloadNow(); }
#endif

#endif  // ORV_PLATFORM_COM_SERVER_H_
