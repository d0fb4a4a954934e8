// ComServer on Win32: the class factory that DllGetClassObject hands out and
// the answer of DllCanUnloadNow (com_server.h). A factory is made for each
// request and remembers the CLSID it was asked for; its CreateInstance asks the
// library's OrvCreateObject for the object and shows it to COM
// (win32/com_bridge.h).
#include "platform/win32/win32.h"
#include "platform/win32/com.h"

#include <atomic>
#include <new>
#include <string>

#include "platform/com_server.h"
#include "platform/dispatch_object.h"
#include "platform/win32/com_bridge.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

// Hands class factories to COM and tells it whether the library may be unloaded.
// ComServerGetClassObject stores the creator callback and the CLSID's text in a ClassFactory,
// whose CreateInstance later runs that callback and exposes the result. g_factories and g_locks,
// together with the counts of exposed and live platform objects, decide the answer of
// ComServerCanUnloadNow.
std::atomic<uint32_t> g_factories{0};
// Kept apart from the factory count because a lock outlives the factory it was taken through and
// may be undone through another one.
std::atomic<int32_t> g_locks{0};

class ClassFactory final : public ComUnknown<IClassFactory> {
 public:
  ClassFactory(ObjectCreator create, std::string clsid)
      : ComUnknown(IID_IClassFactory), create_(create), clsid_(std::move(clsid)) {
    g_factories.fetch_add(1, std::memory_order_relaxed);
  }

  ::HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IDispatch* made = nullptr;
    HRESULT hr = E_FAIL;
    try {
      hr = create_(clsid_.c_str(), &made);
    } catch (...) {
      hr = E_FAIL;
    }
    // Adopted before hr is checked, so that an object delivered along with a failure code has an
    // owner too.
    DispatchPtr object = DispatchPtr::Adopt(made);
    if (!Succeeded(hr)) return hr;
    if (!object) return E_FAIL;
    ::IDispatch* exposed = ExposeDispatch(object);
    if (!exposed) return E_OUTOFMEMORY;
    // A new ExposedObject starts at one reference. Success raises it to two and the Release leaves
    // the client's one; with an unsupported iid the Release destroys it.
    hr = exposed->QueryInterface(iid, out);
    exposed->Release();
    return hr;
  }

  ::HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    g_locks.fetch_add(lock ? 1 : -1, std::memory_order_acq_rel);
    return S_OK;
  }

 private:
  ~ClassFactory() override { g_factories.fetch_sub(1, std::memory_order_acq_rel); }

  ObjectCreator create_;
  std::string clsid_;
};

}  // namespace

HRESULT ComServerGetClassObject(ObjectCreator create, const void* clsid, const void* iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!create || !clsid || !iid) return E_INVALIDARG;
  // A GUID in braces takes 38 characters plus the terminating null, so 40 is enough.
  wchar_t text[40] = {};
  if (::StringFromGUID2(*static_cast<const GUID*>(clsid), text, 40) == 0) return E_INVALIDARG;
  ClassFactory* factory = nullptr;
  try {
    factory = new ClassFactory(create, Narrow(text));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The same pattern as in CreateInstance: if the interface is refused, the Release below deletes
  // the factory.
  const HRESULT hr = factory->QueryInterface(*static_cast<const IID*>(iid), out);
  factory->Release();
  return hr;
}

HRESULT ComServerCanUnloadNow() {
  const bool busy = ExposedObjects() > 0 || g_factories.load(std::memory_order_acquire) > 0 ||
                    g_locks.load(std::memory_order_acquire) > 0 || DispatchObject::LiveObjects() > 0;
  return busy ? S_FALSE : S_OK;
}

}  // namespace orv::platform
