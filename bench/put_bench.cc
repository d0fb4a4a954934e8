// A put of a large file through a transaction and the agent, against a plain
// copy of the same file, in one run:
//
//   BM_Put_100MiB               a put of one 100 MiB data file to one system
//                   behind FS2 (FS1 is the primary): the transaction copies the
//                   data file from the primary's data-file directory to FS2's,
//                   writes the command file, starts the real agent program
//                   (ldagent, a process of its own, idle time 0 so that it ends
//                   when its work is done), which copies the data file onto the
//                   system's C: drive and answers; the transaction reads the
//                   answer, removes FS2's copy and delivers the confirmation;
//   BM_Baseline_Copy_100MiB     one copy of the same file through the same
//                   platform call (FsCopyFile).
//
// The put moves the file twice (to FS2, then to the system), so a ratio near 2
// is the floor. The execution loop's wait is left out: the transaction runs on
// the benchmark's thread with its own engine services, whose wait between two
// passes ends as soon as the answer is there instead of after the loop delay's
// full second (with "FileOps Loop Delay" 0 every pass waits one second).
//
// Before the benchmarks the program measures memory: the peak resident size of
// this process (which holds the provider's transaction) and of the agent
// program, each once idle and once across a put of a 1 GiB data file. Both
// copy in pieces; neither figure may grow with the file. The figures are
// printed with the context and on standard error.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_main.h"
#include "bench/ratio_reporter.h"
#include "command/disc_callback.h"
#include "command/provider_config.h"
#include "discovery/target_collector.h"
#include "discovery/topo_node.h"
#include "fileops/file_blocks.h"
#include "fileops/put_tran.h"
#include "fileops/tran_services.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/win_files.h"
#include "protocol/requests.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::bench {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr const char* kPriData = "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\";

double MiB(uint64_t bytes) { return static_cast<double>(bytes) / static_cast<double>(kMiB); }

// Writes a file of `size` bytes in 1 MiB pieces through the platform.
bool WriteLargeFile(const std::string& path, uint64_t size) {
  std::unique_ptr<platform::WritableFile> f;
  if (platform::FsCreateForWrite(path, &f) != 0) return false;
  const std::string piece(kMiB, 'd');
  for (uint64_t done = 0; done < size; done += kMiB) {
    if (!f->Append(piece.substr(0, static_cast<size_t>(std::min<uint64_t>(kMiB, size - done)))).ok()) return false;
  }
  return f->Close().ok();
}

// A put's handler as the provider makes it: it owns the request and the confirmation.
class PutHandler : public command::DiscCallback {
 public:
  explicit PutHandler(const std::vector<uint8_t>& block) { ok = StartBlocks(block.data(), &req, &cnf); }
  fileops::OrvFileSystemPutReq* req = nullptr;
  fileops::OrvFileSystemPutCnf* cnf = nullptr;
  bool ok = false;
};

// The engine's side of a transaction run on the calling thread: agents are the
// real agent program, started as a process and waited for on a thread of their
// own; the wait between two passes ends when the answer is there.
class AgentServices : public fileops::TranServices {
 public:
  AgentServices(const command::ProviderConfig& config, std::string agent, std::string prefix)
      : config_(config), agent_(std::move(agent)), prefix_(std::move(prefix)) {}
  ~AgentServices() override { JoinAgent(); }

  const command::ProviderConfig& config() const override { return config_; }
  bool StartAgent(const discovery::topoNode&, const std::string& cmdLine) override {
    std::istringstream in(cmdLine);
    std::string program, idle, poll, tran, stem;
    in >> program >> idle >> poll >> tran >> stem;
    JoinAgent();
    answer_ = tran + stem + ".A00";
    agentOk_ = false;
    agent_thread_ = std::thread([this, idle, poll, tran, stem] {
      int exitCode = -1;
      platform::ProcessUsage usage;
      agentOk_ = platform::RunProcess({agent_, {idle, poll, tran, stem}, "", {{"ORV_PREFIX", prefix_}}}, &exitCode,
                                      &usage)
                     .ok() &&
                 exitCode == 0;
      agentPeak_ = usage.peakResidentBytes;
    });
    return true;
  }
  void Deliver(uint32_t, void* block) override {
    std::free(block);
    ++delivered_;
  }
  bool stopRequested() const override { return false; }
  void WaitSeconds(uint32_t seconds) override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!platform::FsFileExists(answer_) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  // Waits for the last agent to end; true when it ran and ended well.
  bool JoinAgent() {
    if (agent_thread_.joinable()) agent_thread_.join();
    return agentOk_;
  }
  uint64_t agentPeak() const { return agentPeak_; }
  int delivered() const { return delivered_; }

