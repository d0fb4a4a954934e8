// The bytes a message sent to a hidden window carries over the window's local
// socket (platform/window.h): one request per connection, answered by one
// reply, or by closing the connection without a reply.
//
// Request: the fixed part below, then `kDataLength` bytes of data (the
// WM_COPYDATA buffer). Reply: the window procedure's result as a signed 64-bit
// value. Both little-endian, as everything else this system writes.
#ifndef ORV_PROTOCOL_WINDOW_REQUEST_H_
#define ORV_PROTOCOL_WINDOW_REQUEST_H_

#include <cstdint>

#include "protocol/le.h"

namespace orv::protocol::window_request {

inline constexpr uint32_t kMagic = 0x4D574F52;  // "ROWM"
inline constexpr Field<uint32_t> kMagicField{0};
inline constexpr Field<uint32_t> kMessage{4};
inline constexpr Field<uint64_t> kWParam{8};
inline constexpr Field<uint64_t> kDwData{16};  // COPYDATASTRUCT's dwData
inline constexpr Field<uint32_t> kDataLength{24};
inline constexpr uint32_t kHeaderSize = 28;
// The most data one request may carry; a longer request is refused unanswered.
inline constexpr uint32_t kMaxDataLength = 64 * 1024;

inline constexpr Field<uint64_t> kReplyResult{0};
inline constexpr uint32_t kReplySize = 8;

}  // namespace orv::protocol::window_request

#endif  // ORV_PROTOCOL_WINDOW_REQUEST_H_
