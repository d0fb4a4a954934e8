// ComServer on POSIX: automation loads a server library itself and asks its
// OrvCreateObject for objects (posix/automation_posix.cc), so there are no class
// factories; DllCanUnloadNow is the library's count of live objects.
#include "platform/com_server.h"

#include "platform/dispatch_object.h"

namespace orv::platform {

HRESULT ComServerGetClassObject(ObjectCreator, const void*, const void*, void** out) {
  if (out) *out = nullptr;
  return E_FAIL;
}

HRESULT ComServerCanUnloadNow() { return DispatchObject::CanUnloadNow(); }

}  // namespace orv::platform
