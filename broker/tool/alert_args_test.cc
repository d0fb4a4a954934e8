/*
 * Checks ParseSubscriptions on option maps built by hand, with no provider involved. One table
 * pins the code, flags and architecture that come out, a second test pins one result per UID in
 * the order given, and a last table holds options that must be refused with a message.
 */
#include "broker/tool/alert_args.h"

#include <gtest/gtest.h>

namespace orv::broker::tool {
namespace {

// Switches such as --raw get an empty value here, since the parser looks only at whether they are
// present.
CommandOptions Options(std::initializer_list<std::pair<const char*, const char*>> given) {
  CommandOptions o;
  for (const auto& [name, value] : given) o.emplace(name, value);
  return o;
}

TEST(AlertArgsTest, SubscriptionsFromOptionsAndUids) {
  const struct {
    const char* what;
    CommandOptions options;
    std::vector<std::string> uids;
    uint32_t code;
    uint32_t flags;
    const char* architecture;
  } cases[] = {
      {"a UID", {}, {"A.B"}, 0, 1, "IntelAMSV1"},
      {"no UID: every type and the catch-all", {}, {}, 0x80000001u, 1, "IntelAMSV1"},
      {"cancel a UID", Options({{"--cancel", ""}}), {"A.B"}, 2, 1, "IntelAMSV1"},
      {"cancel everything", Options({{"--cancel", ""}}), {}, 0x80000004u, 1, "IntelAMSV1"},
      {"raw", Options({{"--raw", ""}}), {"A.B"}, 0, 0, "IntelAMSV1"},
      {"code by name", Options({{"--code", "all"}}), {}, 1, 1, "IntelAMSV1"},
      {"code by name, bit 31", Options({{"--code", "cancel-architecture"}, {"--non-predicated", ""}}), {}, 0x80000006u,
       1, "IntelAMSV1"},
      {"code by number", Options({{"--code", "0x7"}}), {}, 7, 1, "IntelAMSV1"},
      {"flags and architecture", Options({{"--flags", "0x3"}, {"--arch", "OtherV2"}}), {"A.B"}, 0, 3, "OtherV2"},
  };
  for (const auto& c : cases) {
    std::vector<Subscription> out;
    std::string error;
    ASSERT_TRUE(ParseSubscriptions(c.options, c.uids, &out, &error)) << c.what << ": " << error;
    // Without UIDs one subscription still comes out, hence the lower bound of 1. A wrong size has
    // to end the test here because out[0] is read next.
    ASSERT_EQ(out.size(), std::max<size_t>(1, c.uids.size())) << c.what;
    EXPECT_EQ(out[0].code, c.code) << c.what;
    EXPECT_EQ(out[0].alertFlags, c.flags) << c.what;
    EXPECT_EQ(out[0].architecture, c.architecture) << c.what;
    EXPECT_EQ(out[0].uid.has_value(), !c.uids.empty()) << c.what;
  }
}

TEST(AlertArgsTest, EveryUidIsOneSubscription) {
  std::vector<Subscription> out;
  std::string error;
  ASSERT_TRUE(ParseSubscriptions({}, {"A.B", "C.D"}, &out, &error));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(*out[0].uid, "A.B");
  EXPECT_EQ(*out[1].uid, "C.D");
}

TEST(AlertArgsTest, RefusedOptions) {
  // The first three fail as codes: a word that is no known name, a negative number, and 2^32, one
  // more than uint32_t holds. The next two are pairs that exclude each other, and the last is a
  // flags value that is not a number.
  const CommandOptions cases[] = {
      Options({{"--code", "sometimes"}}),
      Options({{"--code", "-1"}}),
      Options({{"--code", "0x100000000"}}),
      Options({{"--cancel", ""}, {"--code", "all"}}),
      Options({{"--raw", ""}, {"--flags", "1"}}),
      Options({{"--flags", "cooked"}}),
  };
  for (const CommandOptions& options : cases) {
    std::vector<Subscription> out;
    std::string error;
    EXPECT_FALSE(ParseSubscriptions(options, {"A.B"}, &out, &error)) << options.begin()->first;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace orv::broker::tool
