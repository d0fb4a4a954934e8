// A small automation server library for the automation tests: one object class
// with members of every argument and result form, a refusing class, and the
// exports automation looks for (on Win32 those of an in-process COM server,
// com_server.h).
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/com_server.h"
#include "platform/dispatch_object.h"
#include "platform/export.h"

namespace {

using orv::platform::DispatchObject;
using orv::platform::DispatchPtr;
using orv::platform::HRESULT;
using orv::platform::IDispatch;
using orv::platform::MemberKind;
using orv::platform::Variant;
using orv::platform::VT_BOOL;
using orv::platform::VT_BSTR;
using orv::platform::VT_DISPATCH;
using orv::platform::VT_I2;
using orv::platform::VT_I4;

// CLSIDs the tests register.
constexpr const char* kCalculatorClsid = "{5D1F7C2A-0B3E-4C8F-9A11-2E6B7D4C3F01}";
// OrvCreateObject knows this class but answers E_FAIL, so a refusal can be told from an unknown
// class.
constexpr const char* kRefusingClsid = "{5D1F7C2A-0B3E-4C8F-9A11-2E6B7D4C3F02}";

// The object under test. Members reach callers only through the table in members(), where the
// listed argument types must match what each method reads from its span.
class Calculator : public DispatchObject {
 public:
  explicit Calculator(int depth = 0) : depth_(depth) {}

 protected:
  const MemberTable& members() const override {
    // Static, so it is built at the first call and shared by all Calculators; the entries
    // therefore name member functions and hold no object.
    static const MemberTable table = {
        {1, u"Subtract", MemberKind::kMethod, {VT_I4, VT_I4}, Bind(&Calculator::Subtract)},
        {2, u"Greeting", MemberKind::kPropertyGet, {}, Bind(&Calculator::Greeting)},
        {3, u"Child", MemberKind::kMethod, {}, Bind(&Calculator::Child)},
        {4, u"IsChild", MemberKind::kPropertyGet, {}, Bind(&Calculator::IsChild)},
        {5, u"Fail", MemberKind::kMethod, {}, Bind(&Calculator::Fail)},
        {6, u"Throw", MemberKind::kMethod, {}, Bind(&Calculator::Throw)},
        {7, u"Twice", MemberKind::kMethod, {VT_I2}, Bind(&Calculator::Twice)},
        {8, u"Concat", MemberKind::kMethod, {VT_BSTR, VT_BSTR}, Bind(&Calculator::Concat)},
        {9, u"LiveObjects", MemberKind::kPropertyGet, {}, Bind(&Calculator::Live)},
        {10, u"Nothing", MemberKind::kMethod, {}, Bind(&Calculator::Nothing)},
        {11, u"Not", MemberKind::kMethod, {VT_BOOL}, Bind(&Calculator::Not)},
        {12, u"Half", MemberKind::kMethod, {VT_I2}, Bind(&Calculator::Half)},
        {13, u"SubtractOn", MemberKind::kMethod, {VT_DISPATCH, VT_I4, VT_I4}, Bind(&Calculator::SubtractOn)},
    };
    return table;
  }

 private:
  // The order of the arguments shows in the result: 5 and 3 give 2, while swapped ones would give
  // -2.
  HRESULT Subtract(std::span<const Variant> a, Variant* r) { return ReturnInt(r, a[0].intValue() - a[1].intValue()); }
  HRESULT Greeting(std::span<const Variant>, Variant* r) { return ReturnText(r, "Grüße"); }
  // The child is a new object one level deeper, which is what makes its IsChild true.
  HRESULT Child(std::span<const Variant>, Variant* r) { return ReturnObject(r, Make<Calculator>(depth_ + 1)); }
  HRESULT IsChild(std::span<const Variant>, Variant* r) { return ReturnBool(r, depth_ > 0); }
  HRESULT Fail(std::span<const Variant>, Variant*) { return orv::platform::E_FAIL; }
  HRESULT Throw(std::span<const Variant>, Variant*) { throw std::runtime_error("server fault"); }
  // The argument is 16 bits wide but the result goes through ReturnInt, so 20000 gives 40000,
  // which a VT_I2 could not hold.
  HRESULT Twice(std::span<const Variant> a, Variant* r) { return ReturnInt(r, a[0].intValue() * 2); }
  HRESULT Concat(std::span<const Variant> a, Variant* r) { return ReturnString(r, a[0].bstr() + a[1].bstr()); }
  HRESULT Live(std::span<const Variant>, Variant* r) { return ReturnInt(r, static_cast<int32_t>(LiveObjects())); }
  // Succeeds with a null object, a case apart from failing.
  HRESULT Nothing(std::span<const Variant>, Variant* r) { return ReturnObject(r, DispatchPtr()); }
  HRESULT Not(std::span<const Variant> a, Variant* r) { return ReturnBool(r, !a[0].boolValue()); }
  // Answers a VT_I2, unlike Twice. The division drops the fraction towards zero, so -7 gives -3,
  // and half of a 16-bit number fits the cast.
  HRESULT Half(std::span<const Variant> a, Variant* r) {
    *r = Variant::I2(static_cast<int16_t>(a[0].intValue() / 2));
    return orv::platform::S_OK;
  }
  // Calls Subtract on the object given, with the two numbers given.
  HRESULT SubtractOn(std::span<const Variant> a, Variant* r) {
    // The 1 is Subtract's id in the table above; the two must change together.
    return orv::platform::Invoke(a[0].dispatch(), 1, orv::platform::DISPATCH_METHOD, {a[1], a[2]}, r);
  }

  // 0 for an object made by OrvCreateObject, one more than its parent's for one made by Child.
  int depth_;
};

}  // namespace

ORV_EXPORT int32_t OrvCreateObject(const char* clsid, IDispatch** out) {
  // Both pointers are checked before *out is cleared, so the failures further down leave the
  // caller a null object.
  if (!clsid || !out) return orv::platform::E_INVALIDARG;
  *out = nullptr;
  // The comparison is exact, including letter case and braces. On a match, Detach gives up the
  // smart pointer's hold, and the reference passes to the caller.
  if (std::strcmp(clsid, kCalculatorClsid) == 0) {
    *out = DispatchObject::Make<Calculator>().Detach();
    return orv::platform::S_OK;
  }
  if (std::strcmp(clsid, kRefusingClsid) == 0) return orv::platform::E_FAIL;
  return orv::platform::REGDB_E_CLASSNOTREG;
}

ORV_COM_SERVER_EXPORTS(OrvCreateObject)
