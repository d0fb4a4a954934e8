/*
 * Checks the trace facility by setting variables on a FakeEnv, starting the facility and comparing
 * what reaches captured standard output and the files of a temporary directory. The facility's
 * state is shared by the whole process and its settings are taken at start, so a test sets its
 * variables first, and the fixture ends the facility before and after the test body. The
 * parameterized tests pin down how a variable's text becomes a number or a flag; the later ones
 * build on that to check gates, banner, thread prefixes, cutting and file handling. The facility's
 * own lines appear only with category bit 0x1000, so tests that leave that bit out can compare the
 * output exactly.
 */
#include "diag/trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/env_fake.h"
#include "platform/thread.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::diag {
namespace {

namespace fs = std::filesystem;
using platform::Env;

const platform::TimePoint kStartTime = platform::Clock::from_time_t(1797334800);  // some day in 2026

// A missing file reads as an empty string, just like an empty one, so a comparison with non-empty
// text also proves that the file exists. Binary mode keeps the line ends as they were written.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Hyphens(size_t n) { return std::string(n, '-'); }

// Every test runs in a fresh temporary directory, which is also the current
// directory, with its own variables: the trace's variables and the machine
// information variables are absent unless the test sets them, every other one
// comes from the process. The clock stands at kStartTime until a test moves it.
// The facility is ended afterwards so that the next test starts it anew.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ends whatever earlier code left started, before this test's environment becomes current.
    Trace::End();
    // A failure here skips the test body but not TearDown(), which therefore has to cope with an
    // oldCwd_ that was never set.
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.fsPath();
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
    env_.UnsetEnvWithPrefix("ORV_DEBUG_");
    for (const char* name : {"COMPUTERNAME", "OS", "USERNAME", "USERDOMAIN"}) env_.UnsetEnv(name);
    // Fixed before the environment becomes current, so the times in the banner are predictable.
    env_.SetFixedTime(kStartTime);
    Env::SetCurrent(&env_);
  }
  // The order matters: the facility ends while env_ is still current, since its closing lines ask
  // for the time; then env_ is withdrawn, because only a pointer to it was handed out and it dies
  // with the fixture. The working directory is restored last, before tmp_ is destroyed.
  void TearDown() override {
    Trace::End();
    Env::SetCurrent(nullptr);
    if (!oldCwd_.empty()) fs::current_path(oldCwd_);
  }

  // Gives the variables these values (the others stay absent).
  void SetVars(std::initializer_list<std::pair<const char*, std::string>> vars) {
    for (const auto& [name, value] : vars) env_.SetEnv(name, value);
  }

  // Starts the facility with `name` and the variables given, capturing standard
  // output until Stop().
  void StartCapturing(const char* name) {
    ::testing::internal::CaptureStdout();
    capturing_ = true;
    Trace::Start(name);
  }
  // Stops only the capture, not the facility. A test that expects the closing lines has to call
  // Trace::End() first.
  std::string StopCapturing() {
    capturing_ = false;
    return ::testing::internal::GetCapturedStdout();
  }
  std::string Ct(platform::TimePoint t) { return platform::CTimeString(t); }
  // Lists the top level only, in the unspecified order of directory_iterator, so sort the names
  // before comparing them with a list. The tests here ask only whether it is empty.
  std::vector<std::string> DirEntries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  platform::FakeEnv env_;
  orv::testing::ScopedTempDir tmp_{"orv-trace"};
  fs::path dir_;
  // Empty until SetUp() has saved the directory; TearDown() then changes nothing.
  fs::path oldCwd_;
  bool capturing_ = false;
};

// ---------------------------------------------------------------------------
// Reading the settings.

struct NumberCase {
  const char* value;  // nullptr: the variable is absent
  uint32_t expected;  // the default is 7
};

