// The twelve DMI groups the inventory serves ("Ld2Dmi groups"), in group order:
//   0 General Information   1 Processor        2 Logical Memory
//   3 Software Component Information           4 ComponentID
//   5 Parallel Ports        6 Serial Ports     7 Disks
//   8 Logical Drives        9 Mouse           10 Keyboard       11 System BIOS
// Six have fixed rows; five build their rows from the item types TYPES.DAT
// knows (software components, component IDs, ports, disks, logical drives) and
// add rows when the database grows, never rebuilding or removing one. The
// attribute subclasses here turn LANDesk's texts into DMI values.
#ifndef ORV_INVENTORY_DMI_CATALOGUE_H_
#define ORV_INVENTORY_DMI_CATALOGUE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/dmi_model.h"

namespace orv::inventory {

inline constexpr size_t kGroupCount = 12;
enum GroupIndex : size_t {
  kGeneralInformation = 0,
  kProcessor,
  kLogicalMemory,
  kSoftwareComponents,
  kComponentID,
  kParallelPorts,
  kSerialPorts,
  kDisks,
  kLogicalDrives,
  kMouse,
  kKeyboard,
  kSystemBios,
};

// Makes the twelve groups in group order over `db` (whose database is usable).
std::array<std::unique_ptr<Group>, kGroupCount> MakeGroups(DmiGroups* db);

// ---------------------------------------------------------------------------
// Conversions of LANDesk texts, as the attributes below apply them.

// The DMI processor family of a processor type text: "Pentium" 11, else "486"
// 6, "386" 5, "286" 4, "86" 3, else 2.
uint32_t ProcessorFamilyOf(std::string_view processorType);
// LANDesk's month/day/year date (one or two digits for month and day, two or
// four for the year; two-digit years 80-99 are 19yy, 00-79 20yy) as the DMI
// date-time text "yyyy-mm-ddT00:00:00.000-0000"; false when it is no date.
bool BiosDateToDateTime(std::string_view text, std::string* dateTime);
// The size of a floppy drive by its type text: 2048 for "1.44", 4096 for
// "2.88"; false for any other type.
bool FloppySizeOf(std::string_view typeText, uint32_t* size);
// The number that starts at the first digit of an interrupt line text ("IRQ 12"
// is 12); false when the text has no digit.
bool MouseIrqOf(std::string_view text, uint32_t* irq);

// ---------------------------------------------------------------------------
// Attribute subclasses.

// The system's name: reads nothing; the read loop sets it for every target.
class AttSystemName : public Attribute {
 public:
  explicit AttSystemName(uint32_t dmiId);
  uint16_t getIt(InventoryDb& db, uint32_t machineId, Row& row, bool force) override { return 0; }
};

// The processor family, from the row's processor type (its attribute 4).
class AttProcessorFamily : public ConvertingAttribute {
 public:
  explicit AttProcessorFamily(uint32_t dmiId);

 private:
  uint16_t Convert(InventoryDb& db, uint32_t machineId, Row& row) override;
};

class AttPortIOaddr : public ConvertingAttribute {
 public:
  AttPortIOaddr(uint32_t dmiId, std::string description, KnownType type);

 private:
  uint16_t Convert(InventoryDb& db, uint32_t machineId, Row& row) override;
};

// A drive's size: a fixed drive's size text (in MB) × 1024, a floppy's by its type text.
class AttDisksSize : public ConvertingAttribute {
 public:
  AttDisksSize(uint32_t dmiId, std::string description, InventoryDb* db);

 private:
  uint16_t Convert(InventoryDb& db, uint32_t machineId, Row& row) override;
};

class AttMouseIRQ : public ConvertingAttribute {
 public:
  AttMouseIRQ(uint32_t dmiId, std::string description, InventoryDb* db);

 private:
  uint16_t Convert(InventoryDb& db, uint32_t machineId, Row& row) override;
};

class AttSystemBIosReleaseDate : public ConvertingAttribute {
 public:
  AttSystemBIosReleaseDate(uint32_t dmiId, std::string description, InventoryDb* db);

 private:
  uint16_t Convert(InventoryDb& db, uint32_t machineId, Row& row) override;
};

// A CD-ROM drive's number: the drive number when the machine has the drive's item.
class AttCdromDrive : public Attribute {
 public:
  AttCdromDrive(uint32_t dmiId, std::string description, InventoryDb* db, uint32_t driveNumber);
  uint16_t getIt(InventoryDb& db, uint32_t machineId, Row& row, bool force) override;
};

// ---------------------------------------------------------------------------
// Software components and their component IDs.

class SoftCompRow;

// The identification of a software component: reads the machine's version
// text of the type into its software component row; its value is the
// description, a blank and the version. A machine without it fails the row
// being read (the software row, or the component ID row that asked).
class AttSoftCompIdCode : public ConvertingAttribute {
 public:
  AttSoftCompIdCode(uint32_t dmiId, std::string description, uint32_t typeId, SoftCompRow* owner);

