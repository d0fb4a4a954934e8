// The provider frame as a broker meets it: the exported functions, the main
// thread's fallback reply, the callback contract, the checks on received blocks,
// the dispatch of unsupported commands and the event log over a whole load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/provider_exports.h"
#include "protocol/block.h"
#include "protocol/builder.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "protocol/strings.h"
#include "tests/landscape_fixture.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::e2e {
namespace {

using protocol::ByteView;

ByteView View(const std::vector<uint8_t>& b) { return ByteView(b.data(), b.size()); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class FrameE2eTest : public LandscapeTest {
 protected:
  // Sends a block the provider must not confirm; true when no confirmation came.
  bool NotConfirmed(const std::vector<uint8_t>& request) {
    broker::Exchange x;
    broker::SendOptions o;
    o.timeout = std::chrono::milliseconds(1500);
    const Status s = host_.Send(request, o, &x);
    EXPECT_EQ(x.receiveResult, 0u) << "the block is accepted";
    return s.code() == Status::kTimedOut;
  }
};

TEST_F(FrameE2eTest, UnservedSubsystemGetsItsHeaderAndSlushBackWithGeneralFailure) {
  protocol::BlockBuilder b(7, 1, 8);
  b.SetSlush("0123456789abcdef");  // headerLen 60
  b.SetU32(16, 0xDEADBEEF);
  b.header().returnCode = 9;
  broker::Exchange x;
  ASSERT_TRUE(Exchange(b.Finish(), &x));
  ASSERT_EQ(x.confirmation.size(), 60u);
  auto h = protocol::ReadHeader(View(x.confirmation));
  EXPECT_EQ(h->overallLen, 60u);
  EXPECT_EQ(h->headerLen, 60u);
  EXPECT_EQ(h->subsystemId, 7u);
  EXPECT_EQ(h->returnCode, protocol::ORV_GENERAL_FAILURE);
  EXPECT_EQ(h->correlatorId, x.correlatorId);
  EXPECT_EQ(0, std::memcmp(x.confirmation.data() + 4, x.request.data() + 4, 28)) << "header up to returnCode";
  EXPECT_EQ(0, std::memcmp(x.confirmation.data() + 36, x.request.data() + 36, 24)) << "callBack, reserved, slush";
}

TEST_F(FrameE2eTest, AKeptBlockIsFreedOnceAndForeignPointersAreLeftAlone) {
  broker::Exchange x;
  broker::SendOptions keep;
  keep.keep = true;
  ASSERT_TRUE(host_.Send(protocol::GetSupportedLanguagesRequest().Finish(), keep, &x).ok());
  ASSERT_NE(x.kept, nullptr);
  if (host_.inProcess()) {  // the block is in the broker's own memory
    EXPECT_EQ(protocol::hdr::kReturnCode.GetOr(ByteView(x.kept, protocol::kHeaderSize)), 0u)
        << "the kept block stays readable";
  }
  uint32_t result = 99;
  ASSERT_TRUE(host_.ReturnKept(x.kept, &result).ok());
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(host_.DeleteReceive(x.kept), 1u) << "a block freed already is not freed again";
  EXPECT_EQ(host_.DeleteForeign(), 1u) << "a block the provider never handed out";
  EXPECT_EQ(host_.DeleteReceive(nullptr), 0u) << "freeing nothing raises nothing";
}

// Requests still queued when the broker unloads the provider are answered from
// the provider's own state to the end (the language "en|US" is accepted with 0)
// or not at all; detach never leaves a handler without its strings.
TEST_F(FrameE2eTest, RequestsQueuedAtUnloadAreAnsweredRightOrNotAtAll) {
  // The first of these requests is also the provider's first: its
  // initialisation (libraries loaded, threads started) is over before the
  // first orv_Receive returns, so the unload never waits for an
  // initialisation that waits for the loader lock the detach holds.
  // The broker's holding callback: its first confirmation holds the main thread
  // until the unload has begun, so that the others are handled while the
  // library is being detached.
  const uint32_t ref = host_.RegisterHoldingCallback();
  ASSERT_NE(ref, 0u);
  protocol::BlockBuilder b = protocol::SetResponseLanguageRequest(u"en|US");
  b.header().callBack = ref;
  const std::vector<uint8_t> request = b.Finish();
  constexpr uint64_t kQueued = 2000;
  ASSERT_EQ(host_.ReceiveRepeatedly(request, kQueued), kQueued);
  host_.Unload();  // detach while the others still wait in the main thread's queue
  const std::vector<uint32_t> codes = host_.HeldCodes();
  EXPECT_GT(codes.size(), 1u);
  EXPECT_LE(codes.size(), kQueued);
  for (uint32_t code : codes) ASSERT_EQ(code, protocol::ORV_SUCCESS);
}

// A broker written from the provider's interface alone (tests/windows/spec_broker.c,
// C, nothing of this project's code), in the Windows API's calling convention,
// sends 2,000 requests and takes every confirmation through its callback,
// keeping every hundredth and returning it; in the i686 build it also compares
// the stack pointer before and after every call of an export.
TEST_F(FrameE2eTest, ABrokerOfTheWindowsApiConventionGetsEveryConfirmationAndKeepsItsStack) {
  if (!landscape_->wine()) GTEST_SKIP() << "spec_broker is a Windows program";
  host_.Unload();  // the provider is the program's alone
  std::string out;
  const int status = RunCommand(landscape_->ProgramCommand("spec_broker") + " " +
                                    ShellQuote(landscape_->ProgramPath(landscape_->providerPath())) + " 2000 2>&1",
                                &out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("2000 requests, 2000 confirmations (20 kept and returned), 0 wrong"), std::string::npos) << out;
  EXPECT_NE(out.find(", 0 left the stack off"), std::string::npos) << out;
}

TEST_F(FrameE2eTest, ReceiveRefusesInconsistentHeadersWithoutPosting) {
  struct Case {
    const char* what;
    uint32_t overallLen, headerLen;
  } cases[] = {
      {"overallLen below 44", 40, 44},
      {"headerLen below 44", 60, 40},
      {"headerLen beyond overallLen", 60, 64},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block(64, 0);
    protocol::Header h;
    h.overallLen = c.overallLen;
    h.headerLen = c.headerLen;
    h.subsystemId = protocol::ORV_REQUIRED_SUBSYSTEM;
    h.commandId = protocol::ORV_GET_SUPPORTED_LANGUAGES;
    h.callBack = host_.callbackRef();
    protocol::WriteHeader(protocol::MutableByteView(block.data(), block.size()), h);
    EXPECT_EQ(host_.Receive(block), static_cast<uint32_t>(ORV_RECEIVE_NOT_POSTED)) << c.what;
  }
  EXPECT_EQ(host_.stats().unmatched, 0u);
}

TEST_F(FrameE2eTest, ReceiveOfAnUnreadableBlockAnswersOne) {
  // A header at the end of a readable page whose overallLen reaches into the
  // next page, which cannot be read; then that page's start, and null.
  std::vector<uint8_t> header = protocol::GetSupportedLanguagesRequest().Finish();
  header.resize(protocol::kHeaderSize);
  protocol::hdr::kOverallLen.Put(protocol::MutableByteView(header.data(), header.size()), 200);
  broker::UnreadableReceives r;
  const Status s = host_.ReceiveUnreadable(header, &r);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(r.acrossPages, static_cast<uint32_t>(ORV_RECEIVE_EXCEPTION));
  EXPECT_EQ(r.onPage, static_cast<uint32_t>(ORV_RECEIVE_EXCEPTION));
  EXPECT_EQ(r.null, static_cast<uint32_t>(ORV_RECEIVE_EXCEPTION));
}

TEST_F(FrameE2eTest, LanguageListHasItsFixedPartWithoutASubfunctionBlock) {
  broker::Exchange x;
  ASSERT_TRUE(Exchange(protocol::GetSupportedLanguagesRequest().WithoutSubfunction().Finish(), &x));
  auto block = protocol::BlockView::Parse(View(x.confirmation));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->header().returnCode, 0u);
  EXPECT_EQ(protocol::sub::kSubFuncLen.GetOr(block->subfunction()), 40u);
  EXPECT_EQ(protocol::layout::lang::kNumLanguagesEnumerated.GetOr(block->subfunction()), 1u);
  protocol::CountedString s;
  ASSERT_TRUE(protocol::ReadCountedString(block->subfunction(), protocol::layout::lang::kLanguagesFixedSize, &s));
  EXPECT_EQ(s.text(), u"en|US");
}

TEST_F(FrameE2eTest, ALanguageStringOutsideTheBlockIsAnInvalidParameter) {
  // A count far larger than the block, and a request with no body at all.
  protocol::BlockBuilder overlong(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_SET_RESPONSE_LANGUAGE, 8);
  overlong.SetU32(16, 1000);
  std::vector<std::vector<uint8_t>> requests = {
      overlong.Finish(),
      protocol::SetResponseLanguageRequest(u"en|US").WithoutSubfunction().Finish(),
  };
  for (const auto& r : requests) {
    broker::Exchange x;
    ASSERT_TRUE(Exchange(r, &x));
    EXPECT_EQ(protocol::hdr::kReturnCode.GetOr(View(x.confirmation)), protocol::ORV_INVALID_PARAMETER);
  }
}

// The indication commands answer at once: the 22 alert types, and a
// subscription that names the broker's registered callback (any other is 41).
TEST_F(FrameE2eTest, AlertTypesAreEnumeratedAndSubscribedTo) {
  broker::Exchange x;
  ASSERT_TRUE(Exchange(protocol::IndicationEnumerateRequest().Finish(), &x));
  auto block = protocol::BlockView::Parse(View(x.confirmation));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->header().returnCode, 0u);
  EXPECT_EQ(protocol::layout::alert::enumerate::kNumAlerts.GetOr(block->subfunction()), 22u);

