// What both registry backends share: the values of an opened key, as the
// backend read them (posix/registry_posix.cc reads the REGEDIT4 file of the
// prefix, win32/registry_win32.cc the system's registry).

#include "platform/registry.h"

namespace orv::platform {

std::string RegistryValue::text() const {
  size_t nul = data.find('\0');
  return nul == std::string::npos ? data : data.substr(0, nul);
}

uint32_t RegistryValue::dword() const {
  uint32_t value = 0;
  for (size_t i = 0; i < 4 && i < data.size(); ++i) value |= uint32_t{static_cast<uint8_t>(data[i])} << (8 * i);
  return value;
}

bool RegistryKey::EnumValue(uint32_t index, RegistryValue* out) const {
  if (index >= values_.size()) return false;
  *out = values_[index];
  return true;
}

bool RegistryKey::QueryValue(const std::string& name, RegistryValue* out) const {
  for (const RegistryValue& v : values_) {
    if (v.name == name) {
      *out = v;
      return true;
    }
  }
  return false;
}

}  // namespace orv::platform
