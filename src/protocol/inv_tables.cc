/*
 * Builds the heads of nested inventory results and decodes a whole read confirmation back into
 * vectors. The encoders produce only heads; the caller supplies the total lengths and appends the
 * contents. The decoder walks system tables, attribute tables, rows and values in four nested
 * loops. Each level gets a view cut to its own record, so an inner offset is relative to that
 * record and cannot reach into a neighbour.
 */
#include "protocol/inv_tables.h"

#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::protocol {

namespace inv = layout::inv;

namespace {

// The view points into the string's own storage, so it must not be kept across a resize; the
// encoders make a fresh one for each write.
MutableByteView View(std::string* s) { return MutableByteView(s->data(), s->size()); }

Status Outside(const char* what, uint64_t offset) {
  return Status::OutOfRange(std::string(what) + " at offset " + std::to_string(offset) + " reaches outside its bounds");
}

// The record at `offset` of `base` whose length is its first uint32: its bytes,
// which must hold at least `head` bytes and lie within `base`.
Status Record(ByteView base, uint64_t offset, uint32_t head, const char* what, ByteView* out) {
  // The minimum of head bytes does two jobs: the caller can read the head fields, and a walk that
  // advances by record length always moves forward, since a length of 0 is refused.
  uint32_t len = 0;
  if (offset > base.size() || !base.U32(offset, &len) || len < head || !base.Contains(offset, len))
    return Outside(what, offset);
  *out = ByteView(base.data() + offset, len);
  return Status::Ok();
}

}  // namespace

// overallLen must already include the values that will follow the 12 bytes; it is stored
// unchecked.
std::string EncodeInvRowHead(uint32_t overallLen, uint32_t numValues) {
  std::string out(inv::row::kHeadSize, '\0');
  inv::row::kOverallLen.Put(View(&out), overallLen);
  inv::row::kFirstValue.Put(View(&out), inv::row::kHeadSize);
  inv::row::kNumValues.Put(View(&out), numValues);
  return out;
}

uint32_t InvAttribTableHeadSize(std::u16string_view groupClass) {
  return inv::attrib_table::kHeadSize + CountedStringSizeOf(groupClass);
}

std::string EncodeInvAttribTableHead(uint32_t overallLen, std::u16string_view groupClass, uint32_t numRows) {
  std::string out(inv::attrib_table::kHeadSize, '\0');
  inv::attrib_table::kOverallLen.Put(View(&out), overallLen);
  inv::attrib_table::kClassOffset.Put(View(&out), inv::attrib_table::kHeadSize);
  // Rows begin after the class string, whose size varies: a string taking 66 bytes puts the first
  // row at 16 + 66 = 82.
  inv::attrib_table::kFirstRow.Put(View(&out), InvAttribTableHeadSize(groupClass));
  inv::attrib_table::kNumRows.Put(View(&out), numRows);
  return out + EncodeCountedString(groupClass);
}

std::string EncodeInvSysTableHead(uint32_t overallLen, uint32_t systemId, uint32_t numTables) {
  std::string out(inv::sys_table::kHeadSize, '\0');
  inv::sys_table::kOverallLen.Put(View(&out), overallLen);
  inv::sys_table::kSystemID.Put(View(&out), systemId);
  inv::sys_table::kRetCode.Put(View(&out), 0);
  inv::sys_table::kNumAttribTables.Put(View(&out), numTables);
  inv::sys_table::kFirstTable.Put(View(&out), inv::sys_table::kHeadSize);
  return out;
}

// Clears *out first and adds each system table once it is complete, so after an error *out holds
// the tables before the bad one. A count of 0 gives an empty result and Ok.
Status DecodeInvReadTables(ByteView sub, std::vector<InvSysTable>* out) {
  out->clear();
  const uint32_t count = inv::read_cnf::kNumSysAttribTablesReturned.GetOr(sub);
  // Positions are 64-bit so that adding 32-bit lengths from the block cannot wrap round to a
  // small, seemingly valid offset.
  uint64_t pos = inv::read_cnf::kFirstTable.GetOr(sub);
  for (uint32_t i = 0; i < count; ++i) {
    ByteView sys;
    if (Status s = Record(sub, pos, inv::sys_table::kHeadSize, "system attribute table", &sys); !s.ok()) return s;
    InvSysTable t;
    t.systemId = inv::sys_table::kSystemID.GetOr(sys);
    t.retCode = inv::sys_table::kRetCode.GetOr(sys);
    // Counted from the start of this system table, not from sub as pos is.
    uint64_t at = inv::sys_table::kFirstTable.GetOr(sys);
    for (uint32_t j = 0, n = inv::sys_table::kNumAttribTables.GetOr(sys); j < n; ++j) {
      ByteView table;
      if (Status s = Record(sys, at, inv::attrib_table::kHeadSize, "attribute table", &table); !s.ok()) return s;
      InvAttribTable a;
      CountedString cls;
      // The class string is looked up within its own table, but the error reports the table's
      // position in the system table.
      if (!ReadCountedString(table, inv::attrib_table::kClassOffset.GetOr(table), &cls))
        return Outside("group class", at);
      a.groupClass = cls.text();
      uint64_t rowAt = inv::attrib_table::kFirstRow.GetOr(table);
      for (uint32_t k = 0, rows = inv::attrib_table::kNumRows.GetOr(table); k < rows; ++k) {
        ByteView row;
        if (Status s = Record(table, rowAt, inv::row::kHeadSize, "row", &row); !s.ok()) return s;
        InvRow r;
        uint64_t valueAt = inv::row::kFirstValue.GetOr(row);
        for (uint32_t v = 0, values = inv::row::kNumValues.GetOr(row); v < values; ++v) {
          AttribValue value;
          // Stops a position beyond the row before it reaches the value decoder, as when the
          // previous value's length overshoots the row's end.
          if (valueAt > row.size()) return Outside("attribute value", valueAt);
          if (Status s = DecodeAttribValue(row, valueAt, &value); !s.ok()) return s;
          valueAt += value.length;
          r.values.push_back(std::move(value));
        }
        a.rows.push_back(std::move(r));
        // row was cut to its stored length, so its size is the distance to the next row: rows of
        // 40 and 52 bytes starting at 82 lie at 82 and 122.
        rowAt += row.size();
      }
      t.tables.push_back(std::move(a));
      at += table.size();
    }
    out->push_back(std::move(t));
    // Moves by the stored length rather than by what was decoded, so unused bytes at a table's end
    // are skipped.
    pos += sys.size();
  }
  return Status::Ok();
}

}  // namespace orv::protocol
