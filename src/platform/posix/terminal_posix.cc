// Terminals on POSIX: isatty, and the window size the terminal driver keeps.
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace orv::platform {
namespace {

int Descriptor(std::FILE* stream) { return stream == nullptr ? -1 : fileno(stream); }

}  // namespace

bool IsTerminal(std::FILE* stream) {
  const int fd = Descriptor(stream);
  return fd >= 0 && isatty(fd) == 1;
}

int TerminalColumns(std::FILE* stream) {
  const int fd = Descriptor(stream);
  winsize size{};
  if (fd < 0 || !isatty(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace orv::platform
