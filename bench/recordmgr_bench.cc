// The record manager and the provider's inventory lookups against bare SQLite,
// in one run, on one made-up site of 10,000 machines:
//
//   BM_Btrcall_*    BTRCALL of the built record manager library (lib/libwbtrv32.so,
//                   loaded with platform::LoadLibrary and looked up as ordinal 1, as
//                   the provider does): Get Equal on MACHINES key 5 (machine +
//                   component type) and on VALUES key 2 (an address, text), Get
//                   Greater and Get Next on MACHINES key 0;
//   BM_Sqlite_*     the same lookup as one prepared SQLite statement on the same
//                   file (its own read-only connection): the query the keyed file
//                   runs for it, prepared once, the key's sort form bound and the
//                   statement stepped and reset per iteration, the record copied out;
//   BM_InventoryDb_MachineIdForAddress / BM_InventoryDb_ScanForChanges  the
//                   provider's InventoryDb over the same library and files;
//   BM_SqliteWalk_* the same sequence of index searches as those two, each a
//                   prepared SQLite point query;
//   BM_KeyedFileLog_* / BM_KeyedFileSqlite_*  KeyedFile itself (no BTRCALL) on
//                   a copy of MACHINES in each store (keyed_file.h): Get Equal on
//                   key 5 and Get Next on key 0, the file store against SQLite.
//
// The two sides of a pair use the same keys in the same order (a fixed list of
// machines drawn once). The site is generated once per process into a temporary
// folder, which is removed at the end. The ratios are printed at the end
// (RatioReporter). Tracing is off (the ORV_DEBUG_* variables are removed).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/bench_main.h"
#include "bench/ratio_reporter.h"
#include "inventory/inventory_db.h"
#include "landesk/recordmgr/btrieve.h"
#include "landesk/recordmgr/inventory_files.h"
#include "landesk/recordmgr/key_def.h"
#include "landesk/recordmgr/keyed_file.h"
#include "landesk/recordmgr/site_generator.h"
#include "platform/module.h"
#include "protocol/le.h"
#include "util/status.h"
#include "util/testing/scoped_temp_dir.h"

#ifndef ORV_RECORDMGR_LIB_DIR
#define ORV_RECORDMGR_LIB_DIR "lib"
#endif

namespace orv::bench {
namespace {

namespace rm = orv::recordmgr;

constexpr uint32_t kMachines = 10000;
constexpr uint64_t kSeed = 1;
constexpr size_t kKeyCount = 1024;         // machines drawn for the point lookups
constexpr uint32_t kAddressMachine = 5000;  // the walk of machineIdForAddress stops here
constexpr size_t kDataSize = 256;
constexpr size_t kKeySize = 256;


// A prepared statement, finalized at the end.
class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Status Prepare(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK)
      return Status::IoError("cannot prepare " + sql + ": " + sqlite3_errmsg(db));
    return Status::Ok();
  }
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// One keyed file opened read-only with SQLite, with the lookups the keyed file
// itself runs (keyed_file.cc): Get Equal `k = ?`, Get Greater `k > ?`, Get Next
// `(k, id) > (?, ?)`, each `ORDER BY k, id LIMIT 1`.
struct SqliteFile {
  sqlite3* db = nullptr;
  ~SqliteFile() { sqlite3_close(db); }

