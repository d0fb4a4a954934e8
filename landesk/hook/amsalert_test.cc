#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "landesk/hook/hook_testing.h"
#include "platform/process.h"
#include "platform/testdata/scoped_prefix.h"
#include "platform/window.h"

namespace orv::hook {
namespace {

using testing::FakeProviderWindow;
using testing::LoadedHook;

class AmsAlertToolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(prefix_.dir().empty()); }

  // amsalert's exit status; ORV_PREFIX names a folder that is not the prefix,
  // so every run that reaches a window says --prefix.
  int Run(std::vector<std::string> args) {
    int exitCode = -1;
    platform::ProcessSpec program{ORV_AMSALERT, std::move(args), "", {{"ORV_PREFIX", prefix_.dir() + "/not-this"}}};
    EXPECT_TRUE(platform::RunProcess(program, &exitCode).ok());
    return exitCode;
  }
  std::string File(const std::string& name, const std::string& content) {
    const std::string path = prefix_.dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  platform::testing::ScopedPrefix prefix_;
};

TEST_F(AmsAlertToolTest, WrongCommandLinesExitTwo) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"--colour", "red"},
      {"stray"},
      {"--severity", "Minor"},
      {"--ip", "1.2.3"},
      {"--date", "01/12/2026"},
      {"--field", "6"},
      {"--field-hex", "6=xyz"},
      {"--alert-id", "70000"},
      {"--raw", "-", "--event", "E"},
      {"--event"},
      {"--prefix", ""},
      {"--field-hex", "1=" + std::string(2 * 253, 'a'), "--field-hex", "2=" + std::string(2 * 253, 'b'),
       "--field-hex", "3=" + std::string(2 * 253, 'c')},  // more than 640 bytes
  };
  for (const auto& args : wrong) {
    std::string line;
    for (const auto& a : args) line += a.substr(0, 20) + " ";
    EXPECT_EQ(Run(args), 2) << line;
  }
  EXPECT_EQ(Run({"--help"}), 0);
}

// The alert amsalert builds, written out, against the bytes written by hand.
TEST_F(AmsAlertToolTest, BuiltAlertBytes) {
  const std::string out = prefix_.dir() + "/alert.bin";
  ASSERT_EQ(Run({"--application", "App", "--event=Ev", "--severity", "major", "--ip", "192.168.1.10", "--alert-id",
                 "0x1234", "--date", "2026-12-01", "--time", "09:04:07", "--field", "301=Srv", "--field-hex",
                 "0x4000=00a024123456", "--out", out}),
            0);
  std::vector<uint8_t> want = {
      0x09,                                                                   // nine fields
      0x06, 'A', 'p', 'p', 0x00, 0x06, 0x00,                                  // Application Name
      0x05, 'E', 'v', 0x00, 0x05, 0x00,                                       // Event Name
      0x08, 'M', 'a', 'j', 'o', 'r', 0x00, 0x11, 0x20,                        // severity text
      0x06, 0xC0, 0xA8, 0x01, 0x0A, 0x02, 0x40,                               // IP
      0x04, 0x34, 0x12, 0x04, 0x00,                                           // Alert ID
      0x0E, ' ', '0', '1', '/', '1', '2', '/', '2', '0', '2', '6', 0x00, 0x05, 0x20,  // date
      0x0B, '0', '9', ':', '0', '4', ':', '0', '7', 0x00, 0x04, 0x20,         // time
      0x06, 'S', 'r', 'v', 0x00, 0x2D, 0x01,                                  // Alert Server
      0x08, 0x00, 0xA0, 0x24, 0x12, 0x34, 0x56, 0x00, 0x40,                   // Ethernet
  };
  want.resize(640, 0);
  EXPECT_EQ(Read(out), std::string(want.begin(), want.end()));
}

// --raw sends the file's bytes as they are (at most 640) to the provider's
// window and exits 0 once it answered, whatever the answer; 1 without a window.
TEST_F(AmsAlertToolTest, RawSendsTheBytesAsTheyAre) {
  const std::string shortFile = File("short.bin", std::string("\x03\x01\x02", 3));
  const std::string longFile = File("long.bin", std::string(700, 'L'));
  EXPECT_EQ(Run({"--prefix", prefix_.dir(), "--raw", shortFile}), 1);
  EXPECT_EQ(Run({"--prefix", prefix_.dir(), "--raw", prefix_.dir() + "/missing.bin"}), 2);
  {
    FakeProviderWindow provider(0);
    ASSERT_TRUE(provider.Start());
    EXPECT_EQ(Run({"--prefix", prefix_.dir(), "--raw", shortFile}), 0);
    std::vector<std::string> want = {std::string("\x03\x01\x02", 3)};
    // ORV_PREFIX is another machine where the prefix holds the windows; on
    // Windows the desktop does, and the window answers.
    if (platform::WindowsFollowThePrefix()) {
      EXPECT_EQ(Run({"--raw", shortFile}), 1);
    } else {
      EXPECT_EQ(Run({"--raw", shortFile}), 0);
      want.push_back(want.back());
    }
    EXPECT_EQ(Run({"--prefix=" + prefix_.dir(), "--raw=" + longFile}), 0);
    EXPECT_EQ(Run({"--prefix", prefix_.dir(), "--raw", "-"}), 0);  // standard input is empty
    want.push_back(std::string(640, 'L'));
    want.push_back("");
    EXPECT_EQ(provider.received(), want);
  }
  EXPECT_EQ(Run({"--prefix", prefix_.dir(), "--raw", shortFile}), 1);
}

// Raised through the hook: 0 when the provider accepts, 1 when it does not or
// when no hook runs; the provider gets the same 640 bytes --out writes.
TEST_F(AmsAlertToolTest, RaiseThroughTheHook) {
  const std::vector<std::string> fields = {"--application", "Desktop Manager", "--event", "Inventory Changed",
                                           "--severity", "Information", "--location", "WS-1"};
  const std::string out = prefix_.dir() + "/alert.bin";
  std::vector<std::string> write = fields;
  write.insert(write.end(), {"--out", out});
  ASSERT_EQ(Run(write), 0);
  std::vector<std::string> raise = fields;
  raise.insert(raise.end(), {"--prefix", prefix_.dir()});

  EXPECT_EQ(Run(raise), 1);  // no hook
  LoadedHook hook;
  ASSERT_TRUE(hook.loaded());
  ASSERT_EQ(hook.Start(), 1);
  {
    FakeProviderWindow accepting(1);
    ASSERT_TRUE(accepting.Start());
    EXPECT_EQ(Run(raise), 0);
    ASSERT_EQ(accepting.received().size(), 1u);
    EXPECT_EQ(accepting.received()[0], Read(out));
  }
  {
    FakeProviderWindow refusing(0);
    ASSERT_TRUE(refusing.Start());
    EXPECT_EQ(Run(raise), 1);
  }
  EXPECT_EQ(Run(raise), 1);  // no provider window
}

}  // namespace
}  // namespace orv::hook
