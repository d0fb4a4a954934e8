/*
 * Runs command lines through ParseCommandLine and then the parser of the file or exec commands,
 * and checks the values or the error that result. The cases sit in tables of accepted and refused
 * lines, and SCOPED_TRACE puts the arguments of the current row into a failure message. Two
 * smaller tables call ProgramFolder and TargetsText directly.
 */
#include "broker/tool/file_args.h"

#include <gtest/gtest.h>

#include "broker/tool/cli.h"
#include "broker/tool/target_args.h"

namespace orv::broker::tool {
namespace {

// The command line as orvbroker reads it, then the command's own reading.
bool ParseFile(const std::vector<std::string>& args, bool withPath, FileArgs* out, std::string* error) {
  CommandLine cl;
  // The second stage runs only when the first succeeds, so `error` holds the message of the stage
  // that failed. `cl` may go out of scope on return because FileArgs owns its path.
  return ParseCommandLine(args, &cl, error) && ParseFileArgs(cl.commandOptions, cl.args, withPath, out, error);
}

// The caller supplies `cl` so that it can also check what became of orvbroker's own options.
bool ParseExec(const std::vector<std::string>& args, ExecArgs* out, std::string* error, CommandLine* cl) {
  return ParseCommandLine(args, cl, error) && ParseExecArgs(cl->commandOptions, cl->args, out, error);
}

// The rows show that --system may stand before or after the PATH, that IDs up to 0xFFFFFFFF are
// taken in hex, and that a PATH, unlike an argument of exec, may hold a blank.
TEST(FileArgsTest, OneSystemAndItsPath) {
  const struct {
    std::vector<std::string> args;
    bool withPath;
    uint32_t system;
    std::string path;
  } good[] = {
      {{"fs-info", "--system", "2"}, false, 2, ""},
      {{"--json", "fs-info", "--system=0x1A"}, false, 0x1A, ""},
      {{"query", "--system", "7", "C:\\TOOLS\\*.*"}, true, 7, "C:\\TOOLS\\*.*"},
      {{"mkdir", "C:\\New Folder", "--system", "0xFFFFFFFF"}, true, 0xFFFFFFFFu, "C:\\New Folder"},
      // A path that begins with a dash follows "--".
      {{"rm", "--system", "3", "--", "-odd.txt"}, true, 3, "-odd.txt"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    FileArgs file;
    std::string error;
    ASSERT_TRUE(ParseFile(c.args, c.withPath, &file, &error)) << error;
    EXPECT_EQ(file.systemID, c.system);
    EXPECT_EQ(file.path, c.path);
  }

  // The messages about a repeated and an unknown option come from ParseCommandLine; ParseFileArgs
  // is not reached in those rows.
  const struct {
    std::vector<std::string> args;
    bool withPath;
    const char* mention;
  } bad[] = {
      {{"fs-info"}, false, "name the system with --system ID"},
      {{"fs-info", "--system", "2", "C:\\"}, false, "no arguments are taken"},
      {{"query", "C:\\"}, true, "name the system with --system ID"},
      {{"query", "--system", "2"}, true, "name the PATH"},
      {{"rmdir", "--system", "2", "C:\\A", "C:\\B"}, true, "one PATH is taken, 2 given"},
      {{"rm", "--system", "2", ""}, true, "the PATH is empty"},
      {{"mkdir", "--system", "two", "C:\\A"}, true, "--system must be a number"},
      {{"mkdir", "--system", "1", "--system", "2", "C:\\A"}, true, "--system is given twice"},
      {{"mkdir", "--group", "1", "C:\\A"}, true, "unknown option --group"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    FileArgs file;
    std::string error;
    EXPECT_FALSE(ParseFile(c.args, c.withPath, &file, &error));
    // A fragment is matched, so the wording around it may change without breaking the row.
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

TEST(ExecArgsTest, TargetsProgramAndItsArguments) {
  const struct {
    std::vector<std::string> args;
    std::vector<uint32_t> groups, systems;
    uint32_t scope;
    std::string cwd, program, commandLine;
  } good[] = {
      {{"exec", "--system", "2", "C:\\TOOLS\\SCAN.EXE"}, {}, {2}, 0, "C:\\TOOLS", "C:\\TOOLS\\SCAN.EXE", ""},
      {{"exec", "--group", "1", "--scope", "members", "--cwd", "C:\\TEMP", "C:\\TOOLS\\SCAN.EXE", "/all", "x"},
       {1}, {}, 1, "C:\\TEMP", "C:\\TOOLS\\SCAN.EXE", "/all x"},
      // Everything after PROGRAM is the program's: options of orvbroker's, dashes, "--".
      {{"exec", "--system", "2", "C:\\X.EXE", "--json", "-v", "--system", "9", "--"},
       {}, {2}, 0, "C:\\", "C:\\X.EXE", "--json -v --system 9 --"},
      // "--" before PROGRAM lets it begin with a dash; a tab inside an argument stays.
      {{"exec", "--system=3", "--group=4", "--", "-X.EXE", "a\tb"}, {4}, {3}, 0, "", "-X.EXE", "a\tb"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExecArgs exec;
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(ParseExec(c.args, &exec, &error, &cl)) << error;
    // One row passes --json after PROGRAM. It must end up in commandLine and leave orvbroker's own
    // json option off.
    EXPECT_FALSE(cl.options.json);
    EXPECT_EQ(exec.targets.groupIDs, c.groups);
    EXPECT_EQ(exec.targets.systemIDs, c.systems);
    // The scope is 1 for "--scope members" and 0 when the option is absent.
    EXPECT_EQ(exec.targets.operationsScope, c.scope);
    EXPECT_EQ(exec.workingDirectory, c.cwd);
    EXPECT_EQ(exec.program, c.program);
    EXPECT_EQ(exec.commandLine, c.commandLine);
  }

  // The row with "two words" also checks that the message quotes the refused argument, so the user
  // can tell which one was meant.
  const struct {
    std::vector<std::string> args;
    const char* mention;
  } bad[] = {
      {{"exec", "C:\\X.EXE"}, "no targets"},
      {{"exec", "--system", "2"}, "name the PROGRAM"},
      {{"exec", "--system", "2", ""}, "the PROGRAM is empty"},
      {{"exec", "--system", "2", "--cwd", "", "C:\\X.EXE"}, "--cwd needs a folder"},
      {{"exec", "--system", "2", "C:\\X.EXE", "two words"}, "an argument with a blank ('two words')"},
      {{"exec", "--system", "2", "C:\\X.EXE", ""}, "an empty argument"},
      {{"exec", "--system", "2", "C:\\X.EXE", "a\nb"}, "an argument with a line end"},
      {{"exec", "--system", "2", "C:\\X.EXE", "\tx"}, "begins with white space"},
      {{"exec", "--system", "2", "--scope", "members", "C:\\X.EXE"}, "it needs a --group"},
      {{"exec", "--system", "2", "--attr", "A/*", "C:\\X.EXE"}, "unknown option --attr"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExecArgs exec;
    CommandLine cl;
    std::string error;
    EXPECT_FALSE(ParseExec(c.args, &exec, &error, &cl));
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

// "C:SCAN.EXE" names a drive but has no slash, so find_last_of finds nothing and the folder is
// empty: a colon does not separate.
TEST(ExecArgsTest, ProgramFolderIsTheDefaultWorkingDirectory) {
  const struct {
    const char* program;
    const char* folder;
  } cases[] = {
      {"C:\\TOOLS\\SCAN.EXE", "C:\\TOOLS"},
      {"C:\\SCAN.EXE", "C:\\"},
      {"C:/TOOLS/BIN/SCAN.EXE", "C:/TOOLS/BIN"},
      {"\\\\FS1\\APPS\\X.EXE", "\\\\FS1\\APPS"},
      {"\\X.EXE", "\\"},
      {"SCAN.EXE", ""},
      {"C:SCAN.EXE", ""},
  };
  // ProgramFolder returns a std::string, so the comparison is by characters although folder is a
  // const char*.
  for (const auto& c : cases) EXPECT_EQ(ProgramFolder(c.program), c.folder) << c.program;
}

// Repeated system IDs count once: {2, 3, 2, 4} is "3 systems". A single target is named by its ID
// and several are counted, and systems and groups follow this separately, as in "system 0x00000007
// and the systems of 2 groups".
TEST(TargetsTextTest, SaysWhichSystemsAreWaitedFor) {
  const struct {
    std::vector<uint32_t> groups, systems;
    const char* text;
  } cases[] = {
      {{}, {2}, "system 0x00000002"},
      {{}, {2, 3, 2, 4}, "3 systems"},
      {{1}, {}, "the systems of group 0x00000001"},
      {{1, 5}, {7}, "system 0x00000007 and the systems of 2 groups"},
      {{}, {}, "no systems"},
  };
  for (const auto& c : cases) {
    protocol::TargetDescriptor t;
    t.groupIDs = c.groups;
    t.systemIDs = c.systems;
    EXPECT_EQ(TargetsText(t), c.text);
  }
}

}  // namespace
}  // namespace orv::broker::tool
