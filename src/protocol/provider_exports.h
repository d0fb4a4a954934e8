// The provider library's exported functions, as a broker sees them. The library
// lists them by ordinal in its module-definition file (src/frame/Orv2Ld.def):
//   1 orv_DeleteReceive   2 orv_Receive   3 orv_GetSubSystemInfo
//   4 orv_RegisterCallback (64-bit builds)
// and exports DllMain for the loader. Every one of them, and the broker's
// callback, uses the Windows API's calling convention (ORV_WINAPI: __stdcall on
// 32-bit Windows).
#ifndef ORV_PROTOCOL_PROVIDER_EXPORTS_H_
#define ORV_PROTOCOL_PROVIDER_EXPORTS_H_

#include <cstdint>

#include "util/calling_convention.h"

extern "C" {
// Results of orv_Receive and orv_DeleteReceive.
enum : uint32_t {
  ORV_RECEIVE_ACCEPTED = 0,
  ORV_RECEIVE_EXCEPTION = 1,   // the block could not be read (or, for delete, was not ours)
  ORV_RECEIVE_NOT_POSTED = 2,  // not posted: no queue yet, or an inconsistent header
  ORV_RECEIVE_NO_MEMORY = 3,
};

// A broker function that takes a confirmation or indication block; 0 lets the
// provider free the block at once, anything else keeps it with the broker until
// it returns it through orv_DeleteReceive.
typedef int32_t(ORV_WINAPI* OrvBrokerCallback)(void* block);

typedef uint32_t(ORV_WINAPI* OrvDeleteReceiveFn)(void* block);
typedef uint32_t(ORV_WINAPI* OrvReceiveFn)(void* block);
typedef void*(ORV_WINAPI* OrvGetSubSystemInfoFn)(void);
typedef uint32_t(ORV_WINAPI* OrvRegisterCallbackFn)(OrvBrokerCallback fn);
}

inline constexpr uint32_t kOrdinalDeleteReceive = 1;
inline constexpr uint32_t kOrdinalReceive = 2;
inline constexpr uint32_t kOrdinalGetSubSystemInfo = 3;
inline constexpr uint32_t kOrdinalRegisterCallback = 4;

#endif  // ORV_PROTOCOL_PROVIDER_EXPORTS_H_
