/*
 * Checks terminal detection and width against a temporary file, a null stream and a
 * pseudo-terminal whose size the test sets itself.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orv::platform {
namespace {

TEST(TerminalTest, AFileIsNoTerminal) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(IsTerminal(file));
  EXPECT_EQ(TerminalColumns(file), 0);
  std::fclose(file);
  EXPECT_FALSE(IsTerminal(nullptr));
  EXPECT_EQ(TerminalColumns(nullptr), 0);
}

TEST(TerminalTest, APseudoTerminalIsOneAndTellsItsWidth) {
  // O_NOCTTY keeps the new pseudo-terminal from becoming the controlling terminal of the test
  // process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const char* name = ptsname(master);
  ASSERT_NE(name, nullptr);
  std::FILE* terminal = std::fopen(name, "w");
  ASSERT_NE(terminal, nullptr);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 132;
  // Set through the master, read back through the other end: both ends share one window size.
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  EXPECT_TRUE(IsTerminal(terminal));
  EXPECT_EQ(TerminalColumns(terminal), 132);
  std::fclose(terminal);
  close(master);
}

}  // namespace
}  // namespace orv::platform
