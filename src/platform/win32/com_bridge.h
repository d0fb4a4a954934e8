// Between the platform's automation objects and variants (automation.h) and the
// system's COM ones, for the Win32 backend's automation (client) and com_server
// (server) files. Include after "platform/win32/win32.h" and
// "platform/win32/com.h".
//
//   WrapComDispatch: a system ::IDispatch as a platform IDispatch. The wrapper
//     holds a reference of its own to the system object; its GetIDsOfNames
//     passes the name as a BSTR, its Invoke passes the arguments as DISPPARAMS
//     (last argument first, as COM wants them; the platform gives them first
//     argument first) and converts the result back; HRESULTs are passed through
//     unchanged.
//   ExposeDispatch: a platform IDispatch as a system ::IDispatch (IUnknown and
//     IDispatch, no type information, positional arguments only). A wrapper made
//     by WrapComDispatch goes back as the system object it wraps.
//   ToVariant / FromVariant: I2, I4, BOOL, BSTR, DISPATCH and EMPTY; a
//     reference (VT_BYREF) to one of them is read through; VT_NULL and a null
//     DISPATCH read as EMPTY (nothing); any other type is DISP_E_TYPEMISMATCH.
#ifndef ORV_PLATFORM_WIN32_COM_BRIDGE_H_
#define ORV_PLATFORM_WIN32_COM_BRIDGE_H_

#include <atomic>
#include <cstdint>

#include "platform/automation.h"

namespace orv::platform {

// The IUnknown of a COM class of this library that serves one interface
// besides IUnknown (given by its IID): counted from one reference, deleted at
// its last Release.
template <class Interface>
class ComUnknown : public Interface {
 public:
  explicit ComUnknown(const IID& iid) : iid_(iid) {}

  ::HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComUnknown() = default;

 private:
  const IID& iid_;
  std::atomic<ULONG> refs_{1};
};

// Empty for a null pointer; adds its own reference otherwise.
DispatchPtr WrapComDispatch(::IDispatch* object);
// A new reference (the caller releases it); null for an empty pointer or when
// memory runs out.
::IDispatch* ExposeDispatch(const DispatchPtr& object);

// Fills `out`, which the caller has initialised (VariantInit) and clears.
HRESULT ToVariant(const Variant& in, VARIANT* out);
HRESULT FromVariant(const VARIANT& in, Variant* out);

// The objects of this library that ExposeDispatch made and COM still holds.
uint32_t ExposedObjects();

}  // namespace orv::platform

#endif  // ORV_PLATFORM_WIN32_COM_BRIDGE_H_
