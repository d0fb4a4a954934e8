// orvbroker serve over the fake provider: a request per line, an answer line
// for each, until quit, and the provider unloaded at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "broker/raw_calls.h"
#include "broker/serve_line.h"
#include "broker/testdata/fake_provider_client.h"
#include "broker/tool/commands.h"
#include "broker/tool/context.h"
#include "platform/memory.h"
#include "protocol/provider_exports.h"

namespace orv::broker::tool {
namespace {

using broker::testing::FakeRequest;

// A block in the form in which the request lines carry it.
std::string Hex(const std::vector<uint8_t>& block) { return BlockField(protocol::ByteView(block.data(), block.size())); }

// The answers of `serve` to the lines of `input`, each parsed.
std::vector<ServeAnswer> Served(const std::string& input, std::vector<std::string>* lines) {
  FILE* out = std::tmpfile();
  FILE* answers = std::tmpfile();
  EXPECT_TRUE(out && answers);
  // The expectation above records the failure but does not stop the function, and the fatal ASSERT
  // macros cannot be used where a value is returned, hence the separate way out.
  if (!out || !answers) return {};
  GlobalOptions options;
  std::vector<ServeAnswer> a;
  {
    // The inner scope ends the context before the files it writes to are closed.
    Context ctx(options, out, out);
    std::istringstream in(input);
    EXPECT_EQ(Serve(ctx, in, answers), kExitOk);
    // This holds for inputs without a quit line too, since the end of the input also leads to the
    // unload.
    EXPECT_FALSE(ctx.host().loaded());
  }
  std::rewind(answers);
  lines->clear();
  std::string line;
  // An int is needed here: as a char, a byte of 0xFF could not be told from EOF.
  for (int c; (c = std::fgetc(answers)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    lines->push_back(line);
    // The entry is added before parsing, so that answers and lines keep the same index even when a
    // line fails to parse.
    a.emplace_back();
    EXPECT_TRUE(ParseServeAnswer(line, &a.back()).ok()) << line;
    line.clear();
  }
  std::fclose(out);
  std::fclose(answers);
  return a;
}

// The complete lines of a file from its start. Text after the last line feed is dropped, so an
// answer without its line end would be missed by the count. The file stays open for the caller to
// close.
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

// Ten lines go in and eight answers come out: quit is not answered, and the stats after it is
// never read. Each answer is then found by its position, so a line added to the input shifts the
// indexes below.
TEST(ServeTest, AnswersEachRequestUntilQuitAndUnloads) {
  FILE* out = std::tmpfile();
  FILE* answers = std::tmpfile();
  ASSERT_TRUE(out && answers);
  GlobalOptions options;
  Context ctx(options, out, out);
  // The awaits can name ID 1 outright because the only post in this session is the first to get an
  // ID. The second send has a short timeout, as it is meant to run out.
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
  // All the lines are parsed before the first is looked at, so that a malformed answer stops the
  // test with its own text.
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
  // The first await took the send out of the map, so its ID is now unknown.
  EXPECT_EQ(a[5].code, Status::kNotFound) << lines[5];

  // An unknown verb costs one answer with an error and no fields; the stats answer after it shows
  // that the session went on.
  EXPECT_EQ(a[6].code, Status::kInvalidArgument) << lines[6];
  EXPECT_TRUE(a[6].fields.empty());

  EXPECT_EQ(a[7].code, Status::kOk) << lines[7];
  ASSERT_EQ(a[7].fields.size(), 7u);
  // Two sends and one post were accepted. The silent send counts here and again among the
  // timeouts, because the provider took it and merely never confirmed it.
  EXPECT_EQ(a[7].fields[0], "3") << "accepted";
  EXPECT_EQ(a[7].fields[3], "1") << "timed out";
  std::fclose(out);
  std::fclose(answers);
}

// The holding callback's reference: the fake numbers the callbacks registered
// with it from 1 (the host's own first); a 32-bit one is the function's address.
uint32_t HoldingRef() {
#if UINTPTR_MAX > 0xFFFFFFFFu
  // This holds only while hold-callback is the first registration after the load, as it is in the
  // test below.
  return 2;
#else
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&HoldingCallback::Callback));
#endif
}

// The raw calls: blocks given over and over to a callback that holds the
// fake's thread until the unload, the codes it noted, read after the unload;
// blocks that cannot be read; and nothing of them without a provider.
TEST(ServeTest, RawCallsRunInTheServingProcess) {
  std::vector<uint8_t> held = FakeRequest(7);
  // With this reference the confirmations go to the holding callback instead of the host's own.
  protocol::hdr::kCallBack.Put(protocol::MutableByteView(held.data(), held.size()), HoldingRef());
  // The callback notes the return code of each block, so twenty blocks should give a list of
  // twenty nines.
  protocol::hdr::kReturnCode.Put(protocol::MutableByteView(held.data(), held.size()), 9);
  std::vector<uint8_t> header = FakeRequest(7);
  // Only the header's bytes are kept, while its length field claims 200, so whoever trusts that
  // field reads beyond the bytes that are there.
  header.resize(protocol::kHeaderSize);
  protocol::hdr::kOverallLen.Put(protocol::MutableByteView(header.data(), header.size()), 200);
  // One byte more than a page, which the command is expected to refuse as an invalid argument.
  const std::vector<uint8_t> tooLong(platform::MappedPages::PageSize() + 1, 0);

  std::vector<std::string> lines;
  // The order matters: the callback is registered before blocks are addressed to it, the codes are
  // read after the unload has let it go, and the last three requests find no provider. There is no
  // quit line, so the end of the input ends the session.
  const std::vector<ServeAnswer> a =
      Served(std::string("load ") + broker::testing::kFakeProviderPath + "\n" +       // 0
                 "hold-callback\n" +                                                   // 1
                 "receive-repeat 20 " + Hex(held) + "\n" +                            // 2
                 "receive-repeat 3 " + Hex(FakeRequest(broker::testing::kNeverPosted)) + "\n" +  // 3
                 "receive-unreadable " + Hex(header) + "\n" +                         // 4
                 "receive-unreadable " + Hex(tooLong) + "\n" +                        // 5
                 "unload\n" +                                                          // 6
                 "held-codes\n" +                                                      // 7
                 "receive-repeat 1 " + Hex(held) + "\n" +                             // 8
                 "receive-unreadable " + Hex(header) + "\n" +                         // 9
                 "hold-callback\n",                                                    // 10
             &lines);
  ASSERT_EQ(a.size(), 11u);
  const struct {
    size_t line;
    Status::Code code;
    std::vector<std::string> fields;  // none given: not compared
  } expected[] = {
      {1, Status::kOk, {std::to_string(HoldingRef())}},
      {2, Status::kOk, {"20", "0"}},
      {3, Status::kOk, {"0", std::to_string(ORV_RECEIVE_NOT_POSTED)}},
      {4, Status::kOk, {"1", "1", "1"}},
      {5, Status::kInvalidArgument, {}},
      {6, Status::kOk, {}},
      {7, Status::kOk, {"20", "9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9"}},
      {8, Status::kUnavailable, {}},
      {9, Status::kUnavailable, {}},
      {10, Status::kUnavailable, {"0"}},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(a[e.line].code, e.code) << lines[e.line];
    // An empty list is compared only when the status is ok. Row 6 thus demands that unload answers
    // without fields, while rows 5, 8 and 9 leave the fields open.
    if (!e.fields.empty() || e.code == Status::kOk) {
      EXPECT_EQ(a[e.line].fields, e.fields) << lines[e.line];
    }
    if (e.code != Status::kOk) {
      EXPECT_FALSE(a[e.line].message.empty()) << lines[e.line];
    }
  }
}

// A send posted before an unload that confirms it is awaited after it; one
// that got no confirmation is timed out at once, then spent.
TEST(ServeTest, PostedSendsAreAnsweredAfterTheUnloadThatConfirmsThem) {
  // Both sends are still open when the unload starts. The fake confirms the first while it is
  // being unloaded and the second not at all, so one stays in the map of posted sends and the
  // other is withdrawn from it.
  std::vector<std::string> lines;
  const std::vector<ServeAnswer> a =
      Served(std::string("load ") + broker::testing::kFakeProviderPath + "\n" +             // 0
                 "post 60000 - " + Hex(FakeRequest(broker::testing::kAtDetach, 0x61)) + "\n" +  // 1
                 "post 60000 - " + Hex(FakeRequest(broker::testing::kSilent)) + "\n" +         // 2
                 "unload\n" +                                                                // 3
                 "await 1\n" +                                                               // 4
                 "await 2\n" +                                                               // 5
                 "await 2\n",                                                                // 6
             &lines);
  ASSERT_EQ(a.size(), 7u);
  ASSERT_EQ(a[1].code, Status::kOk) << lines[1];
  EXPECT_EQ(a[3].code, Status::kOk) << lines[3];
  ASSERT_EQ(a[4].code, Status::kOk) << lines[4];
  ASSERT_EQ(a[4].fields.size(), 5u);
  // Posting and awaiting report the same exchange, so the correlator has to survive the unload.
  EXPECT_EQ(a[4].fields[0], a[1].fields[1]) << "the correlator it was posted with";
  std::vector<uint8_t> confirmation;
  ASSERT_TRUE(ParseBlockField(a[4].fields[4], &confirmation).ok());
  // The 0x61 given to the first request comes back in its confirmation, which ties the two
  // together.
  EXPECT_EQ(protocol::hdr::kBrokerReserved.GetOr(protocol::ByteView(confirmation.data(), confirmation.size())),
            0x61u);
  EXPECT_EQ(a[5].code, Status::kTimedOut) << lines[5] << ": at once, not after its minute";
  // The timed-out answer used up the note about this ID, so asking again finds nothing.
  EXPECT_EQ(a[6].code, Status::kNotFound) << lines[6];
}

}  // namespace
}  // namespace orv::broker::tool
