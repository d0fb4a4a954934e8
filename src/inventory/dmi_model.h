// The DMI group model: the broker asks for inventory in DMI terms (a group
// class such as "DMI/DMTF|Processor|003", rows picked by key values, attributes
// numbered within the group); LANDesk holds text values under item
// descriptions such as "Processor - Speed". A Group is made of Rows, a Row of
// Attributes; every Attribute knows its DMI attribute number, its Orv value
// type and, where it reads the database, the item description and its type ID.
//
// A read runs want / get / put for one machine at a time: the request marks
// groups, rows and attributes (wantIt), the marked attributes read their values
// (getIt), and the marked rows are written into result tables (putIt). The flags
// that carry this live for one machine: reset clears them before the next.
//
// Ownership: a group owns its rows, a row owns its attributes; they live as long
// as the provider's DmiGroups object. Everything runs on the provider main
// thread, one request at a time; nothing here is guarded.
#ifndef ORV_INVENTORY_DMI_MODEL_H_
#define ORV_INVENTORY_DMI_MODEL_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inventory/attribute_request.h"
#include "inventory/inv_tables.h"

namespace orv::inventory {

class DmiGroups;
class InventoryDb;
class Row;

// Attribute flags.
inline constexpr uint32_t kAttWantRead = 0x01;
inline constexpr uint32_t kAttWantOutput = 0x02;
inline constexpr uint32_t kAttHasValue = 0x04;
inline constexpr uint32_t kAttFailed = 0x08;
inline constexpr uint32_t kAttFixed = 0x10;    // value set at construction, never read
inline constexpr uint32_t kAttNumeric = 0x20;  // ulValue = the text read as a decimal integer
inline constexpr uint32_t kAttKilo = 0x40;     // ... times 1024
// Group and row flags.
inline constexpr uint32_t kWantRead = 0x01;
inline constexpr uint32_t kWantOutput = 0x02;
inline constexpr uint32_t kRowFailed = 0x08;

// Result of a conversion that found nothing to convert.
inline constexpr uint16_t kNothingToConvert = 4;

// Every trace of the model: level 0x2, category 0x100 (inventory).
inline constexpr uint32_t kModelTraceLevel = 0x2;
inline constexpr uint32_t kModelTraceCategory = 0x100;

// A type ID known without a lookup, with the number a subclass may keep.
struct KnownType {
  uint32_t id = 0;
  uint32_t parameter = 0;
};

class Attribute {
 public:
  // Reads nothing.
  Attribute(uint32_t dmiId, uint32_t valueType);
  // A fixed number or text (flag 0x10).
  Attribute(uint32_t dmiId, uint32_t valueType, uint32_t fixedNumber);
  Attribute(uint32_t dmiId, uint32_t valueType, std::string fixedText);
  // Reads item `description`, whose type ID is looked up (0 without a database).
  Attribute(uint32_t dmiId, uint32_t valueType, std::string description, InventoryDb* db, uint32_t flags = 0);
  // Reads item `description` of the given type ID.
  Attribute(uint32_t dmiId, uint32_t valueType, std::string description, KnownType type, uint32_t flags = 0);
  virtual ~Attribute() = default;
  Attribute(const Attribute&) = delete;
  Attribute& operator=(const Attribute&) = delete;

  // Prints the attribute to standard output (a developer's aid).
  virtual void dump() const;
  // Reads the value of machine `machineId` when wanted (or forced); the record
  // manager's status, 0 when there was nothing to read.
  virtual uint16_t getIt(InventoryDb& db, uint32_t machineId, Row& row, bool force);
  // Adds the value to `out` when wanted for output and held.
  virtual void putIt(OrvInvRow& out) const;

  // Keeps only the fixed, numeric and kilo flags.
  void reset() { flags_ &= kAttFixed | kAttNumeric | kAttKilo; }
  void wantIt() { flags_ |= kAttWantRead | kAttWantOutput; }
  // A value given from outside (the system name of a target).
  void setValue(std::string text) {
    stringValue_ = std::move(text);
    flags_ |= kAttHasValue;
  }

  uint32_t dmiId() const { return dmiId_; }
  uint32_t valueType() const { return valueType_; }
  uint32_t typeId() const { return typeId_; }
  const std::string& description() const { return description_; }
  const std::string& stringValue() const { return stringValue_; }
  uint32_t ulValue() const { return ulValue_; }
  uint32_t parameter() const { return parameter_; }
  uint32_t flags() const { return flags_; }