  namespace cnf = protocol::layout::alert::subscribe_cnf;
  const struct {
    uint32_t callback;
    uint32_t result;
  } cases[] = {{host_.callbackRef(), 0}, {host_.callbackRef() + 100, 41}, {0, 41}};
  for (const auto& c : cases) {
    broker::Exchange s;
    ASSERT_TRUE(Exchange(protocol::IndicationSubscribeRequest(1 | 0x80000000u, c.callback, "IntelAMSV1", 1, "")
                             .Finish(),
                         &s));
    auto answer = protocol::BlockView::Parse(View(s.confirmation));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header().returnCode, 0u);
    EXPECT_EQ(cnf::kResultCode.GetOr(answer->subfunction()), c.result) << c.callback;
  }
}

TEST_F(FrameE2eTest, UnsupportedCommandsGetNoConfirmation) {
  host_.BeginOutput();
  const bool resetUnanswered = NotConfirmed(
      protocol::EmptyRequest(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_SUBSYSTEM_RESET).Finish());
  const bool discoveryUnanswered = NotConfirmed(protocol::EmptyRequest(protocol::ORV_DISCOVERY_SUBSYSTEM, 8).Finish());
  const std::string out = host_.EndOutput();
  EXPECT_TRUE(resetUnanswered);
  EXPECT_TRUE(discoveryUnanswered);
  EXPECT_NE(out.find("\n\tLanguage commandID 2 is not supported."), std::string::npos) << out;
  EXPECT_NE(out.find("\n\tDiscovery commandID 8 is not supported."), std::string::npos) << out;
  broker::Exchange x;
  EXPECT_TRUE(Exchange(protocol::GetSupportedLanguagesRequest().Finish(), &x)) << "the provider goes on";
}

