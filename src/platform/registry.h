// The registry, read-only. On POSIX it is the REGEDIT4 text file
// "$ORV_PREFIX/system.reg"; on Win32 the system's own (values in the order the
// system enumerates them; the file rules below are the POSIX backend's).
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Drevik\ORV2LD Provider]
//   "Database Directory"="C:\\LANDesk\\Database"
//   "FileOps Timeout"=dword:00000e10
//   @="default value"
//
// Key paths compare without regard to letter case, as on Windows; value names are
// returned exactly as written, and values are enumerated in file order. The file
// is read when a key is opened, so a changed file is seen by the next open.
#ifndef ORV_PLATFORM_REGISTRY_H_
#define ORV_PLATFORM_REGISTRY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "util/status.h"

namespace orv::platform {

enum class Hive { kLocalMachine, kClassesRoot };

inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

struct RegistryValue {
  std::string name;  // empty for the default value (@)
  uint32_t type = REG_SZ;
  std::string data;  // REG_SZ: the 8-bit text with its NUL; REG_DWORD: 4 bytes little-endian; REG_BINARY: bytes
  // The text of a REG_SZ value (without the NUL).
  std::string text() const;
  // The number of a REG_DWORD value.
  uint32_t dword() const;
};

// The path of the registry file: "$ORV_PREFIX/system.reg"; empty on Win32,
// where the registry is no file.
std::string RegistryFilePath();

class RegistryKey {
 public:
  // Opens `path` (e.g. "Software\\Drevik\\ORV2LD Provider") under `hive`.
  // NotFound when the file or the key is missing.
  static Status Open(Hive hive, const std::string& path, RegistryKey* out);

  // The value at `index` in file order; false past the last value.
  bool EnumValue(uint32_t index, RegistryValue* out) const;
  // The first value named exactly `name`; false when there is none.
  bool QueryValue(const std::string& name, RegistryValue* out) const;
  size_t valueCount() const { return values_.size(); }

 private:
  std::vector<RegistryValue> values_;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_REGISTRY_H_
