// CallbackDelivery: the frame's callback contract as the subsystems see it.
// A block the provider originates (an indication) is handed to the broker
// function a 32-bit callback reference names: a result of 0 frees the block at
// once, any other leaves it with the broker, which returns it through
// orv_DeleteReceive (the frame records it until then). Only registered
// references are ever called.
#ifndef ORV_COMMAND_CALLBACK_DELIVERY_H_
#define ORV_COMMAND_CALLBACK_DELIVERY_H_

#include <cstdint>

namespace orv::command {

class CallbackDelivery {
 public:
  virtual ~CallbackDelivery() = default;
  // Whether `callbackRef` names a registered broker function.
  virtual bool IsRegistered(uint32_t callbackRef) const = 0;
  // Hands `block` (malloc'd, now the frame's) to the function `callbackRef`
  // names; an unknown reference is never called: the block is freed.
  virtual void Deliver(uint32_t callbackRef, void* block) = 0;
};

}  // namespace orv::command

#endif  // ORV_COMMAND_CALLBACK_DELIVERY_H_
