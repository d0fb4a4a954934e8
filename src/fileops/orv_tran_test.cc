// Transactions carried through their whole life against file servers in a
// temporary prefix, with the engine's side recorded and the agents played by
// the test: server blocks, shadowing, stale files, command files, agent starts,
// the execution loop's timing, and reconciliation.
#include "fileops/orv_tran.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fileops/file_blocks.h"
#include "fileops/file_trans.h"
#include "fileops/fileops_testing.h"
#include "platform/win_files.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"

namespace orv::fileops {
namespace {

using testing::FileServers;
using testing::HeaderReturnCode;
using testing::Nodes;
using testing::RecordingServices;
using testing::Subfunction;
namespace f = protocol::layout::file;
namespace x = protocol::layout::exec;

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// An execute command's request and confirmation, and its transaction.
struct ExecCommand {
  ExecCommand(const Nodes& nodes, const command::ProviderConfig& config, const char* program = "D:\\BIN\\TOOL.EXE")
      : block(protocol::ExecRequest(protocol::ORV_EXEC_REMOTE,
                                    {{}, "D:\\WORK", program, "  -a  b", {}})
                  .Finish()),
        req(block.data(), command::OrvCmd::kWrapRequest, 1, 1),
        cnf(block.data(), command::OrvCmd::kStartConfirm, 1, 0),
        tran(nodes.targets, config, &req, &cnf) {}
  // The order of these members matters: they are initialized as declared, req and cnf are built on
  // block's bytes, and tran is given the addresses of both. Moving block down would hand them a
  // vector that does not exist yet.
  std::vector<uint8_t> block;
  OrvExecReq req;
  OrvExecCnf cnf;
  OrvExecRemoteTran tran;
};

// The fields are not in the order of the agent's answer line, which puts the return code first:
// "0,5" becomes {id, 5, 0}. A target without an answer shows 43 in both status and return code.
struct ExecResponse {
  uint32_t systemId, operationStatus, returnCode;
  bool operator==(const ExecResponse&) const = default;
};

// Walks the response records of a confirmation in stored order. Each record carries its own
// length, which leads to the next one, so the record size is not assumed here; the count in the
// block ends the walk, and a count of 0 gives an empty vector.
std::vector<ExecResponse> ExecResponses(const void* block) {
  const protocol::ByteView sub = Subfunction(block);
  std::vector<ExecResponse> out;
  const uint32_t n = f::responses::kNumResponses.GetOr(sub);
  size_t pos = f::responses::kFirstResponse;
  for (uint32_t i = 0; i < n; ++i) {
    const protocol::ByteView r(sub.data() + pos, sub.size() - pos);
    out.push_back({x::rec::kSystemID.GetOr(r), x::rec::kOperationStatus.GetOr(r), x::rec::kReturnCode.GetOr(r)});
    pos += x::rec::kLen.GetOr(r);
  }
  return out;
}

class OrvTranTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // temporary directory.
    ASSERT_FALSE(servers.dir().empty());
    env.SetFixedTime(platform::Clock::now());
  }

  // An agent that answers `answer` at once (and shows its run witness when asked).
  void AgentsAnswer(const std::string& answer, bool runWitness = false) {
    // The lambda is called long after this function has returned, so it holds its own copies of
    // the answer and the flag. The answer is on disk before the start call returns, so the first
    // pass of the execution loop can already collect it. Returning true reports the start as
    // accepted.
    services.onStart = [this, answer, runWitness](const discovery::topoNode&, const std::string& cmdLine) {
      const std::vector<std::string> w = Words(cmdLine);
      if (runWitness) servers.Write(w[3] + w[4] + ".RUN", "");
      servers.Write(w[3] + w[4] + ".A00", answer);
      return true;
    };
  }

  // Declared in order of dependence: current and services hold the address of env, and services is
  // built from the configuration in servers. Destruction runs the other way, so current lets go of
  // env while env still exists.
  FileServers servers;
  platform::FakeEnv env;
  platform::ScopedCurrentEnv current{&env};
  RecordingServices services{servers.config(), &env};
  Nodes nodes;
};

