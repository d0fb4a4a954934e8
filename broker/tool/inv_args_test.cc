/*
 * Checks how a whole inv-read command line becomes InvReadArgs. The helper runs both parsing
 * stages as one, and two tables of cases feed it: command lines that must be read, with the
 * targets and requests expected, and command lines that must be refused, with a piece of the
 * message expected.
 */
#include "broker/tool/inv_args.h"

#include <gtest/gtest.h>

#include "broker/tool/cli.h"

namespace orv::broker::tool {
namespace {

// The command line as orvbroker reads it, then inv-read's own reading of its options.
bool ParseInvRead(const std::vector<std::string>& args, InvReadArgs* out, std::string* error) {
  CommandLine cl;
  // The second stage runs only if the first succeeded, so error holds the message of the stage
  // that refused.
  return ParseCommandLine(args, &cl, error) && ParseInvReadArgs(cl.commandOptions, out, error);
}

TEST(InvReadArgsTest, TargetsScopeAndRequestsInTheOrderGiven) {
  const struct {
    std::vector<std::string> args;
    // 0 is expected both for subtree and when --scope is left out; members gives 1.
    uint32_t scope;
    // IDs may be written in decimal or in hex: 0x4 is read as 4.
    std::vector<uint32_t> groups;
    std::vector<uint32_t> systems;
    std::vector<std::string> requests;
  } good[] = {
      {{"inv-read", "--system", "2", "--attr", "DMI/DMTF|General Information|001/*"},
       0, {}, {2}, {"DMI/DMTF|General Information|001/*"}},
      {{"inv-read", "--group", "1", "--group", "0x4", "--scope", "members", "--attr", "B/*/*", "--attr", "A/1/4"},
       1, {1, 4}, {}, {"B/*/*", "A/1/4"}},
      {{"--json", "inv-read", "--attr=A/*", "--system=7", "--group", "3", "--scope=subtree"}, 0, {3}, {7}, {"A/*"}},
      // Repeats are kept: the provider resolves them.
      {{"inv-read", "--group", "1", "--system", "1", "--group", "1", "--attr", "A/*", "--attr", "A/*"},
       0, {1, 1}, {1}, {"A/*", "A/*"}},
      // A request is sent as written, blanks included.
      {{"inv-read", "--system", "0xFFFFFFFF", "--attr", " DMI/DMTF|Disks|002/3/0/* "},
       0, {}, {0xFFFFFFFFu}, {" DMI/DMTF|Disks|002/3/0/* "}},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    InvReadArgs read;
    std::string error;
    // An ASSERT, because the values below mean nothing after a failed parse; it ends the whole
    // test, so later cases are not tried.
    ASSERT_TRUE(ParseInvRead(c.args, &read, &error)) << error;
    EXPECT_EQ(read.targets.operationsScope, c.scope);
    EXPECT_EQ(read.targets.groupIDs, c.groups);
    EXPECT_EQ(read.targets.systemIDs, c.systems);
    EXPECT_EQ(read.attributeRequests, c.requests);
  }
}

TEST(InvReadArgsTest, BadCommandLinesSayWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    // A part of the message that names the cause, so that a line refused for another reason fails
    // the test while the rest of the wording stays free.
    const char* mention;
  } bad[] = {
      {{"inv-read", "--attr", "A/*"}, "no targets"},
      {{"inv-read", "--group", "1"}, "nothing to read"},
      {{"inv-read", "--group", "1", "--attr", ""}, "--attr needs an attribute request"},
      {{"inv-read", "--group", "x", "--attr", "A/*"}, "--group must be a number"},
      {{"inv-read", "--group", "--attr", "A/*"}, "not '--attr'"},
      {{"inv-read", "--system", "0x100000000", "--attr", "A/*"}, "--system '0x100000000' does not fit"},
      {{"inv-read", "--system", "1", "--scope", "members", "--attr", "A/*"}, "it needs a --group"},
      {{"inv-read", "--group", "1", "--scope", "Members", "--attr", "A/*"}, "not 'Members'"},
      {{"inv-read", "--group", "1", "--scope", "members", "--scope=members", "--attr", "A/*"}, "--scope is given twice"},
      {{"inv-read", "--group", "1", "--attr"}, "--attr needs a value"},
      {{"inv-read", "--group", "1", "--details", "0", "--attr", "A/*"}, "unknown option --details"},
      {{"--group", "1", "inv-read", "--attr", "A/*"}, "unknown option --group"},  // before its command
      {{"systems", "--group", "1", "--group", "2"}, "--group is given twice"},  // repeats are inv-read's only
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    InvReadArgs read;
    std::string error;
    // read is not looked at after a refusal: it may be partly filled, as when the targets parse
    // but no --attr follows.
    EXPECT_FALSE(ParseInvRead(c.args, &read, &error));
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace orv::broker::tool
