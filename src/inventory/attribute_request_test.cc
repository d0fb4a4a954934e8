/*
 * Runs the request parser over a table of texts, one test per row, comparing the return code and
 * the class, and after a success also the keys, attribute number and selector.
 */
#include "inventory/attribute_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/strings.h"

namespace orv::inventory {
namespace {

// One text and what the parser must make of it. The class is compared for failing texts too; the
// fields after it count only when `code` is 0.
struct Case {
  const char* text;
  uint32_t code;
  const char* groupClass;
  std::vector<std::string> keys;
  uint32_t attributeId;
  Selector selector;
};

std::string Utf8(const std::u16string& s) { return protocol::Utf16ToUtf8(s); }

class ParseAttributeRequestTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseAttributeRequestTest, SplitsClassKeysAndAttribute) {
  const Case& c = GetParam();
  AttributeRequest r;
  EXPECT_EQ(ParseAttributeRequest(protocol::Utf8ToUtf16(c.text), &r), c.code) << c.text;
  EXPECT_EQ(Utf8(r.groupClass), c.groupClass) << c.text;
  // A failure promises no more than the class. For the code 31 rows the parser has already stored
  // the keys, while the table lists none, so comparing them would fail.
  if (c.code != 0) return;
  std::vector<std::string> keys;
  for (const auto& k : r.keys) keys.push_back(Utf8(k));
  EXPECT_EQ(keys, c.keys) << c.text;
  EXPECT_EQ(r.attributeId, c.attributeId) << c.text;
  EXPECT_EQ(r.selector, c.selector) << c.text;
}

// In the first row the separators stand at positions 3, 22 and 24: the class is the first 22
// characters, the key is "1" and the attribute is 6. Of the two rows that end at 0xFFFFFFFF, "-1"
// gets there by wrapping and 99999999999 by being held at the limit.
const Case kCases[] = {
    // The selectors.
    {"DMI/DMTF|Processor|003/1/6", 0, "DMI/DMTF|Processor|003", {"1"}, 6, kKeyedRowsOneAttribute},
    {"DMI/DMTF|Processor|003/2/*", 0, "DMI/DMTF|Processor|003", {"2"}, 0, kKeyedRowsAllAttributes},
    {"DMI/DMTF|Processor|003/*/6", 0, "DMI/DMTF|Processor|003", {"*"}, 6, kAllRowsOneAttribute},
    {"DMI/DMTF|Processor|003/*/*", 0, "DMI/DMTF|Processor|003", {"*"}, 0, kAllRowsAllAttributes},
    {"DMI/DMTF|General Information|001/*", 0, "DMI/DMTF|General Information|001", {}, 0, kKeyedRowsAllAttributes},
    {"DMI/DMTF|General Information|001/0", 0, "DMI/DMTF|General Information|001", {}, 0, kNothing},
    {"DMI/DMTF|General Information|001/3", 0, "DMI/DMTF|General Information|001", {}, 3, kKeyedRowsOneAttribute},
    {"DMI/DMTF|Disks|002/3/1/16", 0, "DMI/DMTF|Disks|002", {"3", "1"}, 16, kKeyedRowsOneAttribute},
    {"DMI/DMTF|Processor|003/1/6/7", 0, "DMI/DMTF|Processor|003", {"1", "6"}, 7, kKeyedRowsOneAttribute},
    // An attribute part that reads as no number asks for nothing.
    {"DMI/DMTF|Processor|003/1/x", 0, "DMI/DMTF|Processor|003", {"1"}, 0, kNothing},
    {"DMI/DMTF|Processor|003/1/", 0, "DMI/DMTF|Processor|003", {"1"}, 0, kNothing},
    // Numbers as the C library reads them: white space, a sign, digits up to the first other character.
    {"DMI/DMTF|Processor|003/1/ +6th", 0, "DMI/DMTF|Processor|003", {"1"}, 6, kKeyedRowsOneAttribute},
    {"DMI/DMTF|Processor|003/1/-1", 0, "DMI/DMTF|Processor|003", {"1"}, 0xFFFFFFFF, kKeyedRowsOneAttribute},
    {"DMI/DMTF|Processor|003/1/99999999999", 0, "DMI/DMTF|Processor|003", {"1"}, 0xFFFFFFFF,
     kKeyedRowsOneAttribute},
    // "//" is two ordinary characters and stays in its piece.
    {"DMI//X|Y|001/A//B/*", 0, "DMI//X|Y|001/A//B", {}, 0, kKeyedRowsAllAttributes},
    {"DMI/DMTF|Processor|003/a//b/6", 0, "DMI/DMTF|Processor|003", {"a//b"}, 6, kKeyedRowsOneAttribute},
    {"DMI/X///1", 0, "DMI/X//", {}, 1, kKeyedRowsOneAttribute},
    // Parser codes.
    {"", 33, "", {}, 0, kNothing},
    {"DMI", 33, "DMI", {}, 0, kNothing},
    {"DMI/DMTF|Processor|003", 33, "DMI/DMTF|Processor|003", {}, 0, kNothing},
    {"DMI//DMTF|Processor|003/*", 33, "DMI//DMTF|Processor|003/*", {}, 0, kNothing},
    {"DMI/DMTF|Disks|002/*/1/*", 31, "DMI/DMTF|Disks|002", {}, 0, kNothing},
    {"DMI/DMTF|Disks|002/3/*/16", 31, "DMI/DMTF|Disks|002", {}, 0, kNothing},
};

// The generated test names carry only the row's index, which is why the checks print the text as
// well.
INSTANTIATE_TEST_SUITE_P(Texts, ParseAttributeRequestTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace orv::inventory
