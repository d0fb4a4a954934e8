/*
 * Asks the kernel which user connected a Unix socket and compares it with the one accepted; a
 * failed lookup counts as a mismatch.
 */
#include "platform/posix/window_peer_posix.h"

#include <sys/socket.h>
#include <sys/types.h>

namespace orv::platform {

// `*uid` is written only on success.
bool PeerUserOf(int fd, uint32_t* uid) {
  struct ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  // A socket that was never connected reports no process.
  if (cred.pid == 0) return false;
  *uid = static_cast<uint32_t>(cred.uid);
  return true;
}

bool PeerIsUser(int fd, uint32_t acceptedUid) {
  uint32_t uid = 0;
  return PeerUserOf(fd, &uid) && uid == acceptedUid;
}

}  // namespace orv::platform
