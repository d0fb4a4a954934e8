/*
 * Carries a request down from group to row to attribute in three passes. wantIt sets marks, getIt
 * reads the marked attributes from the database for one machine, and putIt copies out what is both
 * marked and held. State is kept in flag words at each level, so reset must run before another
 * machine is read. A failed attribute is left out alone, while a row flagged as failed is left out
 * whole.
 */
#include "inventory/dmi_model.h"

#include <cstdio>
#include <utility>

#include "diag/trace.h"
#include "inventory/dmi_groups.h"
#include "inventory/value_text.h"
#include "protocol/ids.h"
#include "protocol/strings.h"

namespace orv::inventory {

#define MODEL_TRACE(...) ORV_TRACE(kModelTraceLevel, kModelTraceCategory, __VA_ARGS__)

// ---------------------------------------------------------------------------
// Attribute

Attribute::Attribute(uint32_t dmiId, uint32_t valueType) : dmiId_(dmiId), valueType_(valueType) {}

Attribute::Attribute(uint32_t dmiId, uint32_t valueType, uint32_t fixedNumber)
    : dmiId_(dmiId), valueType_(valueType), ulValue_(fixedNumber), flags_(kAttFixed) {}

Attribute::Attribute(uint32_t dmiId, uint32_t valueType, std::string fixedText)
    : dmiId_(dmiId), valueType_(valueType), stringValue_(std::move(fixedText)), flags_(kAttFixed) {}

// Without a database the type ID is 0: the attribute can still describe itself but is never read.
// The look-up needs the text before std::move empties it, so typeId_ must be declared ahead of
// description_, as members are initialised in declaration order.
Attribute::Attribute(uint32_t dmiId, uint32_t valueType, std::string description, InventoryDb* db, uint32_t flags)
    : dmiId_(dmiId),
      valueType_(valueType),
      typeId_(db != nullptr ? db->typeIdForDescription(description) : 0),
      description_(std::move(description)),
      flags_(flags) {}

// For a caller that already has the type ID, so no look-up by description is made.
Attribute::Attribute(uint32_t dmiId, uint32_t valueType, std::string description, KnownType type, uint32_t flags)
    : dmiId_(dmiId),
      valueType_(valueType),
      typeId_(type.id),
      description_(std::move(description)),
      parameter_(type.parameter),
      flags_(flags) {}

void Attribute::dump() const {
  std::printf("      %3u flags 0x%02x %-12s - %08x = \"%s\" value \"%s\" %u\n", dmiId_, flags_,
              protocol::AttribTypeName(valueType_), typeId_, description_.c_str(), stringValue_.c_str(), ulValue_);
}

uint16_t Attribute::getIt(InventoryDb& db, uint32_t machineId, Row& /*row*/, bool force) {
  // An unknown type answers 0 but sets no flag, so putIt later leaves the attribute out.
  if (typeId_ == 0 || (flags_ & (kAttHasValue | kAttFixed)) != 0) return 0;
  // force lets a caller read an attribute that was not asked for; it is still not put out unless
  // wanted.
  if ((flags_ & kAttWantRead) == 0 && !force) return 0;
  const uint16_t status = db.getComponentValue(machineId, typeId_, &stringValue_);
  if (status == 0) {
    flags_ |= kAttHasValue;
    if (flags_ & kAttNumeric) {
      ulValue_ = static_cast<uint32_t>(ParseDecimal(stringValue_));
      // "500" becomes 512000. The product fits in 32 bits for values up to 4194303.
      if (flags_ & kAttKilo) ulValue_ *= 1024;
    }
  } else {
    flags_ |= kAttFailed;
  }
  MODEL_TRACE("         Attribute::getIt() Btrieve status=%d\n", status);
  return status;
}

void Attribute::putIt(OrvInvRow& out) const {
  // Fixed values count as held, since getIt never reads them.
  const bool held = (flags_ & (kAttHasValue | kAttFixed)) != 0;
  if ((flags_ & kAttWantOutput) == 0 || (flags_ & kAttFailed) != 0 || !held) {
    MODEL_TRACE("         Attribute::putIt() dmiID=%d, skipped flags = 0x%08x\n", dmiId_, flags_);
    return;
  }
  MODEL_TRACE("         Attribute::putIt() dmiID=%d, adding ", dmiId_);
  switch (valueType_) {
    // Both number types go out as a ULONG record.
    case protocol::ORV_ULONG:
    case protocol::ORV_QUAD:
      MODEL_TRACE("ULONG = %d (%08x)\n", ulValue_, ulValue_);
      out.AddULong(dmiId_, ulValue_);
      break;
    case protocol::ORV_STRING:
    case protocol::ORV_DATETIME:
      // A date-time travels as a string record holding its text.
      MODEL_TRACE("CHAR * = %s\n", stringValue_.c_str());
      out.AddString(dmiId_, stringValue_);
      break;
    default: break;
  }
}

uint16_t ConvertingAttribute::getIt(InventoryDb& db, uint32_t machineId, Row& row, bool force) {
  // With checkFailed_ set, an earlier failure is answered again without a second conversion, even
  // under force.
  if (checkFailed_ && (flags_ & kAttFailed) != 0) return kNothingToConvert;
  if ((flags_ & kAttWantRead) == 0 && !force) return 0;
  if ((flags_ & (kAttHasValue | kAttFixed)) != 0) return 0;
  const uint16_t result = Convert(db, machineId, row);
  // ReadItem may already have set kAttHasValue when the conversion fails. Both flags are then set,
  // and kAttFailed wins in putIt.
  if (result != 0) flags_ |= kAttFailed;
  else flags_ |= kAttHasValue;
  MODEL_TRACE("         %s::getIt() Btrieve status=%d\n", className_, result);
  return result;
}

uint16_t ConvertingAttribute::ReadItem(InventoryDb& db, uint32_t machineId, Row& row) {
  // Attribute::getIt would answer 0 here, which a conversion could not tell from a successful
  // read.
  if (typeId_ == 0) return kNothingToConvert;
  // The qualified call is needed: a virtual one would come back to the override above and convert
  // again without end.
  return Attribute::getIt(db, machineId, row, false);
}

// ---------------------------------------------------------------------------
// Row

void Row::dump() const {
  for (const auto& a : attrs_) a->dump();
}

void Row::reset() {
  // Clears only the low four bits; any higher flags outlive the read.
  flags_ &= ~uint32_t{0xF};
  for (auto& a : attrs_) a->reset();
}

void Row::wantIt(uint32_t attributeId) {
  // The row is marked even if no attribute has this ID, and is then written without values.
  flags_ |= kWantRead | kWantOutput;
  for (size_t i = 0; i < attrs_.size(); ++i) {
    if (attrs_[i]->dmiId() != attributeId) continue;
    MODEL_TRACE("      Row::wantIt() calling attrs[%d]->wantIt()\n", static_cast<int>(i));
    attrs_[i]->wantIt();
  }
}

void Row::wantIt() {
  flags_ |= kWantRead | kWantOutput;
  for (size_t i = 0; i < attrs_.size(); ++i) {
    MODEL_TRACE("      Row::wantIt() calling attrs[%d]->wantIt()\n", static_cast<int>(i));
    attrs_[i]->wantIt();
  }
}

void Row::getIt(InventoryDb& db, uint32_t machineId) {
  for (size_t i = 0; i < attrs_.size(); ++i) {
    MODEL_TRACE("      Row::getIt() calling attrs[%d]->getIt()\n", static_cast<int>(i));
    // The status is dropped because a failure is recorded in the attribute's own flags, and the
    // rest of the row is still read.
    attrs_[i]->getIt(db, machineId, *this, false);
  }
}

void Row::putIt(OrvInvRow& out) {
  for (size_t i = 0; i < attrs_.size(); ++i) {
    MODEL_TRACE("      Row::putIt() calling attrs[%d]->putIt()\n", static_cast<int>(i));
    attrs_[i]->putIt(out);
  }
}

Attribute* Row::find(uint32_t dmiId) const {
  for (const auto& a : attrs_)
    if (a->dmiId() == dmiId) return a.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Group

Group::Group(DmiGroups* db, std::u16string groupClass, std::vector<uint32_t> keys)
    : db_(db), class_(std::move(groupClass)), keys_(std::move(keys)) {}

void Group::dump() const {
  std::printf("%s\n", protocol::Utf16ToAnsi(class_).c_str());
  for (size_t i = 0; i < rows_.size(); ++i) {
    std::printf("   Row %d:\n", static_cast<int>(i));
    rows_[i]->dump();
  }
}

void Group::reset() {
  flags_ &= ~uint32_t{0xF};
  for (auto& r : rows_) r->reset();
}

void Group::updateRows() { MODEL_TRACE("   Group::updateRows() called\n"); }

uint32_t Group::CheckKeyCount(const AttributeRequest& request) const {
  // Only selectors that carry keys are checked. For a group with one key, two keys are too many
  // and none asks for more.
  if (request.selector != kKeyedRowsOneAttribute && request.selector != kKeyedRowsAllAttributes) return 0;
  if (request.keys.size() > keys_.size()) return kRequestTooManyKeys;
  if (request.keys.size() < keys_.size()) return protocol::ORV_MORE_KEYS_NEEDED;
  return 0;
}

uint32_t Group::wantIt(const AttributeRequest& request, size_t keyIndex) {
  // Returns before Mark, so a request with the wrong number of keys does not mark the group.
  if (const uint32_t code = CheckKeyCount(request)) return code;
  // Marked even when no row is wanted, so that its table is written, empty.
  Mark();
  switch (request.selector) {
    case kKeyedRowsOneAttribute:
      if (keys_.empty()) {
        if (!rows_.empty()) rows_.front()->wantIt(request.attributeId);
      } else if (keys_.size() == 1) {
        const uint32_t v = ParseUnsigned(request.keys[keyIndex]);
        // Rows are matched before anything is read for the machine, so the key must be the first
        // attribute and hold its number already.
        for (auto& r : rows_)
          if (r->numAttributes() > 0 && r->attr(0).ulValue() == v) r->wantIt(request.attributeId);
      }
      break;
    case kKeyedRowsAllAttributes:
      if (keys_.empty()) {
        wantIt();
      } else {
        // Compares just the key at keyIndex, with the attribute at the same position in the row.
        const uint32_t v = ParseUnsigned(request.keys[keyIndex]);
        for (auto& r : rows_)
          if (r->numAttributes() > keyIndex && r->attr(keyIndex).ulValue() == v) r->wantIt();
      }
      break;
    case kAllRowsOneAttribute:
      for (auto& r : rows_) r->wantIt(request.attributeId);
      break;
    case kAllRowsAllAttributes: wantIt(); break;
    case kNothing: break;
  }
  return 0;
}

void Group::wantIt() {
  Mark();
  for (size_t i = 0; i < rows_.size(); ++i) {
    MODEL_TRACE("   Group::wantIt() calling rows[%d]->getIt()\n", static_cast<int>(i));
    rows_[i]->wantIt();
  }
}

void Group::getIt(InventoryDb& db, uint32_t machineId) {
  if ((flags_ & kWantRead) == 0) return;
  for (size_t i = 0; i < rows_.size(); ++i) {
    MODEL_TRACE("   Group::getIt() calling rows[%d]->getIt()\n", static_cast<int>(i));
    // Unmarked rows are visited too, but their attributes return without a read.
    rows_[i]->getIt(db, machineId);
  }
}

void Group::PutRow(Row& row, OrvInvAttribTable& table) {
  // A wanted row that has no values left is still added, as an empty row.
  if ((row.flags() & kWantOutput) == 0 || (row.flags() & kRowFailed) != 0) return;
  OrvInvRow out;
  row.putIt(out);
  table.AddRow(std::move(out));
}

void Group::putIt(OrvInvAttribTable& table) {
  if ((flags_ & kWantOutput) == 0) return;
  for (size_t i = 0; i < rows_.size(); ++i) {
    MODEL_TRACE("   Group::putIt() calling rows[%d]->putIt()\n", static_cast<int>(i));
    PutRow(*rows_[i], table);
  }
}

// template_ must be set while the group has no rows; once there are rows, the first one answers.
const Row& Group::templateRow() const { return rows_.empty() ? *template_ : *rows_.front(); }

}  // namespace orv::inventory
