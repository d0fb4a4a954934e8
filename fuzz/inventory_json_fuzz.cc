// ldinv's JSON import: an inventory in its JSON form added to the record
// manager's three files. An import either adds everything or nothing; a
// machine it added reads back.
//
// The files are made once per process in a scratch folder and made afresh
// every so many imports, so that they stay small.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "landesk/recordmgr/inventory_files.h"
#include "landesk/recordmgr/inventory_json.h"

namespace {

using orv::recordmgr::InventoryStore;

constexpr int kImportsPerStore = 100;

std::unique_ptr<InventoryStore> g_store;
int g_imports = 0;
int g_generation = 0;

InventoryStore* Store() {
  if (!g_store || g_imports >= kImportsPerStore) {
    g_store.reset();
    g_imports = 0;
    const std::string dir = orv::fuzz::ScratchDir() + "/inventory-" + std::to_string(g_generation++);
    if (!InventoryStore::Create(dir, &g_store).ok()) std::abort();
  }
  return g_store.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InventoryStore* store = Store();
  std::vector<uint32_t> before;
  if (!store->MachineIds(&before).ok()) std::abort();
  const orv::Status s = orv::recordmgr::ImportJson(store, std::string(reinterpret_cast<const char*>(data), size));
  ++g_imports;
  std::vector<uint32_t> after;
  if (!store->MachineIds(&after).ok()) std::abort();
  if (!s.ok() && after != before) std::abort();  // a failed import adds nothing
  // The machines this import added read back (both lists are in ascending order).
  std::vector<uint32_t> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  for (uint32_t id : added) {
    orv::recordmgr::MachineView m;
    if (!orv::recordmgr::ReadMachine(store, id, &m).ok()) std::abort();
  }
  return 0;
}