TEST_F(FrameE2eTest, EventLogRecordsTheWholeLoadInOrder) {
  broker::Exchange x;
  ASSERT_TRUE(Exchange(protocol::GetSupportedLanguagesRequest().Finish(), &x));
  host_.Unload();
  const std::vector<std::string> lines = Lines(landscape_->ReadEventLog());
  const std::vector<std::string> expected = {
      "Provider started.",
      "Start time:  ",
      "Btrieve version is 6.15 N.",
      "Open status for Btrieve file C:\\LANDesk\\Database\\MACHINES.DAT = 0.",
      "Open status for Btrieve file C:\\LANDesk\\Database\\TYPES.DAT = 0.",
      "Open status for Btrieve file C:\\LANDesk\\Database\\VALUES.DAT = 0.",
      "Alert processing thread started.",
      "LANDesk's Desktop Manager started.",
      "LANDesk's Software Distribution Console started.",
      "File operations thread started.",
      "Close status for Btrieve file MACHINES.DAT = 0.",
      "Close status for Btrieve file TYPES.DAT = 0.",
      "Close status for Btrieve file VALUES.DAT = 0.",
      "Btrieve STOP status = 0.",
      "Stop time:   ",
      "Provider stopping.",
  };
  ASSERT_EQ(lines.size(), expected.size()) << landscape_->ReadEventLog();
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
}

