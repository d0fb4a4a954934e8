/*
 * Checks finished blocks byte by byte against offsets worked out by hand. Each test builds a
 * block, directly or through a request function, and reads it back at absolute positions: 44 bytes
 * of header, then the subfunction block, whose stored offsets count from its own start. A test
 * that follows such an offset therefore adds 44 first, or 60 in the test with slush.
 */
#include "protocol/builder.h"

#include <gtest/gtest.h>

#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "protocol/strings.h"

namespace orv::protocol {
namespace {

// Reads a little-endian uint32 at an absolute block position. A read out of range marks the test
// as failed but does not stop it.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  EXPECT_TRUE(ByteView(b.data(), b.size()).U32(at, &v));
  return v;
}

TEST(BlockBuilder, SetsTheLengthsAndKeepsTheHeader) {
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT_END, 4);
  b.header().correlatorId = 77;
  // Values set through the header references must survive Finish, which replaces just the length
  // fields.
  b.header().callBack = 0x1234;
  b.header().providerHandle = 5;
  b.subFuncHeader().timeOut = 9;
  b.Set(layout::file::kPutHandle, 3u);
  const std::vector<uint8_t> block = b.Finish();
  auto view = BlockView::Parse(ByteView(block.data(), block.size()));
  ASSERT_TRUE(view.has_value());
  const Header& h = view->header();
  // 44 header bytes + 16 subfunction header bytes + 4 body bytes.
  EXPECT_EQ(h.overallLen, 64u);
  EXPECT_EQ(h.headerLen, 44u);
  EXPECT_EQ(h.subsystemId, ORV_FILE_SUBSYSTEM);
  EXPECT_EQ(h.commandId, ORV_FILE_PUT_END);
  EXPECT_EQ(h.correlatorId, 77u);
  EXPECT_EQ(h.callBack, 0x1234u);
  EXPECT_EQ(h.providerHandle, 5u);
  // The test never sets a version, so this 1 is what a block carries when the caller leaves it
  // alone.
  EXPECT_EQ(h.blockMajorVersion, 1);
  auto s = ReadSubFuncHeader(view->subfunction());
  EXPECT_EQ(s->subFuncLen, 20u);
  EXPECT_EQ(s->blockMajorVersion, 1);
  EXPECT_EQ(s->timeOut, 9u);
  EXPECT_EQ(U32(block, 44 + 16), 3u);
}

TEST(BlockBuilder, SlushMovesTheSubfunctionBlock) {
  BlockBuilder b = FilePutEndRequest(1);
  // 16 slush bytes occupy positions 44 to 59, so the 20-byte subfunction block moves from 44 to 60
  // while its inner offsets stay the same.
  b.SetSlush(std::string(16, '\xAA'));
  const std::vector<uint8_t> block = b.Finish();
  EXPECT_EQ(U32(block, 8), 60u);           // headerLen
  EXPECT_EQ(U32(block, 0), 60u + 20);      // overallLen
  EXPECT_EQ(block[44], 0xAA);
  EXPECT_EQ(block[59], 0xAA);
  EXPECT_EQ(U32(block, 60), 20u);          // subFuncLen
  EXPECT_EQ(U32(block, 60 + 16), 1u);      // Put Handle
}

TEST(BlockBuilder, HeaderOnlyBlock) {
  // No subfunction block is written at all, not even its 16-byte header, so both lengths equal the
  // bare header size.
  const std::vector<uint8_t> block = BlockBuilder(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT_END).WithoutSubfunction().Finish();
  EXPECT_EQ(block.size(), 44u);
  EXPECT_EQ(U32(block, 0), 44u);
  EXPECT_EQ(U32(block, 8), 44u);
}

