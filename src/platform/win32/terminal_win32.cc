// Terminals on Win32: a console handle (GetConsoleMode answers for consoles
// only) and the width of its screen buffer's window.
#include "platform/win32/win32.h"

#include <io.h>

#include <cstdio>

#include "platform/terminal.h"

namespace orv::platform {
namespace {

HANDLE ConsoleOf(std::FILE* stream) {
  if (stream == nullptr) return nullptr;
  const int fd = _fileno(stream);
  if (fd < 0) return nullptr;
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

}  // namespace

bool IsTerminal(std::FILE* stream) { return ConsoleOf(stream) != nullptr; }

int TerminalColumns(std::FILE* stream) {
  HANDLE console = ConsoleOf(stream);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!console || !::GetConsoleScreenBufferInfo(console, &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace orv::platform
