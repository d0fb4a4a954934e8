// The two wrappers and the variant conversions between the platform's
// automation and the system's COM (com_bridge.h).
#include "platform/win32/win32.h"
#include "platform/win32/com.h"

#include <atomic>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/com_bridge.h"

namespace orv::platform {

namespace {

// Carries automation calls both ways between platform objects and system COM objects. ComDispatch
// sends platform calls out: arguments go through ToVariant and the answer returns through
// FromVariant. ExposedObject serves COM callers, so there the two conversions swap roles. The
// conversions themselves call ExposeDispatch and WrapComDispatch for object values, so objects
// passed as arguments or results are bridged too. g_exposed counts the live ExposedObject
// instances, which ExposedObjects reports.
std::atomic<uint32_t> g_exposed{0};

// The cast relies on wchar_t being 16 bits wide, as it is on Windows. The explicit length keeps
// null characters inside a BSTR.
std::u16string FromWide(const wchar_t* text, size_t length) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text), length) : std::u16string();
}

// A system automation object seen through the platform's interface. Reference
// counted; holds one reference to the system object until its last Release.
class ComDispatch final : public IDispatch {
 public:
  // `object` must not be null, which WrapComDispatch checks first. The reference taken here is
  // given back in the destructor.
  explicit ComDispatch(::IDispatch* object) : object_(object) { object_->AddRef(); }

  ::IDispatch* object() const { return object_; }

  uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override {
    // fetch_sub returns the old count, hence the minus one: 1 becomes 0 and the wrapper goes.
    // Acquire-release ordering makes other threads' earlier use of the wrapper visible before the
    // delete.
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetIDsOfNames(const std::u16string& name, DISPID* id) override {
    if (!id) return E_INVALIDARG;
    BSTR text = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(name.data()), static_cast<UINT>(name.size()));
    if (!text) return E_OUTOFMEMORY;
    LPOLESTR names[1] = {text};
    ::DISPID found = DISPID_UNKNOWN;
    const HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &found);
    ::SysFreeString(text);
    // The caller's id is written on success only.
    if (Succeeded(hr)) *id = found;
    return hr;
  }

  HRESULT Invoke(DISPID id, uint16_t flags, const Variant* args, uint32_t argc, Variant* result) override {
    if (result) *result = Variant();
    if (argc > 0 && !args) return E_INVALIDARG;
    try {
      // COM takes the arguments last first.
      std::vector<VARIANT> reversed(argc);
      // Each element must be a valid VARIANT before converting starts, because the clearing loop
      // below also visits those that a failed conversion left unfilled.
      for (VARIANT& v : reversed) ::VariantInit(&v);
      HRESULT hr = S_OK;
      // With three arguments, args[0] lands in reversed[2] and args[2] in reversed[0]. The first
      // failure ends the loop, and the object is then not called.
      for (uint32_t i = 0; i < argc && Succeeded(hr); ++i) hr = ToVariant(args[i], &reversed[argc - 1 - i]);
      VARIANT answer;
      ::VariantInit(&answer);
      if (Succeeded(hr)) {
        DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, argc, 0};
        // The called object may hand over strings in here, which the caller has to free.
        // SysFreeString accepts null, so no check of the outcome is needed; only the HRESULT is
        // passed on.
        EXCEPINFO exception{};
        UINT argError = 0;
        hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &answer, &exception, &argError);
        ::SysFreeString(exception.bstrSource);
        ::SysFreeString(exception.bstrDescription);
        ::SysFreeString(exception.bstrHelpFile);
      }
      for (VARIANT& v : reversed) ::VariantClear(&v);
      if (Succeeded(hr) && result) {
        // If the answer has an unsupported type such as VT_R8, *result keeps the empty value set
        // at the start and the caller gets DISP_E_TYPEMISMATCH.
        Variant converted;
        hr = FromVariant(answer, &converted);
        if (Succeeded(hr)) *result = std::move(converted);
      }
      ::VariantClear(&answer);
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  ~ComDispatch() override { object_->Release(); }

  std::atomic<uint32_t> refs_{1};
  ::IDispatch* object_;
};

// A platform automation object shown to COM. Reference counted by COM; holds
// one reference to the platform object until its last Release.
class ExposedObject final : public ComUnknown<::IDispatch> {
 public:
  // The base class keeps a reference to the IID, not a copy, so it must be given one that outlives
  // the object, as the global IID_IDispatch does.
  explicit ExposedObject(DispatchPtr object) : ComUnknown(IID_IDispatch), object_(std::move(object)) {
    g_exposed.fetch_add(1, std::memory_order_relaxed);
  }

