#include "platform/callback.h"

#include <cstdint>

#include "platform/memory.h"

namespace orv::platform {

OrvCallback CallbackAtAddress(uintptr_t address) {
  const auto fn = reinterpret_cast<OrvCallback>(address);
  return IsExecutable(reinterpret_cast<const void*>(address)) ? fn : nullptr;
}

#if UINTPTR_MAX == 0xFFFFFFFFu
// A 32-bit build carries the function's own address; a broker's bad address is
// not called where the memory probe tells there is no code.
uint32_t CallbackTable::Register(OrvCallback fn) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn)); }
OrvCallback CallbackTable::Resolve(uint32_t ref) const { return CallbackAtAddress(uintptr_t{ref}); }
#else
uint32_t CallbackTable::Register(OrvCallback fn) {
  if (!fn) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  for (size_t i = 0; i < fns_.size(); ++i)
    if (fns_[i] == fn) return static_cast<uint32_t>(i + 1);
  fns_.push_back(fn);
  return static_cast<uint32_t>(fns_.size());
}

OrvCallback CallbackTable::Resolve(uint32_t ref) const {
  std::lock_guard<std::mutex> lock(mu_);
  if (ref == 0 || ref > fns_.size()) return nullptr;
  return fns_[ref - 1];
}
#endif

}  // namespace orv::platform