  Status Open(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      return Status::IoError("cannot open " + path);
    return Status::Ok();
  }
  static std::string Equal(int key) {
    const std::string k = "k" + std::to_string(key);
    return "SELECT id, data FROM records WHERE " + k + " = ?1 ORDER BY " + k + ", id LIMIT 1";
  }
  static std::string Greater(int key) {
    const std::string k = "k" + std::to_string(key);
    return "SELECT id, data FROM records WHERE " + k + " > ?1 ORDER BY " + k + ", id LIMIT 1";
  }
  // Also answers the record's key, so that the caller can hold the position.
  static std::string Next(int key) {
    const std::string k = "k" + std::to_string(key);
    return "SELECT id, data, " + k + " FROM records WHERE (" + k + ", id) > (?1, ?2) ORDER BY " + k + ", id LIMIT 1";
  }
};

// Steps a bound lookup, copies the record into `data` and resets the statement.
// True when there was a record.
inline bool StepCopy(sqlite3_stmt* st, uint8_t* data, int64_t* id = nullptr, std::string* key = nullptr) {
  bool found = false;
  if (sqlite3_step(st) == SQLITE_ROW) {
    const int size = sqlite3_column_bytes(st, 1);
    if (size > 0 && static_cast<size_t>(size) <= kDataSize) {
      std::memcpy(data, sqlite3_column_blob(st, 1), static_cast<size_t>(size));
      found = true;
    }
    if (id) *id = sqlite3_column_int64(st, 0);
    if (key) key->assign(static_cast<const char*>(sqlite3_column_blob(st, 2)),
                         static_cast<size_t>(sqlite3_column_bytes(st, 2)));
  }
  sqlite3_reset(st);
  return found;
}

inline void BindBlob(sqlite3_stmt* st, int index, const std::string& blob) {
  sqlite3_bind_blob(st, index, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
}

uint32_t U32At(const uint8_t* data, size_t offset) {
  uint32_t v = 0;
  protocol::ByteView(data, kDataSize).U32(offset, &v);
  return v;
}

// The lookups of one point-lookup pair: the key buffers BTRCALL is given and the
// sort forms SQLite is given, for the same keys in the same order.
struct Keys {
  int keyNumber = 0;
  std::vector<std::string> buffers;
  std::vector<std::string> sortForms;
};

// Everything the benchmarks share, made before the first one runs.
struct Session {
  orv::testing::ScopedTempDir dir{"orv-recordmgr-bench"};
  std::string machinesPath, valuesPath;
  platform::ModuleHandle module = nullptr;
  rm::BtrCallFn btrcall = nullptr;
  uint8_t machinesBlock[rm::kPositionBlockSize] = {};
  uint8_t valuesBlock[rm::kPositionBlockSize] = {};
  SqliteFile machines, values;
  Keys byMachineAndType;  // MACHINES key 5: (machine, 1), the machine's address item
  Keys byAddress;         // VALUES key 2: the machine's address text
  Keys byMachine;         // MACHINES key 0: the machine ID
  std::string address;    // of kAddressMachine
  std::unique_ptr<inventory::InventoryDb> db;
  int64_t machineRecords = 0, valueRecords = 0;
  // MACHINES copied into each store, opened as KeyedFiles.
  std::unique_ptr<rm::KeyedFile> machinesSqlite, machinesLog;

  ~Session() {
    db.reset();  // closes its files and stops the record manager
    if (module) platform::FreeLibrary(module);
  }
};

Session* g_session = nullptr;

Status Generate(const std::string& dir) {
  std::unique_ptr<rm::InventoryStore> store;
  Status st = rm::InventoryStore::Create(dir, &store);
  if (!st.ok()) return st;
  st = rm::GenerateSite(store.get(), kMachines, kSeed);
  if (!st.ok()) return st;
  st = store->machines().Count(&g_session->machineRecords);
  if (st.ok()) st = store->values().Count(&g_session->valueRecords);
  return st;
}

Status MakeKeys(const rm::KeyDef& def, std::vector<std::string> buffers, Keys* out) {
  out->keyNumber = def.number;
  for (std::string& b : buffers) {
    std::string sort;
    if (!def.EncodeFromBuffer(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &sort))
      return Status::InvalidArgument("a key buffer too short for key " + std::to_string(def.number));
    out->sortForms.push_back(std::move(sort));
    out->buffers.push_back(std::move(b));
  }
  return Status::Ok();
}

const rm::KeyDef* FindKey(const std::vector<rm::KeyDef>& keys, int number) {
  for (const rm::KeyDef& k : keys)
    if (k.number == number) return &k;
  return nullptr;
}

std::string LibraryPath() {
  const char* build = getenv("ORV_BUILD_DIR");
  return build ? std::string(build) + "/lib/libwbtrv32.so" : std::string(ORV_RECORDMGR_LIB_DIR) + "/libwbtrv32.so";
}

Status Open(const std::string& path, uint8_t* block) {
  std::vector<uint8_t> key(std::max<size_t>(path.size() + 1, kKeySize), 0);
  std::memcpy(key.data(), path.data(), path.size());
  uint8_t data[kDataSize];
  uint32_t length = 0;
  const uint16_t status = g_session->btrcall(rm::B_OPEN, block, data, &length, key.data(), 255, 0);
  if (status != rm::kStatusOk) return Status::IoError("B_OPEN " + path + ": status " + std::to_string(status));
  return Status::Ok();
}

// MACHINES in a file of each store, record for record in the order of key 0.
Status CopyMachines(Session* s, const std::string& dir) {
  std::unique_ptr<rm::KeyedFile> from;
  Status st = rm::KeyedFile::Open(s->machinesPath, &from);
  if (!st.ok()) return st;
  for (auto [store, name, out] : {std::tuple{rm::KeyedFile::Store::kSqlite, "machines-sqlite.dat", &s->machinesSqlite},
                                  std::tuple{rm::KeyedFile::Store::kLog, "machines-log.dat", &s->machinesLog}}) {
    st = rm::KeyedFile::Create(dir + name, from->record_length(), from->keys(), store, out);
    if (st.ok()) st = (*out)->Begin();
    rm::KeyedFile::Position pos;
    std::string record;
    Status walk = from->GetFirst(rm::kMachinesByMachine, &pos, &record);
    while (st.ok() && walk.ok()) {
      st = (*out)->Insert(record);
      walk = from->GetNext(&pos, &record);
    }
    if (st.ok()) st = (*out)->Commit();
    if (!st.ok()) return Status::IoError("copying MACHINES to " + std::string(name) + ": " + st.ToString());
  }
  return Status::Ok();
}

Status OpenSession(std::unique_ptr<Session>* out) {
  auto s = std::make_unique<Session>();
  g_session = s.get();
  if (s->dir.path().empty()) return Status::IoError("cannot make a temporary folder");
  const std::string dir = s->dir.path() + "/";
  const auto started = std::chrono::steady_clock::now();
  Status st = Generate(dir);
  if (!st.ok()) return Status::IoError("generating the site: " + st.ToString());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "recordmgr_bench: %u machines generated in %.1f s (%lld MACHINES records, %lld VALUES records)\n",
               kMachines, seconds, static_cast<long long>(s->machineRecords), static_cast<long long>(s->valueRecords));
  s->machinesPath = dir + rm::kMachinesFileName;
  s->valuesPath = dir + rm::kValuesFileName;

  const std::string library = LibraryPath();
  st = platform::LoadLibrary(library, &s->module);
  if (!st.ok()) return Status::IoError("loading " + library + ": " + st.ToString());
  s->btrcall = reinterpret_cast<rm::BtrCallFn>(platform::GetProcAddress(s->module, rm::kBtrCallOrdinal));
  if (!s->btrcall) return Status::IoError(library + " has no ordinal 1");
  st = Open(s->machinesPath, s->machinesBlock);
  if (st.ok()) st = Open(s->valuesPath, s->valuesBlock);
  if (st.ok()) st = s->machines.Open(s->machinesPath);
  if (st.ok()) st = s->values.Open(s->valuesPath);
  if (!st.ok()) return st;

  s->db = std::make_unique<inventory::InventoryDb>(dir, library);
  if (!s->db->usable()) return Status::IoError("InventoryDb cannot use " + dir);

  // The machines of the point lookups, and their addresses.
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> pick(1, kMachines);
  std::vector<std::string> byType, byAddress, byMachine;
  for (size_t i = 0; i < kKeyCount; ++i) {
    const uint32_t machine = pick(random);
    std::string address;
    if (!s->db->addressForMachineId(machine, &address))
      return Status::NotFound("machine " + std::to_string(machine) + " has no address");
    std::string k5(8, '\0'), k0(4, '\0'), k2(rm::kValueDescriptionSize, '\0');
    protocol::MutableByteView(k5.data(), k5.size()).PutU32(0, machine);
    protocol::MutableByteView(k5.data(), k5.size()).PutU32(4, rm::kAddressTypeId);
    protocol::MutableByteView(k0.data(), k0.size()).PutU32(0, machine);
    std::memcpy(k2.data(), address.data(), std::min(address.size(), k2.size() - 1));
    byType.push_back(std::move(k5));
    byMachine.push_back(std::move(k0));
    byAddress.push_back(std::move(k2));
  }
  const auto machineKeys = rm::MachinesKeys();
  const auto valueKeys = rm::ValuesKeys();
  const rm::KeyDef* key5 = FindKey(machineKeys, rm::kMachinesByComponentType);
  const rm::KeyDef* key0 = FindKey(machineKeys, rm::kMachinesByMachine);
  const rm::KeyDef* key2 = FindKey(valueKeys, rm::kValuesByDescription);
  if (!key5 || !key0 || !key2) return Status::InvalidArgument("the inventory files lack a key");
  st = MakeKeys(*key5, std::move(byType), &s->byMachineAndType);
  if (st.ok()) st = MakeKeys(*key0, std::move(byMachine), &s->byMachine);
  if (st.ok()) st = MakeKeys(*key2, std::move(byAddress), &s->byAddress);
  if (!st.ok()) return st;

  if (!s->db->addressForMachineId(kAddressMachine, &s->address))
    return Status::NotFound("machine " + std::to_string(kAddressMachine) + " has no address");
  if (s->db->machineIdForAddress(s->address) != kAddressMachine)
    return Status::InvalidArgument("machineIdForAddress does not find machine " + std::to_string(kAddressMachine));
  s->db->scanForChanges();  // the first walk sees the largest values grow; later ones see no change

  st = CopyMachines(s.get(), dir);
  if (!st.ok()) return st;
  *out = std::move(s);
  return Status::Ok();
}

// --- Point lookups --------------------------------------------------------

// BTRCALL Get Equal / Get Greater with each key in turn.
void RunBtrcall(benchmark::State& state, uint16_t operation, uint8_t* block, const Keys& keys) {
  Session& s = *g_session;
  uint8_t data[kDataSize];
  uint8_t key[kKeySize];
  size_t i = 0;
  for (auto _ : state) {
    const std::string& k = keys.buffers[i];
    std::memcpy(key, k.data(), k.size());
    uint32_t length = kDataSize;
    const uint16_t status = s.btrcall(operation, block, data, &length, key, 255, static_cast<int8_t>(keys.keyNumber));
    if (status != rm::kStatusOk) {
      state.SkipWithError(("BTRCALL status " + std::to_string(status)).c_str());
      break;
    }
    benchmark::DoNotOptimize(data);
    if (++i == keys.buffers.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// The same lookups as one prepared statement: bind, step, copy, reset.
void RunSqlite(benchmark::State& state, sqlite3* db, const std::string& sql, const Keys& keys) {
  Statement st;
  if (Status s = st.Prepare(db, sql); !s.ok()) {
    state.SkipWithError(s.ToString().c_str());
    return;
  }
  uint8_t data[kDataSize];
  size_t i = 0;
  for (auto _ : state) {
    BindBlob(st.get(), 1, keys.sortForms[i]);
    if (!StepCopy(st.get(), data)) {
      state.SkipWithError("no record");
      break;
    }
    benchmark::DoNotOptimize(data);
    if (++i == keys.sortForms.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Btrcall_GetEqual_MachinesKey5(benchmark::State& state) {
  RunBtrcall(state, rm::B_GET_EQUAL, g_session->machinesBlock, g_session->byMachineAndType);
}
void BM_Sqlite_GetEqual_MachinesKey5(benchmark::State& state) {
  RunSqlite(state, g_session->machines.db, SqliteFile::Equal(rm::kMachinesByComponentType),
            g_session->byMachineAndType);
}
// KeyedFile::GetEqual with each key in turn (the key buffer form).
void RunKeyedFileEqual(benchmark::State& state, rm::KeyedFile* file, const Keys& keys) {
  rm::KeyedFile::Position pos;
  std::string record;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& k = keys.buffers[i];
    const Status st = file->GetEqual(keys.keyNumber, reinterpret_cast<const uint8_t*>(k.data()), k.size(), &pos, &record);
    if (!st.ok()) {
      state.SkipWithError(st.ToString().c_str());
      break;
    }
    benchmark::DoNotOptimize(record);
    if (++i == keys.buffers.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// KeyedFile::GetNext along key 0, from the first record again at the end.
void RunKeyedFileNext(benchmark::State& state, rm::KeyedFile* file) {
  rm::KeyedFile::Position pos;
  std::string record;
  Status st = file->GetFirst(rm::kMachinesByMachine, &pos, &record);
  for (auto _ : state) {
    st = file->GetNext(&pos, &record);
    if (st.code() == Status::kNotFound) st = file->GetFirst(rm::kMachinesByMachine, &pos, &record);
    if (!st.ok()) {
      state.SkipWithError(st.ToString().c_str());
      break;
    }
    benchmark::DoNotOptimize(record);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_KeyedFileLog_GetEqual_MachinesKey5(benchmark::State& state) {
  RunKeyedFileEqual(state, g_session->machinesLog.get(), g_session->byMachineAndType);
}
void BM_KeyedFileSqlite_GetEqual_MachinesKey5(benchmark::State& state) {
  RunKeyedFileEqual(state, g_session->machinesSqlite.get(), g_session->byMachineAndType);
}
void BM_KeyedFileLog_GetNext_MachinesKey0(benchmark::State& state) {
  RunKeyedFileNext(state, g_session->machinesLog.get());
}
void BM_KeyedFileSqlite_GetNext_MachinesKey0(benchmark::State& state) {
  RunKeyedFileNext(state, g_session->machinesSqlite.get());
}

void BM_Btrcall_GetEqual_ValuesKey2(benchmark::State& state) {
  RunBtrcall(state, rm::B_GET_EQUAL, g_session->valuesBlock, g_session->byAddress);
}
void BM_Sqlite_GetEqual_ValuesKey2(benchmark::State& state) {
  RunSqlite(state, g_session->values.db, SqliteFile::Equal(rm::kValuesByDescription), g_session->byAddress);
}
void BM_Btrcall_GetGreater_MachinesKey0(benchmark::State& state) {
  RunBtrcall(state, rm::B_GET_GREATER, g_session->machinesBlock, g_session->byMachine);
}
void BM_Sqlite_GetGreater_MachinesKey0(benchmark::State& state) {
  RunSqlite(state, g_session->machines.db, SqliteFile::Greater(rm::kMachinesByMachine), g_session->byMachine);
}

// Get Next along MACHINES key 0 from the first record; at the end of the file the
// walk starts again with Get Greater than machine 0.
void BM_Btrcall_GetNext_MachinesKey0(benchmark::State& state) {
  Session& s = *g_session;
  uint8_t data[kDataSize];
  uint8_t key[kKeySize] = {};
  uint32_t length = kDataSize;
  const int8_t keyNumber = rm::kMachinesByMachine;
  uint16_t status = s.btrcall(rm::B_GET_GREATER, s.machinesBlock, data, &length, key, 255, keyNumber);
  for (auto _ : state) {
    length = kDataSize;
    status = s.btrcall(rm::B_GET_NEXT, s.machinesBlock, data, &length, key, 255, keyNumber);
    if (status == rm::kStatusEndOfFile) {
      std::memset(key, 0, sizeof key);
      length = kDataSize;
      status = s.btrcall(rm::B_GET_GREATER, s.machinesBlock, data, &length, key, 255, keyNumber);
    }
    if (status != rm::kStatusOk) {
      state.SkipWithError(("BTRCALL status " + std::to_string(status)).c_str());
      break;
    }
    benchmark::DoNotOptimize(data);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same walk, the caller holding the position (the key's sort form and the
// insertion number) and binding it to one prepared statement.
void BM_Sqlite_GetNext_MachinesKey0(benchmark::State& state) {
  Session& s = *g_session;
  Statement next;
  if (Status st = next.Prepare(s.machines.db, SqliteFile::Next(rm::kMachinesByMachine)); !st.ok()) {
    state.SkipWithError(st.ToString().c_str());
    return;
  }
  uint8_t data[kDataSize];
  std::string key;  // empty: before every key
  int64_t id = 0;
  for (auto _ : state) {
    BindBlob(next.get(), 1, key);
    sqlite3_bind_int64(next.get(), 2, id);
    std::string found;
    if (!StepCopy(next.get(), data, &id, &found)) {
      key.clear();
      id = 0;
      BindBlob(next.get(), 1, key);
      sqlite3_bind_int64(next.get(), 2, id);
      if (!StepCopy(next.get(), data, &id, &found)) {
        state.SkipWithError("no record");
        break;
      }
    }
    key.swap(found);
    benchmark::DoNotOptimize(data);
  }
  state.SetItemsProcessed(state.iterations());
}

// --- The provider's walks -------------------------------------------------

// InventoryDb::machineIdForAddress's searches as prepared statements: the VALUES
// record of the address (type 1 among equal texts), then machine after machine:
// Get Greater on MACHINES key 0, Get Equal on key 1 (machine, object).
class SqliteWalk {
 public:
  Status Prepare(Session& s) {
    Status st = valueByText_.Prepare(s.values.db, SqliteFile::Equal(rm::kValuesByDescription));
    if (st.ok()) st = valueNext_.Prepare(s.values.db, SqliteFile::Next(rm::kValuesByDescription));
    if (st.ok()) st = valueById_.Prepare(s.values.db, SqliteFile::Equal(rm::kValuesById));
    if (st.ok()) st = machineGreater_.Prepare(s.machines.db, SqliteFile::Greater(rm::kMachinesByMachine));
    if (st.ok()) st = machineItem_.Prepare(s.machines.db, SqliteFile::Equal(rm::kMachinesByComponent));
    if (st.ok()) st = machineAttribute_.Prepare(s.machines.db, SqliteFile::Equal(rm::kMachinesByAttributeType));
    return st;
  }

  uint32_t MachineIdForAddress(const std::string& address) {
    std::string sort = address;
    sort.push_back('\0');
    BindBlob(valueByText_.get(), 1, sort);
    int64_t id = 0;
    std::string key;
    // First the Get Equal, then Get Next while the text is the same.
    bool found = StepCopy(valueByText_.get(), data_, &id);
    key = sort;
    while (found && U32At(data_, 4) != rm::kAddressTypeId) {
      BindBlob(valueNext_.get(), 1, key);
      sqlite3_bind_int64(valueNext_.get(), 2, id);
      found = StepCopy(valueNext_.get(), data_, &id, &key) && key == sort;
    }
    if (!found) return 0;
    const uint32_t objectId = U32At(data_, 0);

    uint32_t machineId = 0;
    for (;;) {
      if (!MachineAfter(machineId)) return 0;
      const uint32_t next = U32At(data_, 0);
      if (next <= machineId) return 0;
      machineId = next;
      if (U32At(data_, 4) == objectId) return machineId;
      uint8_t k1[8];
      protocol::MutableByteView(k1, sizeof k1).PutU32(0, __builtin_bswap32(machineId));
      protocol::MutableByteView(k1, sizeof k1).PutU32(4, __builtin_bswap32(objectId));
      sqlite3_bind_blob(machineItem_.get(), 1, k1, sizeof k1, SQLITE_STATIC);
      if (StepCopy(machineItem_.get(), data_)) return machineId;
    }
  }

  // The largest values of attribute types 3 and 4 over every machine; true when one grew.
  bool ScanForChanges() {
    bool changed = false;
    uint32_t machineId = 0;
    while (MachineAfter(machineId)) {
      const uint32_t next = U32At(data_, 0);
      if (next <= machineId) break;
      machineId = next;
      if (ScanAttribute(machineId, 3, &largest3_)) changed = true;
      if (ScanAttribute(machineId, 4, &largest4_)) changed = true;
    }
    return changed;
  }

 private:
  bool MachineAfter(uint32_t machineId) {
    uint8_t k0[4];
    protocol::MutableByteView(k0, sizeof k0).PutU32(0, __builtin_bswap32(machineId));
    sqlite3_bind_blob(machineGreater_.get(), 1, k0, sizeof k0, SQLITE_STATIC);
    return StepCopy(machineGreater_.get(), data_);
  }
  bool ScanAttribute(uint32_t machineId, uint32_t type, int32_t* largest) {
    uint8_t k2[8];
    protocol::MutableByteView(k2, sizeof k2).PutU32(0, __builtin_bswap32(machineId));
    protocol::MutableByteView(k2, sizeof k2).PutU32(4, __builtin_bswap32(type));
    sqlite3_bind_blob(machineAttribute_.get(), 1, k2, sizeof k2, SQLITE_STATIC);
    if (!StepCopy(machineAttribute_.get(), data_)) return false;
    uint8_t v0[4];
    protocol::MutableByteView(v0, sizeof v0).PutU32(0, __builtin_bswap32(U32At(data_, 12)));
    sqlite3_bind_blob(valueById_.get(), 1, v0, sizeof v0, SQLITE_STATIC);
    if (!StepCopy(valueById_.get(), data_)) return false;
    const int32_t n = static_cast<int32_t>(std::strtol(reinterpret_cast<const char*>(data_ + 8), nullptr, 10));
    if (n <= *largest) return false;
    *largest = n;
    return true;
  }

  Statement valueByText_, valueNext_, valueById_, machineGreater_, machineItem_, machineAttribute_;
  uint8_t data_[kDataSize] = {};
  int32_t largest3_ = 0, largest4_ = 0;
};

void BM_InventoryDb_MachineIdForAddress(benchmark::State& state) {
  Session& s = *g_session;
  for (auto _ : state) {
    if (s.db->machineIdForAddress(s.address) != kAddressMachine) {
      state.SkipWithError("machineIdForAddress answered another machine");
      break;
    }
  }
  state.counters["machines_walked"] = kAddressMachine;
}

void BM_SqliteWalk_MachineIdForAddress(benchmark::State& state) {
  SqliteWalk walk;
  if (Status st = walk.Prepare(*g_session); !st.ok()) {
    state.SkipWithError(st.ToString().c_str());
    return;
  }
  for (auto _ : state) {
    if (walk.MachineIdForAddress(g_session->address) != kAddressMachine) {
      state.SkipWithError("the walk answered another machine");
      break;
    }
  }
  state.counters["machines_walked"] = kAddressMachine;
}

void BM_InventoryDb_ScanForChanges(benchmark::State& state) {
  Session& s = *g_session;
  for (auto _ : state) {
    if (s.db->scanForChanges()) {
      state.SkipWithError("scanForChanges saw a change in an unchanged database");
      break;
    }
  }
  state.counters["machines_walked"] = kMachines;
}

void BM_SqliteWalk_ScanForChanges(benchmark::State& state) {
  SqliteWalk walk;
  if (Status st = walk.Prepare(*g_session); !st.ok()) {
    state.SkipWithError(st.ToString().c_str());
    return;
  }
  if (!walk.ScanForChanges()) {  // the first walk finds the largest values
    state.SkipWithError("the first walk found no attribute values");
    return;
  }
  for (auto _ : state) {
    if (walk.ScanForChanges()) {
      state.SkipWithError("the walk saw a change in an unchanged database");
      break;
    }
  }
  state.counters["machines_walked"] = kMachines;
}

struct Entry {
  const char* measured;
  void (*measuredFn)(benchmark::State&);
  const char* baseline;
  void (*baselineFn)(benchmark::State&);
  benchmark::TimeUnit unit;
  bool walk;  // one of InventoryDb's walks over the machines
};

#define ORV_PAIR(m, b, unit, walk) Entry{#m, &m, #b, &b, unit, walk}
const Entry kEntries[] = {
    ORV_PAIR(BM_Btrcall_GetEqual_MachinesKey5, BM_Sqlite_GetEqual_MachinesKey5, benchmark::kMicrosecond, false),
    ORV_PAIR(BM_Btrcall_GetEqual_ValuesKey2, BM_Sqlite_GetEqual_ValuesKey2, benchmark::kMicrosecond, false),
    ORV_PAIR(BM_Btrcall_GetGreater_MachinesKey0, BM_Sqlite_GetGreater_MachinesKey0, benchmark::kMicrosecond, false),
    ORV_PAIR(BM_Btrcall_GetNext_MachinesKey0, BM_Sqlite_GetNext_MachinesKey0, benchmark::kMicrosecond, false),
    ORV_PAIR(BM_KeyedFileLog_GetEqual_MachinesKey5, BM_KeyedFileSqlite_GetEqual_MachinesKey5, benchmark::kMicrosecond,
             false),
    ORV_PAIR(BM_KeyedFileLog_GetNext_MachinesKey0, BM_KeyedFileSqlite_GetNext_MachinesKey0, benchmark::kMicrosecond,
             false),
    ORV_PAIR(BM_InventoryDb_MachineIdForAddress, BM_SqliteWalk_MachineIdForAddress, benchmark::kMillisecond, true),
    ORV_PAIR(BM_InventoryDb_ScanForChanges, BM_SqliteWalk_ScanForChanges, benchmark::kMillisecond, true),
};
#undef ORV_PAIR

// A walk takes tens to hundreds of milliseconds: one or a few iterations make a
// repetition, so the walks run for at least 0.1 s each (after 0.1 s of warm-up)
// to keep the whole run short; the point lookups take the run's settings.
void Register() {
  for (const Entry& e : kEntries) {
    for (auto [name, fn] : {std::pair{e.baseline, e.baselineFn}, std::pair{e.measured, e.measuredFn}}) {
      benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, fn)->UseRealTime()->Unit(e.unit);
      if (e.walk) b->MinTime(0.1)->MinWarmUpTime(0.1);
    }
  }
}

}  // namespace
}  // namespace orv::bench

int main(int argc, char** argv) {
  using namespace orv::bench;
  std::string format;
  if (!InitializeBench("recordmgr_bench", argc, argv, &format)) return 1;

  std::unique_ptr<Session> session;
  const orv::Status st = OpenSession(&session);
  if (!st.ok()) {
    g_session = nullptr;
    return SetUpFailed("recordmgr_bench", st);
  }
  benchmark::AddCustomContext("record_manager", LibraryPath() + " (BTRCALL by ordinal 1)");
  benchmark::AddCustomContext("machines", std::to_string(kMachines));
  benchmark::AddCustomContext("machines_records", std::to_string(session->machineRecords));
  benchmark::AddCustomContext("values_records", std::to_string(session->valueRecords));
  Register();
  std::vector<RatioReporter::Pair> pairs;
  for (const Entry& e : kEntries) pairs.push_back({e.measured, e.baseline});
  RunWithRatios(format, std::move(pairs));
  g_session = nullptr;
  session.reset();
  return 0;
}
