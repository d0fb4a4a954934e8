// What scripts/landscape makes of a landscape's file servers and managed
// systems: the shares under dosdevices/unc, the agents in the provider's BIN
// directory wherever "FileOps Directory" puts it, and a prefix of its own for
// each managed system that shares the file servers; and a second run over the
// same prefix, which makes all of it afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/paths.h"
#include "tests/landscape_fixture.h"

namespace orv::e2e {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Follows symbolic links and looks at the owner's execute bit only; a missing file answers false.
bool IsExecutable(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) &&
         (fs::status(path, ec).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// Runs scripts/landscape over `prefix`; its exit status, its errors in *log.
int RunScript(const std::string& prefix, const std::string& landscape, std::string* log) {
  // Takes the output when the caller passes no log. RunCommand captures standard output alone, so
  // 2>&1 brings the script's errors into the same text. ORV_PREFIX stays as it is, since no
  // Landscape is made.
  std::string out;
  return RunCommand("ORV_BUILD_DIR=" + ShellQuote(BuildDir()) + " " + ShellQuote(SourceDir() + "/scripts/landscape") +
                        " " + ShellQuote(prefix) + " " + ShellQuote(landscape) + " 2>&1",
                    log ? log : &out);
}

TEST(LandscapeSystemsTest, TheExampleLandscape) {
  std::unique_ptr<Landscape> l;
  Status s = Landscape::Make({}, &l);
  ASSERT_TRUE(s.ok()) << s.ToString();
  const std::string unc = l->prefix() + "/dosdevices/unc";
  // Server and share folders are in lower case, while the names below them keep their case:
  // \\FS1\SYS\PUBLIC is fs1/sys/PUBLIC.
  EXPECT_TRUE(fs::is_regular_file(unc + "/fs1/sys/PUBLIC/README.TXT"));
  EXPECT_TRUE(fs::is_regular_file(unc + "/sales/sys/PUBLIC/README.TXT"));

  // "FileOps Directory" is \\FS1\SYS\FILEOPS\ there.
  const std::string agent = ReadFile(BuildDir() + "/bin/ldagent");
  // An ldagent that cannot be read gives an empty string, which would equal an unreadable agent
  // below and let the comparison pass.
  ASSERT_FALSE(agent.empty());
  for (const char* name : {"REDID.EXE", "RUVEVU16.EXE", "DADURIR2.EXE"}) {
    const std::string path = unc + "/fs1/sys/FILEOPS/BIN/" + name;
    EXPECT_TRUE(IsExecutable(path)) << path;
    // Compared inside EXPECT_TRUE, so a failure does not print two whole binaries.
    EXPECT_TRUE(ReadFile(path) == agent) << path << " is not ldagent";
  }
  EXPECT_TRUE(fs::is_directory(unc + "/fs1/sys/FILEOPS/TRAN"));
  EXPECT_FALSE(fs::exists(unc + "/sales/sys/FILEOPS")) << "other servers get the agents by shadowing";

  for (const char* name : {"ADMIN-PC", "PC-ROE", "PC-GARCIA"}) {
    const std::string system = l->prefix() + "/systems/" + name;
    EXPECT_TRUE(IsExecutable(system + "/dosdevices/c:/TOOLS/HELLO.EXE")) << name;
    EXPECT_TRUE(fs::is_symlink(system + "/dosdevices/unc")) << name;
    // read_symlink answers the target as stored, so the link must hold exactly this path, not a
    // relative one that leads to the same place.
    EXPECT_EQ(fs::read_symlink(system + "/dosdevices/unc"), unc) << name;
    EXPECT_TRUE(fs::is_directory(system + "/run")) << name;
    // A system's file servers are the landscape's.
    EXPECT_EQ(platform::ToHostPathIn(system, "\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE"),
              system + "/dosdevices/unc/fs1/sys/FILEOPS/BIN/REDID.EXE");
    EXPECT_TRUE(IsExecutable(platform::ToHostPathIn(system, "\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE"))) << name;
  }
  EXPECT_TRUE(fs::is_regular_file(l->prefix() + "/systems/PC-GARCIA/dosdevices/d:/BACKUP/ORDERS.BAK"));
  EXPECT_TRUE(fs::is_regular_file(l->prefix() + "/systems/ADMIN-PC/dosdevices/c:/DATA/ARCHIVE/1997.TXT"));
  EXPECT_EQ(l->scriptLog().find("left out"), std::string::npos) << l->scriptLog();
}

TEST(LandscapeSystemsTest, AgentsFollowTheRegistry) {
  // A row gives registry lines, the paths they must produce and the paths that must not appear.
  struct Case {
    const char* what;
    // Backslashes are escaped twice, for C++ and for REGEDIT4: eight before NEW in the source are
    // four in registry.reg and two in the value, \\NEW\VOL1\F\.
    std::string registry;
    std::vector<std::string> installed;  // relative to the prefix
    // In the second row "Public" must be absent because the existing PUBLIC is to be used, not a
    // second folder beside it, and DADURIR2.EXE because "FileOps OS2"=- deletes its name.
    std::vector<std::string> missing;
  } cases[] = {
      {"the base directory",
       "\"FileOps Directory\"=\"C:\\\\Orv2Ld\\\\FileOps\\\\\"\n",
       {"dosdevices/c:/Orv2Ld/FileOps/BIN/REDID.EXE", "dosdevices/c:/Orv2Ld/FileOps/BIN/DADURIR2.EXE"},
       {"dosdevices/unc/fs1/sys/FILEOPS"}},
      {"an existing folder of other letter case, other names, one missing",
       "\"FileOps Directory\"=\"\\\\\\\\fs1\\\\SYS\\\\Public\\\\Ops\\\\\"\n\"FileOps Win32\"=\"AGENT32.EXE\"\n"
       "\"FileOps OS2\"=-\n",
       {"dosdevices/unc/fs1/sys/PUBLIC/Ops/BIN/AGENT32.EXE", "dosdevices/unc/fs1/sys/PUBLIC/Ops/BIN/RUVEVU16.EXE",
        "dosdevices/unc/fs1/sys/PUBLIC/Ops/TRAN"},
       {"dosdevices/unc/fs1/sys/PUBLIC/Ops/BIN/DADURIR2.EXE", "dosdevices/unc/fs1/sys/Public"}},
      {"a server the landscape does not have",
       "\"FileOps Directory\"=\"\\\\\\\\NEW\\\\VOL1\\\\F\\\\\"\n",
       {"dosdevices/unc/new/vol1/F/BIN/REDID.EXE", "dosdevices/unc/new/vol1/F/TRAN"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Destroyed at the end of each round, so ORV_PREFIX is restored before the next Make saves it.
    std::unique_ptr<Landscape> l;
    // The key line comes first because REGEDIT4 values belong to the key above them.
    Status s = Landscape::Make(WithRegistry("[HKEY_LOCAL_MACHINE\\Software\\Drevik\\ORV2LD Provider]\n" + c.registry), &l);
    ASSERT_TRUE(s.ok()) << s.ToString();
    for (const std::string& p : c.installed) EXPECT_TRUE(fs::exists(l->prefix() + "/" + p)) << p;
    for (const std::string& p : c.missing) EXPECT_FALSE(fs::exists(l->prefix() + "/" + p)) << p;
  }
}

TEST(LandscapeSystemsTest, ARunOverTheSamePrefixMakesItAfresh) {
  LandscapeCopy copy;
  ASSERT_FALSE(copy.root().empty());
  // Beside the landscape copy in the same temporary folder, not inside it, so the script's input
  // and output stay apart.
  const std::string prefix = copy.root() + "/prefix";
  std::string log;
  ASSERT_EQ(RunScript(prefix, copy.dir(), &log), 0) << log;
  // Marks in a system's drive and in a share, which the next run must clear away, and one at the
  // top of the prefix, which it must leave alone. Each stream is a temporary that closes at its
  // semicolon, so the files are complete before the script runs again.
  std::ofstream(prefix + "/systems/PC-ROE/dosdevices/c:/LEFT.TXT") << "from the first run";
  std::ofstream(prefix + "/dosdevices/unc/fs1/sys/LEFT.TXT") << "from the first run";
  std::ofstream(prefix + "/trace.log") << "not the script's";

  // The second landscape drops PC-ROE and has odd entries the script leaves out.
  fs::remove_all(copy.dir() + "/systems/PC-ROE");
  // Three entries that do not fit the layout: a file where system folders belong, a drive folder
  // whose name is not a single letter, and a file directly under a server, outside its shares.
  std::ofstream(copy.dir() + "/systems/NOTES.TXT") << "no system";
  fs::create_directories(copy.dir() + "/systems/ADMIN-PC/cd");
  std::ofstream(copy.dir() + "/fileservers/FS1/ROOT.TXT") << "in no share";
  // The odd entries must not make the script fail. RunCommand clears log first, so the notes
  // looked for below come from this run alone.
  ASSERT_EQ(RunScript(prefix, copy.dir(), &log), 0) << log;

  EXPECT_FALSE(fs::exists(prefix + "/systems/PC-ROE"));
  EXPECT_FALSE(fs::exists(prefix + "/dosdevices/unc/fs1/sys/LEFT.TXT"));
  EXPECT_TRUE(fs::exists(prefix + "/trace.log"));
  // The rest of ADMIN-PC is still made although its "cd" folder is left out.
  EXPECT_TRUE(fs::exists(prefix + "/systems/ADMIN-PC/dosdevices/c:/TOOLS/HELLO.EXE"));
  EXPECT_FALSE(fs::exists(prefix + "/systems/NOTES.TXT"));
  EXPECT_FALSE(fs::exists(prefix + "/systems/ADMIN-PC/dosdevices/cd:"));
  EXPECT_FALSE(fs::exists(prefix + "/dosdevices/unc/fs1/ROOT.TXT"));
  // The notes are matched by their path relative to the landscape folder.
  for (const char* note : {"systems/NOTES.TXT", "systems/ADMIN-PC/cd", "fileservers/FS1/ROOT.TXT"})
    EXPECT_NE(log.find(note), std::string::npos) << note << " is not reported:\n" << log;

  // Without systems/ there are none.
  fs::remove_all(copy.dir() + "/systems");
  ASSERT_EQ(RunScript(prefix, copy.dir(), &log), 0) << log;
  // The earlier runs did make systems/, so this shows that the folder is removed, not just left
  // unmade.
  EXPECT_FALSE(fs::exists(prefix + "/systems"));
}

}  // namespace
}  // namespace orv::e2e
