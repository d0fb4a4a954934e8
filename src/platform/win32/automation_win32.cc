// Automation on Win32: the system's COM. A thread is initialised as a
// single-threaded apartment; objects are made by ProgID (CLSIDFromProgID, then
// CoCreateInstance of an in-process server asked for IDispatch) and called
// through the system's IDispatch (win32/com_bridge.h). The system loads and
// unloads the server libraries (DllGetClassObject, DllCanUnloadNow).
#include "platform/win32/win32.h"
#include "platform/win32/com.h"

#include <string>

#include "platform/automation.h"
#include "platform/module.h"
#include "platform/win32/com_bridge.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

// How many times the calling thread initialised COM through this layer without
// uninitialising it again: a surplus uninitialise does nothing, as on POSIX.
thread_local uint32_t t_initCount = 0;

}  // namespace

// COM's own libraries stay loaded for the rest of the process once a thread
// of ours has used them. A thread of a library being unloaded leaves its
// apartment to its own end (CoUninitialize), which comes after the library is
// gone: the apartment then closes in COM's code, and that code must still be
// there when the last server library it unloads was the last to import it.
namespace {
void PinCom() {
  static const bool pinned = [] {
    HMODULE m = nullptr;
    bool ok = true;
    for (const wchar_t* name : {L"combase.dll", L"ole32.dll", L"oleaut32.dll"})
      ok = ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &m) && ok;
    return ok;
  }();
  (void)pinned;
}
}  // namespace

HRESULT CoInitialize() {
  PinCom();
  const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (Succeeded(hr)) ++t_initCount;
  return hr;
}

void CoUninitialize() {
  if (t_initCount == 0) return;
  --t_initCount;
  // The system's CoUninitialize unloads server libraries: during another
  // thread's detach (module.h) the apartment is left for the thread's end.
  if (InAnotherThreadsDetach()) return;
  ::CoUninitialize();
}

HRESULT CoCreateInstance(const std::string& progId, DispatchPtr* out) {
  if (!out) return E_INVALIDARG;
  out->Reset();
  // A thread without an apartment: the system's own answer, before the ProgID
  // is looked at (CLSIDFromProgID itself would answer without one).
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  HRESULT hr = ::CoGetApartmentType(&type, &qualifier);
  if (!Succeeded(hr)) return hr;

  if (progId.empty()) return REGDB_E_CLASSNOTREG;
  CLSID clsid{};
  hr = ::CLSIDFromProgID(Wide(progId).c_str(), &clsid);
  // The system says a ProgID it has no key for is an invalid class string; for
  // the provider that is a class that is not registered.
  if (hr == CO_E_CLASSSTRING) return REGDB_E_CLASSNOTREG;
  if (!Succeeded(hr)) return hr;

  ::IDispatch* object = nullptr;
  hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
  if (!Succeeded(hr)) {
    if (object) object->Release();
    return hr;
  }
  if (!object) return E_FAIL;
  *out = WrapComDispatch(object);
  object->Release();
  return S_OK;
}

}  // namespace orv::platform
