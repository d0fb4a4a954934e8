// orvbroker serve over the fake provider: a request per line, an answer line
// for each, until quit, and the provider unloaded at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "broker/serve_line.h"
#include "broker/testdata/fake_provider_client.h"
#include "broker/tool/commands.h"
#include "broker/tool/context.h"

namespace orv::broker::tool {
namespace {

using broker::testing::FakeRequest;

std::string Hex(const std::vector<uint8_t>& block) { return BlockField(protocol::ByteView(block.data(), block.size())); }

std::vector<std::string> Lines(FILE* f) {
  std::rewind(f);
  std::vector<std::string> lines;
  std::string line;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  return lines;
}

TEST(ServeTest, AnswersEachRequestUntilQuitAndUnloads) {
  FILE* out = std::tmpfile();
  FILE* answers = std::tmpfile();
  ASSERT_TRUE(out && answers);
  GlobalOptions options;
  Context ctx(options, out, out);
  std::istringstream in(std::string("load ") + broker::testing::kFakeProviderPath + "\n" +  //
                        "send 5000 - " + Hex(FakeRequest(7, 0x1234)) + "\n" +              //
                        "send 200 - " + Hex(FakeRequest(broker::testing::kSilent)) + "\n" +  //
                        "post 5000 - " + Hex(FakeRequest(8)) + "\n" +                      //
                        "await 1\r\n" +                                                   // a CR LF line end
                        "await 1\n" +                                                     // spent already
                        "frobnicate\n" +                                                  //
                        "stats\n" +                                                       //
                        "quit\n" +                                                        //
                        "stats\n");                                                       // after quit: not read
  EXPECT_EQ(Serve(ctx, in, answers), kExitOk);
  EXPECT_FALSE(ctx.host().loaded());

  const std::vector<std::string> lines = Lines(answers);
  ASSERT_EQ(lines.size(), 8u);
  std::vector<ServeAnswer> a(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_TRUE(ParseServeAnswer(lines[i], &a[i]).ok()) << lines[i];

  EXPECT_EQ(a[0].code, Status::kOk) << lines[0];
  ASSERT_EQ(a[0].fields.size(), 2u);
  EXPECT_NE(a[0].fields[0], "0") << "the host's handle";

  ASSERT_EQ(a[1].code, Status::kOk) << lines[1];
  ASSERT_EQ(a[1].fields.size(), 5u);
  std::vector<uint8_t> confirmation;
  ASSERT_TRUE(ParseBlockField(a[1].fields[4], &confirmation).ok());
  const protocol::ByteView c(confirmation.data(), confirmation.size());
  EXPECT_EQ(protocol::hdr::kCommandId.GetOr(c), 7u);
  EXPECT_EQ(protocol::hdr::kCorrelatorId.GetOr(c), std::stoul(a[1].fields[0])) << "the correlator it was sent with";

  EXPECT_EQ(a[2].code, Status::kTimedOut) << lines[2];
  EXPECT_EQ(a[2].fields.size(), 5u) << "the exchange comes with a failure too";
  EXPECT_EQ(a[2].fields[4], "-") << "no confirmation";
  EXPECT_FALSE(a[2].message.empty());

  EXPECT_EQ(a[3].code, Status::kOk) << lines[3];
  ASSERT_EQ(a[3].fields.size(), 4u);
  EXPECT_EQ(a[3].fields[0], "1") << "the posted send's ID";
  EXPECT_EQ(a[4].code, Status::kOk) << lines[4];
  ASSERT_EQ(a[4].fields.size(), 5u);
  EXPECT_EQ(a[4].fields[0], a[3].fields[1]) << "awaited under the correlator it was posted with";
  EXPECT_EQ(a[5].code, Status::kNotFound) << lines[5];

  EXPECT_EQ(a[6].code, Status::kInvalidArgument) << lines[6];
  EXPECT_TRUE(a[6].fields.empty());

  EXPECT_EQ(a[7].code, Status::kOk) << lines[7];
  ASSERT_EQ(a[7].fields.size(), 7u);
  EXPECT_EQ(a[7].fields[0], "3") << "accepted";
  EXPECT_EQ(a[7].fields[3], "1") << "timed out";
  std::fclose(out);
  std::fclose(answers);
}

}  // namespace
}  // namespace orv::broker::tool
