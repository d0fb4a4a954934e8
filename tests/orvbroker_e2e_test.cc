// The orvbroker tool against the real provider in a prefix made by
// scripts/landscape: its output, its JSON and its exit status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/landscape_fixture.h"

namespace orv::e2e {
namespace {

class OrvbrokerE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Status s = Landscape::Make({}, &landscape_);
    ASSERT_TRUE(s.ok()) << s.ToString();
  }

  // Runs orvbroker with `args` (already quoted for the shell) against the landscape's prefix.
  int Run(const std::string& args, std::string* out) {
    const std::string command = ShellQuote(BuildDir() + "/bin/orvbroker") + " --prefix " +
                                ShellQuote(landscape_->prefix()) + " " + args + " 2>/dev/null";
    return RunCommand(command, out);
  }

  std::unique_ptr<Landscape> landscape_;
};

TEST_F(OrvbrokerE2eTest, LanguagesAndSetLanguageInTextAndJson) {
  std::string out;
  EXPECT_EQ(Run("languages", &out), 0);
  EXPECT_NE(out.find("ORV_GET_SUPPORTED_LANGUAGES"), std::string::npos) << out;
  EXPECT_NE(out.find("returnCode: 0 (Success)"), std::string::npos) << out;
  EXPECT_NE(out.find("\"en|US\""), std::string::npos) << out;

  EXPECT_EQ(Run("--json set-language 'en|US'", &out), 0);
  nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["returnCode"], 0);
  EXPECT_EQ(j["command"], "ORV_SET_RESPONSE_LANGUAGE");

  EXPECT_EQ(Run("set-language 'EN|us' --json", &out), 1);
  j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["returnCode"], 34);
  EXPECT_EQ(j["header"]["returnCode"], 34);
  EXPECT_EQ(j["returnMessage"], "The requested language is not supported by this provider");
}

TEST_F(OrvbrokerE2eTest, InfoShowsTheProduct) {
  std::string out;
  EXPECT_EQ(Run("info", &out), 0);
  EXPECT_NE(out.find("\"ORV Provider For Intel LANDesk\""), std::string::npos) << out;
  EXPECT_EQ(Run("--json info", &out), 0);
  nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["bodyStatus"], "ok");
  bool product = false;
  for (const auto& f : j["body"])
    if (f["label"] == "Product") product = f["value"] == "ORV Provider For Intel LANDesk";
  EXPECT_TRUE(product) << out;
}

TEST_F(OrvbrokerE2eTest, RawSendsABlockGivenInHex) {
  // ORV_GET_SUPPORTED_LANGUAGES, header and subfunction header only.
  const std::string hex =
      "3c000000 01000000 2c000000 00000000 ffff0000 01000000 04000000 00000000 00000000 00000000 00000000 "
      "10000000 01000000 00000000 00000000";
  std::string out;
  EXPECT_EQ(Run("--json raw " + ShellQuote(hex), &out), 0);
  nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["command"], "ORV_GET_SUPPORTED_LANGUAGES");
  EXPECT_NE(j["header"]["correlatorID"], 0);
  EXPECT_NE(j["header"]["callBack"], 0);
  EXPECT_EQ(j["subfunctionHeader"]["subFuncLen"], 40);
}

TEST_F(OrvbrokerE2eTest, ExitStatusSaysWhatWentWrong) {
  std::string out;
  EXPECT_EQ(Run("set-language", &out), 2);            // argument missing
  EXPECT_EQ(Run("frobnicate", &out), 2);              // no such command
  EXPECT_EQ(Run("--timeout 0 languages", &out), 2);   // not a time
  EXPECT_EQ(Run("raw 2c00", &out), 2);                // shorter than a header
  EXPECT_EQ(Run("raw 'zz'", &out), 2);                // not hex
  EXPECT_EQ(Run("--provider /nonexistent/libOrv2Ld.so info", &out), 3);
  EXPECT_EQ(Run("--help", &out), 0);
  EXPECT_NE(out.find("set-language TEXT"), std::string::npos) << out;
  EXPECT_EQ(Run("help raw", &out), 0);
  EXPECT_NE(out.find("usage: orvbroker [OPTIONS] raw HEX..."), std::string::npos) << out;
}

}  // namespace
}  // namespace orv::e2e
