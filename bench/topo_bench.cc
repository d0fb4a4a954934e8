// The topology stores' files (LDtopo, src/discovery/ld_topo.h) against bare file
// I/O of the same bytes, in one run:
//
//   BM_Load_Groups / BM_Load_Systems    an LDtopo constructed from its file: the
//                   file read whole through the Env, parsed, every node made and
//                   entered in the scan buckets and both lookup indexes;
//   BM_Save_Groups / BM_Save_Systems    LDtopo::Save of the whole store (marked
//                   dirty first): encoded in scan order, written through the
//                   Env into "<file>.new" (truncate, one append, close) and
//                   renamed over the file;
//   BM_Baseline_Read*                   Env::ReadFileToString of the same file;
//   BM_Baseline_Write*                  the same bytes written to a file through
//                   the Env (truncate, one append, close), without the rename.
//
// The group store holds 1,000 groups ("Sales East 17"), the system store 100,000
// systems ("PC-SALES-01234" at "10.x.y.z"). The files are made once per process
// in a temporary folder, which is removed at the end. The ratios are printed at
// the end (RatioReporter). Tracing is off (the ORV_DEBUG_* variables are removed).
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/ratio_reporter.h"
#include "discovery/ld_topo.h"
#include "platform/env.h"
#include "util/status.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::bench {
namespace {

using discovery::LDtopo;

constexpr uint32_t kGroups = 1000;
constexpr uint32_t kSystems = 100000;

const char* const kDepartments[] = {"Sales", "Finance", "Engineering", "Support", "Marketing", "Legal", "HR", "IT"};
const char* const kSites[] = {"East", "West", "North", "South", "HQ", "Lab"};

struct Session {
  orv::testing::ScopedTempDir dir{"orv-topo-bench"};
  std::string groupPath, systemPath;      // the stores' files
  std::string groupCopy, systemCopy;      // where the baselines write
  std::string groupBytes, systemBytes;    // the stores' files, read once
  std::unique_ptr<LDtopo> groups, systems;  // the stores saved by BM_Save_*

