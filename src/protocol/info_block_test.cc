/*
 * Checks the encoded block against literal byte positions, then checks that decoding restores the
 * texts and rejects truncated input. Most positions count from the start of the whole block, so
 * each is a layout offset plus the 44-byte header. A layout change therefore shows up here even if
 * encoder and decoder change together.
 */
#include "protocol/info_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/block.h"
#include "protocol/strings.h"

namespace orv::protocol {
namespace {

// Supplies the zeroed, exactly sized buffer the encoder requires. It uses EXPECT_TRUE because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<uint8_t> Encode(const InfoBlock& info) {
  std::vector<uint8_t> b(InfoBlockSize(info), 0);
  EXPECT_TRUE(EncodeInfoBlock(info, MutableByteView(b.data(), b.size())));
  return b;
}

TEST(InfoBlockTest, WithoutTextsItIs216BytesWithZeroOffsets) {
  InfoBlock info;
  info.dateAndTime = "1997-06-30T14:05:09.250-0500";
  auto b = Encode(info);
  ASSERT_EQ(b.size(), 216u);
  ByteView v(b.data(), b.size());
  auto h = ReadHeader(v);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->overallLen, 216u);
  EXPECT_EQ(h->headerLen, 44u);
  // EncodeInfoBlock does not set this field itself, so the value comes from the header type or its
  // writer.
  EXPECT_EQ(h->blockMajorVersion, 1);
  for (size_t i = 12; i < 44; ++i) EXPECT_EQ(b[i], 0) << "header byte " << i;
  EXPECT_EQ(sub::kSubFuncLen.GetOr(v.From(44)), 172u);
  // The four text offset fields: 44 + 52 = 96, then every 4 bytes up to product at 108.
  for (size_t off : {96, 100, 104, 108}) EXPECT_EQ(Field<uint32_t>{off}.GetOr(v), 0u) << "offset at " << off;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[68]), 28), info.dateAndTime);
  EXPECT_EQ(Field<uint32_t>{64}.GetOr(v), 3u) << "vendorID";
  EXPECT_EQ(Field<uint32_t>{112}.GetOr(v), 5u) << "numSubSystems";
}

TEST(InfoBlockTest, SubsystemEntriesAreLinkedByTwenty) {
  auto b = Encode(InfoBlock{});
  ByteView v(b.data(), b.size());
  const uint32_t ids[] = {0xFFFF, 1, 2, 3, 4};
  const uint32_t next[] = {20, 20, 20, 20, 0};
  for (int i = 0; i < 5; ++i) {
    // The first entry lies at 44 + 72 = 116.
    ByteView e = v.Sub(116 + 20 * i, 20);
    EXPECT_EQ(Field<uint32_t>{0}.GetOr(e), next[i]);
    EXPECT_EQ(Field<uint32_t>{4}.GetOr(e), 3u);
    EXPECT_EQ(Field<uint32_t>{8}.GetOr(e), ids[i]);
    EXPECT_EQ(Field<uint16_t>{12}.GetOr(e), 1);
    EXPECT_EQ(Field<uint16_t>{14}.GetOr(e), 0);
    EXPECT_EQ(Field<uint32_t>{16}.GetOr(e), 0u);
  }
}

// The counted string takes 66 bytes, 62 of them for 31 two-byte units, and 216 + 66 = 282.
TEST(InfoBlockTest, AProductOfThirtyCharactersMakes282Bytes) {
  InfoBlock info;
  info.product = u"ORV Provider For Intel LANDesk";
  ASSERT_EQ(info.product.size(), 30u);
  auto b = Encode(info);
  ASSERT_EQ(b.size(), 282u);
  ByteView v(b.data(), b.size());
  EXPECT_EQ(Field<uint32_t>{108}.GetOr(v), 172u) << "product offset, from the subfunction block";
  EXPECT_EQ(Field<uint32_t>{96}.GetOr(v), 0u);
  CountedString s;
  ASSERT_TRUE(ReadCountedString(v.From(44), 172, &s));
  // The count includes one unit beyond the 30 characters, which text() leaves out.
  EXPECT_EQ(s.count, 31u);
  EXPECT_EQ(s.text(), info.product);
}

TEST(InfoBlockTest, DecodesWhatItEncodes) {
  InfoBlock info;
  info.dateAndTime = "2026-12-15T11:44:17.000+0000";
  info.copyright = u"(C) Someone";
  info.vendor = u"Vendor";
  info.homeDir = u"C:\\Orv2Ld";
  info.product = u"Product";
  auto b = Encode(info);
  InfoBlock out;
  ASSERT_TRUE(DecodeInfoBlock(ByteView(b.data(), b.size()), &out).ok());
  EXPECT_EQ(out.copyright, info.copyright);
  EXPECT_EQ(out.vendor, info.vendor);
  EXPECT_EQ(out.homeDir, info.homeDir);
  EXPECT_EQ(out.product, info.product);
  // The first text present starts at 172, right behind the entries.
  EXPECT_EQ(out.copyrightOffset, 172u);
  EXPECT_EQ(out.subsystems[4].subsystemId, 4u);
}

TEST(InfoBlockTest, DecodingAShortBlockFailsCleanly) {
  InfoBlock info;
  info.product = u"Product";
  auto b = Encode(info);
  // Cuts inside the header, inside the body and one byte before the end. Each leaves less than
  // overallLen, so none gets as far as the fields.
  for (size_t cut : {size_t{10}, size_t{100}, b.size() - 1}) {
    std::vector<uint8_t> shorter(b.begin(), b.begin() + cut);
    InfoBlock out;
    EXPECT_FALSE(DecodeInfoBlock(ByteView(shorter.data(), shorter.size()), &out).ok()) << cut;
  }
}

}  // namespace
}  // namespace orv::protocol
