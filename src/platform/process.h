// Processes: starting a program of the host and, when asked, waiting for it.
//
// The program is a host path (map a Windows path with ToHostPath first); it
// may be a native program or a script with "#!". It is started by execve
// itself: no search of PATH, no shell. The environment is the caller's with
// `environment` set on top (ORV_PREFIX, say). The program gets none of the
// caller's descriptors beyond standard error, no blocked signals and every
// signal at its default action.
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

// Starts the program detached: its own session, standard input, output and
// error on /dev/null, never waited for and never left a zombie; it outlives
// the caller. NotFound when the program (or its "#!" interpreter, or the
// working directory) is missing, Refused when it cannot be executed (no
// permission, not a program, a folder); Ok only once the program runs.
Status SpawnDetached(const ProcessSpec& spec);

// What a process used.
struct ProcessUsage {
  uint64_t peakResidentBytes = 0;  // the most memory it held resident at one time
};

// Runs the program and waits for it; *exitCode is its exit status (128 + the
// signal when a signal ended it), -1 when it did not run. Its standard input
// is /dev/null, its output and error the caller's. NotFound / Refused as
// above; IoError when it cannot be waited for (a caller that ignores SIGCHLD).
// `usage`, when given, gets what the program used (zero when it did not run).
Status RunProcess(const ProcessSpec& spec, int* exitCode, ProcessUsage* usage = nullptr);

// What the calling process has used so far.
ProcessUsage SelfUsage();

// The identifier of the calling process (GetCurrentProcessId).
uint32_t CurrentProcessId();

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROCESS_H_