class TraceNumberTest : public TraceTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(TraceNumberTest, ReadsNumberOrKeepsDefault) {
  const NumberCase& c = GetParam();
  if (c.value != nullptr) env_.SetEnv("ORV_DEBUG_LEVEL", c.value);
  uint32_t v = 7;
  // The result tells whether the variable exists, not whether it held a number: for "x0F" it is
  // true while v keeps its 7.
  EXPECT_EQ(Trace::ReadNumber("ORV_DEBUG_LEVEL", &v), c.value != nullptr);
  EXPECT_EQ(v, c.expected) << "value \"" << (c.value ? c.value : "(absent)") << "\"";
}

// The form is chosen by whether the text contains a lowercase "0x" anywhere. If so, it must begin
// with it and have hexadecimal digits after it; otherwise a decimal scan runs. That is why blanks
// are accepted before 42 but not before 0x10. Negative decimals keep their two's complement bits,
// so -1 opens all 32 mask bits.
INSTANTIATE_TEST_SUITE_P(Values, TraceNumberTest,
                         ::testing::Values(NumberCase{nullptr, 7},          //
                                           NumberCase{"-1", 0xFFFFFFFFu},   // every bit
                                           NumberCase{"0x0F", 15},          //
                                           NumberCase{"0X0F", 0},           // decimal scan stops at X
                                           NumberCase{"x0F", 7},            // no number
                                           NumberCase{"", 7},               //
                                           NumberCase{"15", 15},            //
                                           NumberCase{"  42", 42},          // leading blanks, as %d
                                           NumberCase{"+8", 8},             //
                                           NumberCase{"12abc", 12},         // scan stops at the letter
                                           NumberCase{"0xFFFFFFFF", 0xFFFFFFFFu},
                                           NumberCase{"0x80000001", 0x80000001u},
                                           NumberCase{"-2147483648", 0x80000000u},
                                           NumberCase{"0x", 7},             // "0x" with no digits
                                           NumberCase{"0xZZ", 7},           //
                                           NumberCase{" 0x10", 7},          // has "0x" but does not begin with it
                                           NumberCase{"10x5", 7},           // likewise
                                           NumberCase{"0x1000abc", 0x1000ABCu}));

struct FlagCase {
  const char* value;  // nullptr: the variable is absent
  int expected;       // the default is 5
};

class TraceFlagTest : public TraceTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(TraceFlagTest, ReadsFlagOrKeepsDefault) {
  const FlagCase& c = GetParam();
  if (c.value != nullptr) env_.SetEnv("ORV_DEBUG_TO_FILE", c.value);
  int v = 5;
  // As with numbers, presence is reported even when no word matches: "maybe" gives true and v
  // stays 5.
  EXPECT_EQ(Trace::ReadFlag("ORV_DEBUG_TO_FILE", &v), c.value != nullptr);
  EXPECT_EQ(v, c.expected) << "value \"" << (c.value ? c.value : "(absent)") << "\"";
}

// The words are searched for as substrings, those for 1 before those for 0. "NONE" contains both
// "ON" and "NO" and so gives 1, while "NO WAY" contains only "NO" and gives 0. Mixed case such as
// "Off" matches neither spelling and leaves the default.
INSTANTIATE_TEST_SUITE_P(Values, TraceFlagTest,
                         ::testing::Values(FlagCase{nullptr, 5},     //
                                           FlagCase{"NONE", 1},      // contains "ON"
                                           FlagCase{"10", 1},        // contains "1" before "0" is tried
                                           FlagCase{"Off", 5},       // no listed word
                                           FlagCase{"", 5},          //
                                           FlagCase{"TRUE", 1},      //
                                           FlagCase{"yes", 1},       //
                                           FlagCase{"on", 1},        //
                                           FlagCase{"1", 1},         //
                                           FlagCase{"FALSE", 0},     //
                                           FlagCase{"no", 0},        //
                                           FlagCase{"off", 0},       //
                                           FlagCase{"0", 0},         //
                                           FlagCase{"NO WAY", 0},    //
                                           FlagCase{"maybe", 5},     //
                                           FlagCase{"True", 5},      // case-sensitive
                                           FlagCase{"xxtruexx", 1}));  // anywhere in the value

