// Who is at the other end of a window's connection: the check that keeps a
// hidden window to senders of one user.
#ifndef ORV_PLATFORM_POSIX_WINDOW_PEER_POSIX_H_
#define ORV_PLATFORM_POSIX_WINDOW_PEER_POSIX_H_

#include <cstdint>

namespace orv::platform {

// The user of the process that connected Unix socket `fd` (SO_PEERCRED); false
// when that cannot be told.
bool PeerUserOf(int fd, uint32_t* uid);

// True only when the peer of `fd` is known to run as `acceptedUid`.
bool PeerIsUser(int fd, uint32_t acceptedUid);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_POSIX_WINDOW_PEER_POSIX_H_
