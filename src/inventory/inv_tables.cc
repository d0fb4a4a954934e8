/*
 * Builds the result of an inventory read as nested tables and turns it into bytes. Each level adds
 * a child's length to its own on arrival, so AppendTo can write the head, with final length and
 * count, ahead of the children.
 */
#include "inventory/inv_tables.h"

#include <utility>

#include "protocol/inv_tables.h"
#include "protocol/layout.h"

namespace orv::inventory {

namespace inv = protocol::layout::inv;
OrvInvRow::OrvInvRow() : overallLen_(inv::row::kHeadSize) {}

void OrvInvRow::Add(command::OrvAttribValue value) {
  // The length is taken before the value is moved away. Values of 12 and 20 bytes bring the row to
  // kHeadSize + 32.
  overallLen_ += value.length();
  values_.push_back(std::move(value));
}

void OrvInvRow::AppendTo(std::string* out) const {
  *out += protocol::EncodeInvRowHead(overallLen_, numValues());
  for (const auto& v : values_) *out += v.record();
}

// The head size is computed from the member because the parameter has been moved from; groupClass_
// must stay declared before overallLen_.
OrvInvAttribTable::OrvInvAttribTable(std::u16string groupClass)
    : groupClass_(std::move(groupClass)), overallLen_(protocol::InvAttribTableHeadSize(groupClass_)) {}

void OrvInvAttribTable::AddRow(OrvInvRow row) {
  overallLen_ += row.overallLen();
  rows_.push_back(std::move(row));
}

void OrvInvAttribTable::AppendTo(std::string* out) const {
  *out += protocol::EncodeInvAttribTableHead(overallLen_, groupClass_, static_cast<uint32_t>(rows_.size()));
  for (const auto& r : rows_) r.AppendTo(out);
}

OrvInvSysAttribTable::OrvInvSysAttribTable(uint32_t systemId)
    : systemId_(systemId), overallLen_(inv::sys_table::kHeadSize) {}

void OrvInvSysAttribTable::AddTable(OrvInvAttribTable table) {
  overallLen_ += table.overallLen();
  tables_.push_back(std::move(table));
}

void OrvInvSysAttribTable::AppendTo(std::string* out) const {
  *out += protocol::EncodeInvSysTableHead(overallLen_, systemId_, static_cast<uint32_t>(tables_.size()));
  for (const auto& t : tables_) t.AppendTo(out);
}

}  // namespace orv::inventory
