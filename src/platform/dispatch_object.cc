/*
 * Answers automation calls out of the member table that a derived class returns from members(). An
 * ID is looked up by a linear scan, the call is compared with the entry found, and only then does
 * the handler run, filling the result through one of the Return helpers. Construction and
 * destruction keep one library-wide count, which CanUnloadNow turns into its answer.
 */
#include "platform/dispatch_object.h"

#include <exception>

#include "protocol/strings.h"

namespace orv::platform {

namespace {

std::atomic<uint32_t> g_liveObjects{0};

// Characters outside A to Z pass unchanged, so accented letters must match exactly.
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

uint16_t FlagOf(MemberKind kind) { return kind == MemberKind::kMethod ? DISPATCH_METHOD : DISPATCH_PROPERTYGET; }

}  // namespace

DispatchObject::DispatchObject() { g_liveObjects.fetch_add(1, std::memory_order_relaxed); }

// The base destructor body runs after the derived part is gone, so the count drops only once that
// cleanup is done.
DispatchObject::~DispatchObject() { g_liveObjects.fetch_sub(1, std::memory_order_acq_rel); }

uint32_t DispatchObject::LiveObjects() { return g_liveObjects.load(std::memory_order_acquire); }

HRESULT DispatchObject::CanUnloadNow() { return LiveObjects() == 0 ? S_OK : S_FALSE; }

uint32_t DispatchObject::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t DispatchObject::Release() {
  uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  // Just one thread can see the count reach 0. The answer comes from the local copy because refs_
  // no longer exists after the delete.
  if (left == 0) delete this;
  return left;
}

HRESULT DispatchObject::GetIDsOfNames(const std::u16string& name, DISPID* id) {
  if (!id) return E_INVALIDARG;
  for (const Member& m : members()) {
    if (SameName(m.name, name)) {
      *id = m.id;
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchObject::Invoke(DISPID id, uint16_t flags, const Variant* args, uint32_t argc, Variant* result) {
  try {
    Variant ignored;
    // Handlers write through this pointer unchecked, so a caller without a result gets a local
    // one, destroyed on return with whatever it holds.
    Variant* out = result ? result : &ignored;
    *out = Variant();
    const Member* member = nullptr;
    for (const Member& m : members()) {
      if (m.id == id) {
        member = &m;
        break;
      }
    }
    // One shared bit is enough: DISPATCH_METHOD | DISPATCH_PROPERTYGET reaches either kind, while
    // flags of 0 reach none.
    if (!member || (flags & FlagOf(member->kind)) == 0) return DISP_E_MEMBERNOTFOUND;
    if (argc != member->params.size()) return DISP_E_BADPARAMCOUNT;
    if (argc > 0 && !args) return E_INVALIDARG;
    for (uint32_t i = 0; i < argc; ++i)
      if (args[i].vt() != member->params[i]) return DISP_E_TYPEMISMATCH;
    HRESULT hr = member->handler(*this, std::span<const Variant>(args, argc), out);
    if (!Succeeded(hr)) *out = Variant();
    return hr;
  } catch (...) {
    if (result) *result = Variant();
    return DISP_E_EXCEPTION;
  }
}

HRESULT DispatchObject::ReturnString(Variant* result, std::u16string text) {
  *result = Variant::Bstr(std::move(text));
  return S_OK;
}

HRESULT DispatchObject::ReturnText(Variant* result, std::string_view text) {
  *result = Variant::Bstr(protocol::Utf8ToUtf16(text));
  return S_OK;
}

HRESULT DispatchObject::ReturnInt(Variant* result, int32_t value) {
  *result = Variant::I4(value);
  return S_OK;
}

HRESULT DispatchObject::ReturnBool(Variant* result, bool value) {
  *result = Variant::Bool(value);
  return S_OK;
}

HRESULT DispatchObject::ReturnObject(Variant* result, DispatchPtr object) {
  *result = object ? Variant::Dispatch(std::move(object)) : Variant();
  return S_OK;
}

HRESULT DispatchObject::ReturnNothing(Variant* result) {
  *result = Variant();
  return S_OK;
}

}  // namespace orv::platform