TEST_F(TraceTest, ReadsTextOrDefault) {
  std::string v;
  EXPECT_FALSE(Trace::ReadText("ORV_DEBUG_FILENAME", "given.log", &v));
  EXPECT_EQ(v, "given.log");
  env_.SetEnv("ORV_DEBUG_FILENAME", "other.log");
  EXPECT_TRUE(Trace::ReadText("ORV_DEBUG_FILENAME", "given.log", &v));
  EXPECT_EQ(v, "other.log");
  // An empty variable still counts as present: it replaces the default with empty text, where an
  // absent one would keep "given.log".
  env_.SetEnv("ORV_DEBUG_FILENAME", "");
  EXPECT_TRUE(Trace::ReadText("ORV_DEBUG_FILENAME", "given.log", &v));
  EXPECT_EQ(v, "");
}

TEST_F(TraceTest, ReadsProcessEnvironmentThroughDefaultEnv) {
  // Without a fake in place, reads go to the real process environment, which is why this test uses
  // setenv().
  Env::SetCurrent(nullptr);
  ASSERT_EQ(setenv("ORV_DEBUG_LEVEL", "0x0F", 1), 0);
  uint32_t v = 0;
  bool present = Trace::ReadNumber("ORV_DEBUG_LEVEL", &v);
  // Removed before the checks, so the variable cannot leak into later tests whatever their
  // outcome.
  unsetenv("ORV_DEBUG_LEVEL");
  EXPECT_TRUE(present);
  EXPECT_EQ(v, 15u);
}

// ---------------------------------------------------------------------------
// Gates.

TEST_F(TraceTest, GatesNeedASharedBitInBothMasks) {
  env_.SetEnv("ORV_DEBUG_LEVEL", "0x3");
  env_.SetEnv("ORV_DEBUG_CATEGORY", "0x80");
  Trace::Start(nullptr);
  EXPECT_EQ(Trace::level(), 3u);
  EXPECT_EQ(Trace::category(), 0x80u);
  EXPECT_TRUE(Trace::Wanted(0x1, 0x80));
  EXPECT_TRUE(Trace::Wanted(0x6, 0x4080));
  EXPECT_FALSE(Trace::Wanted(0x4, 0x80));
  EXPECT_FALSE(Trace::Wanted(0x1, 0x40));
  // This gate looks at the level alone; the category mask plays no part.
  EXPECT_TRUE(Trace::WantedLevel(0x2));
  EXPECT_FALSE(Trace::WantedLevel(0x8));
}

TEST_F(TraceTest, ClosedGateNeitherCallsNorEvaluatesArguments) {
  env_.SetEnv("ORV_DEBUG_LEVEL", "0x1");
  env_.SetEnv("ORV_DEBUG_CATEGORY", "0x80");
  env_.SetEnv("ORV_DEBUG_TO_SCREEN", "1");
  StartCapturing(nullptr);
  int evaluated = 0;
  // The three closed calls fail for different reasons: 0x4 & 0x1 is 0, 0x40 & 0x80 is 0, and 0x2 &
  // 0x1 is 0 for the macro without a category. Had one of them evaluated its arguments, the
  // counter would be ahead and "open" would not print 1.
  ORV_TRACE(0x4, 0x80, "\nlevel off %d", ++evaluated);
  ORV_TRACE(0x1, 0x40, "\ncategory off %d", ++evaluated);
  ORV_TRACE_LEVEL(0x2, "\nlevel only off %d", ++evaluated);
  ORV_TRACE(0x1, 0x80, "\nopen %d", ++evaluated);
  ORV_TRACE_LEVEL(0x1, "\nlevel only open %d", ++evaluated);
  EXPECT_EQ(StopCapturing(), "\nopen 1\nlevel only open 2");
  EXPECT_EQ(evaluated, 2);
}

