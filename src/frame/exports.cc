// The provider library's exports: the entry point, the three functions of the
// broker interface (and callback registration on 64-bit builds), listed by
// ordinal in Orv2Ld.def. No exception and no crash crosses these functions.
#include "protocol/provider_exports.h"

#include <cstdint>

#include "frame/frame.h"
#include "platform/export.h"
#include "platform/module.h"

using orv::frame::Frame;

ORV_EXPORT int ORV_WINAPI DllMain(void* module, uint32_t reason, void* /*reserved*/) {
  try {
    if (reason == orv::platform::DLL_PROCESS_ATTACH) return Frame::Attach(module) ? 1 : 0;
    if (reason == orv::platform::DLL_PROCESS_DETACH) Frame::Detach();
    return 1;  // thread attach and detach do nothing
  } catch (...) {
    return 0;
  }
}

ORV_EXPORT uint32_t ORV_WINAPI orv_DeleteReceive(void* block) {
  try {
    Frame* frame = Frame::Instance();
    return frame ? frame->DeleteReceive(block) : ORV_RECEIVE_EXCEPTION;
  } catch (...) {
    return ORV_RECEIVE_EXCEPTION;
  }
}

ORV_EXPORT uint32_t ORV_WINAPI orv_Receive(void* block) {
  try {
    Frame* frame = Frame::Instance();
    return frame ? frame->Receive(block) : ORV_RECEIVE_NOT_POSTED;
  } catch (...) {
    return ORV_RECEIVE_EXCEPTION;
  }
}

ORV_EXPORT void* ORV_WINAPI orv_GetSubSystemInfo() {
  try {
    Frame* frame = Frame::Instance();
    return frame ? frame->GetSubSystemInfo() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

ORV_EXPORT uint32_t ORV_WINAPI orv_RegisterCallback(OrvBrokerCallback fn) {
  try {
    Frame* frame = Frame::Instance();
    return frame ? frame->RegisterCallback(fn) : 0;
  } catch (...) {
    return 0;
  }
}
