// Whether an output stream is a terminal, and how wide it is: a tool shows a
// self-overwriting progress line only where a person watches, and keeps it within
// one screen line so that a carriage return can overwrite it.
#ifndef ORV_PLATFORM_TERMINAL_H_
#define ORV_PLATFORM_TERMINAL_H_

#include <cstdio>

namespace orv::platform {

// True when `stream` writes to a terminal; false for files, pipes and null.
bool IsTerminal(std::FILE* stream);

// The number of columns of the terminal `stream` writes to; 0 when it is no
// terminal or does not say.
int TerminalColumns(std::FILE* stream);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_TERMINAL_H_
