// The agent's command line and its work loop in a temporary system whose TRAN
// directory is \\FS1\SYS\FILEOPS\TRAN\, on a fixed clock that moves only when
// the loop waits; and the program ldagent itself, run once as the console
// would start it.
#include "landesk/agent/agent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "landesk/agent/agent_test_util.h"
#include "platform/env_fake.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/win_files.h"

namespace orv::agent {
namespace {

namespace p = platform;
using testing::TestSystem;

// The final backslash matters: File() appends the stem directly to this path.
const std::string kTran = "\\\\FS1\\SYS\\FILEOPS\\TRAN\\";
const std::string kQuery = "@INFO_QUERY@\r\nC:\\DATA\\A.TXT\r\n@END@\r\n";
// 35 is 0x23 (read, write, archive), 3 the size given to Make, and the time is kBaseTime, which
// the file gets by default. The stamp reads +0000 because both fixtures run with TZ set to UTC0.
const std::string kAnswer = "@RC@\r\n0\r\n35,3,2026-01-15T10:00:00.000+0000,A.TXT\r\n@END@\r\n";

TEST(AgentArgumentsTest, GoodCommandLines) {
  AgentOptions o;
  ASSERT_TRUE(ParseAgentArguments({"900", "3", "\\\\FS2\\SYS\\FILEOPS\\TRAN\\", "0000001A"}, &o).ok());
  EXPECT_EQ(o.idleSeconds, 900u);
  EXPECT_EQ(o.pollSeconds, 3u);
  EXPECT_EQ(o.tranPath, "\\\\FS2\\SYS\\FILEOPS\\TRAN\\");
  EXPECT_EQ(o.stem, "0000001A");

  ASSERT_TRUE(ParseAgentArguments({"0", "0", "C:\\TRAN", "ABCDEF09"}, &o).ok());
  EXPECT_EQ(o.pollSeconds, 1u) << "a poll of 0 is taken as 1";
  EXPECT_EQ(o.tranPath, "C:\\TRAN\\") << "the final backslash is added";
  // 4294967295 is the largest idle time that fits 32 bits; one more is refused in the test below.
  ASSERT_TRUE(ParseAgentArguments({"4294967295", "60", "C:\\T\\", "00000000"}, &o).ok());
  EXPECT_EQ(o.idleSeconds, 4294967295u);
}

// Covers a wrong number of words, numbers that are negative, too large, empty or followed by a
// letter, paths that are relative or not Windows paths, and stems that are too short or have a
// lower-case letter.
TEST(AgentArgumentsTest, BadCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"900", "3", "C:\\T\\"},
      {"900", "3", "C:\\T\\", "0000001A", "extra"},
      {"-1", "3", "C:\\T\\", "0000001A"},
      {"4294967296", "3", "C:\\T\\", "0000001A"},
      {"9x", "3", "C:\\T\\", "0000001A"},
      {"900", "", "C:\\T\\", "0000001A"},
      {"900", "3", "TRAN\\", "0000001A"},
      {"900", "3", "/tmp/tran/", "0000001A"},
      {"900", "3", "C:\\T\\", "0000001a"},
      {"900", "3", "C:\\T\\", "0000001"},
      {"900", "3", "C:\\T\\", "..\\..\\X"},
  };
  for (const auto& words : cases) {
    AgentOptions o;
    std::string line;
    // The brackets make an empty word or a missing one visible in the failure message.
    for (const auto& w : words) line += "[" + w + "]";
    EXPECT_EQ(ParseAgentArguments(words, &o).code(), Status::kInvalidArgument) << line;
  }
}