// A changed variable has no effect on a running facility. To apply new settings, call End() and
// then Start(), as the last step does.
TEST_F(TraceTest, SettingsAreReadOnlyAtStart) {
  env_.SetEnv("ORV_DEBUG_LEVEL", "1");
  Trace::Start(nullptr);
  env_.SetEnv("ORV_DEBUG_LEVEL", "2");
  Trace::Start(nullptr);  // already started: nothing is re-read
  EXPECT_EQ(Trace::level(), 1u);
  Trace::End();
  Trace::Start(nullptr);
  EXPECT_EQ(Trace::level(), 2u);
}

// ---------------------------------------------------------------------------
// Output.

TEST_F(TraceTest, WithoutVariablesNothingIsWrittenAndNoFileCreated) {
  ::testing::internal::CaptureStdout();
  Trace::Start("Orv2Ldd.log");
  Trace::Print("\nProvInit()");
  // Even all-ones masks stay closed here, because the absent variables leave both of the
  // facility's masks at 0 and anything & 0 is 0.
  ORV_TRACE(0xFFFFFFFF, 0xFFFFFFFF, "\ngated %d", 1);
  Trace::End();
  Trace::Print("\nrestarted");  // starts again with no name
  EXPECT_TRUE(Trace::started());
  Trace::End();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // The test directory is also the current one, so a trace file opened under a relative name would
  // show up here.
  EXPECT_TRUE(DirEntries().empty());
  EXPECT_EQ(Trace::level(), 0u);
  EXPECT_EQ(Trace::category(), 0u);
}

TEST_F(TraceTest, BannerMachineInfoAndClosingLinesToFileAndScreen) {
  SetVars({{"ORV_DEBUG_LEVEL", "0x3"},    {"ORV_DEBUG_CATEGORY", "0x1000"},
           {"ORV_DEBUG_TO_FILE", "yes"},  {"ORV_DEBUG_TO_SCREEN", "ON"},
           {"COMPUTERNAME", "HOST1"},     {"OS", "Windows_NT"},
           {"USERDOMAIN", "DREVIK"}});
  // Kept because the clock is moved before End(), and the expected text needs both times.
  const platform::TimePoint start = env_.Now();
  StartCapturing("Orv2Ldd.log");
  EXPECT_EQ(Trace::fileName(), "Orv2Ldd.log");
  Trace::Print("\nhello %s %d", "world", 42);
  // Moves the clock by 1 h 2 min 5 s, so a closing line that repeated the start time would be
  // noticed.
  env_.SetFixedTime(start + std::chrono::seconds(3725));
  Trace::End();
  const std::string screen = StopCapturing();

  // The settings are printed as understood, not as typed: "yes" and "ON" become 1, and 0x1000
  // becomes x00001000. USERNAME is absent and still gets its line, with nothing after the equals
  // sign. The inner frame closes evenly: 10 hyphens, 14 characters of title and 11 hyphens make
  // the 35 of its lower edge.
  const std::string expected = "\n\n\n/" + Hyphens(78) + "\\" +
                               "\nStart Time: " + Ct(start) + "\n" +
                               "\n\n\t/" + Hyphens(10) + " MACHINE INFO " + Hyphens(11) + "\\" +
                               "\n\tORV_DEBUG_FILENAME=Orv2Ldd.log"
                               "\n\tORV_DEBUG_TO_FILE=1"
                               "\n\tORV_DEBUG_TO_SCREEN=1"
                               "\n\tORV_DEBUG_THREADID=0"
                               "\n\tORV_DEBUG_CATEGORY=x00001000"
                               "\n\tORV_DEBUG_LEVEL=x00000003"
                               "\n\tCOMPUTERNAME=HOST1"
                               "\n\tOS=Windows_NT"
                               "\n\tUSERNAME="
                               "\n\tUSERDOMAIN=DREVIK"
                               "\n\t\\" + Hyphens(35) + "/\n\n"
                               "\nhello world 42"
                               "\nEnd   Time: " + Ct(env_.Now()) + "\n" +
                               "\n\\" + Hyphens(78) + "/";
  // 24 characters are ctime's text without its final newline, which is why the expected text adds
  // a newline after both times.
  EXPECT_EQ(Ct(start).size(), 24u);
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(ReadAll(dir_ / "Orv2Ldd.log"), expected);
  EXPECT_FALSE(Trace::started());
}

