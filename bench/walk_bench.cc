// The topology walk over a large console, beside a bare walk of the same console
// in the same run:
//
//   BM_Walk_Root            LDdiscover::discoverGroup(0) with flags 0x01 (and the
//                           mark clearing 0x08 | 0x10 of a command): every group and
//                           system is given its ID in the stores, marked and
//                           reported to a callback that counts;
//   BM_ResolveTargets_Root  resolveTargets of the root subtree (OperationsScope 0,
//                           group 0), without the user check: the systems collected
//                           into a TargetArray;
//   BM_Baseline_ConsoleWalk the same console calls in the same order (group list
//                           count and items, members, type names, names, addresses,
//                           entry done) through the same automation objects, without
//                           the stores, marks and callbacks;
//   BM_Baseline_ConsoleCollect  the same walk keeping each system's address in a
//                           vector (what resolving adds to the walk, done bare).
//
// The console is made in-process with the stand-in's model: 1,000 groups (100
// top-level groups with 9 nested groups each, the group list in pre-order) and
// 100,000 systems (per group one server with 19 workstations attached and 80
// workstations of its own). The store files and the named mutex live in a
// temporary prefix, removed at the end. Tracing is off.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/ratio_reporter.h"
#include "discovery/console_access.h"
#include "discovery/ld_discover.h"
#include "command/disc_callback.h"
#include "landesk/console/console_model.h"
#include "landesk/console/sd_console.h"
#include "platform/automation.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::bench {
namespace {

namespace fs = std::filesystem;
using platform::DispatchPtr;

constexpr int kTopGroups = 100;
constexpr int kNestedPerGroup = 9;
constexpr int kServerWorkstations = 19;
constexpr int kOwnWorkstations = 80;

std::string Address(int n) {
  return "10." + std::to_string((n >> 16) & 0xFF) + "." + std::to_string((n >> 8) & 0xFF) + "." +
         std::to_string(n & 0xFF);
}

// The members of one group: a server with its workstations and workstations of
// the group's own. `next` numbers the systems.
std::vector<size_t> GroupSystems(console::ConsoleModel* m, int group, int* next) {
  using Kind = console::ConsoleModel::EntryKind;
  std::vector<size_t> members;
  console::ConsoleModel::Entry server;
  server.kind = Kind::kServer;
  server.name = "FS" + std::to_string(group);
  server.address = Address((*next)++);
  for (int w = 0; w < kServerWorkstations; ++w) {
    const int n = (*next)++;
    server.members.push_back(m->AddEntry({Kind::kWorkstation, "PC-" + std::to_string(n), Address(n), {}}));
  }
  members.push_back(m->AddEntry(std::move(server)));
  for (int w = 0; w < kOwnWorkstations; ++w) {
    const int n = (*next)++;
    members.push_back(m->AddEntry({Kind::kWorkstation, "PC-" + std::to_string(n), Address(n), {}}));
  }
  return members;
}

std::shared_ptr<const console::ConsoleModel> MakeConsole(int* systems) {
  using Kind = console::ConsoleModel::EntryKind;
  auto m = std::make_shared<console::ConsoleModel>();
  int next = 1;
  int group = 0;
  for (int t = 0; t < kTopGroups; ++t) {
    console::ConsoleModel::Entry top;
    top.kind = Kind::kGroup;
    top.name = "Region " + std::to_string(t);
    top.members = GroupSystems(m.get(), group++, &next);
    std::vector<size_t> nested;
    for (int k = 0; k < kNestedPerGroup; ++k) {
      console::ConsoleModel::Entry g;
      g.kind = Kind::kGroup;
      g.name = "Site " + std::to_string(t) + "." + std::to_string(k);
      g.members = GroupSystems(m.get(), group++, &next);
      nested.push_back(m->AddEntry(std::move(g)));
    }
    top.members.insert(top.members.begin() + 1, nested.begin(), nested.end());
    const size_t topIndex = m->AddEntry(std::move(top));
    m->AppendToGroupList(topIndex);
    for (size_t n : nested) m->AppendToGroupList(n);
  }
  *systems = next - 1;
  return m;
}

// Counts what a walk reports.
class Counter : public command::DiscCallback {
 public:
  explicit Counter(uint16_t flags) { setWalkFlags(flags); }
  void CBgrp(discovery::topoNode*, const DispatchPtr&) override { ++groups; }
  void CBaddr(discovery::topoNode*, const DispatchPtr&) override { ++systems; }
  int groups = 0;
  int systems = 0;
};

struct Session {
  orv::testing::ScopedTempDir root{"orv-walk-bench"};  // the prefix
  std::shared_ptr<const console::ConsoleModel> model;
  int systems = 0;
  DispatchPtr application;
  DispatchPtr groupList;
  std::unique_ptr<discovery::LDdiscover> topology;
};
Session* g_session = nullptr;

// The bare walk: the console calls of walkGroup, in its order, with nothing kept
// but (optionally) the systems' addresses. A failing call ends it, as it ends
// the walk, so that a baseline that did less is never taken for a measurement.
Status BareMembers(const DispatchPtr& list, const DispatchPtr& entry, int32_t* counter,
                   std::vector<std::string>* addresses, int* reached) {
  namespace c = discovery::console;
  int32_t count = 0;
  Status s = c::MemberCount(entry, &count);
  if (!s.ok()) return s;
  for (int32_t j = 1; j <= count; ++j) {
    DispatchPtr member;
    std::string type, name, address;
    s = c::Member(entry, j, &member);
    if (s.ok()) s = c::TypeName(member, &type);
    if (!s.ok()) return s;
    if (type.empty()) continue;
    if (type[0] == 'G') {
      s = c::Name(member, &name);
      ++*reached;
      ++*counter;
      if (s.ok()) s = BareMembers(list, member, counter, addresses, reached);
    } else if (type[0] == 'S' || type[0] == 'W') {
      s = c::Name(member, &name);
      if (s.ok()) s = c::Address(member, &address);
      ++*reached;
      if (addresses) addresses->push_back(address);
      if (s.ok() && type[0] == 'S') s = BareMembers(list, member, counter, addresses, reached);
    }
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// `reached` gets the number of groups and systems met.
Status BareWalk(const DispatchPtr& list, std::vector<std::string>* addresses, int* reached) {
  namespace c = discovery::console;
  *reached = 0;
  int32_t count = 0;
  Status s = c::GroupCount(list, &count);
  if (!s.ok()) return s;
  for (int32_t i = 1; i <= count; ++i) {
    DispatchPtr entry;
    std::string name;
    s = c::GroupItem(list, i, &entry);
    if (s.ok()) s = c::Name(entry, &name);
    ++*reached;
    if (s.ok()) s = BareMembers(list, entry, &i, addresses, reached);
    if (s.ok()) s = c::EntryDone(list);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

void BM_Walk_Root(benchmark::State& state) {
  int reported = 0;
  for (auto _ : state) {
    Counter cb(command::kWalkAllDepths | command::kWalkClearGroupMarks | command::kWalkClearSystemMarks);
    if (g_session->topology->discoverGroup(0, &cb) != 0) state.SkipWithError("discoverGroup failed");
    reported = cb.groups + cb.systems;
    benchmark::DoNotOptimize(reported);
  }
  state.counters["reported"] = reported;
}

void BM_ResolveTargets_Root(benchmark::State& state) {
  protocol::TargetDescriptor targets;
  targets.operationsScope = 0;
  targets.groupIDs = {0};
  size_t resolved = 0;
  for (auto _ : state) {
    std::unique_ptr<discovery::TargetArray> array;
    if (g_session->topology->resolveTargets(targets, &array, false) != 0 || !array)
      state.SkipWithError("resolveTargets failed");
    else
      resolved = array->size();
    benchmark::DoNotOptimize(resolved);
  }
  state.counters["systems"] = static_cast<double>(resolved);
}

void BM_Baseline_ConsoleWalk(benchmark::State& state) {
  int reached = 0;
  for (auto _ : state) {
    if (const Status s = BareWalk(g_session->groupList, nullptr, &reached); !s.ok())
      state.SkipWithError(("the bare walk failed: " + s.ToString()).c_str());
    benchmark::DoNotOptimize(reached);
  }
  state.counters["reported"] = reached;
}

void BM_Baseline_ConsoleCollect(benchmark::State& state) {
  size_t collected = 0;
  for (auto _ : state) {
    std::vector<std::string> addresses;
    int reached = 0;
    if (const Status s = BareWalk(g_session->groupList, &addresses, &reached); !s.ok())
      state.SkipWithError(("the bare walk failed: " + s.ToString()).c_str());
    collected = addresses.size();
    benchmark::DoNotOptimize(collected);
  }
  state.counters["systems"] = static_cast<double>(collected);
}

BENCHMARK(BM_Walk_Root)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ConsoleWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveTargets_Root)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ConsoleCollect)->Unit(benchmark::kMillisecond);

Status OpenSession(Session* s) {
  if (s->root.path().empty()) return Status::IoError("cannot make a temporary folder");
  setenv("ORV_PREFIX", s->root.path().c_str(), 1);
  fs::create_directories(s->root.File("run"));
  s->model = MakeConsole(&s->systems);
  s->application = console::MakeConsoleApplication(s->model);
  platform::Variant list;
  platform::HRESULT hr = platform::Invoke(s->application, 0x13, platform::DISPATCH_METHOD, {}, &list);
  if (!platform::Succeeded(hr) || !list.dispatch()) return Status::Unavailable("the console has no group list");
  s->groupList = list.dispatch();
  discovery::ConsoleObjects objects;
  objects.groupList = s->groupList;
  platform::Variant finder;
  if (platform::Succeeded(platform::Invoke(s->application, 0x14, platform::DISPATCH_METHOD, {}, &finder)))
    objects.serverFinder = finder.dispatch();
  if (platform::Succeeded(platform::Invoke(s->application, 0x16, platform::DISPATCH_METHOD, {}, &finder)))
    objects.systemFinder = finder.dispatch();
  // Host paths: the stores are opened as given.
  s->topology = std::make_unique<discovery::LDdiscover>(objects, nullptr, s->root.File("LDgroup.orv"),
                                                        s->root.File("LDsystem.orv"));
  // The first walk gives every ID and writes the stores; the measured walks find them.
  Counter first(command::kWalkAllDepths | command::kWalkClearGroupMarks | command::kWalkClearSystemMarks);
  const uint32_t rc = s->topology->discoverGroup(0, &first);
  if (rc != 0) return Status::Unavailable("the first walk answered " + std::to_string(rc));
  return Status::Ok();
}

}  // namespace
}  // namespace orv::bench

int main(int argc, char** argv) {
  using namespace orv::bench;
  std::string format;
  if (!InitializeBench("walk_bench", argc, argv, &format)) return 1;
  Session session;
  g_session = &session;
  const orv::Status st = OpenSession(&session);
  if (!st.ok()) return SetUpFailed("walk_bench", st);
  benchmark::AddCustomContext("groups", std::to_string(kTopGroups * (1 + kNestedPerGroup)));
  benchmark::AddCustomContext("systems", std::to_string(session.systems));
  RunWithRatios(format, {{"BM_Walk_Root", "BM_Baseline_ConsoleWalk"},
                         {"BM_ResolveTargets_Root", "BM_Baseline_ConsoleCollect"}});
  session.topology.reset();
  session.groupList.Reset();
  session.application.Reset();
  g_session = nullptr;
  return 0;
}