  ~Session() {
    groups.reset();
    systems.reset();
  }
};

Session* g_session = nullptr;

Status OpenSession(std::unique_ptr<Session>* out) {
  auto s = std::make_unique<Session>();
  if (s->dir.path().empty()) return Status::IoError("cannot make a temporary folder");
  s->groupPath = s->dir.File("LDgroup.orv");
  s->systemPath = s->dir.File("LDsystem.orv");
  s->groupCopy = s->dir.File("groups.copy");
  s->systemCopy = s->dir.File("systems.copy");
  platform::Env* env = platform::Env::Default();
  Status st;
  {
    LDtopo groups(s->groupPath, discovery::kKindGroup, env);
    for (uint32_t i = 0; i < kGroups; ++i) {
      const std::string name = std::string(kDepartments[i % 8]) + " " + kSites[(i / 8) % 6] + " " + std::to_string(i);
      groups.getID(name, discovery::kTypeGroup, "");
    }
    st = groups.Save();
    if (!st.ok()) return st;
    LDtopo systems(s->systemPath, discovery::kKindSystem, env);
    for (uint32_t i = 0; i < kSystems; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "PC-%s-%05u", kDepartments[i % 8], i);
      for (char* c = name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
      const std::string address = "10." + std::to_string((i >> 16) & 0xFF) + "." + std::to_string((i >> 8) & 0xFF) +
                                  "." + std::to_string(i & 0xFF);
      systems.getID(name, i % 50 == 0 ? discovery::kTypeServer : discovery::kTypeWorkstation, address);
    }
    st = systems.Save();
    if (!st.ok()) return st;
  }
  st = env->ReadFileToString(s->groupPath, &s->groupBytes);
  if (st.ok()) st = env->ReadFileToString(s->systemPath, &s->systemBytes);
  if (!st.ok()) return st;
  s->groups = std::make_unique<LDtopo>(s->groupPath, discovery::kKindGroup, env);
  s->systems = std::make_unique<LDtopo>(s->systemPath, discovery::kKindSystem, env);
  if (s->groups->size() != kGroups || s->systems->size() != kSystems)
    return Status::InvalidArgument("the stores did not load whole");
  *out = std::move(s);
  return Status::Ok();
}

void RunLoad(benchmark::State& state, const std::string& path, uint16_t kind, size_t bytes, uint32_t nodes) {
  for (auto _ : state) {
    LDtopo store(path, kind, platform::Env::Default());
    if (store.size() != nodes) {
      state.SkipWithError("the store did not load whole");
      break;
    }
    benchmark::DoNotOptimize(store.nextId());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void RunRead(benchmark::State& state, const std::string& path, size_t bytes) {
  platform::Env* env = platform::Env::Default();
  for (auto _ : state) {
    std::string data;
    Status st = env->ReadFileToString(path, &data);
    if (!st.ok() || data.size() != bytes) {
      state.SkipWithError("reading failed");
      break;
    }
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void RunSave(benchmark::State& state, LDtopo* store, size_t bytes) {
  for (auto _ : state) {
    store->markDirty();
    Status st = store->Save();
    if (!st.ok()) {
      state.SkipWithError(st.ToString().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void RunWrite(benchmark::State& state, const std::string& path, const std::string& bytes) {
  platform::Env* env = platform::Env::Default();
  for (auto _ : state) {
    std::unique_ptr<platform::WritableFile> file;
    Status st = env->NewWritableFile(path, platform::Env::OpenMode::kTruncate, &file);
    if (st.ok()) st = file->Append(bytes);
    if (st.ok()) st = file->Close();
    if (!st.ok()) {
      state.SkipWithError(st.ToString().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_Load_Groups(benchmark::State& state) {
  RunLoad(state, g_session->groupPath, discovery::kKindGroup, g_session->groupBytes.size(), kGroups);
}
void BM_Baseline_ReadGroups(benchmark::State& state) {
  RunRead(state, g_session->groupPath, g_session->groupBytes.size());
}
void BM_Load_Systems(benchmark::State& state) {
  RunLoad(state, g_session->systemPath, discovery::kKindSystem, g_session->systemBytes.size(), kSystems);
}
void BM_Baseline_ReadSystems(benchmark::State& state) {
  RunRead(state, g_session->systemPath, g_session->systemBytes.size());
}
void BM_Save_Groups(benchmark::State& state) {
  RunSave(state, g_session->groups.get(), g_session->groupBytes.size());
}
void BM_Baseline_WriteGroups(benchmark::State& state) {
  RunWrite(state, g_session->groupCopy, g_session->groupBytes);
}
void BM_Save_Systems(benchmark::State& state) {
  RunSave(state, g_session->systems.get(), g_session->systemBytes.size());
}
void BM_Baseline_WriteSystems(benchmark::State& state) {
  RunWrite(state, g_session->systemCopy, g_session->systemBytes);
}

struct Entry {
  const char* measured;
  void (*measuredFn)(benchmark::State&);
  const char* baseline;
  void (*baselineFn)(benchmark::State&);
  benchmark::TimeUnit unit;
};

const Entry kEntries[] = {
    {"BM_Load_Groups", BM_Load_Groups, "BM_Baseline_ReadGroups", BM_Baseline_ReadGroups, benchmark::kMicrosecond},
    {"BM_Save_Groups", BM_Save_Groups, "BM_Baseline_WriteGroups", BM_Baseline_WriteGroups, benchmark::kMicrosecond},
    {"BM_Load_Systems", BM_Load_Systems, "BM_Baseline_ReadSystems", BM_Baseline_ReadSystems, benchmark::kMillisecond},
    {"BM_Save_Systems", BM_Save_Systems, "BM_Baseline_WriteSystems", BM_Baseline_WriteSystems,
     benchmark::kMillisecond},
};

void Register() {
  for (const Entry& e : kEntries) {
    benchmark::RegisterBenchmark(e.baseline, e.baselineFn)->UseRealTime()->Unit(e.unit);
    benchmark::RegisterBenchmark(e.measured, e.measuredFn)->UseRealTime()->Unit(e.unit);
  }
}

}  // namespace
}  // namespace orv::bench

int main(int argc, char** argv) {
  using namespace orv::bench;
  std::string format;
  if (!InitializeBench("topo_bench", argc, argv, &format)) return 1;

  std::unique_ptr<Session> session;
  const orv::Status st = OpenSession(&session);
  if (!st.ok()) return SetUpFailed("topo_bench", st);
  g_session = session.get();
  benchmark::AddCustomContext("groups", std::to_string(kGroups) + " (" + std::to_string(session->groupBytes.size()) +
                                            " bytes)");
  benchmark::AddCustomContext("systems", std::to_string(kSystems) + " (" +
                                             std::to_string(session->systemBytes.size()) + " bytes)");
  Register();
  std::vector<RatioReporter::Pair> pairs;
  for (const Entry& e : kEntries) pairs.push_back({e.measured, e.baseline});
  RunWithRatios(format, std::move(pairs));
  g_session = nullptr;
  session.reset();
  return 0;
}
