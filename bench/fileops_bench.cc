// A file-operations transaction through the engine against the bare file-system
// work it needs, in one run:
//
//   BM_Transaction_100Targets   one remote execution to 100 systems on 5 file
//                   servers (20 each, FS1 the primary), from Enqueue to the
//                   delivered confirmation: the engine thread sets up and
//                   shadows the four other servers (their agent programs are
//                   current after the first iteration), erases stale files,
//                   writes 100 command files (B00 moved to Q00), starts the
//                   agents — here a function that writes each answer (A00) at
//                   once — waits one loop pass ("FileOps Loop Delay" 0: one
//                   second), collects the answers (A00 moved to C00), reads them
//                   into the confirmation and deletes what it read;
//   BM_Baseline_FileWork        the same files made, moved, found, read and
//                   deleted through the same platform calls, without the
//                   engine, the transaction's logic or the loop's wait.
//
// Each iteration of the transaction takes a little more than the one-second
// pass, so both run few iterations. The time per target is the iteration's
// time divided by 100 (items per second in the output). The ratio is printed at
// the end (RatioReporter). Tracing is off.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/ratio_reporter.h"
#include "command/provider_config.h"
#include "discovery/target_collector.h"
#include "discovery/topo_node.h"
#include "fileops/file_blocks.h"
#include "fileops/file_trans.h"
#include "fileops/tran_engine.h"
#include "platform/paths.h"
#include "platform/win_files.h"
#include "protocol/ids.h"
#include "protocol/requests.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::bench {
namespace {

constexpr int kServers = 5;
constexpr int kTargets = 100;
constexpr const char* kAnswer = "@RC@\r\n0,0\r\n@END@\r\n";

std::string ServerName(int i) { return "FS" + std::to_string(i + 1); }
std::string TranDir(int server) { return "\\\\" + ServerName(server) + "\\SYS\\FILEOPS\\TRAN\\"; }

// Writes `bytes` to the Windows path `path` through the platform; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::unique_ptr<platform::WritableFile> f;
  if (platform::FsCreateForWrite(path, &f) != 0) return false;
  return f->Append(bytes).ok() && f->Close().ok();
}

struct Session {
  orv::testing::ScopedTempDir dir{"orv-fileops-bench"};
  std::string oldPrefix;
  std::unique_ptr<command::ProviderConfig> config;
  std::vector<std::unique_ptr<discovery::topoNode>> nodes;
  discovery::TargetArray targets;
  std::vector<uint8_t> request;

  std::mutex mu;
  std::condition_variable delivered;
  int deliveries = 0;
  std::unique_ptr<fileops::OrvTranEngine> engine;

  ~Session() {
    engine.reset();
    if (oldPrefix.empty()) ::unsetenv("ORV_PREFIX");
    else ::setenv("ORV_PREFIX", oldPrefix.c_str(), 1);
  }
};

Session* g_session = nullptr;

Status OpenSession(std::unique_ptr<Session>* out) {
  auto s = std::make_unique<Session>();
  if (s->dir.path().empty()) return Status::IoError("cannot make a temporary folder");
  if (const char* old = ::getenv("ORV_PREFIX")) s->oldPrefix = old;
  ::setenv("ORV_PREFIX", s->dir.path().c_str(), 1);
  for (int i = 0; i < kServers; ++i) std::filesystem::create_directories(platform::ToHostPath("\\\\" + ServerName(i) + "\\SYS"));
  std::filesystem::create_directories(platform::ToHostPath(TranDir(0)));
  std::filesystem::create_directories(platform::ToHostPath("\\\\FS1\\SYS\\FILEOPS\\BIN"));
  if (!WriteFile("\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE", std::string(200000, 'x')))
    return Status::IoError("cannot write the agent program");
  s->config = std::make_unique<command::ProviderConfig>("C:\\Orv2Ld\\");
  s->config->binDirectory = "\\\\FS1\\SYS\\FILEOPS\\BIN\\";
  s->config->tranDirectory = "\\\\FS1\\SYS\\FILEOPS\\TRAN\\";
  s->config->loopDelay = 0;
  for (int i = 0; i < kTargets; ++i) {
    auto node = std::make_unique<discovery::topoNode>(discovery::kKindSystem, 0x100 + i, discovery::kTypeWorkstation,
                                                      "PC-" + std::to_string(i), "10.0.1." + std::to_string(i));
    node->setServerName(ServerName(i % kServers));
    node->setOsType(discovery::kOsWinNt);
    s->targets.Add(node.get());
    s->nodes.push_back(std::move(node));
  }
  s->request = protocol::ExecRequest(protocol::ORV_EXEC_REMOTE, {{}, "C:\\", "C:\\T.EXE", "-x", {}}).Finish();
  Session* raw = s.get();
  s->engine = std::make_unique<fileops::OrvTranEngine>(
      *s->config,
      [raw](uint32_t, void* block) {
        std::free(block);
        std::lock_guard<std::mutex> lock(raw->mu);
        ++raw->deliveries;
        raw->delivered.notify_all();
      },
      // The agents answer at once: arguments program, idle, poll, TRAN path, stem.
      [](const discovery::topoNode&, const std::string& cmdLine) {
        std::istringstream in(cmdLine);
        std::string program, idle, poll, tran, stem;
        in >> program >> idle >> poll >> tran >> stem;
        return WriteFile(tran + stem + ".A00", kAnswer);
      });
  if (!s->engine->running()) return Status::Unavailable("the engine did not start");
  *out = std::move(s);
  return Status::Ok();
}