// Runs the agent in the test's own thread against a fake environment, so a run takes no real time
// and file calls can be made to fail. The order of the members matters: useEnv_ points at env_, so
// env_ is declared first and destroyed last.
class AgentLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(system_.prefix().empty());
    ASSERT_EQ(system_.Make("dir C:\\DATA\nfile C:\\DATA\\A.TXT 3\n"), "");
    std::error_code ec;
    // The error code is not looked at here; the assertion that follows catches a directory that
    // was not made.
    std::filesystem::create_directories(p::ToHostPath(kTran), ec);
    ASSERT_TRUE(p::FsDirectoryExists(kTran));
    p::TimePoint start;
    ASSERT_TRUE(testing::ParseUtc("2026-02-01T08:00:00", &start));
    env_.SetFixedTime(start);
  }

  // An agent whose waits move the fixed clock on, after `onSleep` ran.
  Agent MakeAgent(uint32_t idle, uint32_t poll) {
    ExecutorHooks hooks;
    // The wait is recorded first, so onSleep_ gets its number counted from 1, and the clock moves
    // only afterwards. onSleep_ is read at each wait, so a test may set it after making the agent.
    hooks.sleep = [this](std::chrono::seconds d) {
      slept_.push_back(d.count());
      if (onSleep_) onSleep_(slept_.size());
      env_.AdvanceTime(d);
    };
    return Agent({idle, poll, kTran, "0000001A"}, hooks, [this](const std::string& line) { reports_ += line + "\n"; });
  }

  static std::string File(const std::string& extension) { return kTran + "0000001A." + extension; }
  static bool Exists(const std::string& extension) { return p::FsFileExists(File(extension)); }
  // A failed assertion in here ends only this helper; the test itself goes on.
  static void Write(const std::string& extension, const std::string& text) {
    std::unique_ptr<p::WritableFile> f;
    ASSERT_EQ(p::FsCreateForWrite(File(extension), &f), 0u);
    ASSERT_TRUE(f->Append(text).ok());
    ASSERT_TRUE(f->Close().ok());
  }
  static std::string Read(const std::string& extension) {
    std::string text;
    EXPECT_EQ(p::FsReadWholeFile(File(extension), &text), 0u) << extension;
    return text;
  }

  p::FakeEnv env_;
  p::ScopedCurrentEnv useEnv_{&env_};
  TestSystem system_;
  std::vector<long> slept_;
  std::function<void(size_t)> onSleep_;
  std::string reports_;
};

// The query is answered at 0 s, then waits at 0, 1 and 2 s bring the clock to the limit of 3. The
// old exit witness must be gone by the first wait; the one found at the end was written by this
// run.
TEST_F(AgentLoopTest, AnswersTheQueuedCommandFileThenIdlesOut) {
  Write("Q00", kQuery);
  Write("XIT", "");  // left by an earlier run
  Agent agent = MakeAgent(3, 1);
  onSleep_ = [](size_t) {
    EXPECT_TRUE(Exists("RUN")) << "the run witness is there while the agent waits";
    EXPECT_FALSE(Exists("XIT"));
  };
  agent.Run();
  EXPECT_EQ(Read("A00"), kAnswer);
  for (const char* gone : {"Q00", "W00", "T00", "RUN"}) EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_TRUE(Exists("XIT"));
  EXPECT_EQ(slept_, (std::vector<long>{1, 1, 1})) << "three idle seconds, one look a second";
  EXPECT_EQ(reports_, "");
}

TEST_F(AgentLoopTest, WorkKeepsTheAgentAlive) {
  Agent agent = MakeAgent(2, 1);
  // The command file appears during the first wait, so the look at 1 s finds it. If work did not
  // restart the idle time, the limit of 2 s would end the run after two waits.
  onSleep_ = [](size_t n) {
    if (n == 1) Write("Q00", kQuery);
  };
  agent.Run();
  EXPECT_EQ(Read("A00"), kAnswer);
  // Work at 1 s, so idle from 1 s to 3 s: looks at 0, 1, 1 (right after the
  // work), 2 and 3.
  EXPECT_EQ(slept_, (std::vector<long>{1, 1, 1}));
}

// Calling LookForWork directly leaves out the waits and the idle limit, and shows that each look
// puts the witness back, not just the first.
TEST_F(AgentLoopTest, TheRunWitnessComesBackWhenErased) {
  Agent agent = MakeAgent(10, 1);
  EXPECT_EQ(agent.LookForWork(), Agent::Look::kNoWork);
  EXPECT_TRUE(Exists("RUN"));
  ASSERT_EQ(p::FsDeleteFile(File("RUN")), 0u);
  EXPECT_EQ(agent.LookForWork(), Agent::Look::kNoWork);
  EXPECT_TRUE(Exists("RUN"));
}

TEST_F(AgentLoopTest, EndsWithoutWitnessWhenTheDirectoryGoes) {
  Agent agent = MakeAgent(100, 1);
  // The directory vanishes during the second wait, and the next look ends the run long before the
  // 100 idle seconds are over.
  onSleep_ = [](size_t n) {
    if (n == 2) {
      std::error_code ec;
      std::filesystem::remove_all(p::ToHostPath("\\\\FS1\\SYS\\FILEOPS"), ec);
    }
  };
  agent.Run();
  EXPECT_EQ(slept_.size(), 2u);
  EXPECT_FALSE(p::FsDirectoryExists(kTran)) << "no exit witness makes the directory again";
}

// Q00 stays on disk, since only its rename is made to fail with 2 (file not found). The agent must
// take that as no work, not as a command to answer.
TEST_F(AgentLoopTest, AnotherAgentsClaimIsLeftAlone) {
  Write("Q00", kQuery);
  env_.FailFsCall(p::FsOp::kMove, File("Q00"), 2);  // the other agent renamed it first
  Agent agent = MakeAgent(10, 1);
  EXPECT_EQ(agent.LookForWork(), Agent::Look::kNoWork);
  EXPECT_FALSE(Exists("A00"));
}