TEST_F(OrvTranTest, OneServerBlockPerServerWithoutRegardToCase) {
  nodes.Add(1, "FS1");
  nodes.Add(2, "FS2");
  nodes.Add(26, "fs1");
  OrvTran tran(kTranFileQuery, nodes.targets, servers.config());
  tran.SetupServers();
  tran.BuildTran();
  ASSERT_EQ(tran.ServerStatusBlocks.size(), 2u);
  EXPECT_EQ(tran.PrimaryServer, "FS1");
  EXPECT_EQ(tran.ServerStatusBlocks[0].ServerName, "FS1");
  EXPECT_EQ(tran.ServerStatusBlocks[0].IsPrimary, 1u);
  EXPECT_EQ(tran.ServerStatusBlocks[1].ServerName, "FS2");
  EXPECT_EQ(tran.ServerStatusBlocks[1].IsPrimary, 0u);
  EXPECT_EQ(tran.ServerStatusBlocks[1].BinPath, "\\\\FS2\\SYS\\FILEOPS\\BIN\\");
  EXPECT_EQ(tran.ServerStatusBlocks[1].TranPath, "\\\\FS2\\SYS\\FILEOPS\\TRAN\\");
  EXPECT_EQ(tran.ServerStatusBlocks[1].FilePath, "\\\\FS2\\SYS\\FILEOPS\\xferTemp\\");
  EXPECT_EQ(tran.PriFilePath, "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\");
  // Targets 1 and 26 share server block 0 because "fs1" matches "FS1"; target 2 gets block 1.
  // Agent and file blocks must carry the same index, as both lead to the target's server. The stem
  // is the system id as eight upper-case hex digits: 26 is 0x1A, hence 0000001A.
  const int32_t iSos[] = {0, 1, 0};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tran.AgentStatusBlocks[i].iSos, iSos[i]);
    EXPECT_EQ(tran.FileStatusBlocks[i].iSos, iSos[i]);
  }
  EXPECT_EQ(tran.AgentStatusBlocks[2].Name, "0000001A");
  EXPECT_EQ(tran.FileStatusBlocks[2].Name, "0000001A");
  EXPECT_EQ(tran.FileStatusBlocks[2].Extension, "00");
}

// Without a server name in the configured path, the worker paths lose the drive and start at the
// backslash, while PriFilePath keeps "F:" so that the data files can still be reached. xferTemp is
// derived as a sibling of BIN and TRAN; it is not configured here.
TEST_F(OrvTranTest, ADrivePathHasNoPrimaryServer) {
  servers.config().binDirectory = "F:\\FILEOPS\\BIN\\";
  servers.config().tranDirectory = "F:\\FILEOPS\\TRAN\\";
  OrvTran tran(kTranFileQuery, nodes.targets, servers.config());
  tran.InitWorkerPaths();
  EXPECT_EQ(tran.PrimaryServer, "");
  EXPECT_EQ(tran.BinPath, "\\FILEOPS\\BIN\\");
  EXPECT_EQ(tran.TranPath, "\\FILEOPS\\TRAN\\");
  EXPECT_EQ(tran.FilePath, "\\FILEOPS\\xferTemp\\");
  EXPECT_EQ(tran.PriFilePath, "F:\\FILEOPS\\xferTemp\\");
}