// Only "SDConsole.Application" is registered: the console still starts.
class SecondConsoleNameE2eTest : public LandscapeTest {
 protected:
  LandscapeOptions Options() const override { return {.registry = "[-HKEY_CLASSES_ROOT\\SDConsole]\n"}; }
};

TEST_F(SecondConsoleNameE2eTest, ConsoleStartsUnderItsSecondName) {
  broker::Exchange x;
  ASSERT_TRUE(Exchange(protocol::GetSupportedLanguagesRequest().Finish(), &x));
  EXPECT_EQ(protocol::hdr::kReturnCode.GetOr(View(x.confirmation)), 0u) << "status 1: commands are dispatched";
  const std::string log = landscape_->ReadEventLog();
  EXPECT_NE(log.find("LANDesk's Software Distribution Console started.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("OLE error"), std::string::npos) << log;
}

// The trace as the language dispatcher writes it, to a file named by the environment.
class TracedFrameE2eTest : public TracedLandscapeTest {
 protected:
  const char* traceCategory() const override { return "0x103"; }
};

class DetailTraceE2eTest : public TracedFrameE2eTest {
  const char* traceLevel() const override { return "0x3"; }
};

TEST_F(DetailTraceE2eTest, LanguageRequestsAreDumped) {
  broker::Exchange x;
  ASSERT_TRUE(Exchange(protocol::SetResponseLanguageRequest(u"en|US").Finish(), &x));
  const std::string trace = Trace();
  EXPECT_NE(trace.find("\nProvLang()"), std::string::npos) << trace;
  EXPECT_NE(trace.find("(REQUEST)---"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ORV_SET_RESPONSE_LANGUAGE"), std::string::npos) << trace;
}

class MilestoneTraceE2eTest : public TracedFrameE2eTest {
  const char* traceLevel() const override { return "0x1"; }
};

TEST_F(MilestoneTraceE2eTest, WithoutTheDetailLevelNothingIsDumped) {
  broker::Exchange x;
  ASSERT_TRUE(Exchange(protocol::SetResponseLanguageRequest(u"en|US").Finish(), &x));
  const std::string trace = Trace();
  EXPECT_NE(trace.find("\nProvInit()"), std::string::npos) << trace;
  EXPECT_NE(trace.find("\nProvLang()"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("commandBlock"), std::string::npos) << trace;
}

}  // namespace
}  // namespace orv::e2e
