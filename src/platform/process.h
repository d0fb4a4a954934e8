// Processes: starting a program of the host and, when asked, waiting for it.
//
// The program is a host path (map a Windows path with ToHostPath first). It is
// started by its path itself: no search of PATH, no shell; every argument
// reaches it as given. The environment is the caller's with `environment` set
// on top (ORV_PREFIX, say). The program gets none of the caller's descriptors
// or handles beyond the standard ones named below.
//
// POSIX (posix/process_posix.cc): fork and execve; a script needs its "#!"
// line; no blocked signals, every signal at its default action.
// Win32 (win32/process_win32.cc): CreateProcessW, the command line quoted as
// the C runtime reads it back.
#ifndef ORV_PLATFORM_PROCESS_H_
#define ORV_PLATFORM_PROCESS_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "util/status.h"

namespace orv::platform {

struct ProcessSpec {
  std::string program;                 // host path
  std::vector<std::string> arguments;  // without the program itself
  std::string workingDirectory;        // host path; empty: the caller's
  std::vector<std::pair<std::string, std::string>> environment;
};

// Starts the program detached: its own session (POSIX) or process group
// without a console (Win32), standard input, output and error on the null
// device, never waited for and never left a zombie; it outlives the caller. NotFound when the program (or its "#!" interpreter, or the
// working directory) is missing, Refused when it cannot be executed (no
// permission, not a program, a folder); Ok only once the program runs.
Status SpawnDetached(const ProcessSpec& spec);

// What a process used.
struct ProcessUsage {
  uint64_t peakResidentBytes = 0;  // the most memory it held resident at one time
};

// Runs the program and waits for it; *exitCode is its exit status (128 + the
// signal when a signal ended it), -1 when it did not run. Its standard input
// is the null device, its output and error the caller's. NotFound / Refused as
// above; IoError when it cannot be waited for (a caller that ignores SIGCHLD).
// `usage`, when given, gets what the program used (zero when it did not run).
Status RunProcess(const ProcessSpec& spec, int* exitCode, ProcessUsage* usage = nullptr);

// What the calling process has used so far.
ProcessUsage SelfUsage();

// The identifier of the calling process (GetCurrentProcessId).
uint32_t CurrentProcessId();

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROCESS_H_