 protected:
  uint32_t dmiId_;
  uint32_t valueType_;
  uint32_t typeId_ = 0;
  std::string description_;
  std::string stringValue_;
  uint32_t ulValue_ = 0;
  uint32_t parameter_ = 0;
  uint32_t flags_ = 0;
};

// The frame of the converting attributes: a failed attribute answers 4, one not
// wanted (and not forced) or already read answers 0, otherwise Convert does the
// work; its result other than 0 fails the attribute, 0 gives it its value. The
// result is traced as "<class>::getIt() Btrieve status=%d".
class ConvertingAttribute : public Attribute {
 public:
  uint16_t getIt(InventoryDb& db, uint32_t machineId, Row& row, bool force) final;

 protected:
  // `className` names the attribute in the trace; `checkFailed` false skips the
  // first step (a failed attribute tries again).
  template <typename... Args>
  ConvertingAttribute(const char* className, bool checkFailed, Args&&... args)
      : Attribute(std::forward<Args>(args)...), className_(className), checkFailed_(checkFailed) {}
  virtual uint16_t Convert(InventoryDb& db, uint32_t machineId, Row& row) = 0;
  // The plain read of the item; an item whose type TYPES.DAT does not know is
  // not recorded for any machine, which Convert treats like a missing value.
  uint16_t ReadItem(InventoryDb& db, uint32_t machineId, Row& row);

 private:
  const char* className_;
  bool checkFailed_;
};

class Row {
 public:
  explicit Row(uint32_t kind = 0) : kind_(kind) {}
  virtual ~Row() = default;
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  virtual void dump() const;
  // Clears the want and failure flags of the row and of every attribute.
  virtual void reset();
  // Marks the row and the attributes numbered `attributeId`.
  virtual void wantIt(uint32_t attributeId);
  // Marks the row and every attribute.
  virtual void wantIt();
  virtual void getIt(InventoryDb& db, uint32_t machineId);
  virtual void putIt(OrvInvRow& out);

  uint32_t kind() const { return kind_; }
  uint32_t flags() const { return flags_; }
  void fail() { flags_ |= kRowFailed; }
  size_t numAttributes() const { return attrs_.size(); }
  Attribute& attr(size_t i) const { return *attrs_[i]; }
  // The first attribute numbered `dmiId`, or null.
  Attribute* find(uint32_t dmiId) const;

 protected:
  // Adds an attribute (in row order) and returns it, typed as made.
  template <typename A>
  A* Add(std::unique_ptr<A> attribute) {
    A* a = attribute.get();
    attrs_.push_back(std::move(attribute));
    return a;
  }

  uint32_t kind_;
  std::vector<std::unique_ptr<Attribute>> attrs_;
  uint32_t flags_ = 0;
};

class Group {
 public:
  Group(DmiGroups* db, std::u16string groupClass, std::vector<uint32_t> keys);
  virtual ~Group() = default;
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;

  virtual size_t numRows() const { return rows_.size(); }
  virtual void dump() const;
  virtual void reset();
  // Adds rows for the items that have appeared in the database since the last call.
  virtual void updateRows();
  // Marks what one attribute request asks; 0, or 30 / 31 for a wrong number of keys.
  virtual uint32_t wantIt(const AttributeRequest& request, size_t keyIndex);
  // Marks the group, every row and every attribute.
  virtual void wantIt();
  virtual void getIt(InventoryDb& db, uint32_t machineId);
  virtual void putIt(OrvInvAttribTable& table);
  // The row whose attributes describe the group (Get attributes in group): the
  // first row, or the row every row of the group is built like while there is none.
  virtual const Row& templateRow() const;

  const std::u16string& groupClass() const { return class_; }
  const std::vector<uint32_t>& keys() const { return keys_; }
  uint32_t flags() const { return flags_; }
  const std::vector<std::unique_ptr<Row>>& rows() const { return rows_; }

 protected:
  void Mark() { flags_ |= kWantRead | kWantOutput; }
  // The key-count check of selectors 0 and 1.
  uint32_t CheckKeyCount(const AttributeRequest& request) const;
  // Writes `row` into `table` when it is wanted for output and did not fail.
  static void PutRow(Row& row, OrvInvAttribTable& table);

  DmiGroups* db_;
  std::u16string class_;
  std::vector<uint32_t> keys_;
  std::vector<std::unique_ptr<Row>> rows_;
  // What templateRow answers while the group has no row.
  std::unique_ptr<Row> template_;
  uint32_t flags_ = 0;
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_DMI_MODEL_H_
