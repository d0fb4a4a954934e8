/*
 * Builds ProviderConfig against a throwaway prefix and checks the fields it ends up with, its
 * valid flag and the text it logs. The constructor does all the reading, so a test must have its
 * system.reg and directories in place before it creates the object. The fixture installs a fake
 * environment and an event log as the current instances, which is how the constructor reaches them
 * without taking them as arguments. Tests then compare the log file as a whole or search it for
 * the reported value.
 */
#include "command/provider_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "diag/event_log.h"
#include "platform/env_fake.h"
#include "platform/module.h"
#include "util/testing/scoped_temp_dir.h"

// The provider's string table, linked into this program for the event log's messages.
extern "C" const OrvStringResource OrvStringResources[];

namespace orv::command {
namespace {

namespace fs = std::filesystem;

// A prefix with drive C: and a system.reg made from the values given.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(OrvStringResources[0].text, nullptr);  // links the table in
    ASSERT_FALSE(tmp_.path().empty());
    prefix_ = tmp_.fsPath();
    // BIN and TRAN must both exist, or each one missing would write event 3102 and spoil the tests
    // that compare the whole log.
    fs::create_directories(prefix_ / "dosdevices/c:/Orv2Ld/FileOps/BIN");
    fs::create_directories(prefix_ / "dosdevices/c:/Orv2Ld/FileOps/TRAN");
    env_.SetEnv("ORV_PREFIX", prefix_.string());
    platform::Env::SetCurrent(&env_);
    log_ = std::make_unique<diag::EventLog>(nullptr, (prefix_ / "").string());
    diag::EventLog::SetInstance(log_.get());
  }
  void TearDown() override {
    // The global pointers are cleared before the log they point to is destroyed.
    diag::EventLog::SetInstance(nullptr);
    log_.reset();
    platform::Env::SetCurrent(nullptr);
  }

