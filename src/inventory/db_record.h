// The records of the three inventory database files, as the lookups of
// InventoryDb read them: MachineRecord (MACHINES.DAT), TypeRecord (TYPES.DAT) and
// ValueRecord (VALUES.DAT). A record owns its bytes; the record manager fills
// them through buffer() and rewrites the data length on every call. Lookups
// build one record object per call, as a local.
#ifndef ORV_INVENTORY_DB_RECORD_H_
#define ORV_INVENTORY_DB_RECORD_H_

#include <array>
#include <cstdint>
#include <string>

#include "inventory/records.h"
#include "protocol/le.h"

namespace orv::inventory {

class DbRecord {
 public:
  virtual ~DbRecord() = default;
  DbRecord(const DbRecord&) = delete;
  DbRecord& operator=(const DbRecord&) = delete;

  // The record bytes, which the record manager's calls are given.
  virtual uint8_t* buffer() = 0;
  // Prints every field on standard output (a developer's aid).
  virtual void dump() const = 0;

  // 0 MACHINES.DAT, 1 TYPES.DAT, 2 VALUES.DAT: selects the position block.
  uint32_t fileIndex() const { return fileIndex_; }
  // The data length handed to the record manager; ResetLength sets it to the
  // record size, as every call needs before it is made.
  uint16_t* dataLength() { return &dataLength_; }
  uint16_t size() const { return size_; }
  void ResetLength() { dataLength_ = size_; }

 protected:
  DbRecord(uint32_t fileIndex, uint16_t size) : fileIndex_(fileIndex), dataLength_(size), size_(size) {}

 private:
  uint32_t fileIndex_;
  uint16_t dataLength_;
  uint16_t size_;
};

// A record of MACHINES.DAT: one inventory item of one machine.
class MachineRecord : public DbRecord {
 public:
  MachineRecord() : DbRecord(layout::kMachinesFile, layout::kMachineRecordSize) {}
  uint8_t* buffer() override { return bytes_.data(); }
  void dump() const override;

  uint32_t machineID() const { return layout::kMachineMachineId.GetOr(view()); }
  uint32_t componentID() const { return layout::kMachineComponentId.GetOr(view()); }
  uint32_t componentType() const { return layout::kMachineComponentType.GetOr(view()); }
  uint32_t attributeID() const { return layout::kMachineAttributeId.GetOr(view()); }
  uint32_t attributeType() const { return layout::kMachineAttributeType.GetOr(view()); }

 private:
  protocol::ByteView view() const { return protocol::ByteView(bytes_.data(), bytes_.size()); }
  std::array<uint8_t, layout::kMachineRecordSize> bytes_{};
};

// A record of TYPES.DAT: a kind of inventory item and its description.
class TypeRecord : public DbRecord {
 public:
  TypeRecord() : DbRecord(layout::kTypesFile, layout::kTypeRecordSize) {}
  uint8_t* buffer() override { return bytes_.data(); }
  void dump() const override;

  uint32_t typeID() const { return layout::kTypeTypeId.GetOr(view()); }
  uint32_t typeOfType() const { return layout::kTypeTypeOfType.GetOr(view()); }
  std::string description() const { return layout::kTypeDescription.Get(view()); }

 private:
  protocol::ByteView view() const { return protocol::ByteView(bytes_.data(), bytes_.size()); }
  std::array<uint8_t, layout::kTypeRecordSize> bytes_{};
};

// A record of VALUES.DAT: a value text under its object ID.
class ValueRecord : public DbRecord {
 public:
  ValueRecord() : DbRecord(layout::kValuesFile, layout::kValueRecordSize) {}
  uint8_t* buffer() override { return bytes_.data(); }
  void dump() const override;

  uint32_t objectID() const { return layout::kValueObjectId.GetOr(view()); }
  uint32_t typeID() const { return layout::kValueTypeId.GetOr(view()); }
  std::string description() const { return layout::kValueDescription.Get(view()); }

 private:
  protocol::ByteView view() const { return protocol::ByteView(bytes_.data(), bytes_.size()); }
  std::array<uint8_t, layout::kValueRecordSize> bytes_{};
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_DB_RECORD_H_