  ::HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }

  // The first name is the member's; further names would be named arguments,
  // which the platform's objects do not take.
  ::HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                            ::DISPID* ids) override {
    if (!::IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (count == 0 || !names || !ids) return E_INVALIDARG;
    // Filled before the lookup so that failed names read as unknown. For the names "SUBTRACT" and
    // "first", where the object knows the first as 1, ids becomes {1, DISPID_UNKNOWN} and the
    // result is DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    try {
      const wchar_t* name = names[0];
      DISPID id = DISPID_UNKNOWN;
      HRESULT hr = object_->GetIDsOfNames(FromWide(name, name ? ::wcslen(name) : 0), &id);
      if (!Succeeded(hr)) return hr;
      ids[0] = id;
      return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  ::HRESULT STDMETHODCALLTYPE Invoke(::DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argError) override {
    // Initialised rather than cleared, since an out parameter may arrive with arbitrary contents.
    // Every early return below then leaves a valid, empty VARIANT.
    if (result) ::VariantInit(result);
    if (!::IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!params) return E_INVALIDARG;
    // A property put names its value DISPID_PROPERTYPUT; the objects have no
    // such member, which they say themselves. Other named arguments are not
    // taken.
    const bool put = params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
                     params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    // A put goes on with its value treated as an ordinary positional argument.
    if (params->cNamedArgs > 0 && !put) return DISP_E_NONAMEDARGS;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    try {
      const uint32_t argc = params->cArgs;
      std::vector<Variant> args(argc);
      for (uint32_t i = 0; i < argc; ++i) {
        // For Subtract(10, 3) COM passes rgvarg = {3, 10}, so i = 0 reads position 1 and gets 10.
        // A bad type in the second argument is reported to the caller as position 0.
        const UINT position = argc - 1 - i;  // COM's index of the i-th argument
        const HRESULT hr = FromVariant(params->rgvarg[position], &args[i]);
        if (!Succeeded(hr)) {
          if (argError) *argError = position;
          return hr;
        }
      }
      Variant answer;
      // The object is given a place for its answer even when the COM caller wants none.
      HRESULT hr = object_->Invoke(id, flags, args.empty() ? nullptr : args.data(), argc, &answer);
      if (hr == DISP_E_EXCEPTION && exception) {
        *exception = EXCEPINFO{};
        exception->scode = E_FAIL;
      }
      // The method has already run here, so a failure from this conversion does not mean that the
      // call had no effect.
      if (Succeeded(hr) && result) hr = ToVariant(answer, result);
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  ~ExposedObject() override { g_exposed.fetch_sub(1, std::memory_order_acq_rel); }

  DispatchPtr object_;
};

}  // namespace

DispatchPtr WrapComDispatch(::IDispatch* object) {
  if (!object) return DispatchPtr();
  // This `new` can throw, unlike the one in ExposeDispatch; the Invoke methods, which get here
  // through FromVariant, turn bad_alloc into E_OUTOFMEMORY.
  return DispatchPtr::Adopt(new ComDispatch(object));
}

::IDispatch* ExposeDispatch(const DispatchPtr& object) {
  if (!object) return nullptr;
  // Unwrapping gives COM back its own object instead of a wrapper around a wrapper. The AddRef
  // supplies the reference that the caller will release.
  if (auto* wrapper = dynamic_cast<ComDispatch*>(object.get())) {
    wrapper->object()->AddRef();
    return wrapper->object();
  }
  return new (std::nothrow) ExposedObject(object);
}

// `out` is overwritten without being cleared, so it must not own anything on entry. The type is
// set only once the value is ready, so a failure leaves `out` as it was.
HRESULT ToVariant(const Variant& in, VARIANT* out) {
  switch (in.vt()) {
    case VT_EMPTY:
      V_VT(out) = ::VT_EMPTY;
      return S_OK;
    case VT_I2:
      V_VT(out) = ::VT_I2;
      V_I2(out) = static_cast<SHORT>(in.intValue());
      return S_OK;
    case VT_I4:
      V_VT(out) = ::VT_I4;
      V_I4(out) = in.intValue();
      return S_OK;
    case VT_BOOL:
      V_VT(out) = ::VT_BOOL;
      // VARIANT_TRUE is -1, not 1, so the bool cannot be stored directly.
      V_BOOL(out) = in.boolValue() ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case VT_BSTR: {
      const std::u16string& text = in.bstr();
      BSTR copy = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
      if (!copy) return E_OUTOFMEMORY;
      V_VT(out) = ::VT_BSTR;
      V_BSTR(out) = copy;
      return S_OK;
    }
    case VT_DISPATCH: {
      ::IDispatch* object = ExposeDispatch(in.dispatch());
      // A null result is an error only if there was an object to expose; an empty pointer becomes
      // a null VT_DISPATCH.
      if (!object && in.dispatch()) return E_OUTOFMEMORY;
      V_VT(out) = ::VT_DISPATCH;
      V_DISPATCH(out) = object;
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT FromVariant(const VARIANT& in, Variant* out) {
  if (V_VT(&in) & ::VT_BYREF) {
    VARIANT value;
    ::VariantInit(&value);
    // Follows the reference and puts a copy in `value`: VT_I4 | VT_BYREF pointing at 10 becomes a
    // plain VT_I4 of 10. A copy that is still a reference is refused, so the recursion goes one
    // level deep at most.
    HRESULT hr = ::VariantCopyInd(&value, const_cast<VARIANT*>(&in));  // reads `in` only
    if (Succeeded(hr)) hr = (V_VT(&value) & ::VT_BYREF) ? DISP_E_TYPEMISMATCH : FromVariant(value, out);
    ::VariantClear(&value);
    return hr;
  }
  switch (V_VT(&in)) {
    case ::VT_EMPTY:
    case ::VT_NULL:
      *out = Variant();
      return S_OK;
    case ::VT_I2:
      *out = Variant::I2(V_I2(&in));
      return S_OK;
    case ::VT_I4:
      *out = Variant::I4(V_I4(&in));
      return S_OK;
    case ::VT_BOOL:
      *out = Variant::Bool(V_BOOL(&in) != VARIANT_FALSE);
      return S_OK;
    // SysStringLen gives 0 for a null BSTR, which therefore reads as an empty string.
    case ::VT_BSTR:
      *out = Variant::Bstr(FromWide(V_BSTR(&in), ::SysStringLen(V_BSTR(&in))));
      return S_OK;
    // The wrapper takes its own reference, so the source VARIANT can be cleared afterwards.
    case ::VT_DISPATCH:
      *out = V_DISPATCH(&in) ? Variant::Dispatch(WrapComDispatch(V_DISPATCH(&in))) : Variant();
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

uint32_t ExposedObjects() { return g_exposed.load(std::memory_order_acquire); }

}  // namespace orv::platform
