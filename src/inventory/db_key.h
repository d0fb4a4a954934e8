// The keys InventoryDb looks records up by. A key owns its bytes (the key
// buffer the record manager is given) and knows its key number; the record
// manager may rewrite the bytes (Get Greater and Get Next leave the key of the
// record reached there). Text keys are written NUL-terminated, the bytes after
// the NUL untouched; a text that does not fit is not written at all and the key
// says so through fits(), so that the lookup answers "not found" without a call.
#ifndef ORV_INVENTORY_DB_KEY_H_
#define ORV_INVENTORY_DB_KEY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "inventory/records.h"
#include "protocol/le.h"

namespace orv::inventory {

class DbKey {
 public:
  virtual ~DbKey() = default;
  DbKey(const DbKey&) = delete;
  DbKey& operator=(const DbKey&) = delete;

  // The key bytes, which the record manager's calls are given.
  virtual uint8_t* buffer() = 0;
  // Prints every segment on standard output (a developer's aid).
  virtual void dump() const = 0;

  uint16_t keyNumber() const { return keyNumber_; }

 protected:
  explicit DbKey(uint16_t keyNumber) : keyNumber_(keyNumber) {}

 private:
  uint16_t keyNumber_;
};

// A key of N bytes; the base of the concrete keys.
template <size_t N>
class FixedKey : public DbKey {
 public:
  uint8_t* buffer() override { return bytes_.data(); }

 protected:
  explicit FixedKey(uint16_t keyNumber) : DbKey(keyNumber) {}
  protocol::ByteView view() const { return protocol::ByteView(bytes_.data(), N); }
  protocol::MutableByteView mutableView() { return protocol::MutableByteView(bytes_.data(), N); }

 private:
  std::array<uint8_t, N> bytes_{};
};

// MACHINES.DAT key 0: machineID (duplicates: every record of a machine).
class MachinesKey0 : public FixedKey<layout::kMachinesKey0Size> {
 public:
  explicit MachinesKey0(uint32_t machineID) : FixedKey(layout::kMachinesKey0Number) { setMachineID(machineID); }
  void dump() const override;
  uint32_t machineID() const { return layout::kKeyMachineId.GetOr(view()); }
  void setMachineID(uint32_t id) { layout::kKeyMachineId.Put(mutableView(), id); }
};

// MACHINES.DAT keys 1, 2 and 5: machineID and a second segment.
class MachinesPairKey : public FixedKey<layout::kMachinesKeyPairSize> {
 public:
  uint32_t machineID() const { return layout::kKeyMachineId.GetOr(view()); }

 protected:
  MachinesPairKey(uint16_t keyNumber, uint32_t machineID, uint32_t second) : FixedKey(keyNumber) {
    layout::kKeyMachineId.Put(mutableView(), machineID);
    layout::kKeySecond.Put(mutableView(), second);
  }
  uint32_t second() const { return layout::kKeySecond.GetOr(view()); }
};

// MACHINES.DAT key 1: machineID, componentID.
class MachinesKey1 : public MachinesPairKey {
 public:
  MachinesKey1(uint32_t machineID, uint32_t componentID)
      : MachinesPairKey(layout::kMachinesKey1Number, machineID, componentID) {}
  void dump() const override;
  uint32_t componentID() const { return second(); }
};

// MACHINES.DAT key 2: machineID, attributeType.
class MachinesKey2 : public MachinesPairKey {
 public:
  MachinesKey2(uint32_t machineID, uint32_t attributeType)
      : MachinesPairKey(layout::kMachinesKey2Number, machineID, attributeType) {}
  void dump() const override;
  uint32_t attributeType() const { return second(); }
};

// MACHINES.DAT key 5: machineID, componentType.
class MachinesKey5 : public MachinesPairKey {
 public:
  MachinesKey5(uint32_t machineID, uint32_t componentType)
      : MachinesPairKey(layout::kMachinesKey5Number, machineID, componentType) {}
  void dump() const override;
  uint32_t componentType() const { return second(); }
};

// TYPES.DAT key 0: typeID.
class TypesKey0 : public FixedKey<layout::kIdKeySize> {
 public:
  explicit TypesKey0(uint32_t typeID) : FixedKey(layout::kTypesKey0Number) { layout::kKeyId.Put(mutableView(), typeID); }
  void dump() const override;
  uint32_t typeID() const { return layout::kKeyId.GetOr(view()); }
};

// TYPES.DAT key 1: the description (at most 39 characters).
class TypesKey1 : public FixedKey<layout::kTypesKey1Description.width> {
 public:
  explicit TypesKey1(const std::string& description)
      : FixedKey(layout::kTypesKey1Number), fits_(layout::kTypesKey1Description.Put(mutableView(), description)) {}
  void dump() const override;
  std::string description() const { return layout::kTypesKey1Description.Get(view()); }
  // False when the description was too long to be written.
  bool fits() const { return fits_; }

 private:
  bool fits_;
};

// VALUES.DAT key 0: objectID.
class ValuesKey0 : public FixedKey<layout::kIdKeySize> {
 public:
  explicit ValuesKey0(uint32_t objectID) : FixedKey(layout::kValuesKey0Number) {
    layout::kKeyId.Put(mutableView(), objectID);
  }
  void dump() const override;
  uint32_t objectID() const { return layout::kKeyId.GetOr(view()); }
};

// VALUES.DAT key 2 (passed as key number 2): the description (at most 79
// characters), duplicates allowed.
class ValuesKey1 : public FixedKey<layout::kValuesKey1Description.width> {
 public:
  explicit ValuesKey1(const std::string& description)
      : FixedKey(layout::kValuesKey1Number), fits_(layout::kValuesKey1Description.Put(mutableView(), description)) {}
  void dump() const override;
  std::string description() const { return layout::kValuesKey1Description.Get(view()); }
  bool fits() const { return fits_; }

 private:
  bool fits_;
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_DB_KEY_H_