void BM_Transaction_100Targets(benchmark::State& state) {
  Session& s = *g_session;
  for (auto _ : state) {
    fileops::OrvExecReq req(s.request.data(), command::OrvCmd::kWrapRequest, 1, 1);
    fileops::OrvExecCnf cnf(s.request.data(), command::OrvCmd::kStartConfirm, 1, 0);
    std::unique_ptr<fileops::OrvTran> tran =
        std::make_unique<fileops::OrvExecRemoteTran>(s.targets, *s.config, &req, &cnf);
    std::unique_lock<std::mutex> lock(s.mu);
    const int before = s.deliveries;
    lock.unlock();
    if (!s.engine->Enqueue(&tran)) {
      state.SkipWithError("the engine refused the transaction");
      break;
    }
    lock.lock();
    s.delivered.wait(lock, [&] { return s.deliveries > before; });
  }
  state.SetItemsProcessed(state.iterations() * kTargets);
}

void BM_Baseline_FileWork(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kTargets; ++i) {
      const std::string dir = TranDir(i % kServers);
      char stem[16];
      std::snprintf(stem, sizeof stem, "%08X", 0x100 + i);
      const std::string base = dir + stem;
      if (!WriteFile(base + ".B00", "@REMOTE@\r\nC:\\\r\nC:\\T.EXE\r\n-x\r\n@END@\r\n") ||
          platform::FsReplaceFile(base + ".B00", base + ".Q00") != 0 || !WriteFile(base + ".A00", kAnswer)) {
        state.SkipWithError("file work failed");
        return;
      }
    }
    for (int k = 0; k < kServers; ++k) {
      std::vector<platform::FindData> found;
      (void)platform::FsFindFiles(TranDir(k) + "????????.A??", &found);
      for (const platform::FindData& f : found) {
        const std::string stem = TranDir(k) + f.name.substr(0, 8);
        std::string bytes;
        if (platform::FsReplaceFile(stem + ".A00", stem + ".C00") != 0 ||
            platform::FsReadWholeFile(stem + ".C00", &bytes) != 0) {
          state.SkipWithError("file work failed");
          return;
        }
        benchmark::DoNotOptimize(bytes);
        (void)platform::FsDeleteFile(stem + ".C00");
        (void)platform::FsDeleteFile(stem + ".Q00");
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kTargets);
}

void Register() {
  // The first transaction shadows the agent program to four servers; the
  // warm-up iteration of every repetition takes that out of the figures.
  benchmark::RegisterBenchmark("BM_Baseline_FileWork", BM_Baseline_FileWork)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Transaction_100Targets", BM_Transaction_100Targets)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3)
      ->Repetitions(3);
}

}  // namespace
}  // namespace orv::bench

int main(int argc, char** argv) {
  using namespace orv::bench;
  std::string format;
  if (!InitializeBench("fileops_bench", argc, argv, &format)) return 1;
  std::unique_ptr<Session> session;
  const orv::Status st = OpenSession(&session);
  if (!st.ok()) {
    session.reset();
    return SetUpFailed("fileops_bench", st);
  }
  g_session = session.get();
  benchmark::AddCustomContext("targets", std::to_string(kTargets) + " on " + std::to_string(kServers) + " servers");
  Register();
  RunWithRatios(format, {{"BM_Transaction_100Targets", "BM_Baseline_FileWork"}});
  g_session = nullptr;
  session.reset();
  return 0;
}
