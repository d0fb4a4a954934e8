// The heads of the inventory read results as they lie in a read confirmation:
// a system attribute table (OrvInvSysAttribTable), then its attribute tables
// (OrvInvAttribTable, one per DMI group, the group class as a counted string),
// each followed by its rows (OrvInvRow), each row by its attribute value
// records. Every length is the length of the record with everything it holds.
#ifndef ORV_PROTOCOL_INV_TABLES_H_
#define ORV_PROTOCOL_INV_TABLES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/attrib.h"
#include "protocol/le.h"
#include "util/status.h"

namespace orv::protocol {

// The 12-byte row head: length, first value offset 12, number of values.
std::string EncodeInvRowHead(uint32_t overallLen, uint32_t numValues);
// The attribute table head and its class: length, class offset 16, first row
// offset (16 + the class string's size), number of rows, the class string.
std::string EncodeInvAttribTableHead(uint32_t overallLen, std::u16string_view groupClass, uint32_t numRows);
// The 20-byte system table head: length, system ID, ret_code 0, number of
// attribute tables, first table offset 20.
std::string EncodeInvSysTableHead(uint32_t overallLen, uint32_t systemId, uint32_t numTables);

// Bytes the attribute table head takes with its class string.
uint32_t InvAttribTableHeadSize(std::u16string_view groupClass);

// A read confirmation's results, decoded.
struct InvRow {
  std::vector<AttribValue> values;
};
struct InvAttribTable {
  std::u16string groupClass;
  std::vector<InvRow> rows;
};
struct InvSysTable {
  uint32_t systemId = 0;
  uint32_t retCode = 0;
  std::vector<InvAttribTable> tables;
};

// The system tables of a read confirmation's subfunction block `sub`. Every
// table must lie within the one holding it, and every value within its row;
// kOutOfRange otherwise.
Status DecodeInvReadTables(ByteView sub, std::vector<InvSysTable>* out);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_INV_TABLES_H_
