// The running process's own environment and standard streams, as a program of
// this system changes them for itself (a tool's --prefix, a test's prefix):
// the variables the C runtime's getenv and the system's environment block both
// answer with, so that Env::GetEnv, getenv and the children started later all
// see the change; and standard input and output as byte streams.
//
// The environment is shared by every thread of the process: change it before
// threads that read it start.
#ifndef ORV_PLATFORM_PROCESS_ENVIRONMENT_H_
#define ORV_PLATFORM_PROCESS_ENVIRONMENT_H_

#include <cstdio>
#include <string>

#include "util/status.h"

namespace orv::platform {

// Sets the variable `name` to `value` (an empty value is a variable that is
// there and empty). False when the name is refused (empty, or holding '=').
bool SetEnvironmentValue(const std::string& name, const std::string& value);

// Removes the variable `name`; removing a variable that is not there succeeds.
bool RemoveEnvironmentValue(const std::string& name);

// Standard input and output carry bytes as they are (no line-end translation,
// which the C runtime of Windows does in its default text mode).
void UseBinaryStandardStreams();

// For a program that talks on its standard output while code it loaded prints
// there too: hands what standard output is now to the caller as a stream of
// its own (`*own`, binary, closed by the caller), and sends the process's
// standard output from then on to the file `path` (made anew; a path of this
// system), or to standard error when `path` is empty, unbuffered.
Status SplitStandardOutput(const std::string& path, FILE** own);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROCESS_ENVIRONMENT_H_
