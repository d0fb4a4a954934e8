// A record manager library for inventory_bench (build/bench/btrcall_recorder.so):
// BTRCALL, exported by name and as ordinal 1 as wbtrv32 does, hands every call
// to the function the benchmark installs with BtrcallRecorderInstall. The
// benchmark's function writes the call down and passes it on to the real
// record manager, so that an InventoryDb constructed on this library's path
// shows the benchmark every call a read makes. Without an installed function
// every call answers 20 (the record manager is not running).
#include <cstdint>

#include "landesk/recordmgr/btrieve.h"
#include "platform/export.h"
#include "platform/module.h"

namespace {

orv::recordmgr::BtrCallFn g_target = nullptr;

}  // namespace

// Installs `target` (null: none). Called before the library's BTRCALL is used,
// on the thread that then uses it.
ORV_EXPORT void BtrcallRecorderInstall(orv::recordmgr::BtrCallFn target) { g_target = target; }

ORV_EXPORT uint16_t BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                            void* keyBuffer, uint8_t keyLength, int8_t keyNumber) {
  if (g_target == nullptr) return orv::recordmgr::kStatusInactive;
  return g_target(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
}

ORV_EXPORT_TABLE const OrvOrdinalEntry OrvOrdinals[] = {
    {orv::recordmgr::kBtrCallOrdinal, "BTRCALL"},
    {0, nullptr},
};
