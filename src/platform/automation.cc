// Automation calls that are the same on every backend: a call by dispatch ID
// and a call by a name looked up first. Creating objects and the thread's
// initialisation are the backend's (posix/automation_posix.cc,
// win32/automation_win32.cc).
#include "platform/automation.h"

#include <utility>

namespace orv::platform {

HRESULT Invoke(const DispatchPtr& obj, DISPID id, uint16_t flags, const std::vector<Variant>& args, Variant* result) {
  if (result) *result = Variant();
  if (!obj) return E_INVALIDARG;
  Variant answer;
  HRESULT hr = obj->Invoke(id, flags, args.empty() ? nullptr : args.data(), static_cast<uint32_t>(args.size()),
                           &answer);
  if (Succeeded(hr) && result) *result = std::move(answer);
  return hr;
}

HRESULT InvokeByName(const DispatchPtr& obj, const std::u16string& name, uint16_t flags,
                     const std::vector<Variant>& args, Variant* result) {
  if (result) *result = Variant();
  if (!obj) return E_INVALIDARG;
  DISPID id = 0;
  HRESULT hr = obj->GetIDsOfNames(name, &id);
  if (!Succeeded(hr)) return hr;
  return Invoke(obj, id, flags, args, result);
}

}  // namespace orv::platform