 private:
  uint16_t Convert(InventoryDb& db, uint32_t machineId, Row& row) override;
  SoftCompRow* owner_;
};

// The major (before the first ".") or minor (after it) part of the version.
class AttSoftCompVersionPart : public ConvertingAttribute {
 public:
  enum Part { kMajor, kMinor };
  AttSoftCompVersionPart(uint32_t dmiId, Part part, SoftCompRow* owner);

 private:
  uint16_t Convert(InventoryDb& db, uint32_t machineId, Row& row) override;
  Part part_;
  SoftCompRow* owner_;
};

class SoftCompRow : public Row {
 public:
  // A row for software type `typeId`; `rowNumber` is its key.
  SoftCompRow(uint32_t rowNumber, std::string description, uint32_t typeId);
  // A wanted row is there for a machine only when the machine has the software.
  void getIt(InventoryDb& db, uint32_t machineId) override;

  uint32_t rowNumber() const { return rowNumber_; }
  AttSoftCompIdCode& idCode() const { return *idCode_; }
  // The version text of the machine last read.
  std::string versionText;

 private:
  uint32_t rowNumber_;
  AttSoftCompIdCode* idCode_;
};

// The version text of the linked software component row.
class AttComponentIDVersion : public ConvertingAttribute {
 public:
  AttComponentIDVersion(uint32_t dmiId, SoftCompRow* linked);

 private:
  uint16_t Convert(InventoryDb& db, uint32_t machineId, Row& row) override;
  SoftCompRow* linked_;
};

class ComponentIDRow : public Row {
 public:
  ComponentIDRow(uint32_t rowNumber, SoftCompRow* linked);
  // As the software row: there for a machine only when it has the software.
  void getIt(InventoryDb& db, uint32_t machineId) override;

 private:
  SoftCompRow* linked_;
};

class GroupSoftComp : public Group {
 public:
  explicit GroupSoftComp(DmiGroups* db);
  void updateRows() override;
  // Whether a software type of TYPES.DAT gets a row.
  static bool Accepts(uint32_t typeOfType, std::string_view description);
};

class GroupComponentID : public Group {
 public:
  GroupComponentID(DmiGroups* db, const GroupSoftComp* software);
  void updateRows() override;

 private:
  const GroupSoftComp* software_;
};

// Parallel ports ("LPT") or serial ports ("COM").
class GroupPorts : public Group {
 public:
  GroupPorts(DmiGroups* db, std::u16string groupClass, std::string name);
  void updateRows() override;

 private:
  std::unique_ptr<Row> MakeRow(uint32_t n, std::string description, uint32_t typeId) const;
  std::string name_;
};

class GroupLogDrives : public Group {
 public:
  explicit GroupLogDrives(DmiGroups* db);
  void updateRows() override;

 private:
  // The row of drive `letter`; its free space is looked up in `db` (none without one).
  std::unique_ptr<Row> MakeRow(char letter, std::string description, uint32_t typeId, InventoryDb* db) const;
  char next_ = 'C';  // the first letter the last update did not find
};

// Disks: fixed, floppy and CD-ROM drives in three lists (keys: the drive kind
// 3, 4 or 8, then the position in its list). The group's template row is its
// representative: the first fixed drive, else the first floppy, else the first
// CD-ROM drive (while there is none, a fixed drive's row).
class GroupDisks : public Group {
 public:
  enum DiskKind : uint32_t { kFixed = 3, kFloppy = 4, kCdrom = 8 };
  explicit GroupDisks(DmiGroups* db);

  size_t numRows() const override;
  void dump() const override;
  void reset() override;
  void updateRows() override;
  uint32_t wantIt(const AttributeRequest& request, size_t keyIndex) override;
  void wantIt() override;
  void getIt(InventoryDb& db, uint32_t machineId) override;
  void putIt(OrvInvAttribTable& table) override;
  const Row& templateRow() const override;

  const std::vector<std::unique_ptr<Row>>& list(size_t i) const { return lists_[i]; }

 private:
  // Walks one kind's drives from 0 and adds the new ones to its list.
  void UpdateList(size_t list);
  std::array<std::vector<std::unique_ptr<Row>>, 3> lists_;
  // Which list the representative comes from (0 none, 1 fixed, 2 floppy, 3 CD-ROM).
  uint32_t representative_ = 0;
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_DMI_CATALOGUE_H_
