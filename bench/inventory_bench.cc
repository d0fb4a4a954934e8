// The inventory read (DmiGroups::getIt) against the bare record manager calls
// it makes, in one run, on one made-up site of 10,000 machines:
//
//   BM_DmiGroups_ReadAllGroups          a read of one system (machine 5,000)
//                                       with twelve attribute requests, every
//                                       row and attribute of each group;
//   BM_DmiGroups_ReadOneAttributeOf1000 a read of 1,000 systems (machines 10,
//                                       20, ..., 10,000) with one request,
//                                       "DMI/DMTF|Processor|003/1/4";
//   BM_InventoryDb_ScanForChanges       the walk every read starts with, alone;
//   BM_BtrcallReplay_*                  the baselines: the same BTRCALL calls,
//                                       made directly, with nothing around them.
//
// The measured side is the provider's DmiGroups over the built record manager
// library (lib/libwbtrv32.so, `$ORV_BUILD_DIR/lib` when set, loaded with
// platform::LoadLibrary and BTRCALL looked up as ordinal 1, as the provider
// does). A read's sink keeps every system table and writes it out with AppendTo,
// as the read confirmation does, so building and writing the tables count; the
// tables are freed at the end of each iteration.
//
// The baselines replay a recording. A second DmiGroups is constructed on the
// same files through btrcall_recorder.so, a library whose BTRCALL (ordinal 1)
// calls a function of this program, which writes each call down — operation,
// file (known from the position block's B_OPEN), key number, the key buffer's
// bytes as the call is made (the key's own size, KeyDef::Size), the data length
// given and the status answered — and passes it on to the real BTRCALL. After one
// read that is not recorded (the model's state as every later read finds it),
// the read is made again with the recorder on. A replay iteration then makes
// every recorded call in order through the real BTRCALL, with its own position
// blocks (the three files opened with B_OPEN by this program) and its own 256-byte
// data and key buffers: the key bytes copied into the key buffer, the recorded
// data length, key length 255 as the provider passes; each status is compared
// with the recorded one and a difference stops the benchmark with an error.
// What the replay makes is therefore exactly what the read makes:
//   - scanForChanges: Get Greater on MACHINES key 0 from machine 0, then per
//     machine Get Equal on key 2 (machine, attribute type 3), Get Equal on VALUES
//     key 0 for it when found, the same for type 4, and Get Greater on key 0 to
//     the next machine (the last one answers end of file);
//   - per target machineIdForAddress: Get Equal on VALUES key 2 (the address),
//     Get Next while the type is not 1, Get Greater on MACHINES key 0 from
//     machine 0, then per machine before the target a Get Equal on key 1
//     (machine, the address's object) and a Get Greater on key 0;
//   - per attribute value read, getComponentValue: Get Equal on MACHINES key 5
//     (machine, type) and, when found, Get Equal on VALUES key 0; with the
//     reads that find nothing (status 4) and any that the model repeats;
// and nothing else: no key objects or records, no model, no tables. The
// replay of a bare scanForChanges, recorded the same way, is the scan's
// baseline; the recorded read is checked to begin with exactly those calls.
//
// The read of 1,000 systems makes some ten million calls (each system's address
// lookup walks the machines before it: half the site on average) and takes
// minutes, so that pair runs one iteration per repetition, three repetitions,
// and is recorded only when its baseline first runs (`--benchmark_filter=-1000`
// leaves it out). Each side checks its tables against the other's: the read
// that comes first keeps its bytes, every later one must give the same. The
// program prints the calls of each recording by file, key and operation on
// stderr. The site is generated once per process into
// a temporary folder, which is removed at the end. The ratios are printed at the
// end (RatioReporter). Tracing is off (the ORV_DEBUG_* variables are removed);
// no event log is set up, so the record manager's events at construction and
// destruction are dropped (a read logs none).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/bench_main.h"
#include "bench/ratio_reporter.h"
#include "discovery/target_collector.h"
#include "discovery/topo_node.h"
#include "inventory/dmi_groups.h"
#include "inventory/inv_tables.h"
#include "landesk/recordmgr/btrieve.h"
#include "landesk/recordmgr/inventory_files.h"
#include "landesk/recordmgr/key_def.h"
#include "landesk/recordmgr/site_generator.h"
#include "platform/module.h"
#include "util/status.h"
#include "util/testing/scoped_temp_dir.h"

