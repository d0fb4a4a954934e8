// DmiGroups: the provider's one inventory object, reading LANDesk's inventory
// files from the configured database directory. Created by provider
// initialisation, destroyed at termination.
#ifndef ORV_INVENTORY_DMI_GROUPS_H_
#define ORV_INVENTORY_DMI_GROUPS_H_

#include <string>

namespace orv::inventory {

class DmiGroups {
 public:
  explicit DmiGroups(const std::string& databaseDirectory) : databaseDirectory_(databaseDirectory) {}
  const std::string& databaseDirectory() const { return databaseDirectory_; }

 private:
  std::string databaseDirectory_;
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_DMI_GROUPS_H_