  // The twelve values, with `replace` substituted for the line that starts with
  // its name (an empty replacement drops the line).
  void WriteRegistry(const std::string& name = "", const std::string& replacement = "") {
    // The dword data is hexadecimal: 384 is 900, 258 is 600 and e10 is 3600.
    const char* lines[] = {
        "\"Database Directory\"=\"C:\\\\LANDesk\\\\Database\"",
        "\"FileOps Directory\"=\"C:\\\\Orv2Ld\\\\FileOps\"",
        "\"FileOps DOS\"=\"RUVEVU16.EXE\"",
        "\"FileOps Win32\"=\"REDID.EXE\"",
        "\"FileOps OS2\"=\"DADURIR2.EXE\"",
        "\"FileOps Idle Time\"=dword:00000384",
        "\"FileOps Idle Time (W16)\"=dword:00000258",
        "\"FileOps Poll Time\"=dword:00000003",
        "\"FileOps Poll Time (W16)\"=dword:00000005",
        "\"FileOps Put Delay\"=dword:00000000",
        "\"FileOps Timeout\"=dword:00000e10",
        "\"FileOps Loop Delay\"=dword:00000005",
    };
    std::ofstream out(prefix_ / "system.reg");
    out << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Drevik\\ORV2LD Provider]\n";
    for (const char* l : lines) {
      std::string line = l;
      // The closing quote is part of the match, so "FileOps Idle Time" does not also replace
      // "FileOps Idle Time (W16)".
      if (!name.empty() && line.rfind("\"" + name + "\"", 0) == 0) line = replacement;
      if (!line.empty()) out << line << "\n";
    }
  }

  // Returns an empty string when no log file exists, so a comparison with "" also covers a log
  // that was never created.
  std::string Log() {
    std::ifstream in(prefix_ / "Orv2Ld.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  orv::testing::ScopedTempDir tmp_{"orv-config"};
  fs::path prefix_;
  platform::FakeEnv env_;
  std::unique_ptr<diag::EventLog> log_;
};

TEST_F(ConfigTest, ReadsEveryValue) {
  WriteRegistry();
  ProviderConfig c("C:\\Orv2Ld\\");
  ASSERT_TRUE(c.valid()) << Log();
  EXPECT_EQ(c.groupIdFile, "C:\\Orv2Ld\\LDgroup.orv");
  EXPECT_EQ(c.systemIdFile, "C:\\Orv2Ld\\LDsystem.orv");
  EXPECT_EQ(c.databaseDirectory, "C:\\LANDesk\\Database\\") << "a backslash is appended";
  EXPECT_EQ(c.binDirectory, "C:\\Orv2Ld\\FileOps\\BIN\\");
  EXPECT_EQ(c.tranDirectory, "C:\\Orv2Ld\\FileOps\\TRAN\\");
  EXPECT_EQ(c.win32Agent, "REDID.EXE");
  EXPECT_EQ(c.idleTime, 900u);
  // This field starts at 0 in the class, so 600 can only have come from the registry.
  EXPECT_EQ(c.idleTimeW16, 600u);
  EXPECT_EQ(c.pollTimeW16, 5u);
  EXPECT_EQ(c.timeout, 3600u);
  EXPECT_EQ(c.loopDelay, 5u);
  EXPECT_EQ(Log(), "");
}

TEST_F(ConfigTest, ADirectoryEndingInABackslashIsLeftAlone) {
  WriteRegistry("Database Directory", "\"Database Directory\"=\"C:\\\\DB\\\\\"");
  ProviderConfig c("C:\\Orv2Ld\\");
  EXPECT_EQ(c.databaseDirectory, "C:\\DB\\");
}

// The cases are a dropped line, a name differing only in case, a string where a dword is required,
// and binary data holding the same four bytes as dword 3. The constructor stops at the first
// failed read, so each case logs exactly one message.
TEST_F(ConfigTest, AValueThatCannotBeReadRefusesTheConfiguration) {
  struct Case {
    std::string name, replacement, reported;
  } cases[] = {
      {"FileOps Loop Delay", "", "FileOps Loop Delay"},
      {"Database Directory", "\"database directory\"=\"C:\\\\DB\"", "Database Directory"},
      {"FileOps Timeout", "\"FileOps Timeout\"=\"3600\"", "FileOps Timeout"},
      {"FileOps Poll Time", "\"FileOps Poll Time\"=hex:03,00,00,00", "FileOps Poll Time"},
  };
  for (const auto& c : cases) {
    WriteRegistry(c.name, c.replacement);
    log_ = std::make_unique<diag::EventLog>(nullptr, (prefix_ / "").string());
    // The assignment above destroyed the previous log, so the instance must be set again before
    // the configuration is built.
    diag::EventLog::SetInstance(log_.get());
    ProviderConfig config("C:\\Orv2Ld\\");
    EXPECT_FALSE(config.valid()) << c.name;
    EXPECT_EQ(Log(), "Configuration parameter 'Software\\Drevik\\ORV2LD Provider\\" + c.reported +
                         "' was not found in the Registry.\n");
  }
}

// No system.reg is written here. A key that cannot be opened fails like a missing value, so the
// first value read is the one reported.
TEST_F(ConfigTest, AMissingKeyOrRegistryRefuses) {
  ProviderConfig c("C:\\Orv2Ld\\");
  EXPECT_FALSE(c.valid());
  EXPECT_NE(Log().find("'Software\\Drevik\\ORV2LD Provider\\Database Directory'"), std::string::npos);
}

TEST_F(ConfigTest, AMissingFileOpsSubdirectoryIsReportedButNotFatal) {
  WriteRegistry();
  fs::remove(prefix_ / "dosdevices/c:/Orv2Ld/FileOps/TRAN");
  ProviderConfig c("C:\\Orv2Ld\\");
  EXPECT_TRUE(c.valid()) << "later values decide the outcome";
  // The path has no trailing backslash because the event is logged before one is appended.
  EXPECT_EQ(Log(), "File operations directory 'C:\\Orv2Ld\\FileOps\\TRAN' does not exist.\n");
}

}  // namespace
}  // namespace orv::command
