// The registry on Win32: the system's own, read with RegOpenKeyExA and
// RegEnumValueA (8-bit names and texts, as the REGEDIT4 file of the POSIX
// backend gives them). The key's values are read when it is opened, in the
// order the system enumerates them. HKEY_CLASSES_ROOT is the system's merged
// view of the classes.
#include "platform/win32/win32.h"

#include <vector>

#include "platform/registry.h"

namespace orv::platform {

std::string RegistryFilePath() { return std::string(); }  // no file: the system's registry

Status RegistryKey::Open(Hive hive, const std::string& path, RegistryKey* out) {
  out->values_.clear();
  const char* hiveName = hive == Hive::kLocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CLASSES_ROOT\\";
  HKEY key = nullptr;
  const LSTATUS opened =
      ::RegOpenKeyExA(hive == Hive::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT, path.c_str(), 0,
                      KEY_READ, &key);
  if (opened == ERROR_FILE_NOT_FOUND || opened == ERROR_PATH_NOT_FOUND)
    return Status::NotFound(std::string("registry key ") + hiveName + path + " is missing");
  if (opened != ERROR_SUCCESS)
    return Status::IoError(std::string("opening registry key ") + hiveName + path + " (error " +
                           std::to_string(opened) + ")");
  DWORD maxName = 0, maxData = 0;
  ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData, nullptr,
                     nullptr);
  std::vector<char> name(maxName + 1);
  std::vector<BYTE> data(maxData + 1);
  std::vector<RegistryValue> values;
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataLength = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LSTATUS got = ::RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength);
    if (got == ERROR_NO_MORE_ITEMS) break;
    if (got == ERROR_MORE_DATA) {  // a value grew since the sizes were asked: ask again, larger
      name.resize(name.size() * 2 + 256);
      data.resize(data.size() * 2 + 256);
      --index;
      continue;
    }
    if (got != ERROR_SUCCESS) break;
    RegistryValue v;
    v.name.assign(name.data(), nameLength);
    v.type = type;
    v.data.assign(reinterpret_cast<const char*>(data.data()), dataLength);
    values.push_back(std::move(v));
  }
  ::RegCloseKey(key);
  out->values_ = std::move(values);
  return Status::Ok();
}

}  // namespace orv::platform
