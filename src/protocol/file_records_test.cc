// The response records of file and execute confirmations against bytes written
// out by hand, field by field, with literal offsets.
#include "protocol/file_records.h"

#include <gtest/gtest.h>

#include "protocol/body_testing.h"

namespace orv::protocol {
namespace {

using body_testing::Bytes;

// A counted string written by hand: count (units with the NUL), UTF-16 units.
Bytes& Counted(Bytes& b, const char* ascii) {
  uint32_t n = 0;
  while (ascii[n]) ++n;
  b.U32(n + 1);
  for (uint32_t i = 0; i < n; ++i) b.U16(static_cast<uint8_t>(ascii[i]));
  return b.U16(0);
}

TEST(FileRecordsTest, VolumeRecord) {
  VolumeRecord v;
  v.volumeRoot = u"C:\\";
  v.componentDelimiter = u'\\';
  v.volumeName = u"SYS";
  v.totalSize = 0x0000000500000004ull;
  v.freeSpace = 0x0000000300000002ull;
  v.maxComponentLength = 255;
  v.characteristics = 0x06;
  v.fileSystem = u"NTFS";
  Bytes want;
  want.U32(44 + 12 + 12 + 14)  // 0 length: the head and the three strings
      .U32(44)                 // 4 VolumeRoot offset
      .U16(u'\\')              // 8 ComponentDelimiter
      .U16(0)                  // 10 reserved
      .U32(56)                 // 12 VolumeName offset
      .U64(0x0000000500000004ull)  // 16 TotalSize
      .U64(0x0000000300000002ull)  // 24 FreeSpace
      .U32(255)                    // 32 MaxComponentLength
      .U32(0x06)                   // 36 Characteristics
      .U32(68);                    // 40 FileSystem offset
  Counted(want, "C:\\");           // 44
  Counted(want, "SYS");            // 56
  Counted(want, "NTFS");           // 68
  EXPECT_EQ(EncodeVolumeRecord(v), want.str());
}

TEST(FileRecordsTest, QueryRecord) {
  QueryRecord q;
  q.fileAttributes = 0x21;
  q.responseString = u"A.TXT";
  q.timeStamp = "1997-06-30T14:05:09.250-0500";
  q.fileLength = 0x0000000100000400ull;
  Bytes want;
  want.U32(48 + 16)   // 0 length
      .U32(0x21)      // 4 FileAttributes
      .U32(48)        // 8 ResponseString offset
      .Raw("1997-06-30T14:05:09.250-0500")  // 12 TimeStamp
      .U64(0x0000000100000400ull);          // 40 FileLength
  Counted(want, "A.TXT");                   // 48
  EXPECT_EQ(EncodeQueryRecord(q), want.str());
}

TEST(FileRecordsTest, ShortTimeStampIsPaddedWithSpaces) {
  QueryRecord q;
  q.timeStamp = "2026";
  const std::string record = EncodeQueryRecord(q);
  EXPECT_EQ(record.substr(12, 28), "2026" + std::string(24, ' '));
}

TEST(FileRecordsTest, GetRecord) {
  GetRecord g{0x1A, 21, "2026-01-15T10:00:00.000+0100", 0x0000000200000001ull};
  Bytes want;
  want.U32(48)                                // 0 length
      .U32(0x1A)                              // 4 SystemID
      .U32(21)                                // 8 ReturnCode
      .Raw("2026-01-15T10:00:00.000+0100")    // 12 TimeDate
      .U64(0x0000000200000001ull);            // 40 Length
  EXPECT_EQ(EncodeGetRecord(g), want.str());
  g.timeDate.clear();  // no answer: 28 blanks
  EXPECT_EQ(EncodeGetRecord(g).substr(12, 28), std::string(28, ' '));
}

TEST(FileRecordsTest, PutRecord) {
  Bytes want;
  want.U32(12).U32(0x1A).U32(43);  // length, SystemID, ReturnCode
  EXPECT_EQ(EncodePutRecord(PutRecord{0x1A, 43}), want.str());
}

TEST(FileRecordsTest, GetSingleResultGoesAfterTheSubfunctionHeader) {
  std::string block(52, 'x');
  ASSERT_TRUE(WriteGetSingleResult(MutableByteView(block.data(), block.size()), "2026-01-15T10:00:00.000+0100",
                                   0x0000000300000002ull));
  Bytes want;
  want.Raw("xxxxxxxxxxxxxxxx")                // 0 the subfunction header, untouched
      .Raw("2026-01-15T10:00:00.000+0100")    // 16 TimeDate
      .U64(0x0000000300000002ull);            // 44 Length
  EXPECT_EQ(block, want.str());
  std::string shortBlock(51, 'x');
  EXPECT_FALSE(WriteGetSingleResult(MutableByteView(shortBlock.data(), shortBlock.size()), "", 0));
  EXPECT_EQ(shortBlock, std::string(51, 'x'));
}

TEST(FileRecordsTest, ExecRecord) {
  ExecRecord e{0x1A, 5, 43};
  Bytes want;
  want.U32(16).U32(0x1A).U32(5).U32(43);  // length, SystemID, OperationStatus, ReturnCode
  EXPECT_EQ(EncodeExecRecord(e), want.str());
}

}  // namespace
}  // namespace orv::protocol
