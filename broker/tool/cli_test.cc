/*
 * Checks the command line in two layers: ParseCommandLine alone, by the fields and messages it
 * leaves, and Main as a whole, by exit status and printed text. The Main tests name a provider
 * path that does not exist, so the status tells how far a command got: 2 means its arguments were
 * refused, 3 that they passed and the provider was wanted. RunMain catches both output streams in
 * temporary files. Tables pair an argument list with a piece of the message it must produce.
 */
#include "broker/tool/cli.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace orv::broker::tool {
namespace {

// Global options are taken on either side of the command, as "--name value" or "--name=value";
// only "en|US" is left over as an argument.
TEST(ParseCommandLineTest, OptionsMayStandBeforeOrAfterTheCommand) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--json", "set-language", "en|US", "--timeout=250", "--prefix", "/p"}, &cl, &error))
      << error;
  EXPECT_TRUE(cl.options.json);
  EXPECT_EQ(cl.options.timeout.count(), 250);
  EXPECT_TRUE(cl.options.timeoutGiven);
  EXPECT_EQ(cl.options.prefix, "/p");
  // Not given on the line, so the default has to survive the parse.
  EXPECT_EQ(cl.options.provider, kDefaultProvider);
  EXPECT_EQ(cl.command, "set-language");
  EXPECT_EQ(cl.args, std::vector<std::string>{"en|US"});

  // "--" ends the options; "-" is an argument.
  ASSERT_TRUE(ParseCommandLine({"set-language", "--", "--json"}, &cl, &error));
  // cl still held json and a timeout from the first parse; both must be gone, which shows that a
  // parse starts from a fresh CommandLine.
  EXPECT_FALSE(cl.options.json);
  EXPECT_FALSE(cl.options.timeoutGiven);
  EXPECT_EQ(cl.args, std::vector<std::string>{"--json"});
  ASSERT_TRUE(ParseCommandLine({"raw", "-"}, &cl, &error));
  EXPECT_EQ(cl.args, std::vector<std::string>{"-"});
}

// Two of the timeouts lie just outside the limits: 0 is one below the least value and 86400001 one
// above the greatest. The third, 12x, starts with digits but does not end with them.
TEST(ParseCommandLineTest, BadOptionsAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* mention;
  } cases[] = {
      {{"--timeout", "0", "info"}, "--timeout"},
      {{"--timeout", "12x", "info"}, "--timeout"},
      {{"--timeout", "86400001", "info"}, "--timeout"},
      {{"info", "--timeout"}, "needs a value"},
      {{"--provider=", "info"}, "--provider"},
      {{"--frobnicate", "info"}, "unknown option --frobnicate"},
      {{"--json=yes", "info"}, "takes no value"},
  };
  for (const auto& c : cases) {
    CommandLine cl;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.args, &cl, &error)) << c.args[0];
    // The message is checked as well as the result, so that a case refused for some other reason
    // is noticed.
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

