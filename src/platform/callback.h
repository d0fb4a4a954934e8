// Callback references. A block carries the broker's callback in 32 bits. On a
// 32-bit build the reference is the function's address, called only when the
// memory probe finds code there. On a 64-bit build the broker registers each
// function first (the provider's orv_RegisterCallback) and gets a non-zero
// 32-bit reference; only registered references are called.
//
// One CallbackTable lives in each library that calls back (the provider).
#ifndef ORV_PLATFORM_CALLBACK_H_
#define ORV_PLATFORM_CALLBACK_H_

#include <cstdint>
#include <mutex>
#include <vector>

#include "protocol/provider_exports.h"

namespace orv::platform {

// The broker's callback: the Windows API's calling convention.
using OrvCallback = OrvBrokerCallback;

// The function at `address` when the memory there is executable, else null:
// how a 32-bit build resolves a reference.
OrvCallback CallbackAtAddress(uintptr_t address);

class CallbackTable {
 public:
  // The reference of `fn`: the same one when fn was registered before; 0 for null.
  uint32_t Register(OrvCallback fn);
  // The function behind `ref`, or null for 0 and for unknown references.
  OrvCallback Resolve(uint32_t ref) const;

 private:
  mutable std::mutex mu_;
  std::vector<OrvCallback> fns_;  // reference n is fns_[n - 1]
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CALLBACK_H_
