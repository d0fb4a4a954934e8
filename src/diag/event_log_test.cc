/*
 * Checks the event log against real files in a temporary directory, with a fake Env made current
 * so that a test can fail an open or set a variable. Tests write through a log object or LogEvent,
 * then compare what reached the file, or captured standard output and error where no file is open.
 * Many of them keep the log in an inner block, so that its destructor has run before the result is
 * read.
 */
#include "diag/event_log.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/env_fake.h"
#include "platform/export.h"
#include "platform/module.h"
#include "util/testing/scoped_temp_dir.h"

// The test program's own string table: the event log loads its messages from
// the module it is given, here the main program.
ORV_EXPORT_TABLE const OrvStringResource OrvStringResources[] = {
    {3000, "Provider started.\n"},
    {3001, "Provider stopping.\n"},
    {3004, "Start time:  %s.\n"},
    {3005, "Stop time:   %s.\n"},
    {3100, "Error creating log file %s:  %s.\n"},
    {3101, "Configuration parameter '%s\\%s' was not found in the Registry.\n"},
    {3111, "Btrieve version is %d.%d %c.\n"},
    {3113, "Open status for Btrieve file %s = %d.\n"},
    {3115, "Btrieve STOP status = %d.\n"},
    {0, nullptr},
};

namespace orv::diag {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that line ends compare byte for byte. A file that cannot be opened gives an
// empty string, so a missing log shows up as a content mismatch.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh temporary directory per test; `directory_` is it with a trailing
// separator, as the log expects.
class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    directory_ = dir_.path() + "/";
    // Must happen before a test constructs its log, because the constructor opens the file through
    // the current Env.
    platform::Env::SetCurrent(&env_);
  }
  // Both pointers are process-wide, and `env_` dies with the fixture, so neither may be left set
  // for the next test.
  void TearDown() override {
    platform::Env::SetCurrent(nullptr);
    EventLog::SetInstance(nullptr);
  }
  fs::path LogFile() const { return dir_.fsPath() / kEventLogName; }

  platform::FakeEnv env_;
  orv::testing::ScopedTempDir dir_{"orv-eventlog"};
  std::string directory_;
};

TEST_F(EventLogTest, WritesMessagesInOrderAndClosesWithStopping) {
  EventLog log(nullptr, directory_);
  EXPECT_EQ(log.path(), directory_ + "Orv2Ld.log");
  EXPECT_FALSE(log.toStandardOutput());
  log.Write(3000);
  log.Write(3004, "Tuesday, December 15, 2026 11:44:17");
  log.Write(3101, "Software\\Drevik\\ORV2LD Provider", "ProvDir");
  log.Write(3111, 6, 15, 'W');
  EXPECT_EQ(ReadAll(LogFile()),
            "Provider started.\n"
            "Start time:  Tuesday, December 15, 2026 11:44:17.\n"
            "Configuration parameter 'Software\\Drevik\\ORV2LD Provider\\ProvDir' was not found in the Registry.\n"
            "Btrieve version is 6.15 W.\n");  // flushed after every message
  log.Close();
  // "Provider stopping.\n" is 19 characters long; only the tail is compared because the four
  // earlier messages are still in the file.
  EXPECT_EQ(ReadAll(LogFile()).substr(ReadAll(LogFile()).size() - 19), "Provider stopping.\n");
}

TEST_F(EventLogTest, NewLogReplacesTheOld) {
  { std::ofstream(LogFile()) << "old content from the previous run, longer than the new one\n"; }
  {
    EventLog log(nullptr, directory_);
    log.Write(3000);
  }
  EXPECT_EQ(ReadAll(LogFile()), "Provider started.\n");
}

TEST_F(EventLogTest, DestructorClosesWithoutWritingStopping) {
  {
    EventLog log(nullptr, directory_);
    log.Write(3115, 0);
  }
  EXPECT_EQ(ReadAll(LogFile()), "Btrieve STOP status = 0.\n");
}

