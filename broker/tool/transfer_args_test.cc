/*
 * Checks how the argument lists of put, get and get-single become PutArgs, GetArgs and
 * GetSingleArgs, and how attribute letters and time stamps are read. The command cases go through
 * ParseCommandLine first and hand its commandOptions and args to the command's own parser, so a
 * refusal may come from either stage. Refusals sit in tables that pair an input with a fragment of
 * the expected message, so rewording a message in a parser can fail a test here.
 */
#include "broker/tool/transfer_args.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "broker/tool/cli.h"

namespace orv::broker::tool {
namespace {

// Handed to the parser in place of the machine's own offset, so the stamps expected below hold in
// whatever time zone the test runs.
constexpr int kOffset = 60;  // local standard time one hour east of UTC

// The command line as orvbroker reads it, then the command's own reading.
bool ParsePut(const std::vector<std::string>& args, PutArgs* out, std::string* error) {
  CommandLine cl;
  // The && stops at the first refusal, so error keeps the message of the stage that refused.
  return ParseCommandLine(args, &cl, error) && ParsePutArgs(cl.commandOptions, cl.args, kOffset, out, error);
}

TEST(TransferArgsTest, PutTakesTargetsAndPairsOfFiles) {
  PutArgs put;
  std::string error;
  ASSERT_TRUE(ParsePut({"put", "--system", "2", "--group", "0x1", "--scope", "members", "dir/report.txt",
                        "C:\\DATA\\REPORT.TXT"},
                       &put, &error))
      << error;
  // IDs may be decimal or hexadecimal with 0x: "0x1" comes out as group 1.
  EXPECT_EQ(put.targets.systemIDs, (std::vector<uint32_t>{2}));
  EXPECT_EQ(put.targets.groupIDs, (std::vector<uint32_t>{1}));
  EXPECT_EQ(put.targets.operationsScope, 1u);
  ASSERT_EQ(put.files.size(), 1u);
  EXPECT_EQ(put.files[0].local, "dir/report.txt");
  EXPECT_EQ(put.files[0].dataName, "report.txt");
  EXPECT_EQ(put.files[0].target, "C:\\DATA\\REPORT.TXT");
  // Attributes and time stay unset here instead of getting a default. RunPut fills them per file
  // from the local file's read-only flag and last write time.
  EXPECT_FALSE(put.attributes);
  EXPECT_FALSE(put.timeStamp);
  EXPECT_FALSE(put.now);
  EXPECT_FALSE(put.keep);

  // Options anywhere after the command's name, a name with a blank, several pairs.
  ASSERT_TRUE(ParsePut({"put", "a.bin", "C:\\APPS\\A.BIN", "--keep", "/tmp/my file", "C:\\APPS\\MY FILE",
                        "--system=7", "--attributes", "-r-x--a", "--time", "NOW"},
                       &put, &error))
      << error;
  // put still holds one file from the first call, so a count of 2 also shows that a parse replaces
  // the old list and does not add to it.
  ASSERT_EQ(put.files.size(), 2u);
  EXPECT_EQ(put.files[1].dataName, "my file");
  EXPECT_EQ(put.files[1].target, "C:\\APPS\\MY FILE");
  // r is 0x01, x is 0x04 and a is 0x20, together 0x25; the dashes add nothing.
  EXPECT_EQ(put.attributes, 0x25u);
  EXPECT_TRUE(put.now);
  EXPECT_TRUE(put.keep);

  ASSERT_TRUE(ParsePut({"put", "--system", "2", "--time", "2026-12-16T08:45", "a", "C:\\A"}, &put, &error)) << error;
  // The missing seconds and milliseconds become zeros, and the offset of 60 minutes is written as
  // +0100.
  EXPECT_EQ(put.timeStamp, "2026-12-16T08:45:00.000+0100");
}

TEST(TransferArgsTest, PutRefusesWhatCouldNotArriveAsGiven) {
  // Each row breaks one rule, so the fragment in mention tells which check refused it. Only the
  // fragment must occur; the rest of the message is free.
  const struct {
    std::vector<std::string> args;
    const char* mention;
  } bad[] = {
      {{"put", "a", "C:\\A"}, "no targets"},
      {{"put", "--system", "2"}, "name a LOCAL file and the TARGET"},
      {{"put", "--system", "2", "a", "C:\\A", "b"}, "'b' has no TARGET"},
      {{"put", "--system", "2", "", "C:\\A"}, "a LOCAL file is empty"},
      {{"put", "--system", "2", "a", ""}, "the TARGET is empty"},
      {{"put", "--system", "2", "a", "C:\\A\nB"}, "holds a line end"},
      {{"put", "--system", "2", "dir/", "C:\\A"}, "names a folder"},
      {{"put", "--system", "2", "..", "C:\\A"}, "names a folder"},
      {{"put", "--system", "2", "tab\tname", "C:\\A"}, "no control characters"},
      {{"put", "--system", "2", "dot.", "C:\\A"}, "final dot or blank"},
      // The provider finds data files by name, letter case aside: they would meet.
      {{"put", "--system", "2", "x/Report.txt", "C:\\A", "y/REPORT.TXT", "C:\\B"}, "would meet as REPORT.TXT"},
      {{"put", "--system", "2", "--attributes", "rwd", "a", "C:\\A"}, "not 'd'"},
      {{"put", "--system", "2", "--attributes", "rr", "a", "C:\\A"}, "names 'r' twice"},
      {{"put", "--system", "2", "--time", "yesterday", "a", "C:\\A"}, "--time takes NOW"},
      {{"put", "--system", "2", "--keep=yes", "a", "C:\\A"}, "--keep takes no value"},
      {{"put", "--system", "2", "--to", "x", "a", "C:\\A"}, "unknown option --to"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    PutArgs put;
    // Fresh for each row, so that a message left by an earlier row cannot satisfy the search
    // below.
    std::string error;
    EXPECT_FALSE(ParsePut(c.args, &put, &error));
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

// A local name is split the way the system splits it: on POSIX ':' and '\\' are
// part of a name, which Windows could not hold as a data file's; on Windows they
// end a drive and a folder.
TEST(TransferArgsTest, LocalNamesAreSplitAsTheSystemSplitsThem) {
  // Chosen at run time from the path library's separator, so both branches below are compiled on
  // every system.
  const bool windows = std::filesystem::path::preferred_separator == '\\';
  const struct {
    const char* local;
    const char* dataName;  // on Windows
    const char* mention;   // on POSIX
  } cases[] = {
      {"a:b", "b", "holds no ':'"},
      {"back\\slash", "slash", "holds no '\\'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local);
    PutArgs put;
    std::string error;
    const bool ok = ParsePut({"put", "--system", "2", c.local, "C:\\A"}, &put, &error);
    if (windows) {
      // An ASSERT, as files[0] below may be read only after a successful parse with one file.
      ASSERT_TRUE(ok) << error;
      ASSERT_EQ(put.files.size(), 1u);
      EXPECT_EQ(put.files[0].dataName, c.dataName);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
  }
}

TEST(TransferArgsTest, AttributeLettersAreQuerysLetters) {
  // Order does not matter ("rwa" and "awr" both give 0x23), and dashes may stand anywhere, as in a
  // listing. A lone "-" is how to ask for no attributes at all.
  const struct {
    const char* text;
    uint32_t bits;
  } good[] = {{"r", 0x01}, {"rwa", 0x23}, {"awr", 0x23}, {"rwxhsa", 0x3F}, {"-rw---a", 0x23}, {"-", 0x00}};
  for (const auto& c : good) {
    // Starts with bits that no row expects, so "-" passes only if the parser really writes 0.
    uint32_t bits = 0xFF;
    std::string error;
    EXPECT_TRUE(ParseAttributeLetters(c.text, &bits, &error)) << c.text << ": " << error;
    EXPECT_EQ(bits, c.bits) << c.text;
  }
  // Empty text is refused although "-" is taken; capitals, blanks and the letter d are refused
  // too.
  for (const char* text : {"", "R", "rw a", "drw"}) {
    uint32_t bits = 0;
    std::string error;
    EXPECT_FALSE(ParseAttributeLetters(text, &bits, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  // A writable file gets r, w and a; a read-only one loses w (0x02), which leaves 0x21.
  EXPECT_EQ(DefaultAttributes(false), 0x23u);
  EXPECT_EQ(DefaultAttributes(true), 0x21u);
}

TEST(TransferArgsTest, TimeStampsAreCompletedToTheFullForm) {
  // offset is in minutes and counts only when the text brings none of its own: "-0530" stays
  // although 60 is given, while -300 completes a bare time with -0500.
  const struct {
    const char* text;
    int offset;
    const char* stamp;  // nullptr: refused
  } cases[] = {
      {"2026-12-16T08:45:59.570+0100", 0, "2026-12-16T08:45:59.570+0100"},  // taken as it is
      {"2026-12-16T08:45:59.570-0530", 60, "2026-12-16T08:45:59.570-0530"},
      {"2026-12-16T08:45", 60, "2026-12-16T08:45:00.000+0100"},
      {"2026-12-16T08:45:07", -300, "2026-12-16T08:45:07.000-0500"},
      {"2026-12-16T08:45:07.5", 0, nullptr},  // milliseconds are three digits
      {"2024-02-29T00:00", 0, "2024-02-29T00:00:00.000+0000"},
      {"2026-02-29T00:00", 0, nullptr},  // no such day
      {"2026-13-01T00:00", 0, nullptr},
      {"2026-12-16T24:00", 0, nullptr},
      {"2026-12-16 08:45", 0, nullptr},
      {"2026-12-16T08:45+0100", 0, nullptr},  // an offset only after seconds and milliseconds
      {"2026-12-16T08:45:59.570+01", 0, nullptr},
      {"2026-12-16T08:45:59.570+0100 ", 0, nullptr},
      {"2026-12-16", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string stamp, error;
    const bool ok = ParseTimeStamp(c.text, c.offset, &stamp, &error);
    // A row without a stamp must be refused and a row with one must be taken; the text is compared
    // only after a success.
    EXPECT_EQ(ok, c.stamp != nullptr) << error;
    if (ok && c.stamp) {
      EXPECT_EQ(stamp, c.stamp);
      // The full form has a fixed width: 10 for the date, 1 for the T, 12 for the time with
      // milliseconds and 5 for the offset.
      EXPECT_EQ(stamp.size(), 28u);
    }
  }
}

TEST(TransferArgsTest, GetAndGetSingleNameOneSource) {
  CommandLine cl;
  std::string error;
  GetArgs get;
  ASSERT_TRUE(ParseCommandLine({"get", "--group", "1", "--to", "out", "C:\\DATA\\REPORT.TXT"}, &cl, &error));
  ASSERT_TRUE(ParseGetArgs(cl.commandOptions, cl.args, &get, &error)) << error;
  EXPECT_EQ(get.targets.groupIDs, (std::vector<uint32_t>{1}));
  EXPECT_EQ(get.source, "C:\\DATA\\REPORT.TXT");
  EXPECT_EQ(get.to, "out");

  GetSingleArgs single;
  // cl is used again on purpose of the same test: were the get line's --group still in it,
  // ParseGetSingleArgs would refuse it as unknown.
  ASSERT_TRUE(ParseCommandLine({"get-single", "D:\\BACKUP\\ORDERS.BAK", "--system", "0x7"}, &cl, &error));
  ASSERT_TRUE(ParseGetSingleArgs(cl.commandOptions, cl.args, &single, &error)) << error;
  EXPECT_EQ(single.systemID, 7u);
  EXPECT_EQ(single.source, "D:\\BACKUP\\ORDERS.BAK");
  // Empty stands for no --to, which RunGetSingle takes as the current folder.
  EXPECT_EQ(single.to, "");

  const struct {
    std::vector<std::string> args;
    const char* mention;
  } bad[] = {
      {{"get", "C:\\A"}, "no targets"},
      {{"get", "--system", "2"}, "name the SOURCE"},
      {{"get", "--system", "2", "C:\\A", "C:\\B"}, "one SOURCE is taken, 2 given"},
      {{"get", "--system", "2", "--to=", "C:\\A"}, "--to needs a local path"},
      {{"get", "--system", "2", "C:\\A\rB"}, "holds a line end"},
      {{"get-single", "C:\\A"}, "name the system with --system ID"},
      {{"get-single", "--system", "2", "--system", "3", "C:\\A"}, "--system is given twice"},
      {{"get-single", "--group", "1", "C:\\A"}, "unknown option --group"},
      {{"get-single", "--system", "2", ""}, "the SOURCE is empty"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The rows share error, cl, get and single. Without this an old message could match the next
    // row's fragment.
    error.clear();
    bool ok = ParseCommandLine(c.args, &cl, &error);
    // The first word picks the parser. A row for a command other than get would go to get-single's
    // parser, so a new command needs its own branch.
    if (ok)
      ok = c.args[0] == "get" ? ParseGetArgs(cl.commandOptions, cl.args, &get, &error)
                              : ParseGetSingleArgs(cl.commandOptions, cl.args, &single, &error);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace orv::broker::tool
