// DispatchObject: the base of the automation objects that a server library of
// this system makes (the console stand-ins, test servers). It implements
// IDispatch from a member table that the derived class supplies:
//
//   class Node : public DispatchObject {
//    protected:
//     const MemberTable& members() const override {
//       static const MemberTable table = {
//         {0x60010016, u"Name", MemberKind::kPropertyGet, {}, Bind(&Node::Name)},
//         {0x60010130, u"Value", MemberKind::kMethod, {VT_BSTR}, Bind(&Node::Value)},
//       };
//       return table;
//     }
//    private:
//     HRESULT Name(std::span<const Variant> args, Variant* result);
//     HRESULT Value(std::span<const Variant> args, Variant* result);
//   };
//
// Invoke checks a call against the table before the handler runs: an unknown
// dispatch ID, or flags without the member's kind (DISPATCH_METHOD for a method,
// DISPATCH_PROPERTYGET for a property get), give DISP_E_MEMBERNOTFOUND; another
// number of arguments than the member's parameters gives DISP_E_BADPARAMCOUNT; an
// argument whose type differs from its parameter's gives DISP_E_TYPEMISMATCH (no
// coercion: a caller passes exactly the stated forms). A handler therefore reads
// its arguments without checking them. GetIDsOfNames compares names without
// regard to ASCII letter case, as automation does. An exception that escapes a
// handler is answered with DISP_E_EXCEPTION; none leaves the object. A refused
// or failed call leaves the result empty.
//
// Ownership: reference counted (atomic); an object is made holding one
// reference, which Make<T>() hands to a DispatchPtr, and deletes itself on its
// last Release. Objects may be called from several threads at once; the base
// keeps no state besides the count, so thread safety is the handlers' concern.
//
// LiveObjects() counts the objects alive in the library that contains this code
// (every library linking the platform layer has its own count); a server library
// exports DllCanUnloadNow() answering CanUnloadNow(), so that automation does not
// unload it under live objects.
#ifndef ORV_PLATFORM_DISPATCH_OBJECT_H_
#define ORV_PLATFORM_DISPATCH_OBJECT_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation.h"

namespace orv::platform {

enum class MemberKind : uint8_t { kMethod, kPropertyGet };

class DispatchObject : public IDispatch {
 public:
  // A handler of a member; `self` is the object called, of the class whose table
  // holds the member.
  using Handler = std::function<HRESULT(DispatchObject& self, std::span<const Variant> args, Variant* result)>;

  struct Member {
    DISPID id;
    std::u16string_view name;
    MemberKind kind;
    std::vector<VarType> params;  // the type of each argument, first argument first
    Handler handler;
  };
  using MemberTable = std::vector<Member>;

  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT GetIDsOfNames(const std::u16string& name, DISPID* id) override;
  HRESULT Invoke(DISPID id, uint16_t flags, const Variant* args, uint32_t argc, Variant* result) override;

  // Makes an object of class T; the pointer holds its only reference.
  template <class T, class... A>
  static DispatchPtr Make(A&&... args) {
    return DispatchPtr::Adopt(new T(std::forward<A>(args)...));
  }

  // Objects of this library alive now.
  static uint32_t LiveObjects();
  // S_OK when no object of this library is alive, S_FALSE otherwise.
  static HRESULT CanUnloadNow();

 protected:
  DispatchObject();
  ~DispatchObject() override;

  // The members of the object's class; the same table for every call.
  virtual const MemberTable& members() const = 0;

  // A handler calling a member function of T.
  template <class T>
  static Handler Bind(HRESULT (T::*fn)(std::span<const Variant> args, Variant* result)) {
    return [fn](DispatchObject& self, std::span<const Variant> args, Variant* result) {
      return (static_cast<T&>(self).*fn)(args, result);
    };
  }

  // Results. Each sets *result and returns S_OK.
  static HRESULT ReturnString(Variant* result, std::u16string text);
  // UTF-8 text (what the stand-ins' model files hold), as a string.
  static HRESULT ReturnText(Variant* result, std::string_view text);
  static HRESULT ReturnInt(Variant* result, int32_t value);
  static HRESULT ReturnBool(Variant* result, bool value);
  // An object; an empty pointer gives VT_EMPTY ("nothing").
  static HRESULT ReturnObject(Variant* result, DispatchPtr object);
  static HRESULT ReturnNothing(Variant* result);

 private:
  std::atomic<uint32_t> refs_{1};
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_DISPATCH_OBJECT_H_
