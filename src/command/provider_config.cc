#include "command/provider_config.h"

#include "diag/event_log.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace orv::command {
namespace {

void AppendBackslash(std::string* s) {
  if (s->empty() || s->back() != '\\') s->push_back('\\');
}

// The first value of the key whose name equals `name` exactly and whose type is
// `type`, found by enumerating the values by index.
bool FindValue(const char* name, uint32_t type, platform::RegistryValue* out) {
  platform::RegistryKey key;
  if (!platform::RegistryKey::Open(platform::Hive::kLocalMachine, kConfigKey, &key).ok()) return false;
  for (uint32_t i = 0; key.EnumValue(i, out); ++i)
    if (out->name == name && out->type == type) return true;
  return false;
}

}  // namespace

ProviderConfig::ProviderConfig(const std::string& dir)
    : moduleDirectory(dir),
      groupIdFile(dir + "LDgroup.orv"),
      systemIdFile(dir + "LDsystem.orv"),
      loadTime(platform::Env::Current()->Now()) {
  std::string fileOps;
  // Read in this order, stopping at the first value that cannot be read.
  if (!ReadString("Database Directory", &databaseDirectory)) return;
  AppendBackslash(&databaseDirectory);
  if (!ReadString("FileOps Directory", &fileOps)) return;
  AppendBackslash(&fileOps);
  binDirectory = fileOps + "BIN";
  tranDirectory = fileOps + "TRAN";
  CheckFileOpsDirectory(&binDirectory);
  CheckFileOpsDirectory(&tranDirectory);
  // The valid flag holds the outcome of the latest read, so a missing BIN or
  // TRAN directory is reported but does not refuse the load.
  if (!ReadString("FileOps DOS", &dosAgent)) return;
  if (!ReadString("FileOps Win32", &win32Agent)) return;
  if (!ReadString("FileOps OS2", &os2Agent)) return;
  if (!ReadDword("FileOps Idle Time", &idleTime)) return;
  if (!ReadDword("FileOps Idle Time (W16)", &idleTimeW16)) return;
  if (!ReadDword("FileOps Poll Time", &pollTime)) return;
  if (!ReadDword("FileOps Poll Time (W16)", &pollTimeW16)) return;
  if (!ReadDword("FileOps Put Delay", &putDelay)) return;
  if (!ReadDword("FileOps Timeout", &timeout)) return;
  ReadDword("FileOps Loop Delay", &loopDelay);
}

bool ProviderConfig::Read(const char* name, uint32_t type, platform::RegistryValue* value) {
  valid_ = FindValue(name, type, value) ? 1 : 0;
  if (!valid_) diag::LogEvent(3101, kConfigKey, name);
  return valid_ == 1;
}

bool ProviderConfig::ReadString(const char* name, std::string* out) {
  platform::RegistryValue v;
  if (!Read(name, platform::REG_SZ, &v)) return false;
  *out = v.text();
  return true;
}

bool ProviderConfig::ReadDword(const char* name, uint32_t* out) {
  platform::RegistryValue v;
  if (!Read(name, platform::REG_DWORD, &v)) return false;
  *out = v.dword();
  return true;
}

void ProviderConfig::CheckFileOpsDirectory(std::string* dir) {
  if (!platform::Env::Current()->IsDirectory(platform::ToHostPath(*dir))) {
    diag::LogEvent(3102, dir->c_str());
    valid_ = 0;
  }
  AppendBackslash(dir);
}

}  // namespace orv::command
