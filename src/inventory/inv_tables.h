// The results of an inventory read, as the DMI model writes them:
// OrvInvSysAttribTable (one system) holds OrvInvAttribTable objects (one DMI
// group each), which hold OrvInvRow objects, which hold attribute value
// records. Each keeps its children in the order they were added and its own
// length with everything it holds; a child is complete before it is added, so
// the lengths added are final. The read confirmation writes the tables into its
// block (AppendTo) when it is completed.
#ifndef ORV_INVENTORY_INV_TABLES_H_
#define ORV_INVENTORY_INV_TABLES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "command/attrib_value.h"

namespace orv::inventory {

class OrvInvRow {
 public:
  OrvInvRow();
  void AddULong(uint32_t attributeId, uint32_t value) { Add(command::OrvAttribValue(attributeId, value)); }
  // An 8-bit text, carried as an ORV_STRING value.
  void AddString(uint32_t attributeId, const std::string& text) {
    Add(command::OrvAttribValue(attributeId, text.c_str()));
  }
  uint32_t overallLen() const { return overallLen_; }
  uint32_t numValues() const { return static_cast<uint32_t>(values_.size()); }
  const std::vector<command::OrvAttribValue>& values() const { return values_; }
  void AppendTo(std::string* out) const;

 private:
  void Add(command::OrvAttribValue value);
  uint32_t overallLen_;
  std::vector<command::OrvAttribValue> values_;
};

class OrvInvAttribTable {
 public:
  explicit OrvInvAttribTable(std::u16string groupClass);
  void AddRow(OrvInvRow row);
  const std::u16string& groupClass() const { return groupClass_; }
  uint32_t overallLen() const { return overallLen_; }
  const std::vector<OrvInvRow>& rows() const { return rows_; }
  void AppendTo(std::string* out) const;

 private:
  std::u16string groupClass_;
  uint32_t overallLen_;
  std::vector<OrvInvRow> rows_;
};

class OrvInvSysAttribTable {
 public:
  explicit OrvInvSysAttribTable(uint32_t systemId);
  void AddTable(OrvInvAttribTable table);
  uint32_t systemId() const { return systemId_; }
  uint32_t overallLen() const { return overallLen_; }
  const std::vector<OrvInvAttribTable>& tables() const { return tables_; }
  void AppendTo(std::string* out) const;

 private:
  uint32_t systemId_;
  uint32_t overallLen_;
  std::vector<OrvInvAttribTable> tables_;
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_INV_TABLES_H_