TEST_F(OrvTranTest, ShadowingCopiesChangedAgentProgramsOnly) {
  nodes.Add(1, "FS1");
  nodes.Add(2, "FS2");
  const std::string source = "\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE";
  const std::string shadow = "\\\\FS2\\SYS\\FILEOPS\\BIN\\REDID.EXE";
  // Taken before the first transaction, because the shadow copy is expected to carry exactly this
  // time. That equality is what lets the second transaction see the program as current.
  platform::TimePoint sourceTime;
  ASSERT_EQ(platform::FsGetLastWriteTime(source, &sourceTime), 0u);
  {
    OrvTran first(kTranFileQuery, nodes.targets, servers.config());
    first.SetupServers();
    EXPECT_EQ(first.ServerStatusBlocks[0].State, CONNECTED_READY);  // primary: nothing made
    EXPECT_FALSE(servers.Exists("\\\\FS1\\SYS\\FILEOPS\\xferTemp"));
    EXPECT_EQ(first.ServerStatusBlocks[1].State, CONNECTED_READY);
    EXPECT_TRUE(servers.Exists("\\\\FS2\\SYS\\FILEOPS\\TRAN"));
    EXPECT_TRUE(servers.Exists("\\\\FS2\\SYS\\FILEOPS\\xferTemp"));
    EXPECT_EQ(servers.Read(shadow), "agent program");
    platform::TimePoint t;
    ASSERT_EQ(platform::FsGetLastWriteTime(shadow, &t), 0u);
    EXPECT_EQ(t, sourceTime);
  }
  {
    // Unchanged: no copy is tried (a copy would fail here).
    env.FailFsCall(platform::FsOp::kCopy, "", platform::kErrorAccessDenied);
    OrvTran second(kTranFileQuery, nodes.targets, servers.config());
    second.SetupServers();
    EXPECT_EQ(second.ServerStatusBlocks[1].State, CONNECTED_READY);
    env.ClearFsFailures();
  }
  {
    // The provider's copy replaced by an older one is copied again.
    servers.Write(source, "older program");
    // The time is set after the write, since writing renews it. The source is now a day older than
    // its shadow and is still copied, so the test for a change is "different time", not "newer
    // time"; going back to an earlier agent program therefore reaches the other servers too.
    ASSERT_EQ(platform::FsSetLastWriteTime(source, sourceTime - std::chrono::hours(24)), 0u);
    OrvTran third(kTranFileQuery, nodes.targets, servers.config());
    third.SetupServers();
    EXPECT_EQ(third.ServerStatusBlocks[1].State, CONNECTED_READY);
    EXPECT_EQ(servers.Read(shadow), "older program");
  }
}