// The parser learns from the command table that groups has --parent and --details and that tree
// has --dot, so this test depends on the options strings kept there.
TEST(ParseCommandLineTest, CommandOptionsFollowTheirCommand) {
  CommandLine cl;
  std::string error;
  // The value "0, 2" keeps its comma and blank: the parser hands values on unread and leaves the
  // list to the command.
  ASSERT_TRUE(ParseCommandLine({"groups", "--parent", "0x5", "--json", "--details=0, 2"}, &cl, &error)) << error;
  EXPECT_EQ(cl.command, "groups");
  EXPECT_TRUE(cl.args.empty());
  EXPECT_TRUE(cl.options.json);
  EXPECT_EQ(cl.commandOptions, (CommandOptions{{"--parent", "0x5"}, {"--details", "0, 2"}}));
  ASSERT_TRUE(ParseCommandLine({"tree", "--dot"}, &cl, &error)) << error;
  // An option that takes no value is recorded with an empty text; its presence is what counts.
  EXPECT_EQ(cl.commandOptions, (CommandOptions{{"--dot", ""}}));
  // After "--" an option's name is an argument.
  ASSERT_TRUE(ParseCommandLine({"system-details", "--", "--details"}, &cl, &error)) << error;
  EXPECT_TRUE(cl.commandOptions.empty());
  EXPECT_EQ(cl.args, std::vector<std::string>{"--details"});

  // The first case fails because no command is known yet when --parent is met. The last fails
  // because the second --parent finds the name already recorded, although it is written in the
  // other form.
  const struct {
    std::vector<std::string> args;
    const char* mention;
  } bad[] = {
      {{"--parent", "1", "groups"}, "unknown option --parent"},  // before its command
      {{"groups", "--dot"}, "unknown option --dot (groups --help lists its options)"},
      {{"set-language", "--details", "0"}, "unknown option --details"},
      {{"tree", "--dot=yes"}, "--dot takes no value"},
      {{"systems", "--group"}, "--group needs a value"},
      {{"groups", "--parent", "1", "--parent=2"}, "--parent is given twice"},
  };
  for (const auto& c : bad) {
    // cl and error are shared by the cases, which works because each parse resets the one and each
    // refusal sets the other.
    EXPECT_FALSE(ParseCommandLine(c.args, &cl, &error)) << c.args[0];
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

// Runs Main and answers its exit status, with what it printed.
int RunMain(const std::vector<std::string>& args, std::string* out, std::string* err) {
  // Main writes to FILE streams, not to strings; a temporary file is removed by the library when
  // it is closed.
  FILE* o = std::tmpfile();
  FILE* e = std::tmpfile();
  const int status = Main(args, o, e);
  auto slurp = [](FILE* f) {
    std::string s;
    // Main left the position at the end, and a stream needs a repositioning call between writing
    // and reading.
    std::rewind(f);
    char buf[1024];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
  };
  *out = slurp(o);
  *err = slurp(e);
  return status;
}

TEST(MainTest, HelpAndUsageErrorsNeverLoadTheProvider) {
  std::string out, err;
  // A provider that does not exist: none of these may try to load it.
  const std::string p = "--provider=/nonexistent/libOrv2Ld.so";
  // Help is asked for in three ways: by the global option, by the help command and by --help after
  // a command.
  EXPECT_EQ(RunMain({p, "--help"}, &out, &err), 0);
  EXPECT_NE(out.find("Commands:"), std::string::npos);
  EXPECT_EQ(RunMain({p, "help", "set-language"}, &out, &err), 0);
  // With position 0 rfind can match only at the start, so this demands that the usage line comes
  // first.
  EXPECT_EQ(out.rfind("usage: orvbroker [OPTIONS] set-language TEXT\n", 0), 0u) << out;
  EXPECT_EQ(RunMain({p, "raw", "--help"}, &out, &err), 0);
  EXPECT_NE(out.find("raw HEX..."), std::string::npos);

  // Options but no command: the general help again, this time on the error stream and with status
  // 2.
  EXPECT_EQ(RunMain({p}, &out, &err), 2);
  EXPECT_NE(err.find("usage: orvbroker"), std::string::npos);
  EXPECT_EQ(RunMain({p, "help", "nope"}, &out, &err), 2);
  EXPECT_EQ(RunMain({p, "nope"}, &out, &err), 2);
  EXPECT_NE(err.find("no command named 'nope'"), std::string::npos) << err;
  EXPECT_EQ(RunMain({p, "info", "extra"}, &out, &err), 2);
  EXPECT_EQ(RunMain({p, "set-language"}, &out, &err), 2);
  EXPECT_NE(err.find("usage: orvbroker [OPTIONS] set-language TEXT"), std::string::npos) << err;
  // "0g" has an even number of characters, so only the letter g is at fault.
  EXPECT_EQ(RunMain({p, "raw", "0g"}, &out, &err), 2);
  EXPECT_NE(err.find("not hex"), std::string::npos) << err;

  // The discovery commands check their arguments before loading anything.
  const struct {
    std::vector<std::string> args;
    const char* mention;
  } discovery[] = {
      {{"features", "x"}, "features takes no arguments"},
      {{"groups", "--parent", "-1"}, "--parent must be a number"},
      {{"groups", "--details", "Availability"}, "no group detail is named 'Availability'"},
      {{"groups", "5"}, "groups takes no arguments"},
      {{"systems"}, "systems needs --group ID"},
      {{"systems", "--group", "1", "--subsystem", "x"}, "--subsystem must be a number"},
      {{"group-details"}, "group-details takes one argument"},
      {{"system-details", "0x1FFFFFFFF"}, "does not fit in 32 bits"},
      {{"system-details", "3", "--details", "0,,2"}, "--details: the detail list '0,,2' has an empty item"},
      {{"describe", "system"}, "describe takes two arguments"},
      {{"describe", "node", "0"}, "\"group\" or \"system\""},
      {{"describe", "group", "Colour"}, "no group detail is named 'Colour'"},
      {{"tree", "--dot", "--json"}, "--dot and --json exclude each other"},
      {{"tree", "all"}, "tree takes no arguments"},
  };
  for (const auto& c : discovery) {
    // The provider path goes in front of each case, which leaves c.args[0] as the command whose
    // name the usage line must show.
    std::vector<std::string> args = {p};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunMain(args, &out, &err), 2) << c.args[0];
    EXPECT_NE(err.find(c.mention), std::string::npos) << err;
    EXPECT_NE(err.find("usage: orvbroker [OPTIONS] " + c.args[0]), std::string::npos) << err;
  }
  EXPECT_EQ(RunMain({p, "help", "systems"}, &out, &err), 0);
  EXPECT_NE(out.find("--subsystem N"), std::string::npos) << out;

  // The provider is needed only now, and is missing.
  EXPECT_EQ(RunMain({p, "languages"}, &out, &err), 3);
  EXPECT_NE(err.find("cannot load the provider"), std::string::npos) << err;
  EXPECT_EQ(RunMain({p, "tree"}, &out, &err), 3);
  EXPECT_NE(err.find("cannot load the provider"), std::string::npos) << err;
}

TEST(MainTest, InventoryCommandsCheckTheirArgumentsBeforeLoading) {
  std::string out, err;
  const std::string p = "--provider=/nonexistent/libOrv2Ld.so";
  const struct {
    std::vector<std::string> args;
    const char* mention;
  } cases[] = {
      {{"inv-features", "x"}, "inv-features takes no arguments"},
      {{"inv-attributes"}, "inv-attributes takes one argument, the group class"},
      {{"inv-attributes", "A", "B"}, "inv-attributes takes one argument"},
      {{"inv-attributes", ""}, "the group class is empty"},
      {{"inv-read", "--group", "1", "--attr", "A/*", "B/*"}, "inv-read takes no arguments, only options"},
      {{"inv-read"}, "no targets"},
      {{"inv-read", "--system", "1", "--scope", "members", "--attr", "A/*"}, "it needs a --group"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {p};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunMain(args, &out, &err), 2) << c.args[0];
    EXPECT_NE(err.find(c.mention), std::string::npos) << err;
    EXPECT_NE(err.find("usage: orvbroker [OPTIONS] " + c.args[0]), std::string::npos) << err;
    // Shows that the refusal came before any attempt to load, not along with one.
    EXPECT_EQ(err.find("cannot load the provider"), std::string::npos) << err;
  }
  EXPECT_EQ(RunMain({p, "inv-read", "--help"}, &out, &err), 0);
  EXPECT_EQ(out.rfind("usage: orvbroker [OPTIONS] inv-read (--group ID | --system ID)... [--scope subtree|members] "
                      "--attr REQUEST...\n",
                      0),
            0u)
      << out;
  EXPECT_EQ(RunMain({p, "--help"}, &out, &err), 0);
  // Heads shorter than 24 columns are padded, so "inv-attributes CLASS", 22 wide with its indent,
  // is followed by two blanks.
  for (const char* line : {"\n  inv-features  ", "\n  inv-attributes CLASS  ", "\n  inv-read (--group ID"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  // Well-formed: now the provider is needed, and is missing.
  EXPECT_EQ(RunMain({p, "inv-read", "--group", "1", "--attr", "DMI/DMTF|Processor|003/*/*"}, &out, &err), 3);
  EXPECT_NE(err.find("cannot load the provider"), std::string::npos) << err;
}

// The last case has a blank inside an argument; exec refuses it because the agent splits the
// command line at blanks and knows no quoting.
TEST(MainTest, FileAndExecuteCommandsCheckTheirArgumentsBeforeLoading) {
  std::string out, err;
  const std::string p = "--provider=/nonexistent/libOrv2Ld.so";
  const struct {
    std::vector<std::string> args;
    const char* mention;
  } cases[] = {
      {{"fs-info"}, "name the system with --system ID"},
      {{"fs-info", "--system", "2", "C:\\"}, "no arguments are taken"},
      {{"query", "--system", "2"}, "name the PATH"},
      {{"mkdir", "--system", "x", "C:\\A"}, "--system must be a number"},
      {{"rmdir", "--system", "2", "C:\\A", "C:\\B"}, "one PATH is taken"},
      {{"rm", "--system", "2", ""}, "the PATH is empty"},
      {{"exec", "--system", "2"}, "name the PROGRAM"},
      {{"exec", "C:\\X.EXE"}, "no targets"},
      {{"exec", "--system", "2", "C:\\X.EXE", "a b"}, "an argument with a blank"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {p};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunMain(args, &out, &err), 2) << c.args[0];
    EXPECT_NE(err.find(c.mention), std::string::npos) << err;
    EXPECT_NE(err.find("usage: orvbroker [OPTIONS] " + c.args[0]), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot load the provider"), std::string::npos) << err;
  }
  EXPECT_EQ(RunMain({p, "--help"}, &out, &err), 0);
  // The query head is exactly 24 columns wide, so its summary moves to the next line; the fs-info
  // and rm heads are 21 wide and stay on one line with theirs.
  for (const char* line : {"\n  fs-info --system ID  ", "\n  query --system ID PATH\n", "\n  rm --system ID PATH  ",
                           "\n  exec (--group ID | --system ID)...", "the file and execute commands 600000"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // "--help" after PROGRAM is the program's argument, not orvbroker's.
  EXPECT_EQ(RunMain({p, "exec", "--system", "2", "C:\\X.EXE", "--help"}, &out, &err), 3);
  EXPECT_NE(err.find("cannot load the provider"), std::string::npos) << err;
  // With no PROGRAM before it the options are still open, so this --help is orvbroker's.
  EXPECT_EQ(RunMain({p, "exec", "--help"}, &out, &err), 0);
  EXPECT_NE(out.find("--cwd DIR"), std::string::npos) << out;
}

}  // namespace
}  // namespace orv::broker::tool