// The claim renames Q00 to W00 and must replace a W00 already there. The answer belongs to the
// query, and the absence of C:\STALE shows that the old claim was not executed.
TEST_F(AgentLoopTest, AStaleClaimIsReplaced) {
  Write("W00", "@ADD_DIR@\r\nC:\\STALE\r\n@END@\r\n");
  Write("Q00", kQuery);
  Agent agent = MakeAgent(10, 1);
  EXPECT_EQ(agent.LookForWork(), Agent::Look::kWorked);
  EXPECT_EQ(Read("A00"), kAnswer);
  EXPECT_FALSE(Exists("W00"));
  EXPECT_FALSE(p::FsFileExists("C:\\STALE"));
}

// An answer is written as T00 and then renamed to A00, so a reader never finds an unfinished one.
// Each row breaks one of these two steps. The command still counts as worked and its files are
// removed, so it is not tried again; only the report tells of the failure.
TEST_F(AgentLoopTest, NoHalfAnswerUnderTheAnswerName) {
  struct Case {
    p::FsOp op;
    std::string path;
  } cases[] = {{p::FsOp::kOpenForWrite, File("T00")}, {p::FsOp::kMove, File("A00")}};
  for (const Case& c : cases) {
    // Without this reset the T00 failure of the first row would also stop the second before it
    // reached the rename.
    env_.ClearFsFailures();
    reports_.clear();
    Write("Q00", kQuery);
    env_.FailFsCall(c.op, c.path, 5);
    Agent agent = MakeAgent(10, 1);
    EXPECT_EQ(agent.LookForWork(), Agent::Look::kWorked) << c.path;
    for (const char* gone : {"A00", "T00", "W00", "Q00"}) EXPECT_FALSE(Exists(gone)) << gone << " " << c.path;
    EXPECT_NE(reports_.find("(error 5)"), std::string::npos) << reports_;
  }
}

// The rename to W00 succeeds and reading it then fails, so the command is dropped with a report
// and no answer.
TEST_F(AgentLoopTest, AnUnreadableClaimIsDropped) {
  Write("Q00", kQuery);
  env_.FailFsCall(p::FsOp::kOpenForRead, File("W00"), 32);
  Agent agent = MakeAgent(10, 1);
  EXPECT_EQ(agent.LookForWork(), Agent::Look::kWorked);
  EXPECT_FALSE(Exists("A00"));
  EXPECT_FALSE(Exists("W00"));
  EXPECT_NE(reports_.find("cannot read"), std::string::npos) << reports_;
}

// The program, as the console starts it: its own name first, then the four
// words; ORV_PREFIX names its system.
class LdagentTest : public ::testing::Test {
 protected:
  // The child process does not share the fake environment, so it runs on the real clock and gets
  // its prefix and time zone through variables. The exit code starts at -1, so a program that
  // never ran can't pass for a status of 0 or 2.
  int Run(const std::vector<std::string>& args) {
    p::ProcessSpec spec;
    spec.program = ORV_AGENT_PROGRAM;
    spec.arguments = args;
    spec.environment = {{"ORV_PREFIX", system_.prefix()}, {"TZ", "UTC0"}};
    int exitCode = -1;
    EXPECT_TRUE(p::RunProcess(spec, &exitCode).ok());
    return exitCode;
  }
  TestSystem system_;
};

// The first line lacks two words; the second has a stem of the right length but not of upper-case
// hexadecimal digits.
TEST_F(LdagentTest, ABadCommandLineEndsWithStatus2) {
  EXPECT_EQ(Run({"900", "3"}), 2);
  EXPECT_EQ(Run({"900", "3", "C:\\TRAN\\", "lower123"}), 2);
}

// With an idle time of 0 the agent still answers the file already queued before it ends, leaving
// the exit witness and no run witness.
TEST_F(LdagentTest, AnswersAndEnds) {
  ASSERT_EQ(system_.Make("dir C:\\DATA\nfile C:\\DATA\\A.TXT 3\ndir C:\\TRAN\n"), "");
  std::unique_ptr<p::WritableFile> f;
  ASSERT_EQ(p::FsCreateForWrite("C:\\TRAN\\0000001A.Q00", &f), 0u);
  ASSERT_TRUE(f->Append(kQuery).ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ(Run({"0", "1", "C:\\TRAN\\", "0000001A"}), 0);
  std::string answer;
  EXPECT_EQ(p::FsReadWholeFile("C:\\TRAN\\0000001A.A00", &answer), 0u);
  EXPECT_EQ(answer, kAnswer);
  EXPECT_TRUE(p::FsFileExists("C:\\TRAN\\0000001A.XIT"));
  EXPECT_FALSE(p::FsFileExists("C:\\TRAN\\0000001A.RUN"));
}

}  // namespace
}  // namespace orv::agent
