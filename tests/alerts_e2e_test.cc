// Alerts as a LANDesk machine raises them: amsalert, the alert hook the provider
// loads from its folder, the provider's alert window and its main thread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "protocol/requests.h"
#include "tests/landscape_fixture.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::e2e {
namespace {

class AlertsE2eTest : public LandscapeTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(traceDir_.path().empty());
    traceFile_ = traceDir_.File("trace.log");
    setenv("ORV_DEBUG_TO_FILE", "1", 1);
    setenv("ORV_DEBUG_FILENAME", traceFile_.c_str(), 1);
    setenv("ORV_DEBUG_LEVEL", "0x1", 1);
    setenv("ORV_DEBUG_CATEGORY", "0x800", 1);
    LandscapeTest::SetUp();
  }
  void TearDown() override {
    LandscapeTest::TearDown();
    for (const char* v : {"ORV_DEBUG_TO_FILE", "ORV_DEBUG_FILENAME", "ORV_DEBUG_LEVEL", "ORV_DEBUG_CATEGORY"})
      unsetenv(v);
  }
  // The provider initialises on its first request: the alert window is made then.
  void Initialise() {
    broker::Exchange x;
    ASSERT_TRUE(Exchange(protocol::GetSupportedLanguagesRequest().Finish(), &x));
  }
  int AmsAlert(const std::string& args, std::string* out) {
    return RunCommand(ShellQuote(BuildDir() + "/bin/amsalert") + " --prefix " + ShellQuote(landscape_->prefix()) +
                          " " + args,
                      out);
  }
  // How often the main thread has taken an alert record so far, waiting up to
  // two seconds for `atLeast`.
  size_t AlertsHandled(size_t atLeast) {
    size_t n = 0;
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(traceFile_);
      std::stringstream s;
      s << in.rdbuf();
      const std::string trace = s.str();
      n = 0;
      for (size_t p = trace.find("\nProvAlrt()"); p != std::string::npos; p = trace.find("\nProvAlrt()", p + 1)) ++n;
      if (n >= atLeast) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return n;
  }
  std::string RunFile(const std::string& name) const { return landscape_->prefix() + "/run/" + name; }

  orv::testing::ScopedTempDir traceDir_{"orv-alerts-trace"};
  std::string traceFile_;
};

TEST_F(AlertsE2eTest, AlertsReachTheMainThreadUntilUnload) {
  Initialise();
  EXPECT_TRUE(std::filesystem::exists(RunFile("OrvProcessWindow.OrvLDMSProvider.sock")));
  EXPECT_TRUE(std::filesystem::exists(RunFile("LdHook.AMS.sock")));

  std::string out;
  ASSERT_EQ(AmsAlert("--application 'Desktop Manager' --event 'Inventory Changed' --severity Information "
                     "--location WS-1 --now",
                     &out),
            0)
      << out;
  EXPECT_EQ(out, "accepted\n");
  const std::string raw = traceDir_.File("raw.bin");
  std::ofstream(raw, std::ios::binary) << std::string("\x01\x06" "ab\x00\x05\x00", 7);
  ASSERT_EQ(AmsAlert("--raw " + ShellQuote(raw), &out), 0) << out;
  EXPECT_EQ(out, "reply 1\n");
  EXPECT_EQ(AlertsHandled(2), 2u);

  host_.Unload();
  EXPECT_FALSE(std::filesystem::exists(RunFile("OrvProcessWindow.OrvLDMSProvider.sock")));
  EXPECT_FALSE(std::filesystem::exists(RunFile("LdHook.AMS.sock")));
  EXPECT_EQ(AmsAlert("--raw " + ShellQuote(raw), &out), 1);
  EXPECT_EQ(AmsAlert("--event E", &out), 1);
}

}  // namespace
}  // namespace orv::e2e
