// Automation: late-bound objects called by dispatch ID or by a name looked up at
// the call, with the variants the provider uses (I2, I4, BOOL, BSTR, DISPATCH,
// EMPTY).
//
// On Win32 this is the system's COM (win32/automation_win32.cc): a thread is
// initialised as a single-threaded apartment, objects are made by the system
// from in-process servers (com_server.h makes a library of this system one) and
// called through its IDispatch, and HRESULTs are the system's own. On POSIX
// (posix/automation_posix.cc) the same happens without COM:
//
// Objects are created by ProgID. The ProgID is resolved through the registry as
// on Windows:
//   [HKEY_CLASSES_ROOT\DTM.Application\CLSID]          @="{...}"
//   [HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32]     @="Z:\\...\\libLdConsole.so"
// The server library is loaded through the module loader (once per process, kept
// loaded until the last thread that initialised automation uninitialises it) and
// asked for the object through its export
//   extern "C" int32_t OrvCreateObject(const char* clsid, orv::platform::IDispatch** out)
// A library that also exports `extern "C" int32_t DllCanUnloadNow()` stays loaded
// at that point while it answers anything but S_OK (objects of it still alive).
// Arguments are passed in their natural order (first argument first).
#ifndef ORV_PLATFORM_AUTOMATION_H_
#define ORV_PLATFORM_AUTOMATION_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orv::platform {

using HRESULT = int32_t;
using DISPID = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8);
inline bool Succeeded(HRESULT hr) { return hr >= 0; }

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;

enum VarType : uint16_t { VT_EMPTY = 0, VT_I2 = 2, VT_I4 = 3, VT_BSTR = 8, VT_DISPATCH = 9, VT_BOOL = 11 };

class Variant;

// A late-bound object. Reference counted: AddRef/Release as in COM.
class IDispatch {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual HRESULT GetIDsOfNames(const std::u16string& name, DISPID* id) = 0;
  virtual HRESULT Invoke(DISPID id, uint16_t flags, const Variant* args, uint32_t argc, Variant* result) = 0;

 protected:
  virtual ~IDispatch() = default;
};

// Owns one reference to an IDispatch.
class DispatchPtr {
 public:
  DispatchPtr() = default;
  // Takes over a reference the caller already holds.
  static DispatchPtr Adopt(IDispatch* p) { DispatchPtr d; d.p_ = p; return d; }
  // Adds a reference of its own.
  explicit DispatchPtr(IDispatch* p) : p_(p) { if (p_) p_->AddRef(); }
  DispatchPtr(const DispatchPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  DispatchPtr(DispatchPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  DispatchPtr& operator=(DispatchPtr o) noexcept { std::swap(p_, o.p_); return *this; }
  ~DispatchPtr() { Reset(); }
  void Reset() { if (p_) std::exchange(p_, nullptr)->Release(); }
  IDispatch* get() const { return p_; }
  IDispatch* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Gives up the reference to the caller.
  IDispatch* Detach() { return std::exchange(p_, nullptr); }

 private:
  IDispatch* p_ = nullptr;
};

class Variant {
 public:
  Variant() = default;
  static Variant I2(int16_t v) { Variant x; x.vt_ = VT_I2; x.i_ = v; return x; }
  static Variant I4(int32_t v) { Variant x; x.vt_ = VT_I4; x.i_ = v; return x; }
  static Variant Bool(bool v) { Variant x; x.vt_ = VT_BOOL; x.i_ = v ? -1 : 0; return x; }
  static Variant Bstr(std::u16string v) { Variant x; x.vt_ = VT_BSTR; x.s_ = std::move(v); return x; }
  static Variant Dispatch(DispatchPtr v) { Variant x; x.vt_ = VT_DISPATCH; x.d_ = std::move(v); return x; }

  VarType vt() const { return vt_; }
  bool isEmpty() const { return vt_ == VT_EMPTY; }
  // Integer value of I2, I4 and BOOL (VARIANT_TRUE is -1); 0 otherwise.
  int32_t intValue() const { return (vt_ == VT_I2 || vt_ == VT_I4 || vt_ == VT_BOOL) ? i_ : 0; }
  bool boolValue() const { return intValue() != 0; }
  const std::u16string& bstr() const { return s_; }
  const DispatchPtr& dispatch() const { return d_; }

 private:
  VarType vt_ = VT_EMPTY;
  int32_t i_ = 0;
  std::u16string s_;
  DispatchPtr d_;
};

// Per-thread initialisation; CoCreateInstance fails with CO_E_NOTINITIALIZED on
// a thread that has not called CoInitialize.
HRESULT CoInitialize();
void CoUninitialize();
// Creates the object registered for `progId`; REGDB_E_CLASSNOTREG when the
// registry does not know it, CO_E_DLLNOTFOUND when its library does not load.
HRESULT CoCreateInstance(const std::string& progId, DispatchPtr* out);

// Calls on an object: by dispatch ID, or by a name looked up at each call.
HRESULT Invoke(const DispatchPtr& obj, DISPID id, uint16_t flags, const std::vector<Variant>& args, Variant* result);
HRESULT InvokeByName(const DispatchPtr& obj, const std::u16string& name, uint16_t flags,
                     const std::vector<Variant>& args, Variant* result);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_AUTOMATION_H_
