// The controls of the stand-in record manager fake_wbtrv32, which the inventory
// tests load in place of wbtrv32.dll. It keeps the three inventory files in
// memory (a test fills them), answers BTRCALL (ordinal 1) for the seven
// operations the provider uses, and writes one line per call to a log:
//   "<OPERATION> <target> key <n> -> <status>"
// where the target is the path for OPEN, the file name of the position block's
// file (the file last opened on it, opened or not) for the others, or "-".
// A key length other than 255 adds " keylength <n>".
#ifndef ORV_INVENTORY_TESTDATA_FAKE_WBTRV32_H_
#define ORV_INVENTORY_TESTDATA_FAKE_WBTRV32_H_

#include <cstdint>

extern "C" {
// Forgets files, records, settings and the log.
using FakeBtrResetFn = void (*)();
// The status of the version call (0 answers version 6.15 'E').
using FakeBtrSetVersionStatusFn = void (*)(uint16_t status);
// Opening a path that ends in `fileName` answers `status`.
using FakeBtrFailOpenFn = void (*)(const char* fileName, uint16_t status);
using FakeBtrAddMachineFn = void (*)(uint32_t machineID, uint32_t componentID, uint32_t componentType,
                                     uint32_t attributeID, uint32_t attributeType);
using FakeBtrAddTypeFn = void (*)(uint32_t typeID, uint32_t typeOfType, const char* description);
// Adds a value, or replaces the one of the same object ID.
using FakeBtrAddValueFn = void (*)(uint32_t objectID, uint32_t typeID, const char* description);
// The log so far (valid until the next control call) and clearing it.
using FakeBtrCallsFn = const char* (*)();
using FakeBtrClearCallsFn = void (*)();
}

#endif  // ORV_INVENTORY_TESTDATA_FAKE_WBTRV32_H_
