// The byte layouts of the three inventory database files as the provider reads
// them (MACHINES.DAT, TYPES.DAT, VALUES.DAT) and of the keys it looks them up by.
// All integers are little-endian; text fields are NUL-terminated within their
// width. This header is the only place in the inventory module that knows these
// offsets: records and keys are read and written through the descriptors below.
#ifndef ORV_INVENTORY_RECORDS_H_
#define ORV_INVENTORY_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "protocol/le.h"

namespace orv::inventory::layout {

using protocol::Field;

// A NUL-terminated text of at most width − 1 characters at a fixed offset.
struct TextField {
  size_t offset;
  size_t width;
  constexpr size_t end() const { return offset + width; }
  // The text up to its NUL, or up to the end of the field when it has none.
  std::string Get(protocol::ByteView base) const {
    protocol::ByteView v = base.Sub(offset, width);
    const char* p = reinterpret_cast<const char*>(v.data());
    if (p == nullptr) return std::string();
    const void* nul = std::memchr(p, 0, v.size());
    return std::string(p, nul ? static_cast<const char*>(nul) - p : v.size());
  }
  // Writes the text and its NUL; the bytes after the NUL are left as they are.
  // False, writing nothing, when the text and its NUL do not fit.
  bool Put(protocol::MutableByteView base, const std::string& text) const {
    if (text.size() >= width || !base.Contains(offset, width)) return false;
    base.PutBytes(offset, text.data(), text.size());
    return base.PutU8(offset + text.size(), 0);
  }
};

// File indexes: which position block a record's file uses.
inline constexpr uint32_t kMachinesFile = 0;
inline constexpr uint32_t kTypesFile = 1;
inline constexpr uint32_t kValuesFile = 2;
inline constexpr uint32_t kFileCount = 3;

// MACHINES.DAT: one record per inventory item of a machine.
inline constexpr size_t kMachineRecordSize = 20;
inline constexpr Field<uint32_t> kMachineMachineId{0};
inline constexpr Field<uint32_t> kMachineComponentId{4};
inline constexpr Field<uint32_t> kMachineComponentType{8};
inline constexpr Field<uint32_t> kMachineAttributeId{12};
inline constexpr Field<uint32_t> kMachineAttributeType{16};

// TYPES.DAT: the kinds of inventory item.
inline constexpr size_t kTypeRecordSize = 48;
inline constexpr Field<uint32_t> kTypeTypeId{0};
inline constexpr Field<uint32_t> kTypeTypeOfType{4};
inline constexpr TextField kTypeDescription{8, 40};

// VALUES.DAT: value texts under object IDs.
inline constexpr size_t kValueRecordSize = 88;
inline constexpr Field<uint32_t> kValueObjectId{0};
inline constexpr Field<uint32_t> kValueTypeId{4};
inline constexpr TextField kValueDescription{8, 80};

// Keys. MACHINES.DAT key 0: machineID; keys 1, 2 and 5: machineID and a second
// uint32 (componentID, attributeType, componentType).
inline constexpr size_t kMachinesKey0Size = 4;
inline constexpr size_t kMachinesKeyPairSize = 8;
inline constexpr Field<uint32_t> kKeyMachineId{0};
inline constexpr Field<uint32_t> kKeySecond{4};
// TYPES.DAT key 0 / VALUES.DAT key 0: one uint32.
inline constexpr size_t kIdKeySize = 4;
inline constexpr Field<uint32_t> kKeyId{0};
// TYPES.DAT key 1: the description.
inline constexpr TextField kTypesKey1Description{0, 40};
// VALUES.DAT key 2: the description.
inline constexpr TextField kValuesKey1Description{0, 80};

// Key numbers as the record manager knows them.
inline constexpr uint16_t kMachinesKey0Number = 0;
inline constexpr uint16_t kMachinesKey1Number = 1;
inline constexpr uint16_t kMachinesKey2Number = 2;
inline constexpr uint16_t kMachinesKey5Number = 5;
inline constexpr uint16_t kTypesKey0Number = 0;
inline constexpr uint16_t kTypesKey1Number = 1;
inline constexpr uint16_t kValuesKey0Number = 0;
inline constexpr uint16_t kValuesKey1Number = 2;

}  // namespace orv::inventory::layout

#endif  // ORV_INVENTORY_RECORDS_H_
