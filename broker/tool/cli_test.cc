#include "broker/tool/cli.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace orv::broker::tool {
namespace {

TEST(ParseCommandLineTest, OptionsMayStandBeforeOrAfterTheCommand) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--json", "set-language", "en|US", "--timeout=250", "--prefix", "/p"}, &cl, &error))
      << error;
  EXPECT_TRUE(cl.options.json);
  EXPECT_EQ(cl.options.timeout.count(), 250);
  EXPECT_EQ(cl.options.prefix, "/p");
  EXPECT_EQ(cl.options.provider, kDefaultProvider);
  EXPECT_EQ(cl.command, "set-language");
  EXPECT_EQ(cl.args, std::vector<std::string>{"en|US"});

  // "--" ends the options; "-" is an argument.
  ASSERT_TRUE(ParseCommandLine({"set-language", "--", "--json"}, &cl, &error));
  EXPECT_FALSE(cl.options.json);
  EXPECT_EQ(cl.args, std::vector<std::string>{"--json"});
  ASSERT_TRUE(ParseCommandLine({"raw", "-"}, &cl, &error));
  EXPECT_EQ(cl.args, std::vector<std::string>{"-"});
}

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
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

// Runs Main and answers its exit status, with what it printed.
int RunMain(const std::vector<std::string>& args, std::string* out, std::string* err) {
  FILE* o = std::tmpfile();
  FILE* e = std::tmpfile();
  const int status = Main(args, o, e);
  auto slurp = [](FILE* f) {
    std::string s;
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
  EXPECT_EQ(RunMain({p, "--help"}, &out, &err), 0);
  EXPECT_NE(out.find("Commands:"), std::string::npos);
  EXPECT_EQ(RunMain({p, "help", "set-language"}, &out, &err), 0);
  EXPECT_EQ(out.rfind("usage: orvbroker [OPTIONS] set-language TEXT\n", 0), 0u) << out;
  EXPECT_EQ(RunMain({p, "raw", "--help"}, &out, &err), 0);
  EXPECT_NE(out.find("raw HEX..."), std::string::npos);

  EXPECT_EQ(RunMain({p}, &out, &err), 2);
  EXPECT_NE(err.find("usage: orvbroker"), std::string::npos);
  EXPECT_EQ(RunMain({p, "help", "nope"}, &out, &err), 2);
  EXPECT_EQ(RunMain({p, "nope"}, &out, &err), 2);
  EXPECT_NE(err.find("no command named 'nope'"), std::string::npos) << err;
  EXPECT_EQ(RunMain({p, "info", "extra"}, &out, &err), 2);
  EXPECT_EQ(RunMain({p, "set-language"}, &out, &err), 2);
  EXPECT_NE(err.find("usage: orvbroker [OPTIONS] set-language TEXT"), std::string::npos) << err;
  EXPECT_EQ(RunMain({p, "raw", "0g"}, &out, &err), 2);
  EXPECT_NE(err.find("not hex"), std::string::npos) << err;

  // The provider is needed only now, and is missing.
  EXPECT_EQ(RunMain({p, "languages"}, &out, &err), 3);
  EXPECT_NE(err.find("cannot load the provider"), std::string::npos) << err;
}

}  // namespace
}  // namespace orv::broker::tool