 private:
  const command::ProviderConfig& config_;
  std::string agent_;
  std::string prefix_;
  std::string answer_;
  std::thread agent_thread_;
  std::atomic<bool> agentOk_{false};
  std::atomic<uint64_t> agentPeak_{0};
  int delivered_ = 0;
};

struct Session {
  orv::testing::ScopedTempDir dir{"orv-put-bench"};
  std::string oldPrefix;
  std::unique_ptr<command::ProviderConfig> config;
  std::unique_ptr<discovery::topoNode> node;
  discovery::TargetArray targets;
  std::unique_ptr<AgentServices> services;

  ~Session() {
    services.reset();
    if (oldPrefix.empty()) ::unsetenv("ORV_PREFIX");
    else ::setenv("ORV_PREFIX", oldPrefix.c_str(), 1);
  }

  // One put of the data file `name` to C:\OUT\<name> on the system; false when
  // it did not reach the system whole.
  bool Put(const std::string& name) {
    const std::vector<uint8_t> block =
        protocol::FilePutRequest({0, {}, std::string(kPriData) + name, "C:\\OUT\\" + name, 0x23, "", {}}).Finish();
    auto handler = std::make_unique<PutHandler>(block);
    if (!handler->ok) return false;
    fileops::OrvFileSystemPutReq* req = handler->req;
    fileops::OrvFileSystemPutCnf* cnf = handler->cnf;
    const int before = services->delivered();
    {
      fileops::OrvFilePutTran tran(fileops::kTranFilePut, 0, targets, *config, services.get());
      tran.AddPutBlock(std::move(handler), *req, cnf);
      tran.Process(services.get());
    }
    return services->JoinAgent() && services->delivered() == before + 1;
  }
};

Session* g_session = nullptr;

Status OpenSession(std::unique_ptr<Session>* out) {
  auto s = std::make_unique<Session>();
  if (s->dir.path().empty()) return Status::IoError("cannot make a temporary folder");
  if (const char* old = ::getenv("ORV_PREFIX")) s->oldPrefix = old;
  ::setenv("ORV_PREFIX", s->dir.path().c_str(), 1);
  for (const char* folder : {"\\\\FS1\\SYS\\FILEOPS\\BIN\\", "\\\\FS1\\SYS\\FILEOPS\\TRAN\\", kPriData,
                             "\\\\FS2\\SYS\\", "C:\\OUT\\"})
    std::filesystem::create_directories(platform::ToHostPath(folder));
  // The program the transaction shadows to FS2; the agent that runs is ldagent.
  if (!WriteLargeFile("\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE", 200000)) return Status::IoError("cannot write BIN");
  if (!WriteLargeFile(std::string(kPriData) + "BIG.BIN", 100 * kMiB))
    return Status::IoError("cannot write the 100 MiB data file");
  s->config = std::make_unique<command::ProviderConfig>("C:\\Orv2Ld\\");
  s->config->binDirectory = "\\\\FS1\\SYS\\FILEOPS\\BIN\\";
  s->config->tranDirectory = "\\\\FS1\\SYS\\FILEOPS\\TRAN\\";
  s->config->loopDelay = 0;
  s->config->timeout = 3600;
  s->config->idleTime = 0;  // the agent ends when its work is done
  s->config->pollTime = 1;
  s->node = std::make_unique<discovery::topoNode>(discovery::kKindSystem, 0x1B, discovery::kTypeWorkstation, "PC-B",
                                                  "10.0.0.2");
  s->node->setServerName("FS2");
  s->node->setOsType(discovery::kOsWinNt);
  s->targets.Add(s->node.get());
  s->services = std::make_unique<AgentServices>(*s->config, ORV_LDAGENT_PATH, s->dir.path());
  *out = std::move(s);
  return Status::Ok();
}

