// The process's environment on POSIX: setenv and unsetenv; standard streams
// carry bytes already.
#include <stdlib.h>

#include "platform/process_environment.h"

namespace orv::platform {
namespace {

bool ValidName(const std::string& name) { return !name.empty() && name.find('=') == std::string::npos; }

}  // namespace

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  return ValidName(name) && ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool RemoveEnvironmentValue(const std::string& name) { return ValidName(name) && ::unsetenv(name.c_str()) == 0; }

void UseBinaryStandardStreams() {}

}  // namespace orv::platform
