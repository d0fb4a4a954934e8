/*
 * Builds the DMI groups and settles where each attribute's value comes from: a constant, an
 * inventory item named by its description, or a conversion of such an item. Groups whose rows
 * depend on the inventory create them in updateRows, which can run again and then adds rows only
 * for types that have none yet. For a read, wantIt marks rows, getIt fetches the marked ones for
 * one machine and putIt writes them out. Converting attributes do their work in Convert, some by
 * first reading another attribute. Component ID rows point into the software rows, which ties
 * those two groups together.
 */
#include "inventory/dmi_catalogue.h"

#include <cstdio>
#include <utility>

#include "diag/trace.h"
#include "inventory/dmi_groups.h"
#include "inventory/value_text.h"
#include "protocol/ids.h"

namespace orv::inventory {

#define MODEL_TRACE(...) ORV_TRACE(kModelTraceLevel, kModelTraceCategory, __VA_ARGS__)

using protocol::ORV_DATETIME;
using protocol::ORV_STRING;
using protocol::ORV_ULONG;

namespace {

// The result is cut to 79 characters without notice, and a cut description would no longer match
// its item. The arguments go straight to snprintf, so a std::string must be passed as c_str().
template <typename... Args>
std::string Format(const char* pattern, Args... args) {
  char buf[80];
  std::snprintf(buf, sizeof buf, pattern, args...);
  return buf;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to `maxDigits` digits at `*i`; false when there are none or more.
bool ReadNumber(std::string_view text, size_t* i, size_t maxDigits, int* value, size_t* digits) {
  *value = 0;
  *digits = 0;
  while (*i < text.size() && IsDigit(text[*i])) {
    // One digit too many fails the whole number instead of ending it: with a limit of 2, "123" is
    // refused at the "3", where `*i` stays.
    if (++*digits > maxDigits) return false;
    *value = *value * 10 + (text[(*i)++] - '0');
  }
  return *digits > 0;
}

// Rows whose attributes are given one by one.
class PlainRow : public Row {
 public:
  // The kind matters for disk rows, where AttDisksSize picks its conversion by it; other rows keep
  // 0.
  explicit PlainRow(uint32_t kind = 0) : Row(kind) {}
  template <typename A = Attribute, typename... Args>
  A* Make(Args&&... args) {
    // The row owns the attribute; the returned pointer is borrowed.
    return Add(std::make_unique<A>(std::forward<Args>(args)...));
  }
};

// A group of fixed rows: builds them once and never adds any.
class FixedGroup : public Group {
 public:
  // `keys` lists the DMI numbers of the attributes that form the row key; it is empty for a group
  // with a single row and no key.
  FixedGroup(DmiGroups* db, const char16_t* groupClass, std::vector<uint32_t> keys)
      : Group(db, groupClass, std::move(keys)) {}
  PlainRow& NewRow() {
    rows_.push_back(std::make_unique<PlainRow>());
    // The row just added is a PlainRow, so the cast holds. The reference survives further calls,
    // because a growing vector moves the pointers and not the rows.
    return static_cast<PlainRow&>(*rows_.back());
  }
};

std::unique_ptr<Group> GeneralInformation(DmiGroups* db) {
  auto g = std::make_unique<FixedGroup>(db, u"DMI/DMTF|General Information|001", std::vector<uint32_t>{});
  PlainRow& r = g->NewRow();
  r.Make<AttSystemName>(1);
  r.Make(3, ORV_STRING, "Login Name", db);
  return g;
}

std::unique_ptr<Group> Processor(DmiGroups* db) {
  auto g = std::make_unique<FixedGroup>(db, u"DMI/DMTF|Processor|003", std::vector<uint32_t>{1});
  // Row 1 the processor, row 2 the math coprocessor (whose speed has no item).
  PlainRow& cpu = g->NewRow();
  cpu.Make(1, ORV_ULONG, 1u);
  cpu.Make(2, ORV_ULONG, 3u);
  // Takes its value from attribute 4 of the same row, which it looks up at read time, so the order
  // of these lines does not matter.
  cpu.Make<AttProcessorFamily>(3);
  cpu.Make(4, ORV_STRING, "Processor - Type", db);
  cpu.Make(6, ORV_ULONG, "Processor - Speed", db, kAttNumeric);
  PlainRow& fpu = g->NewRow();
  fpu.Make(1, ORV_ULONG, 2u);
  fpu.Make(2, ORV_ULONG, 4u);
  fpu.Make<AttProcessorFamily>(3);
  fpu.Make(4, ORV_STRING, "Coprocessor - Math", db);
  // The type ID is given outright as 0, the value that stands for "no such type" in the lookups,
  // so the attribute exists but has nothing to read.
  fpu.Make(6, ORV_ULONG, "", KnownType{0});
  return g;
}

std::unique_ptr<Group> LogicalMemory(DmiGroups* db) {
  auto g = std::make_unique<FixedGroup>(db, u"DMI/DMTF|Logical Memory|001", std::vector<uint32_t>{});
  PlainRow& r = g->NewRow();
  r.Make(1, ORV_ULONG, "Memory - Conventional - Total", db, kAttNumeric);
  r.Make(2, ORV_ULONG, "Memory - Conventional - Free", db, kAttNumeric);
  r.Make(3, ORV_ULONG, "Memory - Extended - Total", db, kAttNumeric);
  r.Make(4, ORV_ULONG, "Memory - XMS - Available", db, kAttNumeric);
  r.Make(6, ORV_STRING, "Memory - XMS - XMS Version", db);
  return g;
}

std::unique_ptr<Group> Mouse(DmiGroups* db) {
  auto g = std::make_unique<FixedGroup>(db, u"DMI/DMTF|Mouse|003", std::vector<uint32_t>{});
  PlainRow& r = g->NewRow();
  // The type is a text without a number: it reports 0 whenever the machine has it.
  r.Make(1, ORV_ULONG, "Mouse - Type", db);
  r.Make<AttMouseIRQ>(2, "Mouse - Interrupt Line", db);
  r.Make(3, ORV_ULONG, "Mouse - Buttons", db, kAttNumeric);
  return g;
}

std::unique_ptr<Group> Keyboard(DmiGroups* db) {
  auto g = std::make_unique<FixedGroup>(db, u"DMI/DMTF|Keyboard|003", std::vector<uint32_t>{});
  g->NewRow().Make(2, ORV_STRING, "Keyboard - Type", db);
  return g;
}

std::unique_ptr<Group> SystemBios(DmiGroups* db) {
  auto g = std::make_unique<FixedGroup>(db, u"DMI/DMTF|System BIOS|001", std::vector<uint32_t>{1});
  PlainRow& r = g->NewRow();
  r.Make(1, ORV_ULONG, 1u);
  r.Make(2, ORV_STRING, "BIOS - Copyright String", db);
  r.Make(3, ORV_STRING, "BIOS - ID Bytes", db);
  r.Make<AttSystemBIosReleaseDate>(8, "BIOS - Date", db);
  return g;
}

}  // namespace

// Each group goes to the index of its constant; a constant without an assignment here would leave
// a null entry. Several constructors search the types and enter rows through `db` at once, so it
// must be able to answer those calls before this runs.
std::array<std::unique_ptr<Group>, kGroupCount> MakeGroups(DmiGroups* db) {
  std::array<std::unique_ptr<Group>, kGroupCount> g;
  g[kGeneralInformation] = GeneralInformation(db);
  g[kProcessor] = Processor(db);
  g[kLogicalMemory] = LogicalMemory(db);
  // The software group comes first because the GroupComponentID constructor walks its rows. The
  // raw pointer has to be taken before the move; it stays good afterwards, since moving a
  // unique_ptr leaves the object in place.
  auto software = std::make_unique<GroupSoftComp>(db);
  g[kComponentID] = std::make_unique<GroupComponentID>(db, software.get());
  g[kSoftwareComponents] = std::move(software);
  g[kParallelPorts] = std::make_unique<GroupPorts>(db, u"DMI/DMTF|Parallel Ports|003", "LPT");
  g[kSerialPorts] = std::make_unique<GroupPorts>(db, u"DMI/DMTF|Serial Ports|003", "COM");
  g[kDisks] = std::make_unique<GroupDisks>(db);
  g[kLogicalDrives] = std::make_unique<GroupLogDrives>(db);
  g[kMouse] = Mouse(db);
  g[kKeyboard] = Keyboard(db);
  g[kSystemBios] = SystemBios(db);
  return g;
}

// ---------------------------------------------------------------------------
// Conversions.

uint32_t ProcessorFamilyOf(std::string_view type) {
  // The order decides: "80486" contains "86" as well, so the bare "86" is tried last. "80486"
  // gives 6, "8086" gives 3, and a text with none of these gives 2. The search is case-sensitive.
  if (type.find("Pentium") != std::string_view::npos) return 11;
  if (type.find("486") != std::string_view::npos) return 6;
  if (type.find("386") != std::string_view::npos) return 5;
  if (type.find("286") != std::string_view::npos) return 4;
  if (type.find("86") != std::string_view::npos) return 3;
  return 2;
}

// Reads month/day/year with spaces allowed at both ends. `*dateTime` is written only on success.
bool BiosDateToDateTime(std::string_view text, std::string* dateTime) {
  size_t i = 0, digits = 0;
  int month = 0, day = 0, year = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // The length test must stand before text[i++], which both checks the slash and steps over it.
  if (!ReadNumber(text, &i, 2, &month, &digits) || i >= text.size() || text[i++] != '/') return false;
  if (!ReadNumber(text, &i, 2, &day, &digits) || i >= text.size() || text[i++] != '/') return false;
  // `digits` now holds the length of the year, so a year of one or three digits is refused.
  if (!ReadNumber(text, &i, 4, &year, &digits) || (digits != 2 && digits != 4)) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  // Anything left after the trailing spaces means the text is not a plain date.
  if (i != text.size() || month < 1 || month > 12 || day < 1 || day > 31) return false;
  // Two-digit years turn at 80: "07/15/95" gives 1995-07-15T00:00:00.000-0000 and "01/02/04" gives
  // the year 2004. Four-digit years stand as written.
  if (digits == 2) year += year >= 80 ? 1900 : 2000;
  *dateTime = Format("%04d-%02d-%02dT00:00:00.000-0000", year, month, day);
  return true;
}

bool FloppySizeOf(std::string_view typeText, uint32_t* size) {
  // A type text with neither number has no size: the result is false and `*size` keeps its old
  // value.
  if (typeText.find("1.44") != std::string_view::npos) *size = 2048;
  else if (typeText.find("2.88") != std::string_view::npos) *size = 4096;
  else return false;
  return true;
}

bool MouseIrqOf(std::string_view text, uint32_t* irq) {
  // Skips any words in front of the number, so "IRQ 12" gives 12; a text without a digit gives
  // false.
  const size_t at = text.find_first_of("0123456789");
  if (at == std::string_view::npos) return false;
  *irq = static_cast<uint32_t>(ParseDecimal(text.substr(at)));
  return true;
}

// ---------------------------------------------------------------------------
// Attribute subclasses.

AttSystemName::AttSystemName(uint32_t dmiId) : Attribute(dmiId, ORV_STRING) {}

AttProcessorFamily::AttProcessorFamily(uint32_t dmiId)
    : ConvertingAttribute("AttProcessorFamily", true, dmiId, ORV_ULONG) {}

uint16_t AttProcessorFamily::Convert(InventoryDb& db, uint32_t machineId, Row& row) {
  // The type is read with force set, so the family can be worked out even when only attribute 3
  // was asked for. A status of 0 is not enough, because the read can succeed without finding a
  // value; hence the test of kAttHasValue.
  Attribute* type = row.find(4);
  // A row whose type the machine has no item for has no family either.
  if (type == nullptr || type->getIt(db, machineId, row, true) != 0 || (type->flags() & kAttHasValue) == 0)
    return kNothingToConvert;
  ulValue_ = ProcessorFamilyOf(type->stringValue());
  return 0;
}

AttPortIOaddr::AttPortIOaddr(uint32_t dmiId, std::string description, KnownType type)
    : ConvertingAttribute("AttPortIOaddr", false, dmiId, ORV_ULONG, std::move(description), type) {}

uint16_t AttPortIOaddr::Convert(InventoryDb& db, uint32_t machineId, Row& row) {
  // ReadItem leaves the item's text in stringValue_, and a nonzero status goes back to the caller
  // unchanged. The conversions below that start with this line work the same way.
  if (const uint16_t status = ReadItem(db, machineId, row)) return status;
  // The item text is hexadecimal: "378" becomes 888.
  ulValue_ = ParseHex(stringValue_);
  return 0;
}

AttDisksSize::AttDisksSize(uint32_t dmiId, std::string description, InventoryDb* db)
    : ConvertingAttribute("AttDisksSize", false, dmiId, ORV_ULONG, std::move(description), db) {}

uint16_t AttDisksSize::Convert(InventoryDb& db, uint32_t machineId, Row& row) {
  if (const uint16_t status = ReadItem(db, machineId, row)) return status;
  // For a fixed drive the item is a decimal number, scaled by 1024, so "500" gives 512000.
  // Otherwise it is the floppy type text, and a type FloppySizeOf does not know leaves nothing to
  // report.
  if (row.kind() == GroupDisks::kFixed) {
    ulValue_ = static_cast<uint32_t>(ParseDecimal(stringValue_)) * 1024;
    return 0;
  }
  return FloppySizeOf(stringValue_, &ulValue_) ? 0 : kNothingToConvert;
}

AttMouseIRQ::AttMouseIRQ(uint32_t dmiId, std::string description, InventoryDb* db)
    : ConvertingAttribute("AttMouseIRQ", true, dmiId, ORV_ULONG, std::move(description), db) {}

uint16_t AttMouseIRQ::Convert(InventoryDb& db, uint32_t machineId, Row& row) {
  if (const uint16_t status = ReadItem(db, machineId, row)) return status;
  return MouseIrqOf(stringValue_, &ulValue_) ? 0 : kNothingToConvert;
}

AttSystemBIosReleaseDate::AttSystemBIosReleaseDate(uint32_t dmiId, std::string description, InventoryDb* db)
    : ConvertingAttribute("AttSystemBIosReleaseDate", true, dmiId, ORV_DATETIME, std::move(description), db) {}

uint16_t AttSystemBIosReleaseDate::Convert(InventoryDb& db, uint32_t machineId, Row& row) {
  if (const uint16_t status = ReadItem(db, machineId, row)) return status;
  std::string dateTime;
  // The date is built in a local string because the parser reads stringValue_ through a view; a
  // text that is no date leaves it as it was.
  if (!BiosDateToDateTime(stringValue_, &dateTime)) return kNothingToConvert;
  stringValue_ = std::move(dateTime);
  return 0;
}

AttCdromDrive::AttCdromDrive(uint32_t dmiId, std::string description, InventoryDb* db, uint32_t driveNumber)
    : Attribute(dmiId, ORV_ULONG, std::move(description), db) {
  parameter_ = driveNumber;
}

uint16_t AttCdromDrive::getIt(InventoryDb& db, uint32_t machineId, Row& row, bool force) {
  const uint16_t status = Attribute::getIt(db, machineId, row, force);
  // The item only shows that the machine has the drive; what is reported is the drive number kept
  // in parameter_. It replaces the value after the base class has read the item, and only if one
  // was found.
  if (flags_ & kAttHasValue) ulValue_ = parameter_;
  return status;
}

// ---------------------------------------------------------------------------
// Software components and component IDs.

AttSoftCompIdCode::AttSoftCompIdCode(uint32_t dmiId, std::string description, uint32_t typeId, SoftCompRow* owner)
    : ConvertingAttribute("AttSoftCompIdCode", true, dmiId, ORV_STRING, std::move(description), KnownType{typeId}),
      owner_(owner) {}

uint16_t AttSoftCompIdCode::Convert(InventoryDb& db, uint32_t machineId, Row& row) {
  // The version goes to the software component row, whichever row asked; the
  // row that asked is the one that fails.
  const uint16_t status = db.getComponentValue(machineId, typeId_, &owner_->versionText);
  if (status != 0) {
    row.fail();
    return status;
  }
  // For the description "Editor" and the version "2.10" this gives "Editor 2.10". The bare version
  // stays in the owner, where the version attributes pick it up.
  stringValue_ = description_ + " " + owner_->versionText;
  return 0;
}

AttSoftCompVersionPart::AttSoftCompVersionPart(uint32_t dmiId, Part part, SoftCompRow* owner)
    : ConvertingAttribute(part == kMajor ? "AttSoftCompMajor" : "AttSoftCompMinor", true, dmiId, ORV_STRING),
      part_(part),
      owner_(owner) {}

uint16_t AttSoftCompVersionPart::Convert(InventoryDb& db, uint32_t machineId, Row& row) {
  // Reading the ID code is what fills owner_->versionText, so it has to come before the search for
  // the dot. Force makes it happen even if attribute 7 was not asked for.
  uint16_t status = owner_->idCode().getIt(db, machineId, row, true);
  const size_t dot = owner_->versionText.find('.');
  // A version without a dot cannot be split and fails the row like a failed read.
  if (status == 0 && dot == std::string::npos) status = kNothingToConvert;
  if (status != 0) {
    row.fail();
    return status;
  }
  // Splits at the first dot only: "3.11.2" has the major part "3" and the minor part "11.2".
  stringValue_ = part_ == kMajor ? owner_->versionText.substr(0, dot) : owner_->versionText.substr(dot + 1);
  return 0;
}

// Three of the attributes keep a pointer to this row, so it must stay where it was built; the
// groups hold rows by unique_ptr, which lets their vectors grow without moving them. idCode_ is
// borrowed from the row's own attributes.
SoftCompRow::SoftCompRow(uint32_t rowNumber, std::string description, uint32_t typeId) : rowNumber_(rowNumber) {
  Add(std::make_unique<Attribute>(0, ORV_ULONG, rowNumber));
  Add(std::make_unique<AttSoftCompVersionPart>(1, AttSoftCompVersionPart::kMajor, this));
  Add(std::make_unique<AttSoftCompVersionPart>(2, AttSoftCompVersionPart::kMinor, this));
  idCode_ = Add(std::make_unique<AttSoftCompIdCode>(7, std::move(description), typeId, this));
}

void SoftCompRow::getIt(InventoryDb& db, uint32_t machineId) {
  // Reads the ID code first, whichever attributes are wanted, so that a component the machine
  // lacks fails the row. The status can be dropped because Convert marks the failure on the row
  // itself.
  if (flags_ & kWantRead) idCode_->getIt(db, machineId, *this, true);
  Row::getIt(db, machineId);
}

AttComponentIDVersion::AttComponentIDVersion(uint32_t dmiId, SoftCompRow* linked)
    : ConvertingAttribute("AttComponentIDVersion", true, dmiId, ORV_STRING), linked_(linked) {}

uint16_t AttComponentIDVersion::Convert(InventoryDb& db, uint32_t machineId, Row& row) {
  // Handing over `row` puts a failure on the component ID row that asked, not on the software row.
  // The version still arrives in the linked row and is copied from there.
  const uint16_t status = linked_->idCode().getIt(db, machineId, row, true);
  if (status != 0) {
    row.fail();
    return status;
  }
  stringValue_ = linked_->versionText;
  return 0;
}

ComponentIDRow::ComponentIDRow(uint32_t rowNumber, SoftCompRow* linked) : linked_(linked) {
  Add(std::make_unique<Attribute>(0, ORV_ULONG, rowNumber));
  // Only the template row has no linked row; it gets an empty description.
  Add(std::make_unique<Attribute>(2, ORV_STRING, linked != nullptr ? linked->idCode().description() : ""));
  Add(std::make_unique<AttComponentIDVersion>(3, linked));
}

void ComponentIDRow::getIt(InventoryDb& db, uint32_t machineId) {
  // Checks that the machine has the linked component even when the version was not asked for,
  // since the other two attributes are constants and would show nothing amiss. The null test
  // covers the template row.
  if ((flags_ & kWantRead) && linked_ != nullptr && linked_->idCode().getIt(db, machineId, *this, true) != 0) fail();
  Row::getIt(db, machineId);
}

bool GroupSoftComp::Accepts(uint32_t typeOfType, std::string_view d) {
  // Descriptions that begin with "Driver" or "Cfg - " are left out. Those with "MIF-DMI" anywhere
  // in them are left out too, unless they contain the one longer text named below.
  if (typeOfType != 9 || d.starts_with("Driver") || d.starts_with("Cfg - ")) return false;
  return d.find("MIF-DMI") == std::string_view::npos ||
         d.find("MIF-DMI Servic-Software Co-Major Versi") != std::string_view::npos;
}

GroupSoftComp::GroupSoftComp(DmiGroups* db)
    : Group(db, u"DMI/DMTF|Software Component Information|002", std::vector<uint32_t>{0}) {
  // The template has number 0 and stays outside rows_; real rows count from 1.
  template_ = std::make_unique<SoftCompRow>(0, "", 0);
  updateRows();
}

void GroupSoftComp::updateRows() {
  MODEL_TRACE("   GroupSoftComp::updateRows() called\n");
  InventoryDb::TypeInfo type;
  // Each step continues from the type just read, including skipped ones, because `continue` still
  // runs the loop's step expression.
  for (uint32_t after = 0; db_->nextType(after, &type); after = type.typeId) {
    if (!Accepts(type.typeOfType, type.description) || db_->rowForType(type.typeId) != nullptr) continue;
    // Keys never repeat: a type that appears later gets the next number above
    // every row, whatever its place in TYPES.DAT.
    const auto number = static_cast<uint32_t>(rows_.size() + 1);
    rows_.push_back(std::make_unique<SoftCompRow>(number, type.description, type.typeId));
    // This entry is what makes rowForType skip the type next time; without it a second call would
    // add the same component again under a new number.
    db_->enterRow(type.typeId, rows_.back().get());
  }
}

GroupComponentID::GroupComponentID(DmiGroups* db, const GroupSoftComp* software)
    : Group(db, u"DMI/DMTF|ComponentID|001", std::vector<uint32_t>{0}), software_(software) {
  template_ = std::make_unique<ComponentIDRow>(0, nullptr);
  updateRows();
}

void GroupComponentID::updateRows() {
  MODEL_TRACE("   GroupComponentID::updateRows() called\n");
  const auto& software = software_->rows();
  // Rows match the software rows by position. That list grows only at its end, so it is enough to
  // start at this group's own count: with three rows here and five there, numbers 4 and 5 are
  // added. The software group must therefore be updated first.
  for (size_t position = rows_.size(); position < software.size(); ++position) {
    // The cast holds because GroupSoftComp puts nothing but SoftCompRow objects into its rows.
    auto* linked = static_cast<SoftCompRow*>(software[position].get());
    rows_.push_back(std::make_unique<ComponentIDRow>(static_cast<uint32_t>(position + 1), linked));
  }
}

// ---------------------------------------------------------------------------
// Ports.

GroupPorts::GroupPorts(DmiGroups* db, std::u16string groupClass, std::string name)
    : Group(db, std::move(groupClass), std::vector<uint32_t>{1}), name_(std::move(name)) {
  template_ = MakeRow(0, "", 0);
  updateRows();
}

std::unique_ptr<Row> GroupPorts::MakeRow(uint32_t n, std::string description, uint32_t typeId) const {
  auto row = std::make_unique<PlainRow>();
  row->Make(1, ORV_ULONG, n);
  // updateRows has already found the type ID, so it is passed on instead of being looked up by
  // description again.
  row->Make<AttPortIOaddr>(2, std::move(description), KnownType{typeId});
  row->Make(4, ORV_STRING, name_);
  return row;
}

void GroupPorts::updateRows() {
  MODEL_TRACE("   GroupPorts::updateRows() called\n");
  for (uint32_t n = 1;; ++n) {
    // For "COM" and 2 this is "COM Ports - COM2 Address", which must match the item's description
    // exactly.
    std::string description = Format("%s Ports - %s%d Address", name_.c_str(), name_.c_str(), n);
    const uint32_t typeId = db_->typeIdForDescription(description);
    // Ports are tried from 1 upwards, and the first number without a type ends the search. Numbers
    // that already have a row are passed over, so a repeated call reaches the new ones behind
    // them.
    if (typeId == 0) break;
    if (db_->rowForType(typeId) != nullptr) continue;
    rows_.push_back(MakeRow(n, std::move(description), typeId));
    db_->enterRow(typeId, rows_.back().get());
  }
}

// ---------------------------------------------------------------------------
// Logical drives.

GroupLogDrives::GroupLogDrives(DmiGroups* db)
    : Group(db, u"DMI/DMTF|Logical Drives|001", std::vector<uint32_t>{1}) {
  template_ = MakeRow('C', "", 0, nullptr);
  updateRows();
}

std::unique_ptr<Row> GroupLogDrives::MakeRow(char letter, std::string description, uint32_t typeId,
                                             InventoryDb* db) const {
  const char text[2] = {letter, '\0'};
  auto row = std::make_unique<PlainRow>();
  // Drives are keyed by their distance from A, so C has key 2.
  row->Make(1, ORV_ULONG, static_cast<uint32_t>(letter - 'A'));
  row->Make(2, ORV_STRING, std::string(text));
  row->Make(4, ORV_ULONG, std::move(description), KnownType{typeId}, kAttNumeric | kAttKilo);
  // Free space is looked up by its text, while the size item, whose type makes the row, comes with
  // its ID.
  row->Make(5, ORV_ULONG, Format("Logical Drive %s - Free", text), db, kAttNumeric | kAttKilo);
  return row;
}

void GroupLogDrives::updateRows() {
  MODEL_TRACE("   GroupLogDrives::updateRows() called\n");
  // next_ is kept between calls and stays on the first letter without a type, so a later call
  // resumes there. Once it has passed Z, further calls add nothing.
  for (; next_ <= 'Z'; ++next_) {
    const char text[2] = {next_, '\0'};
    std::string description = Format("Logical Drive %s - Size", text);
    const uint32_t typeId = db_->typeIdForDescription(description);
    if (typeId == 0) break;
    if (db_->rowForType(typeId) != nullptr) continue;
    rows_.push_back(MakeRow(next_, std::move(description), typeId, db_));
    db_->enterRow(typeId, rows_.back().get());
  }
}

// ---------------------------------------------------------------------------
// Disks.

namespace {

// How the rows of one disk kind are found and named. The CD-ROM entry has null for the last two
// fields, so code must branch on the kind before using them.
struct DiskKindSpec {
  GroupDisks::DiskKind kind;
  const char* headsPattern;  // the item whose type makes the row
  const char* name;          // "Fixed" / "Floppy" in the other items
  const char* sizePattern;
};
// The order is fixed by its users: an entry's index is also the index of its list in lists_, which
// GroupDisks::wantIt selects by kind, and index plus one is its rank as representative.
constexpr DiskKindSpec kDiskKinds[] = {
    {GroupDisks::kFixed, "Fixed Drive %d - Heads", "Fixed", "Fixed Drive %d - Size"},
    {GroupDisks::kFloppy, "Floppy Drive %d - Heads", "Floppy", "Floppy Drive %d - Type"},
    {GroupDisks::kCdrom, "CDROM Drive %d", nullptr, nullptr},
};

// A drive row for drive `n`: its making item's description and type ID are
// given; the other items are looked up in `db` (none without one).
std::unique_ptr<Row> MakeDiskRow(const DiskKindSpec& spec, uint32_t n, std::string description, uint32_t typeId,
                                 InventoryDb* db) {
  auto row = std::make_unique<PlainRow>(spec.kind);
  row->Make(1, ORV_ULONG, static_cast<uint32_t>(spec.kind));
  // Must return before spec.name and spec.sizePattern are used, which are null for this kind. The
  // number goes through AttCdromDrive because the drive has no other item to show that the machine
  // has it.
  if (spec.kind == GroupDisks::kCdrom) {
    row->Make<AttCdromDrive>(2, std::move(description), db, n);
    return row;
  }
  row->Make(2, ORV_ULONG, n);
  // For floppy drive 1, item("Sectors") gives "Floppy Drive 1 - Sectors".
  auto item = [&](const char* what) { return Format("%s Drive %d - %s", spec.name, n, what); };
  row->Make(10, ORV_ULONG, item("Cylinders"), db, kAttNumeric);
  row->Make(11, ORV_ULONG, item("Sectors"), db, kAttNumeric);
  row->Make(12, ORV_ULONG, std::move(description), KnownType{typeId}, kAttNumeric);
  row->Make<AttDisksSize>(16, Format(spec.sizePattern, n), db);
  return row;
}

}  // namespace

GroupDisks::GroupDisks(DmiGroups* db) : Group(db, u"DMI/DMTF|Disks|002", std::vector<uint32_t>{1, 2}) {
  // With no database the template's items are not looked up; it serves templateRow until a real
  // drive is known.
  template_ = MakeDiskRow(kDiskKinds[0], 0, "", 0, nullptr);
  updateRows();
}

size_t GroupDisks::numRows() const { return lists_[0].size() + lists_[1].size() + lists_[2].size(); }

void GroupDisks::dump() const {
  std::printf("DMI/DMTF|Disks|002\n");
  int i = 0;
  for (const auto& list : lists_)
    for (const auto& r : list) {
      std::printf("   Fixed Disks, Row %d:\n", i++);
      r->dump();
    }
}

void GroupDisks::reset() {
  // Clears only the low four flag bits and keeps the higher ones.
  flags_ &= ~uint32_t{0xF};
  for (auto& list : lists_)
    for (auto& r : list) r->reset();
}

void GroupDisks::UpdateList(size_t list) {
  const DiskKindSpec& spec = kDiskKinds[list];
  // Drive numbers start at 0, unlike port numbers, and the first one without a type ends the list.
  for (uint32_t n = 0;; ++n) {
    std::string description = Format(spec.headsPattern, n);
    const uint32_t typeId = db_->typeIdForDescription(description);
    if (typeId == 0) break;
    if (db_->rowForType(typeId) != nullptr) continue;
    lists_[list].push_back(MakeDiskRow(spec, n, std::move(description), typeId, db_));
    db_->enterRow(typeId, lists_[list].back().get());
  }
  // The representative: a fixed drive before a floppy before a CD-ROM drive.
  const auto rank = static_cast<uint32_t>(list + 1);
  // 0 means no representative yet, otherwise it is the list index plus one. If a floppy drive has
  // set it to 2, a fixed drive found later replaces it with 1, while a CD-ROM drive with rank 3
  // does not.
  if (!lists_[list].empty() && (representative_ == 0 || rank < representative_)) representative_ = rank;
}

void GroupDisks::updateRows() {
  MODEL_TRACE("   GroupDisks::updateRows() called\n");
  for (size_t list = 0; list < lists_.size(); ++list) UpdateList(list);
}

const Row& GroupDisks::templateRow() const {
  // front() is valid because a list is chosen only once it holds a row, and updates only append.
  return representative_ == 0 ? *template_ : *lists_[representative_ - 1].front();
}

uint32_t GroupDisks::wantIt(const AttributeRequest& request, size_t /*keyIndex*/) {
  const bool keyed = request.selector == kKeyedRowsOneAttribute || request.selector == kKeyedRowsAllAttributes;
  // Both key checks come before Mark(), so a refused request leaves the group unmarked. The "*"
  // requests need no check, since the parser lets them have only one key.
  if (keyed && request.keys.size() > 2) return kRequestTooManyKeys;
  if (keyed && request.keys.empty()) return protocol::ORV_MORE_KEYS_NEEDED;
  Mark();
  switch (request.selector) {
    case kAllRowsOneAttribute:
      for (auto& list : lists_)
        for (auto& r : list) r->wantIt(request.attributeId);
      return 0;
    case kAllRowsAllAttributes: wantIt(); return 0;
    case kNothing: return 0;
    default: break;
  }
  size_t list = 0;
  // The first key is the disk kind. An unknown kind is not an error: no row is marked and the
  // result is still 0.
  switch (ParseUnsigned(request.keys[0])) {
    case kFixed: list = 0; break;
    case kFloppy: list = 1; break;
    case kCdrom: list = 2; break;
    default: return 0;
  }
  const bool one = request.selector == kKeyedRowsOneAttribute;
  auto want = [&](size_t position) {
    Row& r = *lists_[list][position];
    if (one) {
      MODEL_TRACE("   GroupDisks::wantIt() calling diskType[%d]->rows[%d]->wantIt(%d)\n", static_cast<int>(list),
                  static_cast<int>(position), request.attributeId);
      r.wantIt(request.attributeId);
    } else {
      MODEL_TRACE("   GroupDisks::wantIt() calling diskType[%d]->rows[%d]->wantIt()\n", static_cast<int>(list),
                  static_cast<int>(position));
      r.wantIt();
    }
  };
  if (request.keys.size() == 2) {
    // The second key is the position in the kind's list, counted from 0. A number past the end
    // marks nothing; "-1" reads as 0xFFFFFFFF and falls out the same way.
    const uint32_t position = ParseUnsigned(request.keys[1]);
    if (position < lists_[list].size()) want(position);
  } else {
    // One key: every drive of the kind, with the attribute asked (or all).
    for (size_t position = 0; position < lists_[list].size(); ++position) want(position);
  }
  return 0;
}

void GroupDisks::wantIt() {
  Mark();
  for (size_t list = 0; list < lists_.size(); ++list)
    for (size_t i = 0; i < lists_[list].size(); ++i) {
      MODEL_TRACE("   GroupDisks::wantIt(btr) calling diskType[%d]->rows[%d]->wantIt()\n", static_cast<int>(list),
                  static_cast<int>(i));
      lists_[list][i]->wantIt();
    }
}

void GroupDisks::getIt(InventoryDb& db, uint32_t machineId) {
  if ((flags_ & kWantRead) == 0) return;
  for (size_t list = 0; list < lists_.size(); ++list)
    for (size_t i = 0; i < lists_[list].size(); ++i) {
      // The group's flag says only that something was asked for; the row's own flag keeps drives
      // nobody asked for from being read.
      if ((lists_[list][i]->flags() & kWantRead) == 0) continue;
      MODEL_TRACE("   GroupDisks::getIt() calling diskType[%d]->rows[%d]->getIt()\n", static_cast<int>(list),
                  static_cast<int>(i));
      lists_[list][i]->getIt(db, machineId);
    }
}

// Writes the rows kind by kind in the order of kDiskKinds. Every row is handed to PutRow, with no
// test of the row's flags here.
void GroupDisks::putIt(OrvInvAttribTable& table) {
  if ((flags_ & kWantOutput) == 0) return;
  for (size_t list = 0; list < lists_.size(); ++list)
    for (size_t i = 0; i < lists_[list].size(); ++i) {
      MODEL_TRACE("   GroupDisks::putIt() calling diskType[%d]->rows[%d]->putIt()\n", static_cast<int>(list),
                  static_cast<int>(i));
      PutRow(*lists_[list][i], table);
    }
}

}  // namespace orv::inventory