void BM_Put_100MiB(benchmark::State& state) {
  for (auto _ : state) {
    if (!g_session->Put("BIG.BIN")) {
      state.SkipWithError("the put did not reach the system");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 100 * kMiB));
}

void BM_Baseline_Copy_100MiB(benchmark::State& state) {
  for (auto _ : state) {
    if (platform::FsCopyFile(std::string(kPriData) + "BIG.BIN", "C:\\OUT\\PLAIN.BIN", false) != 0) {
      state.SkipWithError("the copy failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 100 * kMiB));
}

// The memory figures: idle, then across a put of 1 GiB.
Status MeasureMemory(Session& s) {
  int exitCode = -1;
  platform::ProcessUsage agentIdle;
  // An agent with nothing to do: it looks once and ends.
  if (!platform::RunProcess({ORV_LDAGENT_PATH,
                             {"0", "1", "\\\\FS2\\SYS\\FILEOPS\\TRAN\\", "000000FF"},
                             "",
                             {{"ORV_PREFIX", s.dir.path()}}},
                            &exitCode, &agentIdle)
           .ok())
    return Status::IoError("the agent did not run");
  std::filesystem::create_directories(platform::ToHostPath("\\\\FS2\\SYS\\FILEOPS\\TRAN\\"));
  if (!WriteLargeFile(std::string(kPriData) + "HUGE.BIN", 1024 * kMiB))
    return Status::IoError("cannot write the 1 GiB data file");
  const uint64_t providerIdle = platform::SelfUsage().peakResidentBytes;
  if (!s.Put("HUGE.BIN")) return Status::IoError("the put of 1 GiB did not reach the system");
  const uint64_t providerPeak = platform::SelfUsage().peakResidentBytes;
  const uint64_t agentPeak = s.services->agentPeak();
  (void)platform::FsDeleteFile(std::string(kPriData) + "HUGE.BIN");
  (void)platform::FsDeleteFile("C:\\OUT\\HUGE.BIN");

  char line[160];
  std::snprintf(line, sizeof line, "%.1f MiB idle, %.1f MiB across the put of 1 GiB", MiB(providerIdle),
                MiB(providerPeak));
  benchmark::AddCustomContext("provider process peak resident", line);
  std::fprintf(stderr, "provider process peak resident: %s\n", line);
  std::snprintf(line, sizeof line, "%.1f MiB idle, %.1f MiB across the put of 1 GiB", MiB(agentIdle.peakResidentBytes),
                MiB(agentPeak));
  benchmark::AddCustomContext("agent peak resident", line);
  std::fprintf(stderr, "agent peak resident: %s\n", line);
  return Status::Ok();
}

void Register() {
  benchmark::RegisterBenchmark("BM_Baseline_Copy_100MiB", BM_Baseline_Copy_100MiB)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Put_100MiB", BM_Put_100MiB)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2)
      ->Repetitions(3);
}

}  // namespace
}  // namespace orv::bench

int main(int argc, char** argv) {
  using namespace orv::bench;
  std::string format;
  if (!InitializeBench("put_bench", argc, argv, &format)) return 1;
  std::unique_ptr<Session> session;
  orv::Status st = OpenSession(&session);
  if (st.ok()) st = MeasureMemory(*session);
  if (!st.ok()) {
    session.reset();
    return SetUpFailed("put_bench", st);
  }
  g_session = session.get();
  Register();
  RunWithRatios(format, {{"BM_Put_100MiB", "BM_Baseline_Copy_100MiB"}});
  g_session = nullptr;
  session.reset();
  return 0;
}