#ifndef ORV_RECORDMGR_LIB_DIR
#define ORV_RECORDMGR_LIB_DIR "lib"
#endif
#ifndef ORV_BENCH_DIR
#define ORV_BENCH_DIR "bench"
#endif

namespace orv::bench {
namespace {

namespace rm = orv::recordmgr;

constexpr uint32_t kMachines = 10000;
constexpr uint64_t kSeed = 1;
constexpr uint32_t kOneSystem = 5000;       // the machine of the twelve-group read
constexpr uint32_t kSpreadTargets = 1000;   // machines 10, 20, ..., 10,000
constexpr uint32_t kSpreadStep = kMachines / kSpreadTargets;
constexpr size_t kBufferSize = 256;
constexpr uint8_t kKeyLength = 255;  // what the provider passes on every call

const char16_t* const kAllGroupsRequests[] = {
    u"DMI/DMTF|General Information|001/*",
    u"DMI/DMTF|Processor|003/*/*",
    u"DMI/DMTF|Logical Memory|001/*",
    u"DMI/DMTF|Software Component Information|002/*/*",
    u"DMI/DMTF|ComponentID|001/*/*",
    u"DMI/DMTF|Parallel Ports|003/*/*",
    u"DMI/DMTF|Serial Ports|003/*/*",
    u"DMI/DMTF|Disks|002/*/*",
    u"DMI/DMTF|Logical Drives|001/*/*",
    u"DMI/DMTF|Mouse|003/*",
    u"DMI/DMTF|Keyboard|003/*",
    u"DMI/DMTF|System BIOS|001/*/*",
};
const char16_t kOneAttributeRequest[] = u"DMI/DMTF|Processor|003/1/4";

// The files, in the order of the baseline's position blocks.
enum File : uint8_t { kMachinesFile = 0, kTypesFile = 1, kValuesFile = 2, kFileCount = 3 };
const char* const kFileNames[kFileCount] = {rm::kMachinesFileName, rm::kTypesFileName, rm::kValuesFileName};
constexpr int kMaxKeyNumber = 8;

// One BTRCALL as a read made it.
struct Call {
  uint16_t operation = 0;
  uint8_t file = 0;
  int8_t keyNumber = 0;
  uint16_t status = 0;      // what the record manager answered
  uint16_t keySize = 0;     // bytes of the key buffer that make the key
  uint32_t dataLength = 0;  // the data length given
  uint32_t keyOffset = 0;   // of the key bytes in Recording::keys
};

struct Recording {
  std::vector<Call> calls;
  std::string keys;  // every call's key bytes, back to back
  bool failed = false;
  std::string failure;
};

// What the recorder needs: the real BTRCALL, the file of each position block
// opened through it, the size of each key, and the recording under way (none:
// the calls only pass through).
struct Recorder {
  rm::BtrCallFn target = nullptr;
  std::map<const void*, uint8_t> files;
  std::array<std::array<uint16_t, kMaxKeyNumber>, kFileCount> keySizes{};
  Recording* recording = nullptr;
};

Recorder g_recorder;

// The file a B_OPEN key buffer names: the path's last component.
int FileOfPath(const char* path) {
  const std::string p(path);
  for (int f = 0; f < kFileCount; ++f) {
    const std::string name = kFileNames[f];
    if (p.size() >= name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0) return f;
  }
  return -1;
}

// Installed in btrcall_recorder.so: writes the call down when recording, then
// makes it.
uint16_t RecordingBtrcall(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                          void* keyBuffer, uint8_t keyLength, int8_t keyNumber) {
  Recorder& r = g_recorder;
  Recording* rec = r.recording;
  const bool get = operation == rm::B_GET_EQUAL || operation == rm::B_GET_NEXT || operation == rm::B_GET_GREATER;
  bool recorded = false;
  size_t index = 0;
  if (rec != nullptr && !rec->failed) {
    auto file = r.files.find(positionBlock);
    if (!get || file == r.files.end() || keyNumber < 0 || keyNumber >= kMaxKeyNumber ||
        r.keySizes[file->second][keyNumber] == 0 || dataLength == nullptr || keyBuffer == nullptr) {
      rec->failed = true;
      rec->failure = "a call the replay cannot make: operation " + std::to_string(operation) + ", key " +
                     std::to_string(keyNumber);
    } else if (rec->keys.size() > UINT32_MAX - kBufferSize) {
      rec->failed = true;
      rec->failure = "the recording's keys outgrew 4 GB";
    } else {
      Call c;
      c.operation = operation;
      c.file = file->second;
      c.keyNumber = keyNumber;
      c.keySize = r.keySizes[file->second][keyNumber];
      c.dataLength = *dataLength;
      c.keyOffset = static_cast<uint32_t>(rec->keys.size());
      rec->keys.append(static_cast<const char*>(keyBuffer), c.keySize);
      index = rec->calls.size();
      rec->calls.push_back(c);
      recorded = true;
    }
  }
  const uint16_t status = r.target(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
  if (recorded) rec->calls[index].status = status;
  if (operation == rm::B_OPEN && status == rm::kStatusOk && keyBuffer != nullptr) {
    const int f = FileOfPath(static_cast<const char*>(keyBuffer));
    if (f >= 0) r.files[positionBlock] = static_cast<uint8_t>(f);
  }
  if (operation == rm::B_CLOSE) r.files.erase(positionBlock);
  return status;
}

// The sink of a read: keeps each system table and writes it out, as the read
// confirmation does.
class Tables : public inventory::SystemTableSink {
 public:
  void AddSystemTable(inventory::OrvInvSysAttribTable table) override {
    table.AppendTo(&bytes);
    tables.push_back(std::move(table));
  }
  std::vector<inventory::OrvInvSysAttribTable> tables;
  std::string bytes;
};

// Everything the benchmarks share, made before the first one runs.
struct Session {
  orv::testing::ScopedTempDir dir{"orv-inventory-bench"};
  std::string databaseDir;
  std::string library, recorderLibrary;
  platform::ModuleHandle module = nullptr;
  platform::ModuleHandle recorderModule = nullptr;
  rm::BtrCallFn btrcall = nullptr;
  std::array<std::array<uint8_t, rm::kPositionBlockSize>, kFileCount> blocks{};  // the replay's
  int64_t machineRecords = 0, valueRecords = 0;

  std::vector<std::unique_ptr<discovery::topoNode>> nodes;
  discovery::TargetArray oneSystem, spread;
  std::vector<std::u16string> allGroups, oneAttribute;

  std::unique_ptr<inventory::DmiGroups> recorded;  // over btrcall_recorder.so
  std::unique_ptr<inventory::DmiGroups> groups;    // over the real library: measured
  Recording scan, readAll, readSpread;
  bool spreadRecorded = false;
  // The tables of each read as written out, from the first read made; every
  // later read must give the same bytes.
  std::string readAllTables, readSpreadTables;

  ~Session() {
    // Each DmiGroups closes its files and stops the record manager (every file,
    // the replay's too); the second one's closes find nothing open.
    groups.reset();
    recorded.reset();
    if (recorderModule) {
      using InstallFn = void (*)(rm::BtrCallFn);
      if (auto install = reinterpret_cast<InstallFn>(platform::GetProcAddress(recorderModule, "BtrcallRecorderInstall")))
        install(nullptr);
      platform::FreeLibrary(recorderModule);
    }
    if (module) platform::FreeLibrary(module);
  }
};

Session* g_session = nullptr;

std::string BuildPath(const char* folder, const char* fallback, const char* file) {
  const char* build = getenv("ORV_BUILD_DIR");
  return (build ? std::string(build) + "/" + folder : std::string(fallback)) + "/" + file;
}
std::string LibraryPath() { return BuildPath("lib", ORV_RECORDMGR_LIB_DIR, "libwbtrv32.so"); }
std::string RecorderPath() { return BuildPath("bench", ORV_BENCH_DIR, "btrcall_recorder.so"); }

Status Generate(Session* s) {
  std::unique_ptr<rm::InventoryStore> store;
  Status st = rm::InventoryStore::Create(s->databaseDir, &store);
  if (!st.ok()) return st;
  st = rm::GenerateSite(store.get(), kMachines, kSeed);
  if (!st.ok()) return st;
  st = store->machines().Count(&s->machineRecords);
  if (st.ok()) st = store->values().Count(&s->valueRecords);
  return st;
}

Status SetKeySizes(File file, const std::vector<rm::KeyDef>& keys) {
  for (const rm::KeyDef& k : keys) {
    if (k.number < 0 || k.number >= kMaxKeyNumber) return Status::InvalidArgument("key number out of range");
    const uint32_t size = k.Size();
    if (size == 0 || size > kBufferSize) return Status::InvalidArgument("key size out of range");
    g_recorder.keySizes[file][k.number] = static_cast<uint16_t>(size);
  }
  return Status::Ok();
}

Status OpenFile(Session* s, File file) {
  const std::string path = s->databaseDir + kFileNames[file];
  std::vector<uint8_t> key(std::max<size_t>(path.size() + 1, kBufferSize), 0);
  std::memcpy(key.data(), path.data(), path.size());
  uint8_t data[kBufferSize];
  uint32_t length = 0;
  const uint16_t status = s->btrcall(rm::B_OPEN, s->blocks[file].data(), data, &length, key.data(), kKeyLength, 0);
  if (status != rm::kStatusOk) return Status::IoError("B_OPEN " + path + ": status " + std::to_string(status));
  return Status::Ok();
}

// A system node for machine `machine`, at the machine's address.
Status AddTarget(Session* s, uint32_t machine, discovery::TargetArray* targets) {
  std::string address;
  if (!s->groups->addressForMachineId(machine, &address))
    return Status::NotFound("machine " + std::to_string(machine) + " has no address");
  char name[16];
  std::snprintf(name, sizeof name, "PC-%05u", machine);
  s->nodes.push_back(std::make_unique<discovery::topoNode>(discovery::kKindSystem, machine,
                                                           discovery::kTypeWorkstation, name, address));
  targets->Add(s->nodes.back().get());
  return Status::Ok();
}

// One read with its tables, checked: return code 0 and one table per target.
Status Read(inventory::DmiGroups& groups, const discovery::TargetArray& targets,
            const std::vector<std::u16string>& requests, Tables* sink) {
  const uint32_t rc = groups.getIt(targets, requests, sink);
  if (rc != 0) return Status::InvalidArgument("the read answered " + std::to_string(rc));
  if (sink->tables.size() != targets.size())
    return Status::InvalidArgument("the read gave " + std::to_string(sink->tables.size()) + " tables for " +
                                   std::to_string(targets.size()) + " systems");
  return Status::Ok();
}

// Runs `what` with the recorder writing into `out`.
template <typename F>
Status Record(Recording* out, F what) {
  g_recorder.recording = out;
  Status st = what();
  g_recorder.recording = nullptr;
  if (st.ok() && out->failed) st = Status::InvalidArgument(out->failure);
  if (st.ok() && out->calls.empty()) st = Status::InvalidArgument("nothing was recorded");
  return st;
}

bool SameCall(const Recording& a, size_t i, const Recording& b, size_t j) {
  const Call& x = a.calls[i];
  const Call& y = b.calls[j];
  return x.operation == y.operation && x.file == y.file && x.keyNumber == y.keyNumber && x.status == y.status &&
         x.keySize == y.keySize && x.dataLength == y.dataLength &&
         a.keys.compare(x.keyOffset, x.keySize, b.keys, y.keyOffset, y.keySize) == 0;
}

// The calls of a recording by operation, file and key, on stderr; with the
// value reads (Get Equal on MACHINES key 5) that repeat an earlier one.
void Describe(const char* what, const Recording& rec) {
  std::map<std::tuple<uint8_t, int8_t, uint16_t>, std::pair<size_t, size_t>> counts;  // calls, of them not found
  std::set<std::string> valueReads;
  size_t repeated = 0;
  for (const Call& c : rec.calls) {
    auto& n = counts[{c.file, c.keyNumber, c.operation}];
    ++n.first;
    if (c.status != rm::kStatusOk) ++n.second;
    if (c.file == kMachinesFile && c.keyNumber == rm::kMachinesByComponentType && c.operation == rm::B_GET_EQUAL &&
        !valueReads.insert(rec.keys.substr(c.keyOffset, c.keySize)).second)
      ++repeated;
  }
  std::fprintf(stderr, "inventory_bench: %s: %zu calls:", what, rec.calls.size());
  for (const auto& [k, n] : counts) {
    const auto [file, key, op] = k;
    const char* name = op == rm::B_GET_EQUAL ? "Get Equal" : op == rm::B_GET_NEXT ? "Get Next" : "Get Greater";
    std::fprintf(stderr, " %s %s key %d %zu (%zu not found);", kFileNames[file], name, key, n.first, n.second);
  }
  std::fprintf(stderr, " value reads repeating an earlier one: %zu\n", repeated);
}

Status OpenSession(std::unique_ptr<Session>* out) {
  auto s = std::make_unique<Session>();
  g_session = s.get();
  if (s->dir.path().empty()) return Status::IoError("cannot make a temporary folder");
  s->databaseDir = s->dir.path() + "/";
  const auto started = std::chrono::steady_clock::now();
  Status st = Generate(s.get());
  if (!st.ok()) return Status::IoError("generating the site: " + st.ToString());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "inventory_bench: %u machines generated in %.1f s (%lld MACHINES records, %lld VALUES records)\n",
               kMachines, seconds, static_cast<long long>(s->machineRecords), static_cast<long long>(s->valueRecords));

  st = SetKeySizes(kMachinesFile, rm::MachinesKeys());
  if (st.ok()) st = SetKeySizes(kTypesFile, rm::TypesKeys());
  if (st.ok()) st = SetKeySizes(kValuesFile, rm::ValuesKeys());
  if (!st.ok()) return st;

  s->library = LibraryPath();
  st = platform::LoadLibrary(s->library, &s->module);
  if (!st.ok()) return Status::IoError("loading " + s->library + ": " + st.ToString());
  s->btrcall = reinterpret_cast<rm::BtrCallFn>(platform::GetProcAddress(s->module, rm::kBtrCallOrdinal));
  if (!s->btrcall) return Status::IoError(s->library + " has no ordinal 1");
  g_recorder.target = s->btrcall;

  s->recorderLibrary = RecorderPath();
  st = platform::LoadLibrary(s->recorderLibrary, &s->recorderModule);
  if (!st.ok()) return Status::IoError("loading " + s->recorderLibrary + ": " + st.ToString());
  using InstallFn = void (*)(rm::BtrCallFn);
  auto install = reinterpret_cast<InstallFn>(platform::GetProcAddress(s->recorderModule, "BtrcallRecorderInstall"));
  if (!install) return Status::IoError(s->recorderLibrary + " has no BtrcallRecorderInstall");
  install(&RecordingBtrcall);

  for (File f : {kMachinesFile, kTypesFile, kValuesFile}) {
    st = OpenFile(s.get(), f);
    if (!st.ok()) return st;
  }
  s->groups = std::make_unique<inventory::DmiGroups>(s->databaseDir, s->library);
  s->recorded = std::make_unique<inventory::DmiGroups>(s->databaseDir, s->recorderLibrary);
  if (!s->groups->usable() || s->groups->numGroups() != inventory::kGroupCount)
    return Status::IoError("DmiGroups cannot use " + s->databaseDir);
  if (!s->recorded->usable() || s->recorded->numGroups() != inventory::kGroupCount)
    return Status::IoError("DmiGroups cannot use " + s->databaseDir + " through " + s->recorderLibrary);

  for (const char16_t* r : kAllGroupsRequests) s->allGroups.emplace_back(r);
  s->oneAttribute.emplace_back(kOneAttributeRequest);
  st = AddTarget(s.get(), kOneSystem, &s->oneSystem);
  for (uint32_t m = kSpreadStep; st.ok() && m <= kMachines; m += kSpreadStep) st = AddTarget(s.get(), m, &s->spread);
  if (!st.ok()) return st;

  // The twelve-group read: once without the recorder, once with it; both
  // DmiGroups objects give the same tables.
  Tables first, second, measured;
  st = Read(*s->recorded, s->oneSystem, s->allGroups, &first);
  if (st.ok()) st = Record(&s->readAll, [&] { return Read(*s->recorded, s->oneSystem, s->allGroups, &second); });
  if (st.ok()) st = Read(*s->groups, s->oneSystem, s->allGroups, &measured);
  if (!st.ok()) return Status::InvalidArgument("the twelve-group read: " + st.ToString());
  if (first.bytes != second.bytes || first.bytes != measured.bytes)
    return Status::InvalidArgument("the twelve-group read gave different tables from one read to the next");
  if (first.tables.front().tables().size() != inventory::kGroupCount)
    return Status::InvalidArgument("the twelve-group read gave " +
                                   std::to_string(first.tables.front().tables().size()) + " group tables");
  s->readAllTables = std::move(first.bytes);

  // The scan alone; the read starts with the same calls.
  st = Record(&s->scan, [&] {
    return s->recorded->scanForChanges() ? Status::InvalidArgument("scanForChanges saw a change") : Status::Ok();
  });
  if (!st.ok()) return Status::InvalidArgument("the scan: " + st.ToString());
  if (s->readAll.calls.size() <= s->scan.calls.size())
    return Status::InvalidArgument("the read makes fewer calls than the scan");
  for (size_t i = 0; i < s->scan.calls.size(); ++i)
    if (!SameCall(s->scan, i, s->readAll, i))
      return Status::InvalidArgument("call " + std::to_string(i) + " of the read is not the scan's");
  Describe("scanForChanges", s->scan);
  Describe("twelve-group read of one system", s->readAll);
  *out = std::move(s);
  return Status::Ok();
}

// True when `bytes` are the tables `expected` holds; the first tables seen
// (`expected` empty) are kept.
bool SameTables(std::string* expected, std::string& bytes) {
  if (expected->empty()) {
    expected->swap(bytes);
    return true;
  }
  return *expected == bytes;
}

// The recording of the read of 1,000 systems, made on first use (it takes as
// long as the read). Its tables are compared with the measured read's.
Status SpreadRecording() {
  Session& s = *g_session;
  if (s.spreadRecorded) return s.readSpread.failed ? Status::InvalidArgument(s.readSpread.failure) : Status::Ok();
  s.spreadRecorded = true;
  Tables recorded;
  Status st = Record(&s.readSpread, [&] { return Read(*s.recorded, s.spread, s.oneAttribute, &recorded); });
  if (st.ok() && !SameTables(&s.readSpreadTables, recorded.bytes))
    st = Status::InvalidArgument("the recorded read gave other tables than the measured one");
  if (!st.ok()) {
    s.readSpread.failed = true;
    s.readSpread.failure = "the read of 1,000 systems: " + st.ToString();
    return Status::InvalidArgument(s.readSpread.failure);
  }
  Describe("one attribute of 1,000 systems", s.readSpread);
  return Status::Ok();
}

// --- The measured side -----------------------------------------------------

// The read, each iteration with a new sink; the last iteration's tables are
// compared with the recorded read's (or kept when this read comes first).
void RunRead(benchmark::State& state, const discovery::TargetArray& targets,
             const std::vector<std::u16string>& requests, std::string* expected) {
  Session& s = *g_session;
  std::string last;
  for (auto _ : state) {
    Tables sink;
    const uint32_t rc = s.groups->getIt(targets, requests, &sink);
    if (rc != 0 || sink.tables.size() != targets.size()) {
      state.SkipWithError(("the read answered " + std::to_string(rc) + " with " + std::to_string(sink.tables.size()) +
                           " tables")
                              .c_str());
      break;
    }
    benchmark::DoNotOptimize(sink.bytes.data());
    last.swap(sink.bytes);
  }
  const size_t bytes = last.size();
  if (!state.error_occurred() && !SameTables(expected, last))
    state.SkipWithError("the read gave other tables than the recorded one");
  state.counters["systems"] = static_cast<double>(targets.size());
  state.counters["requests"] = static_cast<double>(requests.size());
  state.counters["table_bytes"] = static_cast<double>(bytes);
}

void BM_DmiGroups_ReadAllGroups(benchmark::State& state) {
  RunRead(state, g_session->oneSystem, g_session->allGroups, &g_session->readAllTables);
}

void BM_DmiGroups_ReadOneAttributeOf1000(benchmark::State& state) {
  RunRead(state, g_session->spread, g_session->oneAttribute, &g_session->readSpreadTables);
}

void BM_InventoryDb_ScanForChanges(benchmark::State& state) {
  Session& s = *g_session;
  for (auto _ : state) {
    if (s.groups->scanForChanges()) {
      state.SkipWithError("scanForChanges saw a change in an unchanged database");
      break;
    }
  }
  state.counters["machines_walked"] = kMachines;
}

// --- The baselines -----------------------------------------------------------

// Every recorded call in order, through the real BTRCALL with this program's
// position blocks and buffers.
void RunReplay(benchmark::State& state, const Recording& rec) {
  Session& s = *g_session;
  uint8_t data[kBufferSize];
  uint8_t key[kBufferSize];
  const char* keys = rec.keys.data();
  for (auto _ : state) {
    size_t differing = 0;
    for (const Call& c : rec.calls) {
      std::memcpy(key, keys + c.keyOffset, c.keySize);
      uint32_t length = c.dataLength;
      const uint16_t status = s.btrcall(c.operation, s.blocks[c.file].data(), data, &length, key, kKeyLength,
                                        c.keyNumber);
      differing += status != c.status;
    }
    if (differing != 0) {
      state.SkipWithError((std::to_string(differing) + " calls answered another status than in the read").c_str());
      break;
    }
    benchmark::DoNotOptimize(data);
  }
  state.counters["btrcalls"] = static_cast<double>(rec.calls.size());
}

void BM_BtrcallReplay_ReadAllGroups(benchmark::State& state) { RunReplay(state, g_session->readAll); }

void BM_BtrcallReplay_ReadOneAttributeOf1000(benchmark::State& state) {
  if (Status st = SpreadRecording(); !st.ok()) {
    state.SkipWithError(st.ToString().c_str());
    return;
  }
  RunReplay(state, g_session->readSpread);
}

void BM_BtrcallReplay_ScanForChanges(benchmark::State& state) {
  RunReplay(state, g_session->scan);
  state.counters["machines_walked"] = kMachines;
}

struct Entry {
  const char* measured;
  void (*measuredFn)(benchmark::State&);
  const char* baseline;
  void (*baselineFn)(benchmark::State&);
  bool long_;  // takes minutes per iteration
};

#define ORV_PAIR(m, b, long_) Entry{#m, &m, #b, &b, long_}
const Entry kEntries[] = {
    ORV_PAIR(BM_DmiGroups_ReadAllGroups, BM_BtrcallReplay_ReadAllGroups, false),
    ORV_PAIR(BM_DmiGroups_ReadOneAttributeOf1000, BM_BtrcallReplay_ReadOneAttributeOf1000, true),
    ORV_PAIR(BM_InventoryDb_ScanForChanges, BM_BtrcallReplay_ScanForChanges, false),
};
#undef ORV_PAIR

// The read of 1,000 systems takes minutes: its pair makes one iteration per
// repetition, and three repetitions (each side also runs one iteration of
// warm-up), so that a run stays within the better part of an hour.
constexpr int kLongRepetitions = 3;

void Register() {
  for (const Entry& e : kEntries) {
    for (auto [name, fn] : {std::pair{e.baseline, e.baselineFn}, std::pair{e.measured, e.measuredFn}}) {
      benchmark::internal::Benchmark* b =
          benchmark::RegisterBenchmark(name, fn)->UseRealTime()->Unit(benchmark::kMillisecond);
      if (e.long_) b->Iterations(1)->Repetitions(kLongRepetitions);
    }
  }
}

}  // namespace
}  // namespace orv::bench

int main(int argc, char** argv) {
  using namespace orv::bench;
  std::string format;
  if (!InitializeBench("inventory_bench", argc, argv, &format)) return 1;

  std::unique_ptr<Session> session;
  const orv::Status st = OpenSession(&session);
  if (!st.ok()) {
    session.reset();
    g_session = nullptr;
    return SetUpFailed("inventory_bench", st);
  }
  benchmark::AddCustomContext("record_manager", session->library + " (BTRCALL by ordinal 1)");
  benchmark::AddCustomContext("machines", std::to_string(kMachines));
  benchmark::AddCustomContext("machines_records", std::to_string(session->machineRecords));
  benchmark::AddCustomContext("values_records", std::to_string(session->valueRecords));
  benchmark::AddCustomContext("read_all_groups", "machine " + std::to_string(kOneSystem) + ", " +
                                                     std::to_string(session->readAll.calls.size()) + " calls, " +
                                                     std::to_string(session->readAllTables.size()) + " table bytes");
  Register();
  std::vector<RatioReporter::Pair> pairs;
  for (const Entry& e : kEntries) pairs.push_back({e.measured, e.baseline});
  RunWithRatios(format, std::move(pairs));
  g_session = nullptr;
  session.reset();
  return 0;
}
