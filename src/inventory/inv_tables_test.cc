// The result tables of an inventory read as they lie in a read confirmation,
// compared with bytes written out by hand, field by field.
#include "inventory/inv_tables.h"

#include <gtest/gtest.h>

#include "protocol/body_testing.h"

namespace orv::inventory {
namespace {

using protocol::body_testing::Bytes;

TEST(InvTablesTest, SystemTableWithItsAttributeTablesAndRowsByHand) {
  OrvInvRow row;
  row.AddULong(1, 0x11223344);
  row.AddString(4, "P5");
  OrvInvAttribTable processor(u"DMI/DMTF|Processor|003");
  processor.AddRow(std::move(row));
  processor.AddRow(OrvInvRow());
  OrvInvSysAttribTable system(0x0A0B0C0D);
  system.AddTable(std::move(processor));
  system.AddTable(OrvInvAttribTable(u"G|1"));

  // Row 1: 12-byte head, a ULONG record (16), a string record (12 + 4 + 3 × 2 = 22).
  // Row 2: the head alone. Class "DMI/DMTF|Processor|003": 22 units + NUL = 4 + 46 = 50 bytes.
  const uint32_t row1 = 12 + 16 + 22, row2 = 12, classSize = 50;
  const uint32_t table1 = 16 + classSize + row1 + row2;
  const uint32_t table2 = 16 + (4 + 4 * 2);
  const Bytes expected = Bytes()
                             // OrvInvSysAttribTable
                             .U32(20 + table1 + table2)  // 0 overall_len
                             .U32(0x0A0B0C0D)            // 4 systemID
                             .U32(0)                     // 8 ret_code
                             .U32(2)                     // 12 numAttribTables
                             .U32(20)                    // 16 first table offset
                             // OrvInvAttribTable 1
                             .U32(table1)          // 0 overall_len
                             .U32(16)              // 4 class offset
                             .U32(16 + classSize)  // 8 first row offset
                             .U32(2)               // 12 num_row_list
                             .Str(u"DMI/DMTF|Processor|003")
                             // OrvInvRow 1
                             .U32(row1)  // 0 overall_len
                             .U32(12)    // 4 first value offset
                             .U32(2)     // 8 num_value_list
                             .U32(16)    // ULONG record: length, attribute ID, type, value
                             .U32(1)
                             .U32(0)
                             .U32(0x11223344)
                             .U32(22)  // ORV_STRING record: length, attribute ID, type 6, "P5"
                             .U32(4)
                             .U32(6)
                             .U32(3)
                             .U16('P')
                             .U16('5')
                             .U16(0)
                             // OrvInvRow 2, empty
                             .U32(12)
                             .U32(12)
                             .U32(0)
                             // OrvInvAttribTable 2, no rows
                             .U32(table2)
                             .U32(16)
                             .U32(16 + 12)
                             .U32(0)
                             .U32(4)
                             .U16('G')
                             .U16('|')
                             .U16('1')
                             .U16(0);
  std::string bytes;
  system.AppendTo(&bytes);
  EXPECT_EQ(bytes, expected.str());
  EXPECT_EQ(system.overallLen(), expected.size());
}

}  // namespace
}  // namespace orv::inventory
