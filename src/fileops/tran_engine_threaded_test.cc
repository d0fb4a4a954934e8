// The engine thread: it has made its automation clients when the engine is
// handed out, transactions run one at a time in the order they were
// queued, a queued transaction starts at once, and stopping the engine ends a
// transaction's wait, confirms it, and confirms what is still queued.
#include "fileops/tran_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fileops/fileops_testing.h"
#include "fileops/orv_tran.h"
#include "platform/env.h"
#include "platform/env_fake.h"
#include "platform/registry.h"
#include "platform/win_files.h"

namespace orv::fileops {
namespace {

using namespace std::chrono_literals;

// Records when its confirmation would go out.
class Journal {
 public:
  void Add(const std::string& what) {
    std::lock_guard<std::mutex> lock(mu_);
    entries_.push_back(what);
    cv_.notify_all();
  }
  bool WaitFor(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return entries_.size() >= n; });
  }
  std::vector<std::string> entries() {
    std::lock_guard<std::mutex> lock(mu_);
    return entries_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> entries_;
};

class JournalTran : public OrvTran {
 public:
  JournalTran(const std::string& name, const discovery::TargetArray& targets, const command::ProviderConfig& config,
              Journal* journal)
      : OrvTran(kTranFileQuery, targets, config), name_(name), journal_(journal) {}
  void ReconAgentNotAvailable(size_t) override { journal_->Add(name_ + " no answer"); }
  void ReconConfirmationCallBack(TranServices*) override { journal_->Add(name_ + " confirmed"); }

 private:
  std::string name_;
  Journal* journal_;
};

class TranEngineTest : public ::testing::Test {
 protected:
  std::unique_ptr<OrvTran> Tran(const std::string& name) {
    return std::make_unique<JournalTran>(name, nodes.targets, servers.config(), &journal);
  }
  testing::FileServers servers;
  testing::Nodes nodes;
  Journal journal;
};

TEST_F(TranEngineTest, TransactionsRunInTheOrderTheyWereQueued) {
  servers.config().loopDelay = 0;  // one second a pass
  // An idle wait of an hour: only the wake-up of Enqueue gets the work going.
  OrvTranEngine engine(
      servers.config(), nullptr, [](const discovery::topoNode&, const std::string&) { return true; }, 1h);
  ASSERT_TRUE(engine.running());
  std::this_thread::sleep_for(100ms);  // the thread is in its idle wait
  for (const char* name : {"first", "second"}) {
    std::unique_ptr<OrvTran> t = Tran(name);
    ASSERT_TRUE(engine.Enqueue(&t));
    EXPECT_EQ(t, nullptr);
  }
  ASSERT_TRUE(journal.WaitFor(2, 60s));
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"first confirmed", "second confirmed"}));
}

TEST_F(TranEngineTest, StoppingConfirmsTheRunningAndTheQueuedTransactions) {
  servers.config().loopDelay = 60;
  nodes.Add(1, "FS1");
  auto engine = std::make_unique<OrvTranEngine>(servers.config(), nullptr,
                                                [](const discovery::topoNode&, const std::string&) { return true; });
  std::unique_ptr<OrvTran> running = Tran("running");
  std::unique_ptr<OrvTran> queued = Tran("queued");
  ASSERT_TRUE(engine->Enqueue(&running));
  ASSERT_TRUE(engine->Enqueue(&queued));
  // The running one is in its 60-second wait once its command file is queued.
  const std::string q00 = "\\\\FS1\\SYS\\FILEOPS\\TRAN\\00000001.Q00";
  for (int i = 0; i < 500 && !servers.Exists(q00); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(servers.Exists(q00));
  engine.reset();  // ends the 60-second wait of the running transaction
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"running no answer", "running confirmed", "queued no answer",
                                                         "queued confirmed"}));
  EXPECT_FALSE(servers.Exists(q00));
}

// Reads of the registry take a while, as the first load of a server library
// does.
class SlowRegistryEnv : public platform::EnvWrapper {
 public:
  SlowRegistryEnv() : EnvWrapper(platform::Env::Default()) {}
  Status ReadFileToString(const std::string& path, std::string* out) override {
    if (path == platform::RegistryFilePath()) std::this_thread::sleep_for(200ms);
    return EnvWrapper::ReadFileToString(path, out);
  }
};

// The thread makes its Desktop Manager objects before the engine is handed
// out: a provider that stops right after it started must not find its engine
// still loading the console's library. Desktop Manager is not registered in
// this prefix, so the thread says so on standard output.
TEST_F(TranEngineTest, TheThreadHasAskedForDesktopManagerWhenTheEngineIsMade) {
  SlowRegistryEnv env;
  platform::ScopedCurrentEnv current(&env);
  ::testing::internal::CaptureStdout();
  OrvTranEngine engine(servers.config(), nullptr);
  const std::string said = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(engine.running());
  EXPECT_NE(said.find("Unable to create Desktop Manager OLE object"), std::string::npos) << said;
}

TEST_F(TranEngineTest, EraseFilesCountsWhatItDeleted) {
  const std::string dir = "\\\\FS1\\SYS\\FILEOPS\\TRAN\\";
  for (const char* name : {"00000001.Q00", "00000002.Q00", "KEEP.TXT"}) servers.Write(dir + name, "x");
  platform::FakeEnv env;
  platform::ScopedCurrentEnv current(&env);
  env.FailFsCall(platform::FsOp::kDelete, dir + "00000002.Q00", platform::kErrorSharingViolation);
  EXPECT_EQ(OrvTranEngine::EraseFiles(dir + "????????.Q??"), 1u);
  EXPECT_TRUE(servers.Exists(dir + "00000002.Q00"));
  EXPECT_TRUE(servers.Exists(dir + "KEEP.TXT"));
}

}  // namespace
}  // namespace orv::fileops
