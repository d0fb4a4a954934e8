// DmiGroups: the provider's one inventory object, reading LANDesk's inventory
// files from the configured database directory through its base InventoryDb.
// Created by provider initialisation, destroyed at termination.
#ifndef ORV_INVENTORY_DMI_GROUPS_H_
#define ORV_INVENTORY_DMI_GROUPS_H_

#include <string>

#include "inventory/inventory_db.h"

namespace orv::inventory {

class DmiGroups : public InventoryDb {
 public:
  explicit DmiGroups(const std::string& databaseDirectory, const std::string& recordManager = kRecordManagerLibrary)
      : InventoryDb(databaseDirectory, recordManager) {}
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_DMI_GROUPS_H_
