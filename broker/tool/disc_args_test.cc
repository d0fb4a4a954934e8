/*
 * Checks the argument parsers on accepted and refused text, including the wording of their
 * messages. The cases sit at the limits: the largest 32-bit number, a list one item too long, and
 * names that exist in one detail table but not in the other.
 */
#include "broker/tool/disc_args.h"

#include <gtest/gtest.h>

namespace orv::broker::tool {
namespace {

TEST(ParseIdTest, DecimalAndHexadecimalUpTo32Bits) {
  const struct {
    const char* text;
    uint32_t value;
  } good[] = {{"0", 0}, {"17", 17}, {"0x00000011", 17}, {"0XfF", 255}, {"4294967295", 0xFFFFFFFFu},
              {"0xFFFFFFFF", 0xFFFFFFFFu}};
  for (const auto& c : good) {
    // Starting from 1 shows that the "0" case really writes its result.
    uint32_t v = 1;
    std::string error;
    EXPECT_TRUE(ParseId(c.text, "group ID", &v, &error)) << c.text << ": " << error;
    EXPECT_EQ(v, c.value) << c.text;
  }
  const struct {
    const char* text;
    const char* mention;
  } bad[] = {{"", "must be a number"},       {"-1", "must be a number"},   {"12a", "must be a number"},
             {"0x", "must be a number"},     {"0xG1", "must be a number"}, {"4294967296", "does not fit"},
             {"0x100000000", "does not fit"}, {" 1", "must be a number"}};
  for (const auto& c : bad) {
    uint32_t v = 0;
    std::string error;
    EXPECT_FALSE(ParseId(c.text, "group ID", &v, &error)) << c.text;
    // The caller's own name for the number has to appear in both kinds of message, the malformed
    // and the too large.
    EXPECT_NE(error.find("group ID"), std::string::npos) << error;
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

TEST(ParseDetailListTest, NumbersAndNamesInOrderWithRepeats) {
  std::vector<uint32_t> ids;
  std::string error;
  ASSERT_TRUE(ParseDetailList(" 0, 3 ,availability,Oper. Sys.,0x1a,3", DetailKind::kSystem, &ids, &error)) << error;
  // "availability" and 3 are the same system detail, so 3 appears three times in all; 0x1a is 16 +
  // 10 = 26. The blank inside "Oper. Sys." survives because only the ends of an item are trimmed.
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 3, 3, 22, 26, 3}));
  // The group table has its own names: "Type" is 2 there too, "Availability" is not a group detail.
  ASSERT_TRUE(ParseDetailList("label,TYPE", DetailKind::kGroup, &ids, &error)) << error;
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 2}));
  EXPECT_FALSE(ParseDetailList("Availability", DetailKind::kGroup, &ids, &error));
  EXPECT_NE(error.find("no group detail is named 'Availability'"), std::string::npos) << error;
  // The defaults parse.
  EXPECT_TRUE(ParseDetailList(kDefaultSystemDetails, DetailKind::kSystem, &ids, &error));
  EXPECT_EQ(ids.size(), 11u);
  // Detail 22 has to stay last, which also shows that the list keeps the typed order.
  EXPECT_EQ(ids.back(), 22u);
}

TEST(ParseDetailListTest, EmptyItemsUnknownNamesAndHugeListsAreRefused) {
  // The last entry fails inside ParseId, as too large for 32 bits, and the list parser passes that
  // failure on.
  const char* bad[] = {"", " ", "0,", ",0", "0,,1", "Colour", "0,99999999999"};
  for (const char* text : bad) {
    std::vector<uint32_t> ids;
    std::string error;
    EXPECT_FALSE(ParseDetailList(text, DetailKind::kSystem, &ids, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string many = "0";
  // One "0" and 1024 times ",1" make 1025 items, one above the limit.
  for (int i = 0; i < 1024; ++i) many += ",1";
  std::vector<uint32_t> ids;
  std::string error;
  EXPECT_FALSE(ParseDetailList(many, DetailKind::kSystem, &ids, &error));
  EXPECT_NE(error.find("more than 1024"), std::string::npos) << error;
}

TEST(ParseDetailKindTest, GroupOrSystemOnly) {
  DetailKind k = DetailKind::kGroup;
  std::string error;
  EXPECT_TRUE(ParseDetailKind("system", &k, &error));
  EXPECT_EQ(k, DetailKind::kSystem);
  EXPECT_TRUE(ParseDetailKind("group", &k, &error));
  EXPECT_EQ(k, DetailKind::kGroup);
  // Unlike detail names, the kind is matched with its letter case.
  EXPECT_FALSE(ParseDetailKind("System", &k, &error));
  EXPECT_NE(error.find("'System'"), std::string::npos) << error;
}

}  // namespace
}  // namespace orv::broker::tool
