// The process's environment on POSIX: setenv and unsetenv; standard streams
// carry bytes already.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process_environment.h"

namespace orv::platform {
namespace {

// An entry of the environment has the form NAME=value, so a name such as "A=B" could not be told
// from its value. Such names and the empty one give false before the C library is called.
bool ValidName(const std::string& name) { return !name.empty() && name.find('=') == std::string::npos; }

}  // namespace

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  return ValidName(name) && ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool RemoveEnvironmentValue(const std::string& name) { return ValidName(name) && ::unsetenv(name.c_str()) == 0; }

void UseBinaryStandardStreams() {}

// On success descriptor 1 leads to `path`, or to standard error when `path` is empty, and the
// caller owns *own, which writes to the former standard output. On failure *own stays null.
Status SplitStandardOutput(const std::string& path, FILE** own) {
  *own = nullptr;
  // Text still buffered belongs to the old target; left until after dup2, it would come out at the
  // new one.
  std::fflush(stdout);
  const int to = path.empty() ? ::dup(STDERR_FILENO) : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (to < 0) return Status::IoError("cannot open " + (path.empty() ? "standard error" : path) + ": " + std::strerror(errno));
  const int kept = ::dup(STDOUT_FILENO);
  FILE* stream = kept < 0 ? nullptr : ::fdopen(kept, "w");
  if (!stream || ::dup2(to, STDOUT_FILENO) < 0) {
    // Taken first, since fclose and close may change errno.
    const std::string why = std::strerror(errno);
    if (stream) std::fclose(stream);
    else if (kept >= 0) ::close(kept);
    ::close(to);
    return Status::IoError("cannot move standard output: " + why);
  }
  ::close(to);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  *own = stream;
  return Status::Ok();
}

}  // namespace orv::platform