TEST(BlockBuilder, StringsAreAppendedAndTheirOffsetsStored) {
  namespace t = layout::file::system_req;
  // An absent text leaves the field 0; an empty one is a 6-byte counted string.
  const std::vector<uint8_t> block = FileQueryRequest(4, "", {"bob", Text(), Text()}).Finish();
  const size_t sub = 44;
  // The text "bob" takes 4 bytes of count plus 4 UTF-16 units with the NUL, 12 in all; the empty
  // path takes 4 + 2 = 6. The two absent texts add nothing. The size is asserted because the
  // checks below index into the block directly.
  ASSERT_EQ(block.size(), sub + t::kPathFixedSize + CountedStringSizeOf(u"bob") + 6);
  const uint32_t user = U32(block, sub + t::kUserID.offset);
  // The user ID is the first text appended, so it starts right where the fixed part ends, and the
  // path follows it directly.
  EXPECT_EQ(user, t::kPathFixedSize);
  EXPECT_EQ(U32(block, sub + t::kPassword.offset), 0u);
  EXPECT_EQ(U32(block, sub + t::kDomain.offset), 0u);
  const uint32_t path = U32(block, sub + t::kFullyQualifiedPath.offset);
  EXPECT_EQ(path, user + CountedStringSizeOf(u"bob"));
  EXPECT_EQ(U32(block, sub + path), 1u);  // count 1, one NUL
  EXPECT_EQ(block[sub + path + 4], 0);
  EXPECT_EQ(block.size() - (sub + path), 6u);
  CountedString cs;
  // Reads from a view that starts at the subfunction block, so the stored offset is used without
  // adding 44.
  ASSERT_TRUE(ReadCountedString(ByteView(block.data() + sub, block.size() - sub), user, &cs));
  EXPECT_EQ(cs.text(), u"bob");
}

TEST(BlockBuilder, TargetsAndTheirLists) {
  namespace d = layout::target;
  // Scope 1 with two group IDs and no system IDs, to cover a filled and an empty list in one
  // descriptor.
  const std::vector<uint8_t> block = FilePutBeginRequest({1, {10, 11}, {}}).Finish();
  const size_t at = 44 + layout::file::kPutBeginTargetSystems;
  EXPECT_EQ(U32(block, at + d::kOperationsScope.offset), 1u);
  EXPECT_EQ(U32(block, at + d::kNumGroupIDs.offset), 2u);
  const uint32_t groups = U32(block, at + d::kGroupIDList.offset);
  EXPECT_EQ(groups, layout::file::kPutBeginFixedSize);
  EXPECT_EQ(U32(block, 44 + groups), 10u);
  EXPECT_EQ(U32(block, 44 + groups + 4), 11u);
  EXPECT_EQ(U32(block, at + d::kNumSystemIDs.offset), 0u);
  EXPECT_EQ(U32(block, at + d::kSystemIDList.offset), 0u);  // empty list: offset 0
}

TEST(BlockBuilder, LanguageIsHeldInTheBody) {
  // The count includes the NUL; a text ending in NUL gives a second one.
  std::vector<uint8_t> block = SetResponseLanguageRequest(u"en|US").Finish();
  // Five characters plus the NUL give count 6, which makes 12 bytes of text after the 4-byte
  // count.
  EXPECT_EQ(U32(block, 44 + 16), 6u);
  EXPECT_EQ(block.size(), 44u + 16 + 4 + 12);
  // The explicit length 6 keeps the trailing NUL as part of the text; built from the pointer
  // alone, the string would end before it. The encoder then adds its own NUL, hence 7.
  block = SetResponseLanguageRequest(std::u16string(u"en|US\0", 6)).Finish();
  EXPECT_EQ(U32(block, 44 + 16), 7u);
}

TEST(BlockBuilder, TimeStampIsTwentyEightCharacters) {
  FilePut put;
  put.timeStamp = "1997";
  const std::vector<uint8_t> block = FilePutRequest(put).Finish();
  const std::string ts(block.begin() + 44 + layout::file::put_req::kTimeStamp,
                       block.begin() + 44 + layout::file::put_req::kTimeStamp + 28);
  // Four characters given, 24 blanks added to reach 28.
  EXPECT_EQ(ts, "1997" + std::string(24, ' '));
}

}  // namespace
}  // namespace orv::protocol
