// FailableMember: a member handler for the console's objects that honours the
// model's "fail" quirk. The handler answers DISP_E_EXCEPTION, as a console whose
// server failed does, when the object lists the member by its automation name
// (T::Fails(name)); otherwise it calls the member function.
#ifndef ORV_CONSOLE_FAILABLE_MEMBER_H_
#define ORV_CONSOLE_FAILABLE_MEMBER_H_

#include <span>
#include <string_view>

#include "platform/automation.h"
#include "platform/dispatch_object.h"

namespace orv::console {

template <class T>
platform::DispatchObject::Handler FailableMember(
    std::string_view name, platform::HRESULT (T::*fn)(std::span<const platform::Variant> args,
                                                      platform::Variant* result)) {
  return [name, fn](platform::DispatchObject& self, std::span<const platform::Variant> args,
                    platform::Variant* result) {
    T& object = static_cast<T&>(self);
    if (object.Fails(name)) return platform::DISP_E_EXCEPTION;
    return (object.*fn)(args, result);
  };
}

}  // namespace orv::console

#endif  // ORV_CONSOLE_FAILABLE_MEMBER_H_