// With a single target on FS2, block 0 is a server that has to be shadowed. The cases separate two
// failures: directories that cannot be made leave the server not connected, while a program that
// cannot be copied or stamped leaves it failed. A sharing violation counts as neither and leaves
// RC at 0.
TEST_F(OrvTranTest, ShadowingFailures) {
  nodes.Add(2, "FS2");
  struct Case {
    platform::FsOp op;
    uint32_t code;
    uint32_t state;
    uint32_t rc;
    const char* why;
  } cases[] = {
      {platform::FsOp::kCopy, platform::kErrorSharingViolation, CONNECTED_READY, 0, "a running program is skipped"},
      {platform::FsOp::kCopy, platform::kErrorDiskFull, SERVER_FAILED, platform::kErrorDiskFull, "copy fails"},
      {platform::FsOp::kCreateDirectory, platform::kErrorAccessDenied, SERVER_NOT_CONNECTED,
       platform::kErrorAccessDenied, "directories cannot be made"},
      {platform::FsOp::kSetTime, platform::kErrorAccessDenied, SERVER_FAILED, platform::kErrorAccessDenied,
       "the copy's time cannot be set"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty server. Directories or an up-to-date program left by an
    // earlier case would make the failing call unnecessary, and the case would pass through
    // without meeting its failure.
    std::filesystem::remove_all(servers.Host("\\\\FS2\\SYS\\FILEOPS"));
    env.FailFsCall(c.op, "", c.code);
    OrvTran tran(kTranFileQuery, nodes.targets, servers.config());
    tran.SetupServers();
    env.ClearFsFailures();
    EXPECT_EQ(tran.ServerStatusBlocks[0].State, c.state) << c.why;
    EXPECT_EQ(tran.ServerStatusBlocks[0].RC, c.rc) << c.why;
  }
}

TEST_F(OrvTranTest, StaleTransactionFilesAreErased) {
  nodes.Add(2, "FS2");
  const std::string tranDir = "\\\\FS2\\SYS\\FILEOPS\\TRAN\\";
  // The suffixes follow a command through its life: B00 while it is written, Q00 once queued, A00
  // for the agent's answer, C00 for the answer after collection, RUN and XIT for the agent's
  // witnesses. Six of these eight names qualify. None has the stem of target 2, so the erasure
  // goes by the shape of the name and not by the transaction's own targets.
  for (const char* name : {"0000ABCD.B00", "0000ABCD.Q00", "0000ABCD.A00", "0000ABCD.C00", "0000ABCD.RUN",
                           "12345678.XIT", "README.TXT", "ABCD.Q00"})
    servers.Write(tranDir + name, "x");
  OrvTran tran(kTranFileQuery, nodes.targets, servers.config());
  // Must come first: the server blocks it makes tell the erasure which directories to go through.
  tran.SetupServers();
  EXPECT_EQ(tran.EraseAllTransactionFiles(), 6u);
  EXPECT_TRUE(servers.Exists(tranDir + "README.TXT"));
  EXPECT_TRUE(servers.Exists(tranDir + "ABCD.Q00"));  // not a system's stem
  EXPECT_FALSE(servers.Exists(tranDir + "0000ABCD.RUN"));
}

TEST_F(OrvTranTest, ExecutionAnsweredByEveryAgent) {
  nodes.Add(1, "FS1");
  nodes.Add(2, "FS2");
  nodes.Add(26, "FS1");
  AgentsAnswer("@RC@\r\n0,5\r\n@END@\r\n");
  ExecCommand exec(nodes, servers.config());
  exec.tran.Process(&services);

  ASSERT_EQ(services.starts.size(), 3u);
  // After the program come the idle time, the poll time, the transaction directory and the stem.
  // Target 2 is started from FS2's own copy of the program and pointed at FS2's directory, not at
  // the primary's.
  EXPECT_EQ(services.starts[1], "\\\\FS2\\SYS\\FILEOPS\\BIN\\REDID.EXE 900 3 \\\\FS2\\SYS\\FILEOPS\\TRAN\\ 00000002");
  EXPECT_EQ(services.starts[2], "\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE 900 3 \\\\FS1\\SYS\\FILEOPS\\TRAN\\ 0000001A");
  EXPECT_EQ(services.waits, (std::vector<uint32_t>{1}));  // all answered in the first pass
  ASSERT_EQ(services.delivered.size(), 1u);
  EXPECT_EQ(HeaderReturnCode(services.delivered[0]), 0u);
  EXPECT_EQ(ExecResponses(services.delivered[0]),
            (std::vector<ExecResponse>{{1, 5, 0}, {2, 5, 0}, {26, 5, 0}}));
  for (const char* stem : {"00000001", "0000001A"}) {
    EXPECT_FALSE(servers.Exists(std::string("\\\\FS1\\SYS\\FILEOPS\\TRAN\\") + stem + ".C00"));
    EXPECT_FALSE(servers.Exists(std::string("\\\\FS1\\SYS\\FILEOPS\\TRAN\\") + stem + ".A00"));
  }
}

TEST_F(OrvTranTest, TargetsWithoutAnAgentAreAnswered43) {
  nodes.Add(1, "FS1", discovery::kOsNone);  // no agent for its operating system
  nodes.Add(2, "");                         // no server
  nodes.Add(3, "FS9");                      // a server that is not there
  nodes.Add(4, "FS1");                      // its start is refused
  services.onStart = [](const discovery::topoNode&, const std::string&) { return false; };
  ExecCommand exec(nodes, servers.config());
  exec.tran.Process(&services);
  // Target 4 alone gets as far as a start, and the refused attempt is recorded too. The other
  // three drop out earlier, yet all four pass through the remaining steps and are confirmed in
  // target order.
  EXPECT_TRUE(services.starts.size() == 1);
  EXPECT_EQ(ExecResponses(services.delivered.at(0)),
            (std::vector<ExecResponse>{{1, 43, 43}, {2, 43, 43}, {3, 43, 43}, {4, 43, 43}}));
  EXPECT_EQ(exec.tran.ServerStatusBlocks.size(), 2u);  // FS1 and FS9; none for the nameless server
  EXPECT_EQ(exec.tran.ServerStatusBlocks[1].State, SERVER_NOT_CONNECTED);
  EXPECT_FALSE(servers.Exists("\\\\FS1\\SYS\\FILEOPS\\TRAN\\00000001.Q00"));  // deleted by reconciliation
}

TEST_F(OrvTranTest, AnAgentThatNeverAnswersTimesOut) {
  // 5 seconds is the lower bound of the time-out, which keeps the number of passes small. Agent 1
  // answers at once and agent 2 shows its run witness but stays silent, so the loop goes on for
  // agent 2 alone and the answer already collected for agent 1 must survive the time-out.
  servers.config().timeout = 5;
  nodes.Add(1, "FS1");
  nodes.Add(2, "FS1");
  services.onStart = [this](const discovery::topoNode& node, const std::string& cmdLine) {
    const std::vector<std::string> w = Words(cmdLine);
    servers.Write(w[3] + w[4] + ".RUN", "");
    if (node.id() == 1) servers.Write(w[3] + w[4] + ".A00", "@RC@\r\n0,0\r\n@END@\r\n");
    return true;
  };
  ExecCommand exec(nodes, servers.config());
  exec.tran.Process(&services);
  EXPECT_EQ(services.waits.size(), 5u);  // one pass a second until the time-out
  EXPECT_EQ(ExecResponses(services.delivered.at(0)), (std::vector<ExecResponse>{{1, 0, 0}, {2, 43, 43}}));
}

// The agent answers at its start, so each transaction waits exactly once and that one entry is the
// delay in use. 0 is raised to 1 and 60 is kept, but 61 gives 120: a value above 60 is not cut
// back to 60.
TEST_F(OrvTranTest, LoopDelayBounds) {
  struct Case {
    uint32_t configured, used;
  } cases[] = {{0, 1}, {1, 1}, {60, 60}, {61, 120}};
  nodes.Add(1, "FS1");
  AgentsAnswer("@RC@\r\n0,0\r\n@END@\r\n");
  for (const Case& c : cases) {
    servers.config().loopDelay = c.configured;
    // The recorder collects across transactions; without this the second case would see two waits.
    services.waits.clear();
    ExecCommand exec(nodes, servers.config());
    exec.tran.Process(&services);
    EXPECT_EQ(services.waits, (std::vector<uint32_t>{c.used})) << c.configured;
  }
}

TEST_F(OrvTranTest, AFastAgentIsReadWithoutItsRunWitness) {
  // Agent 1 starts and ends between two passes: its run witness is never seen,
  // and its start times out while agent 2 still works. Its answer, collected
  // already, still counts.
  servers.config().timeout = 5;
  nodes.Add(1, "FS1");
  nodes.Add(2, "FS1");
  const std::string tranDir = "\\\\FS1\\SYS\\FILEOPS\\TRAN\\";
  services.onStart = [&](const discovery::topoNode& node, const std::string&) {
    if (node.id() == 2) servers.Write(tranDir + "00000002.RUN", "");
    return true;
  };
  // The hook runs after the wait has been recorded, so a size of 1 means the first wait. Agent 1's
  // answer appears during wait 1 and agent 2's during wait 5, which keeps the loop alive long
  // enough for agent 1's start to time out in between.
  services.onWait = [&] {
    if (services.waits.size() == 1) servers.Write(tranDir + "00000001.A00", "@RC@\r\n0,7\r\n@END@\r\n");
    if (services.waits.size() == 5) servers.Write(tranDir + "00000002.A00", "@RC@\r\n0,8\r\n@END@\r\n");
  };
  ExecCommand exec(nodes, servers.config());
  exec.tran.Process(&services);
  EXPECT_EQ(services.waits.size(), 5u);
  // The agent's state and its response disagree on purpose: reconciliation goes by the collected
  // answer, so an agent marked not available still yields status 7 and return code 0.
  EXPECT_EQ(exec.tran.AgentStatusBlocks[0].State, AGENT_NOT_AVAILABLE);
  EXPECT_EQ(ExecResponses(services.delivered.at(0)), (std::vector<ExecResponse>{{1, 7, 0}, {2, 8, 0}}));
}

TEST_F(OrvTranTest, AnAnswerThatCannotBeCollectedOrReadIsNoAnswer) {
  servers.config().timeout = 5;
  nodes.Add(1, "FS1");
  AgentsAnswer("@RC@\r\n0,5\r\n@END@\r\n", true);
  // The first case stops the answer from being renamed to C00, so it is not collected at all; the
  // second lets the rename happen and then fails the reading. Both must end as 43, although the
  // agent reported success in the file.
  struct Case {
    platform::FsOp op;
    const char* file;
  } cases[] = {{platform::FsOp::kMove, "00000001.A00"}, {platform::FsOp::kOpenForRead, "00000001.C00"}};
  for (const Case& c : cases) {
    env.FailFsCall(c.op, std::string("\\\\FS1\\SYS\\FILEOPS\\TRAN\\") + c.file, platform::kErrorAccessDenied);
    services.ClearDelivered();
    ExecCommand exec(nodes, servers.config());
    exec.tran.Process(&services);
    env.ClearFsFailures();
    EXPECT_EQ(ExecResponses(services.delivered.at(0)), (std::vector<ExecResponse>{{1, 43, 43}})) << c.file;
  }
}

TEST_F(OrvTranTest, ACommandFileThatCannotBeWrittenIsNotQueued) {
  nodes.Add(1, "FS1");
  AgentsAnswer("@RC@\r\n0,5\r\n@END@\r\n");
  env.FailFsCall(platform::FsOp::kOpenForWrite, "\\\\FS1\\SYS\\FILEOPS\\TRAN\\00000001.B00", platform::kErrorDiskFull);
  ExecCommand exec(nodes, servers.config());
  // The steps are called singly, because a whole Process would delete the command files during
  // reconciliation and a missing Q00 would prove nothing. The text goes to B00 first and gets the
  // name Q00 only when complete, so an agent does not find half a command.
  exec.tran.SetupServers();
  exec.tran.BuildTran();
  EXPECT_EQ(exec.tran.FileStatusBlocks[0].State, FILE_FAILED);
  EXPECT_FALSE(servers.Exists("\\\\FS1\\SYS\\FILEOPS\\TRAN\\00000001.Q00"));
}

TEST_F(OrvTranTest, AStopRequestEndsTheLoopAfterThePass) {
  nodes.Add(1, "FS1");
  // The stop arrives during the first wait. The pass that follows is still carried out, then the
  // loop ends, and the target is confirmed with 43 rather than left without a response.
  services.onWait = [this] { services.stop = true; };
  ExecCommand exec(nodes, servers.config());
  exec.tran.Process(&services);
  EXPECT_EQ(services.waits.size(), 1u);
  EXPECT_EQ(ExecResponses(services.delivered.at(0)), (std::vector<ExecResponse>{{1, 43, 43}}));
}

TEST_F(OrvTranTest, ARunningAgentGetsNoSecondStart) {
  nodes.Add(1, "FS1");
  const std::string tranDir = "\\\\FS1\\SYS\\FILEOPS\\TRAN\\";
  // The agent recreates its witness after the stale files were erased.
  ExecCommand exec(nodes, servers.config());
  // Process is not used here, since the witness has to appear between the erasure, which would
  // remove it, and the starts, which look for it.
  exec.tran.SetupServers();
  (void)exec.tran.EraseAllTransactionFiles();
  exec.tran.BuildTran();
  servers.Write(tranDir + "00000001.RUN", "");
  servers.Write(tranDir + "00000001.XIT", "");
  exec.tran.StartRemoteAgents(&services);
  EXPECT_TRUE(services.starts.empty());
  EXPECT_EQ(exec.tran.AgentStatusBlocks[0].State, AGENT_RUNNING);
  EXPECT_FALSE(servers.Exists(tranDir + "00000001.XIT"));  // exit witnesses go before the starts
}

TEST_F(OrvTranTest, AgentCommandLines) {
  // Each poll time is set outside its range: 0 is raised to 1, and 300 for the 16-bit agent is cut
  // to 60. Both idle times go through unchanged. The DOS target takes the W16 pair and its own
  // program; the Win95 and OS/2 targets share the other pair but run different programs.
  servers.config().pollTime = 0;
  servers.config().pollTimeW16 = 300;
  servers.config().idleTime = 123456;
  servers.config().idleTimeW16 = 7;
  nodes.Add(1, "FS1", discovery::kOsDos);
  nodes.Add(2, "FS1", discovery::kOsWin95);
  nodes.Add(3, "FS1", discovery::kOsOs2);
  ExecCommand exec(nodes, servers.config());
  exec.tran.SetupServers();
  exec.tran.BuildTran();
  exec.tran.StartRemoteAgents(&services);
  const std::string bin = "\\\\FS1\\SYS\\FILEOPS\\BIN\\";
  const std::string tranDir = " \\\\FS1\\SYS\\FILEOPS\\TRAN\\ ";
  EXPECT_EQ(services.starts, (std::vector<std::string>{bin + "RUVEVU16.EXE 7 60" + tranDir + "00000001",
                                                       bin + "REDID.EXE 123456 1" + tranDir + "00000002",
                                                       bin + "DADURIR2.EXE 123456 1" + tranDir + "00000003"}));
}

}  // namespace
}  // namespace orv::fileops
