// The agent as the provider meets it: scripts/landscape installs the agent
// programs on the file server FS1 and makes ADMIN-PC a managed system of its
// own; the console stand-in's run application (through automation, as the
// provider calls it) starts REDID.EXE on ADMIN-PC with a command file waiting
// in FS1's TRAN directory. The agent shows its run witness, answers in the
// system's own prefix, and leaves its exit witness once idle.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/automation.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "tests/landscape_fixture.h"

namespace orv::e2e {
namespace {

namespace fs = std::filesystem;
using namespace platform;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until `done` holds, at most `limit`.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class AgentE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The agent inherits the environment: its time stamps are UTC.
    if (const char* tz = getenv("TZ")) oldTz_ = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
    Status s = Landscape::Make({}, &landscape_);
    ASSERT_TRUE(s.ok()) << s.ToString();
    ASSERT_EQ(CoInitialize(), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    landscape_.reset();
    if (oldTz_) setenv("TZ", oldTz_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

  // Run application on the node `address`, as the provider calls it.
  static bool RunApplication(const std::u16string& address, const std::u16string& commandLine) {
    DispatchPtr app;
    EXPECT_EQ(CoCreateInstance("DTM.Application", &app), S_OK);
    Variant nodes, node, started;
    EXPECT_EQ(InvokeByName(app, u"Nodes", DISPATCH_PROPERTYGET, {}, &nodes), S_OK);
    EXPECT_EQ(InvokeByName(nodes.dispatch(), u"Item", DISPATCH_PROPERTYGET, {Variant::Bstr(address)}, &node), S_OK);
    EXPECT_EQ(node.vt(), VT_DISPATCH);
    EXPECT_EQ(InvokeByName(node.dispatch(), u"RunApplication", DISPATCH_METHOD, {Variant::Bstr(commandLine)}, &started),
              S_OK);
    return started.boolValue();
  }

  std::string Tran(const std::string& extension) const {
    return ToHostPath("\\\\FS1\\SYS\\FILEOPS\\TRAN\\0000001A." + extension);
  }
  std::string AdminC() const { return landscape_->prefix() + "/systems/ADMIN-PC/dosdevices/c:"; }

  std::unique_ptr<Landscape> landscape_;
  std::optional<std::string> oldTz_;
};

TEST_F(AgentE2eTest, RunApplicationStartsTheAgentWhichAnswersAndEnds) {
  // What ADMIN-PC's query lists, at a known time.
  TimePoint t = TimePoint(std::chrono::sys_days(std::chrono::year{2026} / 1 / 15)) + std::chrono::hours(10);
  ASSERT_TRUE(Env::Current()->SetWriteTime(AdminC() + "/DATA/ARCHIVE/1997.TXT", t).ok());
  const std::string queued =
      "@ADD_DIR@\r\nC:\\DATA\\NEW\r\n@END@\r\n"
      "@INFO_QUERY@\r\nC:\\DATA\\ARCHIVE\r\n@END@\r\n"
      "@REMOTE@\r\nC:\\TOOLS\r\nC:\\TOOLS\\HELLO.EXE\r\nagent\r\n@END@\r\n";
  {
    std::ofstream q(Tran("Q00"), std::ios::binary);
    q << queued;
    ASSERT_TRUE(q.good()) << Tran("Q00");
  }

  const std::u16string commandLine = u"\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE 1 1 \\\\FS1\\SYS\\FILEOPS\\TRAN\\ 0000001A";
  ASSERT_TRUE(RunApplication(u"10.1.0.1", commandLine));

  EXPECT_TRUE(WaitFor([&] { return fs::exists(Tran("RUN")); })) << "no run witness";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Tran("A00")); })) << "no answer";
  EXPECT_EQ(ReadFile(Tran("A00")),
            "@RC@\r\n0\r\n@END@\r\n"
            "@RC@\r\n0\r\n35,23,2026-01-15T10:00:00.000+0000,1997.TXT\r\n@END@\r\n"
            "@RC@\r\n0,0\r\n@END@\r\n");
  EXPECT_TRUE(fs::is_directory(AdminC() + "/DATA/NEW")) << "made on ADMIN-PC's own drive";
  EXPECT_FALSE(fs::exists(landscape_->prefix() + "/dosdevices/c:/DATA/NEW"));

  ASSERT_TRUE(WaitFor([&] { return fs::exists(Tran("XIT")); })) << "no exit witness after a second idle";
  EXPECT_FALSE(fs::exists(Tran("RUN")));
  EXPECT_FALSE(fs::exists(Tran("Q00")));
  EXPECT_NE(ReadFile(landscape_->prefix() + "/run/console-run.log")
                .find("10.1.0.1\t\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE 1 1 \\\\FS1\\SYS\\FILEOPS\\TRAN\\ 0000001A\n"),
            std::string::npos);
}

TEST_F(AgentE2eTest, AnAgentThatIsNotInstalledDoesNotStart) {
  EXPECT_FALSE(RunApplication(u"10.1.0.1", u"\\\\FS1\\SYS\\FILEOPS\\BIN\\NOAGENT.EXE 1 1 \\\\FS1\\SYS\\FILEOPS\\TRAN\\ 0000001A"));
  EXPECT_FALSE(fs::exists(landscape_->prefix() + "/run/console-run.log"));
}

}  // namespace
}  // namespace orv::e2e
