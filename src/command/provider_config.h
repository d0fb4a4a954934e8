// ProviderConfig: the provider's configuration, read once at library attach
// from the registry key "Software\Drevik\ORV2LD Provider" under
// HKEY_LOCAL_MACHINE, and read-only afterwards (every thread may read it).
// Every one of the twelve values is mandatory: a missing value, a value of
// another type, or a missing key writes event 3101 and makes the configuration
// invalid, which refuses the load.
#ifndef ORV_COMMAND_PROVIDER_CONFIG_H_
#define ORV_COMMAND_PROVIDER_CONFIG_H_

#include <cstdint>
#include <string>

#include "platform/env.h"
#include "platform/registry.h"

namespace orv::command {

inline constexpr const char* kConfigKey = "Software\\Drevik\\ORV2LD Provider";

class ProviderConfig {
 public:
  // Reads the configuration; `moduleDirectory` is the provider's directory in
  // Windows form ending in "\".
  explicit ProviderConfig(const std::string& moduleDirectory);

  bool valid() const { return valid_ == 1; }

  std::string moduleDirectory;
  std::string groupIdFile;   // moduleDirectory + "LDgroup.orv"
  std::string systemIdFile;  // moduleDirectory + "LDsystem.orv"
  platform::TimePoint loadTime;
  std::string databaseDirectory;  // with a trailing "\"
  std::string binDirectory;       // FileOps Directory + "BIN\"
  std::string tranDirectory;      // FileOps Directory + "TRAN\"
  std::string dosAgent = "RUVEVU16.EXE";
  std::string win32Agent = "REDID.EXE";
  std::string os2Agent = "DADURIR2.EXE";
  uint32_t idleTime = 900;
  uint32_t idleTimeW16 = 0;
  uint32_t pollTime = 3;
  uint32_t pollTimeW16 = 0;
  uint32_t putDelay = 0;
  uint32_t timeout = 3600;
  uint32_t loopDelay = 5;

 private:
  // Reads value `name` of `type`; a value that cannot be read writes 3101 and
  // clears the valid flag.
  bool Read(const char* name, uint32_t type, platform::RegistryValue* value);
  bool ReadString(const char* name, std::string* out);
  bool ReadDword(const char* name, uint32_t* out);
  void CheckFileOpsDirectory(std::string* dir);

  uint32_t valid_ = 1;
};

}  // namespace orv::command

#endif  // ORV_COMMAND_PROVIDER_CONFIG_H_
