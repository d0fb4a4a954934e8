/*
 * Each lookup here is a chain of keyed reads: a MACHINES.DAT record ties a machine and an item
 * type to an object ID, and VALUES.DAT holds the text under that ID. TYPES.DAT turns a description
 * into the type ID the other lookups take. The constructor must get through the version call and
 * all three opens, in that order, before the lookups have files to read. Every read goes through
 * Fetch and then Call, which use the position block of the record's file, so a Get Next continues
 * from the read before it on the same file. The destructor closes the files and stops the record
 * manager before it lets go of the library.
 */
#include "inventory/inventory_db.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "diag/event_log.h"
#include "diag/trace.h"
#include "inventory/value_text.h"

namespace orv::inventory {

namespace {

constexpr uint32_t kTraceLevel = 0x2;
constexpr uint32_t kTraceCategory = 0x100;  // inventory

// The order is that of the file indexes, since the same index picks the name here and the position
// block of the file.
const char* const kFileNames[layout::kFileCount] = {"MACHINES.DAT", "TYPES.DAT", "VALUES.DAT"};
// The order is that of WellKnownItem: the constructor stores the type ID of entry i in
// wellKnown_[i].
const char* const kWellKnownDescriptions[] = {"Full Name", "LAN - Server Connection 1", "Processor - Type"};

}  // namespace

// A failure here throws nothing: it clears usable_, and the version call alone decides whether the
// destructor has anything to close and stop.
InventoryDb::InventoryDb(const std::string& databaseDirectory, const std::string& recordManager)
    : directory_(databaseDirectory) {
  ORV_TRACE(0x1, kTraceCategory, "\nEnter: InventoryDb::InventoryDb");
  // A record manager that is not installed is one that is not running.
  if (platform::LoadLibrary(recordManager, &module_).ok()) {
    // A library without the entry point is released at once and treated like one that did not
    // load. btrcall_ stays null, so the version call below answers kStatusInactive.
    btrcall_ = reinterpret_cast<recordmgr::BtrCallFn>(platform::GetProcAddress(module_, recordmgr::kBtrCallOrdinal));
    if (btrcall_ == nullptr) {
      platform::FreeLibrary(module_);
      module_ = nullptr;
    }
  }
  if (btrcall_ == nullptr)
    ORV_TRACE(0x1, kTraceCategory, "\nError: InventoryDb::InventoryDb - record manager %s not available",
              recordManager.c_str());

  // The length goes in as the room offered, one byte less than the 256-byte work buffer, and comes
  // back as the length the record manager left.
  workLength_ = 255;
  workStatus_ = Call(recordmgr::B_VERSION, positionBlock(layout::kMachinesFile), workData_.data(), &workLength_,
                     workKey_.data(), workKeyNumber_);
  if (workStatus_ == recordmgr::kStatusOk) {
    // The version lies in the first five bytes: two 16-bit numbers at 0 and 2 and a one-byte
    // revision at 4.
    protocol::ByteView data(workData_.data(), workData_.size());
    uint16_t major = 0, minor = 0;
    uint8_t revision = 0;
    data.U16(0, &major);
    data.U16(2, &minor);
    data.U8(4, &revision);
    diag::LogEvent(3111, static_cast<int>(major), static_cast<int>(minor), static_cast<int>(revision));
    recordManagerInUse_ = true;
  } else {
    usable_ = 0;
    diag::LogEvent(3112, static_cast<int>(workStatus_));
    // Inactive means nothing answered, so there is nothing to stop. With another failure, such as
    // status 2, the record manager did answer and still has to be closed and stopped, although no
    // file is opened.
    if (workStatus_ != recordmgr::kStatusInactive) recordManagerInUse_ = true;
  }

  if (usable_) OpenFiles();

  // On an unusable database typeIdForDescription returns 0 without a call, so all three entries
  // stay 0.
  for (size_t i = 0; i < wellKnown_.size(); ++i) wellKnown_[i] = typeIdForDescription(kWellKnownDescriptions[i]);
  ORV_TRACE(0x1, kTraceCategory, "\nExit: InventoryDb::InventoryDb - usable %u", usable_);
}

InventoryDb::~InventoryDb() {
  // This has to come before FreeLibrary, because btrcall_ points into the loaded module.
  if (recordManagerInUse_) CloseAndStop();
  if (module_ != nullptr) platform::FreeLibrary(module_);
}

void InventoryDb::OpenFiles() {
  for (uint32_t i = 0; i < layout::kFileCount; ++i) {
    const std::string path = directory_ + kFileNames[i];
    // The key buffer holds the NUL-terminated path and is at least as long as
    // the key length the record manager is told.
    std::vector<uint8_t> key(std::max<size_t>(path.size() + 1, kKeyLength + 1), 0);
    // The vector is filled with zeros and longer than the path, so the NUL after the copied text
    // is already there.
    std::memcpy(key.data(), path.data(), path.size());
    workLength_ = 0;
    workStatus_ = Call(recordmgr::B_OPEN, positionBlock(i), workData_.data(), &workLength_, key.data(), 0);
    diag::LogEvent(3113, path.c_str(), static_cast<int>(workStatus_));
    if (workStatus_ != recordmgr::kStatusOk) {
      // Files opened before the failing one stay open until CloseAndStop.
      usable_ = 0;
      return;
    }
  }
}

void InventoryDb::CloseAndStop() {
  // Every file is closed, also those that never opened.
  for (uint32_t i = 0; i < layout::kFileCount; ++i) {
    // The length is the one the last call left, kept within the work buffer.
    if (workLength_ > workData_.size()) workLength_ = static_cast<uint16_t>(workData_.size());
    // The status is only logged. A file that was never opened answers with an error, and the loop
    // goes on to the next one.
    workStatus_ = Call(recordmgr::B_CLOSE, positionBlock(i), workData_.data(), &workLength_, workKey_.data(),
                       workKeyNumber_);
    diag::LogEvent(3114, kFileNames[i], static_cast<int>(workStatus_));
  }
  workLength_ = 0;
  workStatus_ = Call(recordmgr::B_STOP, positionBlock(layout::kMachinesFile), workData_.data(), &workLength_,
                     workKey_.data(), workKeyNumber_);
  diag::LogEvent(3115, static_cast<int>(workStatus_));
}

uint16_t InventoryDb::Call(uint16_t operation, uint8_t* positionBlock, void* data, uint16_t* length, void* key,
                           uint16_t keyNumber) {
  if (btrcall_ == nullptr) return recordmgr::kStatusInactive;
  uint32_t wide = length != nullptr ? *length : 0;
  const uint16_t status =
      btrcall_(operation, positionBlock, data, &wide, key, kKeyLength, static_cast<int8_t>(keyNumber));
  if (length != nullptr) *length = static_cast<uint16_t>(wide);
  return status;
}

uint16_t InventoryDb::Fetch(uint16_t operation, DbRecord* record, DbKey* key) {
  // Call writes the returned length back into the record. Without the reset, a record reused in a
  // walk would offer only the length of the one read before.
  record->ResetLength();
  return Call(operation, positionBlock(record->fileIndex()), record->buffer(), record->dataLength(), key->buffer(),
              key->keyNumber());
}

uint32_t InventoryDb::typeIdForDescription(const std::string& description) {
  if (!usable_ || description.empty()) return 0;
  TypesKey1 key(description);
  if (!key.fits()) return 0;  // no type description is that long
  TypeRecord record;
  if (Fetch(recordmgr::B_GET_EQUAL, &record, &key) != recordmgr::kStatusOk) return 0;
  return record.typeID();
}

// Machine 1 with type 10, for example, gives a record whose component ID is 100, and value 100 is
// the text. The text is cleared first, so no failure leaves an old one behind.
uint16_t InventoryDb::getComponentValue(uint32_t machineId, uint32_t typeId, std::string* value) {
  value->clear();
  if (!usable_) return recordmgr::kStatusInactive;
  MachinesKey5 machineKey(machineId, typeId);
  MachineRecord machine;
  uint16_t status = Fetch(recordmgr::B_GET_EQUAL, &machine, &machineKey);
  if (status != recordmgr::kStatusOk) return status;
  ValuesKey0 valueKey(machine.componentID());
  ValueRecord valueRecord;
  status = Fetch(recordmgr::B_GET_EQUAL, &valueRecord, &valueKey);
  if (status != recordmgr::kStatusOk) return status;
  *value = valueRecord.description();
  return recordmgr::kStatusOk;
}

bool InventoryDb::nextType(uint32_t typeId, TypeInfo* out) {
  if (!usable_) return false;
  TypesKey0 key(typeId);
  TypeRecord record;
  // Get Greater looks for the key, not for the last position. A walk therefore starts with 0 and
  // passes in the type ID it got last, whatever lookups ran in between.
  if (Fetch(recordmgr::B_GET_GREATER, &record, &key) != recordmgr::kStatusOk) return false;
  // A record manager that does not move on would hold a walk here for ever.
  if (record.typeID() <= typeId) return false;
  out->typeId = record.typeID();
  out->typeOfType = record.typeOfType();
  out->description = record.description();
  return true;
}

// The two steps are those of getComponentValue with the address type, but the output is written
// only after both reads succeeded.
bool InventoryDb::addressForMachineId(uint32_t machineId, std::string* address) {
  MachinesKey5 machineKey(machineId, kAddressTypeId);
  MachineRecord machine;
  if (Fetch(recordmgr::B_GET_EQUAL, &machine, &machineKey) != recordmgr::kStatusOk) return false;
  ValuesKey0 valueKey(machine.componentID());
  ValueRecord valueRecord;
  if (Fetch(recordmgr::B_GET_EQUAL, &valueRecord, &valueKey) != recordmgr::kStatusOk) return false;
  *address = valueRecord.description();
  return true;
}

// The address is first resolved to the object ID of its value, then the machines are walked in
// ascending ID order until one refers to that object.
uint32_t InventoryDb::machineIdForAddress(const std::string& address) {
  if (!usable_) return 0;
  ValuesKey1 valueKey(address);
  if (!valueKey.fits()) return 0;  // no address is that long
  ValueRecord value;
  if (Fetch(recordmgr::B_GET_EQUAL, &value, &valueKey) != recordmgr::kStatusOk) return 0;
  // The same text may be held under other type IDs; the address is the one of type 1.
  while (value.typeID() != kAddressTypeId) {
    if (Fetch(recordmgr::B_GET_NEXT, &value, &valueKey) != recordmgr::kStatusOk) return 0;
    // Values with equal text lie next to each other in this key's order, so the first different
    // text ends the search.
    if (value.description() != address) return 0;
  }
  const uint32_t objectId = value.objectID();

  // Get Greater from 0 finds the lowest machine ID above 0, which leaves 0 free to mean not found.
  MachinesKey0 machineKey(0);
  MachineRecord machine;
  if (Fetch(recordmgr::B_GET_GREATER, &machine, &machineKey) != recordmgr::kStatusOk) return 0;
  for (;;) {
    const uint32_t machineId = machine.machineID();
    // The walk reads one record per machine. If that one already holds the address, the key 1
    // lookup is saved; otherwise the lookup asks whether another record of the machine does.
    if (machine.componentID() == objectId) return machineId;
    MachinesKey1 itemKey(machineId, objectId);
    MachineRecord item;
    if (Fetch(recordmgr::B_GET_EQUAL, &item, &itemKey) == recordmgr::kStatusOk) return machineId;
    machineKey.setMachineID(machineId);
    // The Get Equal above moved the position in MACHINES.DAT, which does no harm because Get
    // Greater seeks by the machine ID just set.
    if (Fetch(recordmgr::B_GET_GREATER, &machine, &machineKey) != recordmgr::kStatusOk) return 0;
    // A record manager that does not move on would hold the walk here for ever.
    if (machine.machineID() <= machineId) return 0;
  }
}

bool InventoryDb::ScanAttribute(uint32_t machineId, uint32_t attributeType, int32_t* largest) {
  MachinesKey2 attributeKey(machineId, attributeType);
  MachineRecord attribute;
  if (Fetch(recordmgr::B_GET_EQUAL, &attribute, &attributeKey) != recordmgr::kStatusOk) return false;
  // Attributes are found through the record's attributeID, not through the componentID that the
  // item lookups use.
  ValuesKey0 valueKey(attribute.attributeID());
  ValueRecord value;
  if (Fetch(recordmgr::B_GET_EQUAL, &value, &valueKey) != recordmgr::kStatusOk) return false;
  const int32_t n = ParseDecimal(value.description());
  // The maxima start at 0, so zero and negative values never count as growth, and neither does a
  // value equal to the largest.
  if (n <= *largest) return false;
  *largest = n;
  return true;
}

bool InventoryDb::scanForChanges() {
  bool changed = false;
  MachinesKey0 machineKey(0);
  MachineRecord machine;
  if (Fetch(recordmgr::B_GET_GREATER, &machine, &machineKey) != recordmgr::kStatusOk) return false;
  for (;;) {
    const uint32_t machineId = machine.machineID();
    // Both attribute types are scanned for each machine even when the first has grown, so that
    // both maxima are up to date after one walk.
    if (ScanAttribute(machineId, 3, &largestType3_)) changed = true;
    if (ScanAttribute(machineId, 4, &largestType4_)) changed = true;
    machineKey.setMachineID(machineId);
    if (Fetch(recordmgr::B_GET_GREATER, &machine, &machineKey) != recordmgr::kStatusOk) break;
    if (machine.machineID() <= machineId) break;  // see machineIdForAddress
  }
  ORV_TRACE(kTraceLevel, kTraceCategory, "\nMsg: InventoryDb::scanForChanges - largest %d %d, changed %d",
            largestType3_, largestType4_, changed ? 1 : 0);
  return changed;
}

uint16_t InventoryDb::machineValue(uint32_t machineId, WellKnownItem item, std::string* value) {
  return getComponentValue(machineId, wellKnownTypeId(item), value);
}

uint32_t InventoryDb::wellKnownTypeId(int index) const {
  if (index < 0 || index >= static_cast<int>(wellKnown_.size())) return 0;
  return wellKnown_[index];
}

}  // namespace orv::inventory