// Level bit 0x1 brings the banner and the machine lines; the lines that echo the ORV_DEBUG_
// settings need bit 0x2 as well. The absent COMPUTERNAME is printed all the same.
TEST_F(TraceTest, SettingsLinesNeedLevelTwo) {
  SetVars({{"ORV_DEBUG_LEVEL", "1"}, {"ORV_DEBUG_CATEGORY", "0x1000"}, {"ORV_DEBUG_TO_SCREEN", "1"}});
  StartCapturing(nullptr);
  Trace::End();
  const std::string screen = StopCapturing();
  EXPECT_NE(screen.find("MACHINE INFO"), std::string::npos);
  EXPECT_NE(screen.find("\n\tCOMPUTERNAME="), std::string::npos);
  EXPECT_EQ(screen.find("ORV_DEBUG_"), std::string::npos);
}

TEST_F(TraceTest, OwnLinesNeedTheirCategory) {
  // The level -1 sets every level bit, so only the category, which lacks 0x1000, can hold back the
  // banner. Print() itself is not gated, and its text still comes out.
  SetVars({{"ORV_DEBUG_LEVEL", "-1"}, {"ORV_DEBUG_CATEGORY", "0x40"}, {"ORV_DEBUG_TO_SCREEN", "1"}});
  StartCapturing(nullptr);
  Trace::Print("\nmine");
  Trace::End();
  EXPECT_EQ(StopCapturing(), "\nmine");
}

TEST_F(TraceTest, ThreadIdPrefixesEveryLine) {
  SetVars({{"ORV_DEBUG_THREADID", "1"}, {"ORV_DEBUG_TO_SCREEN", "1"}});
  StartCapturing(nullptr);
  Trace::Print("\nProvInit()");
  Trace::Print("a\nb\n");
  const std::string screen = StopCapturing();
  char id[16];
  std::snprintf(id, sizeof id, "%5d:", static_cast<int>(platform::CurrentThreadId()));
  // The prefix follows each newline instead of preceding each message. So "a" directly continues
  // the line of "ProvInit()", and the last newline leaves a prefix with no text after it.
  EXPECT_EQ(screen, "\n" + std::string(id) + "ProvInit()" + "a\n" + id + "b\n" + id);
}

TEST_F(TraceTest, ThreadIdPrefixIsFiveColumnsRightAligned) {
  SetVars({{"ORV_DEBUG_THREADID", "TRUE"}, {"ORV_DEBUG_TO_SCREEN", "1"}});
  StartCapturing(nullptr);
  Trace::Print("\nx");
  const std::string screen = StopCapturing();
  const std::string digits = std::to_string(platform::CurrentThreadId());
  std::string expected = "\n";
  // The padding is built by hand, so the column width is checked without relying on the same
  // printf format. An id of 42 gives three blanks and "42:"; ids of five or more digits get no
  // blanks.
  if (digits.size() < 5) expected += std::string(5 - digits.size(), ' ');
  expected += digits + ":x";
  EXPECT_EQ(screen, expected);
}

