// InventoryDb: read-only access to LANDesk's inventory database, the three
// record manager files MACHINES.DAT, TYPES.DAT and VALUES.DAT in the configured
// database directory. It loads the record manager library ("wbtrv32.dll"),
// reports its version, opens the three files at construction and closes them and
// stops the record manager at destruction, logging every status (events 3111 to
// 3115). Its lookups answer machine IDs, addresses, item values and type IDs.
//
// It answers discovery's questions about machines (MachineDirectory).
//
// The base of the provider's single DmiGroups object. Construction, lookups and
// destruction run on the provider's main thread; nothing here is guarded. The
// object owns the position blocks, its work buffers and the library reference.
#ifndef ORV_INVENTORY_INVENTORY_DB_H_
#define ORV_INVENTORY_INVENTORY_DB_H_

#include <array>
#include <cstdint>
#include <string>

#include "discovery/machine_directory.h"
#include "inventory/db_key.h"
#include "inventory/db_record.h"
#include "landesk/recordmgr/btrieve.h"
#include "platform/module.h"

namespace orv::inventory {

inline constexpr const char* kRecordManagerLibrary = "wbtrv32.dll";
// The key length every call passes: the record manager takes the key's own length.
inline constexpr uint8_t kKeyLength = 255;
// Type ID of the values that are machines' addresses.
inline constexpr uint32_t kAddressTypeId = 1;

class InventoryDb : public discovery::MachineDirectory {
 public:
  // `databaseDirectory` ends in a backslash; the file names are appended to it
  // as they are. `recordManager` names the record manager library (tests load a
  // stand-in by path).
  explicit InventoryDb(const std::string& databaseDirectory, const std::string& recordManager = kRecordManagerLibrary);
  ~InventoryDb() override;
  InventoryDb(const InventoryDb&) = delete;
  InventoryDb& operator=(const InventoryDb&) = delete;

  // The type ID of an item description; 0 when there is none, the description is
  // empty or too long for the key, or the database is not usable.
  uint32_t typeIdForDescription(const std::string& description);
  // The value text of item `typeId` of machine `machineId`: 0 and the text, 20
  // when the database is not usable, else the record manager's status and "".
  uint16_t getComponentValue(uint32_t machineId, uint32_t typeId, std::string* value);
  // The address of machine `machineId`: true and the address, or false with
  // `address` unchanged.
  bool addressForMachineId(uint32_t machineId, std::string* address) override;
  // The machine whose address (type ID 1) is `address`; 0 when none.
  uint32_t machineIdForAddress(const std::string& address) override;
  // The value of a well-known item of a machine (getComponentValue of its type ID).
  uint16_t machineValue(uint32_t machineId, WellKnownItem item, std::string* value) override;
  // The type that follows `typeId` in TYPES.DAT's type ID order (Get Greater on
  // key 0): true and its ID, class and description; false at the end, or when
  // the database is not usable.
  struct TypeInfo {
    uint32_t typeId = 0;
    uint32_t typeOfType = 0;
    std::string description;
  };
  bool nextType(uint32_t typeId, TypeInfo* out);
  // Walks every machine and keeps the largest values of attribute types 3 and 4;
  // true when one of them grew during this walk.
  bool scanForChanges();

  // The type ID of "Full Name", "LAN - Server Connection 1" or "Processor - Type"
  // (WellKnownItem 0 to 2) as looked up once at construction; 0 when not found
  // or out of range.
  uint32_t wellKnownTypeId(int index) const;
  // True while all three files are open.
  bool usable() const { return usable_ != 0; }
  const std::string& databaseDirectory() const { return directory_; }
  // True once the version call reached the record manager (it then has to be
  // stopped at destruction).
  bool recordManagerInUse() const { return recordManagerInUse_; }

 private:
  static constexpr size_t kWorkBufferSize = 256;

  // The one way into the record manager. A missing record manager answers 20
  // (inactive). The length is widened for the call (0 when null) and its low 16
  // bits written back.
  uint16_t Call(uint16_t operation, uint8_t* positionBlock, void* data, uint16_t* length, void* key,
                uint16_t keyNumber);
  // Get Equal / Get Next / Get Greater of `record` by `key` on the record's file.
  uint16_t Fetch(uint16_t operation, DbRecord* record, DbKey* key);
  // Opens the three files in order, stopping at the first failure.
  void OpenFiles();
  void CloseAndStop();
  uint8_t* positionBlock(uint32_t fileIndex) { return positionBlocks_[fileIndex].data(); }
  // The largest value of one attribute type over the machine's records; true
  // when it grew.
  bool ScanAttribute(uint32_t machineId, uint32_t attributeType, int32_t* largest);

  std::array<std::array<uint8_t, recordmgr::kPositionBlockSize>, layout::kFileCount> positionBlocks_{};
  int32_t largestType3_ = 0;
  int32_t largestType4_ = 0;
  uint32_t usable_ = 1;
  std::string directory_;
  // Work area of the open, close, version and stop calls.
  std::array<uint8_t, kWorkBufferSize> workData_{};
  uint16_t workLength_ = 0;
  std::array<uint8_t, kWorkBufferSize> workKey_{};
  uint16_t workKeyNumber_ = 0;
  uint16_t workStatus_ = 0;
  std::array<uint32_t, 3> wellKnown_{};

  bool recordManagerInUse_ = false;
  platform::ModuleHandle module_ = nullptr;
  recordmgr::BtrCallFn btrcall_ = nullptr;
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_INVENTORY_DB_H_
