#include "platform/posix/window_peer_posix.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orv::platform {
namespace {

// The peer check reads the connecting process's user from the kernel, and
// accepts only the one user it is given.
TEST(WindowPeerTest, AcceptsOnlyTheGivenUser) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const uint32_t self = static_cast<uint32_t>(::geteuid());
  uint32_t uid = 12345;
  ASSERT_TRUE(PeerUserOf(fds[0], &uid));
  EXPECT_EQ(uid, self);
  EXPECT_TRUE(PeerIsUser(fds[0], self));
  EXPECT_FALSE(PeerIsUser(fds[0], self + 1));
  EXPECT_FALSE(PeerIsUser(fds[1], self == 0 ? 1000 : 0));
  ::close(fds[0]);
  ::close(fds[1]);
}

// What is not a connected socket has no known peer, and is refused.
TEST(WindowPeerTest, NoPeerIsRefused) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  EXPECT_FALSE(PeerIsUser(p[0], static_cast<uint32_t>(::geteuid())));
  ::close(p[0]);
  ::close(p[1]);
  const int lone = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(lone, 0);
  EXPECT_FALSE(PeerIsUser(lone, static_cast<uint32_t>(::geteuid())));
  ::close(lone);
  EXPECT_FALSE(PeerIsUser(-1, 0));
}

}  // namespace
}  // namespace orv::platform