TEST_F(EventLogTest, FailingOpenReportsMessage3100AndFallsBackToStandardOutput) {
  // The failure is keyed by host path, so this must be the string the log arrives at after mapping
  // its own path, and it must be set before the constructor makes its only attempt to open.
  env_.FailOpen(LogFile().string());
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  {
    EventLog log(nullptr, directory_);
    EXPECT_TRUE(log.toStandardOutput());
    log.Write(3000);
    log.Write(3113, "MACHINES.DAT", 12);
    // With no file open, the stopping message goes to standard output too, which gives the third
    // line expected in `out`.
    log.Close();
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The path appears once: the log strips the "<path>: " lead from the Env's error text before
  // filling in the message.
  EXPECT_EQ(err, "Error creating log file " + directory_ + "Orv2Ld.log:  Permission denied.\n");
  EXPECT_EQ(out, "Provider started.\nOpen status for Btrieve file MACHINES.DAT = 12.\nProvider stopping.\n");
  EXPECT_FALSE(fs::exists(LogFile()));
}

// The log does not create directories, so here the open fails by itself, without FailOpen.
TEST_F(EventLogTest, MissingDirectoryReportsTheSystemError) {
  const std::string missing = directory_ + "missing/";
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  {
    EventLog log(nullptr, missing);
    EXPECT_TRUE(log.toStandardOutput());
    log.Write(3000);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Provider started.\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error creating log file " + missing + "Orv2Ld.log:  No such file or directory.\n");
}

// The constructor returns before trying to open anything, so no 3100 is reported although path()
// still holds the bare file name.
TEST_F(EventLogTest, EmptyDirectoryWritesToStandardOutputWithoutComplaint) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  {
    EventLog log(nullptr, "");
    EXPECT_EQ(log.path(), "Orv2Ld.log");
    EXPECT_TRUE(log.toStandardOutput());
    log.Write(3000);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Provider started.\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// 3999 is not in the table, so loading its text fails and WriteV returns before it formats or
// writes.
TEST_F(EventLogTest, UnknownMessageWritesNothing) {
  EventLog log(nullptr, directory_);
  log.Write(3999, "ignored");
  log.Write(3000);
  EXPECT_EQ(ReadAll(LogFile()), "Provider started.\n");
}

TEST_F(EventLogTest, LongArgumentsAreWrittenWhole) {
  const std::string longName(5000, 'n');
  EventLog log(nullptr, directory_);
  // The message takes 29 + 5000 + 7 = 5036 characters, more than the 2048-byte stack buffer, so
  // WriteV has to format it a second time into a string.
  log.Write(3113, longName.c_str(), -1);
  EXPECT_EQ(ReadAll(LogFile()), "Open status for Btrieve file " + longName + " = -1.\n");
}

TEST_F(EventLogTest, LoadsMessagesFromTheModuleGiven) {
  // The address of a function in this program yields the program's own module, whose table holds
  // 3005.
  EventLog log(platform::ModuleOfAddress(reinterpret_cast<const void*>(&ReadAll)), directory_);
  log.Write(3005, "Tuesday, December 15, 2026 11:50:00");
  EXPECT_EQ(ReadAll(LogFile()), "Stop time:   Tuesday, December 15, 2026 11:50:00.\n");
}

TEST_F(EventLogTest, LogEventWritesToTheInstanceOnlyWhileThereIsOne) {
  ::testing::internal::CaptureStdout();
  LogEvent(3000);  // no instance: nowhere
  {
    EventLog log(nullptr, directory_);
    EXPECT_EQ(EventLog::Instance(), nullptr);
    EventLog::SetInstance(&log);
    EXPECT_EQ(EventLog::Instance(), &log);
    LogEvent(3115, 3);
  }
  // The destructor clears the instance only if it still points to the log being destroyed.
  EXPECT_EQ(EventLog::Instance(), nullptr);  // the destroyed log is no longer the instance
  LogEvent(3001);
  // Messages sent without an instance are dropped; they do not fall back to standard output as
  // those of a log without a file do.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ReadAll(LogFile()), "Btrieve STOP status = 3.\n");
}

TEST_F(EventLogTest, WindowsDirectoryIsMappedIntoThePrefix) {
  const fs::path prefix = dir_.fsPath() / "prefix";
  // The mapped directory must exist beforehand, since opening the log creates only the file.
  fs::create_directories(prefix / "dosdevices" / "c:" / "Orv");
  env_.SetEnv("ORV_PREFIX", prefix.string());
  {
    EventLog log(nullptr, "C:\\Orv\\");
    EXPECT_EQ(log.path(), "C:\\Orv\\Orv2Ld.log");
    EXPECT_FALSE(log.toStandardOutput());
    log.Write(3000);
  }
  EXPECT_EQ(ReadAll(prefix / "dosdevices" / "c:" / "Orv" / "Orv2Ld.log"), "Provider started.\n");
}

}  // namespace
}  // namespace orv::diag