TEST_F(TraceTest, LongMessageIsCutAtTheBuffer) {
  SetVars({{"ORV_DEBUG_TO_SCREEN", "1"}, {"ORV_DEBUG_TO_FILE", "1"}, {"ORV_DEBUG_FILENAME", "cut.log"}});
  StartCapturing(nullptr);
  const std::string longText(5000, 'x');
  Trace::Print("%s", longText.c_str());
  Trace::Print("\nnext");
  Trace::End();
  // The cut applies to one message at a time: the long text loses its tail, while the next message
  // follows complete. Screen and file receive the same cut text.
  const std::string expected = std::string(kTraceBufferSize - 1, 'x') + "\nnext";
  EXPECT_EQ(StopCapturing(), expected);
  EXPECT_EQ(ReadAll(dir_ / "cut.log"), expected);
}

TEST_F(TraceTest, LongMessageIsCutAfterTheThreadIdRewrite) {
  SetVars({{"ORV_DEBUG_TO_SCREEN", "1"}, {"ORV_DEBUG_THREADID", "1"}});
  char id[16];
  // Here the newline is part of the text, since the loop below replaces each newline by newline
  // and prefix together.
  std::snprintf(id, sizeof id, "\n%5d:", static_cast<int>(platform::CurrentThreadId()));

  // A newline grows from one character to at least seven. The second message thus goes from 1023
  // to at least 1041 characters, and the third from 1021 to at least 1027.
  const std::string messages[] = {
      std::string(5000, '\n'),                 // grows five- or more-fold
      "\n" + std::string(1020, 'y') + "\n\n",  // fits before the rewrite, not after
      std::string(1020, 'z') + "\n",           // the last prefix is cut in its middle
  };
  for (const std::string& message : messages) {
    // Two cuts are modelled: the formatted text is limited first, then the prefixes are inserted,
    // and the result is limited again in the comparison below.
    const std::string formatted = message.substr(0, kTraceBufferSize - 1);
    std::string rewritten;
    for (char ch : formatted) rewritten += ch == '\n' ? std::string(id) : std::string(1, ch);
    ::testing::internal::CaptureStdout();
    // There is no Start() in this test: the first Print() starts the facility, and with no level
    // or category set no banner joins the captured text.
    Trace::Print("%s", message.c_str());
    const std::string screen = ::testing::internal::GetCapturedStdout();
    // Shows that the limit was really reached, so that the next comparison tests a cut and not a
    // message that happened to fit.
    EXPECT_EQ(screen.size(), kTraceBufferSize - 1);
    EXPECT_EQ(screen, rewritten.substr(0, kTraceBufferSize - 1));
  }
}

TEST_F(TraceTest, TraceFileInMissingDirectoryTurnsFileOutputOff) {
  // Level bit 0x2 and category 0x1000 are needed only to make the settings lines visible, which is
  // where the changed file flag can be read.
  SetVars({{"ORV_DEBUG_LEVEL", "0x3"},
           {"ORV_DEBUG_CATEGORY", "0x1000"},
           {"ORV_DEBUG_TO_FILE", "1"},
           {"ORV_DEBUG_TO_SCREEN", "1"},
           {"ORV_DEBUG_FILENAME", (dir_ / "missing" / "t.log").string()}});
  StartCapturing(nullptr);
  Trace::Print("\nstill on screen");
  Trace::End();
  const std::string screen = StopCapturing();
  // The variable says 1 but the line shows 0, so the file has already been tried, and given up,
  // when the settings are printed. Output to the screen goes on.
  EXPECT_NE(screen.find("\n\tORV_DEBUG_TO_FILE=0"), std::string::npos);
  EXPECT_NE(screen.find("\nstill on screen"), std::string::npos);
  EXPECT_TRUE(DirEntries().empty());
}

TEST_F(TraceTest, FailingOpenTurnsFileOutputOffSilently) {
  // Set before the start, so that it is in force when the facility tries to open its file.
  env_.FailEveryOpen();
  SetVars({{"ORV_DEBUG_TO_FILE", "1"}, {"ORV_DEBUG_TO_SCREEN", "1"}});
  ::testing::internal::CaptureStderr();
  StartCapturing(nullptr);
  Trace::Print("\nscreen only");
  Trace::End();
  EXPECT_EQ(StopCapturing(), "\nscreen only");
  // Standard error is captured separately, to show that the failed open is not reported there
  // either.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(DirEntries().empty());
}

