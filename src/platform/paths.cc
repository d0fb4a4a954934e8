// What paths.h says alike on both backends: which names are Windows names.
// The mapping itself is the backend's (posix/paths_posix.cc over the prefix,
// win32/paths_win32.cc the identity).

#include "platform/paths.h"

namespace orv::platform {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsWindowsPath(const std::string& name) {
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') return true;
  return name.size() >= 2 && name[0] == '\\' && IsSeparator(name[1]);
}

}  // namespace orv::platform
