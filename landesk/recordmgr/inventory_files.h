// The three inventory files of one directory — "MACHINES.DAT", "TYPES.DAT" and
// "VALUES.DAT" — their record layouts and keys, and InventoryStore, which builds
// and reads them for the ldinv tool.
//
// MACHINES.DAT, 20 bytes: machineID, componentID, componentType, attributeID,
//   attributeType (uint32 LE each). An inventory item of a machine is a record
//   {machine, value object, type, 0, 0}; an attribute is {machine, 0, 0, value
//   object, attribute type}. Keys: 0 machineID; 1 machineID+componentID; 2
//   machineID+attributeType; 5 machineID+componentType; all with duplicates.
// TYPES.DAT, 48 bytes: typeID, typeOfType, description[40] (NUL-terminated).
//   Keys: 0 typeID; 1 description; both unique.
// VALUES.DAT, 88 bytes: objectID, typeID, description[80] (NUL-terminated).
//   Keys: 0 objectID (unique); 2 description (duplicates).
// Type ID 1 ("Address") marks a machine's address. Software component types have
// typeOfType 9.
#ifndef ORV_LANDESK_RECORDMGR_INVENTORY_FILES_H_
#define ORV_LANDESK_RECORDMGR_INVENTORY_FILES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "landesk/recordmgr/keyed_file.h"
#include "util/status.h"

namespace orv::recordmgr {

inline constexpr char kMachinesFileName[] = "MACHINES.DAT";
inline constexpr char kTypesFileName[] = "TYPES.DAT";
inline constexpr char kValuesFileName[] = "VALUES.DAT";

inline constexpr uint32_t kMachineRecordLength = 20;
inline constexpr uint32_t kTypeRecordLength = 48;
inline constexpr uint32_t kValueRecordLength = 88;
inline constexpr uint32_t kTypeDescriptionSize = 40;   // at most 39 characters and the NUL
inline constexpr uint32_t kValueDescriptionSize = 80;  // at most 79 characters and the NUL

inline constexpr uint32_t kAddressTypeId = 1;
inline constexpr char kAddressTypeDescription[] = "Address";
inline constexpr uint32_t kSoftwareTypeClass = 9;

// Key numbers.
inline constexpr int kMachinesByMachine = 0;
inline constexpr int kMachinesByComponent = 1;
inline constexpr int kMachinesByAttributeType = 2;
inline constexpr int kMachinesByComponentType = 5;
inline constexpr int kTypesById = 0;
inline constexpr int kTypesByDescription = 1;
inline constexpr int kValuesById = 0;
inline constexpr int kValuesByDescription = 2;

struct MachineRecord {
  uint32_t machineID = 0, componentID = 0, componentType = 0, attributeID = 0, attributeType = 0;
  std::string Encode() const;
  static MachineRecord Decode(std::string_view record);
};

struct TypeRecord {
  uint32_t typeID = 0, typeOfType = 0;
  std::string description;
  std::string Encode() const;  // the description must fit (checked by the store)
  static TypeRecord Decode(std::string_view record);
};

struct ValueRecord {
  uint32_t objectID = 0, typeID = 0;
  std::string description;
  std::string Encode() const;
  static ValueRecord Decode(std::string_view record);
};

std::vector<KeyDef> MachinesKeys();
std::vector<KeyDef> TypesKeys();
std::vector<KeyDef> ValuesKeys();

// "dir/name" (no second slash when dir ends with one).
std::string JoinPath(const std::string& dir, const std::string& name);

// The three files of one directory, open together. Not thread-safe.
class InventoryStore {
 public:
  // Opens the files of `dir`. With `create`, files that are missing are created
  // empty (the directory too); without it, a missing file is NotFound.
  static Status Open(const std::string& dir, bool create, std::unique_ptr<InventoryStore>* out);
  // Creates the three files, which must not exist yet.
  static Status Create(const std::string& dir, std::unique_ptr<InventoryStore>* out);

  KeyedFile& machines() { return *machines_; }
  KeyedFile& types() { return *types_; }
  KeyedFile& values() { return *values_; }

  // One transaction over the three files.
  Status Begin();
  Status Commit();
  Status Rollback();

  // Adds a type with a given ID (InvalidArgument when the ID or the description
  // exists with other data, or the description does not fit).
  Status DeclareType(uint32_t typeID, uint32_t typeOfType, const std::string& description);
  // The type ID of `description`, made (next free ID, class `typeOfType`) when missing.
  Status TypeIdFor(const std::string& description, uint32_t typeOfType, uint32_t* typeID);
  // The object ID of a value record of type `typeID` with `text`, made when missing.
  Status ValueFor(uint32_t typeID, const std::string& text, uint32_t* objectID);
  // Adds an item {machine, value, type} (the type made by description when missing).
  Status AddItem(uint32_t machineID, const std::string& description, const std::string& text);
  // Adds the machine's address (an item of type ID 1).
  Status AddAddress(uint32_t machineID, const std::string& address);
  // Adds an attribute record {machine, 0, 0, value, attributeType}.
  Status AddAttribute(uint32_t machineID, uint32_t attributeType, const std::string& text);

  // Reading. All types in type ID order.
  Status AllTypes(std::vector<TypeRecord>* out);
  // Every machine ID in ascending order.
  Status MachineIds(std::vector<uint32_t>* out);
  // The MACHINES records of one machine, in insertion order.
  Status MachineRecords(uint32_t machineID, std::vector<MachineRecord>* out);
  // The value record of an object ID (NotFound when missing).
  Status Value(uint32_t objectID, ValueRecord* out);
  // The machine whose address item is `address` (NotFound when none).
  Status MachineForAddress(const std::string& address, uint32_t* machineID);

 private:
  InventoryStore() = default;
  Status LoadCaches();

  std::unique_ptr<KeyedFile> machines_, types_, values_;
  std::map<std::string, uint32_t> typeByDescription_;
  std::map<std::pair<uint32_t, std::string>, uint32_t> valueCache_;
  uint32_t nextTypeId_ = 100;
  uint32_t nextObjectId_ = 1;
};

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_INVENTORY_FILES_H_
