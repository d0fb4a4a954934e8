// DmiGroups: the provider's one inventory object. Over its base InventoryDb
// (LANDesk's inventory files through the record manager) it holds the DMI
// model: the twelve groups in group order (dmi_catalogue.h) and rowsByType, the
// row made for each LANDesk type ID, which lets the groups that follow the
// database add only rows for types they have not seen.
//
// The read loop (getIt) answers an inventory read: for each target system it
// marks what the attribute requests ask, reads it for the system's machine and
// hands the system's finished table to the caller. Every read starts by asking
// the database whether it grew (scanForChanges) and adds the new rows.
//
// Created by provider initialisation, destroyed at termination; everything
// runs on the provider main thread. Without a usable database there are no
// groups and every operation answers as for an empty model.
#ifndef ORV_INVENTORY_DMI_GROUPS_H_
#define ORV_INVENTORY_DMI_GROUPS_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "inventory/dmi_catalogue.h"
#include "inventory/inv_tables.h"
#include "inventory/inventory_db.h"

namespace orv::discovery {
class TargetArray;
class topoNode;
}  // namespace orv::discovery

namespace orv::inventory {

// Receives the system tables of a read, one per system that yields one.
class SystemTableSink {
 public:
  virtual ~SystemTableSink() = default;
  virtual void AddSystemTable(OrvInvSysAttribTable table) = 0;
};

class DmiGroups : public InventoryDb {
 public:
  explicit DmiGroups(const std::string& databaseDirectory, const std::string& recordManager = kRecordManagerLibrary);
  ~DmiGroups() override;

  // The read loop over `targets` with the attribute requests of the read; the
  // return code of the read (that of the last request; 2 when the database is
  // not usable).
  uint32_t getIt(const discovery::TargetArray& targets, const std::vector<std::u16string>& requests,
                 SystemTableSink* sink);
  // Reads and writes every wanted group for one machine.
  void getIt(uint32_t machineId, const discovery::topoNode& node);
  void putIt(OrvInvSysAttribTable& table);

  void reset();
  void updateRows();
  // The index of the first group whose class matches `requestClass` (a class
  // ending in "|" with exactly two "|" matches every version); -1 when none.
  int findGroup(const std::u16string& requestClass) const;
  // The group whose class is exactly `groupClass`; null when none.
  Group* findGroupExactly(const std::u16string& groupClass) const;

  // 0 or 12: the groups exist only when the database is usable.
  size_t numGroups() const { return groups_[0] ? kGroupCount : 0; }
  Group& group(size_t index) const { return *groups_[index]; }

  // The row made for LANDesk type `typeId`, or null.
  Row* rowForType(uint32_t typeId) const;
  void enterRow(uint32_t typeId, Row* row) { rowsByType_[typeId] = row; }

 private:
  std::unordered_map<uint32_t, Row*> rowsByType_;
  std::array<std::unique_ptr<Group>, kGroupCount> groups_;
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_DMI_GROUPS_H_
