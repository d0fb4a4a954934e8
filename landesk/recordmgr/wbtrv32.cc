// The record manager library "wbtrv32.dll" (libwbtrv32.so): BTRCALL, exported by
// name and as ordinal 1 (wbtrv32.def), answered by one process-wide RecordManager.
#include <cstdint>

#include "landesk/recordmgr/btrieve.h"
#include "landesk/recordmgr/record_manager.h"
#include "platform/export.h"

namespace {

// Destroyed when the library is unloaded, which closes every file still open.
orv::recordmgr::RecordManager& Manager() {
  static orv::recordmgr::RecordManager manager;
  return manager;
}

}  // namespace

ORV_EXPORT uint16_t ORV_WINAPI BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                            void* keyBuffer, uint8_t keyLength, int8_t keyNumber) {
  return Manager().Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
}