TEST_F(TraceTest, FileOnlyOutputLeavesScreenQuiet) {
  SetVars({{"ORV_DEBUG_TO_FILE", "1"}, {"ORV_DEBUG_FILENAME", "only.log"}});
  StartCapturing(nullptr);
  Trace::Print("\none");
  // Read while the facility is still started, so the text cannot owe its arrival to the closing of
  // the file.
  EXPECT_EQ(ReadAll(dir_ / "only.log"), "\none");  // flushed at once
  Trace::End();
  EXPECT_EQ(StopCapturing(), "");
}

TEST_F(TraceTest, RestartAfterEndUsesDefaultNameAndAppends) {
  SetVars({{"ORV_DEBUG_TO_FILE", "1"}});
  Trace::Start("Orv2Ldd.log");
  Trace::Print("\nfirst");
  Trace::End();
  Trace::Print("\nsecond");  // starts again, with no name
  // A name passed to Start() lasts only until End(). The restart caused by Print() has none to use
  // and falls back to the default.
  EXPECT_EQ(Trace::fileName(), kDefaultTraceName);
  Trace::End();
  Trace::Start("");  // an empty name is no name
  Trace::Print("\nthird");
  Trace::End();
  EXPECT_EQ(ReadAll(dir_ / "Orv2Ldd.log"), "\nfirst");
  // The second and third sessions share the default file, and the later one adds to it instead of
  // truncating it.
  EXPECT_EQ(ReadAll(dir_ / "orvdebug.log"), "\nsecond\nthird");
}

TEST_F(TraceTest, FileNameVariableOverridesTheGivenName) {
  SetVars({{"ORV_DEBUG_TO_FILE", "1"}, {"ORV_DEBUG_FILENAME", (dir_ / "abs.log").string()}});
  { std::ofstream(dir_ / "abs.log") << "earlier"; }
  // The variable wins over this argument, so no file of this name may appear. The existing text in
  // the other file must survive.
  Trace::Start("Orv2Ldd.log");
  Trace::Print("\nlater");
  Trace::End();
  EXPECT_EQ(ReadAll(dir_ / "abs.log"), "earlier\nlater");
  EXPECT_FALSE(fs::exists(dir_ / "Orv2Ldd.log"));
}

TEST_F(TraceTest, FileNameInWindowsFormIsMappedToTheHost) {
  // Turns a host path into a drive path: /tmp/t/win.log becomes Z:\tmp\t\win.log.
  std::string windowsName = "Z:" + (dir_ / "win.log").string();
  for (char& c : windowsName) {
    if (c == '/') c = '\\';
  }
  SetVars({{"ORV_DEBUG_TO_FILE", "1"}, {"ORV_DEBUG_FILENAME", windowsName}});
  Trace::Start(nullptr);
  // The name is reported exactly as given; the mapping shows only in which file is opened.
  EXPECT_EQ(Trace::fileName(), windowsName);
  Trace::Print("\nmapped");
  Trace::End();
  EXPECT_EQ(ReadAll(dir_ / "win.log"), "\nmapped");
}

// Level, category and outputs are all enabled, so closing lines would show if End() wrote them.
// Unlike Print(), it does not start a facility that is not running.
TEST_F(TraceTest, EndWhenNotStartedWritesNothing) {
  SetVars({{"ORV_DEBUG_LEVEL", "1"}, {"ORV_DEBUG_CATEGORY", "0x1000"},
           {"ORV_DEBUG_TO_FILE", "1"}, {"ORV_DEBUG_TO_SCREEN", "1"}});
  ::testing::internal::CaptureStdout();
  Trace::End();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(DirEntries().empty());
}

}  // namespace
}  // namespace orv::diag
