// Processes: starting a program of the host and, when asked, waiting for it.
//
// The program is a host path (map a Windows path with ToHostPath first); it
// may be a native program or a script with "#!". The environment is the
// caller's with `environment` set on top (ORV_PREFIX, say).
#ifndef ORV_PLATFORM_PROCESS_H_
#define ORV_PLATFORM_PROCESS_H_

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
// the caller. NotFound when the program is missing, Refused when it cannot be
// executed.
Status SpawnDetached(const ProcessSpec& spec);

// Runs the program and waits for it; *exitCode is its exit status (128 + the
// signal when a signal ended it). NotFound / Refused as above.
Status RunProcess(const ProcessSpec& spec, int* exitCode);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROCESS_H_
