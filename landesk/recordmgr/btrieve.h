// The record manager's single entry point as its callers see it: the function
// type BTRCALL has, its operation codes, its statuses and the size of the
// position block a caller keeps for each open file.
//
// The library "wbtrv32.dll" (wbtrv32.so / libwbtrv32.so on this host) exports
// BTRCALL by name and as ordinal 1. The caller owns every buffer; the record
// manager keeps its own state for an open file in the caller's position block
// and holds no pointer into it between calls.
#ifndef ORV_LANDESK_RECORDMGR_BTRIEVE_H_
#define ORV_LANDESK_RECORDMGR_BTRIEVE_H_

#include <cstdint>

#include "util/calling_convention.h"

namespace orv::recordmgr {

// BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber)
//   positionBlock: kPositionBlockSize bytes, owned by the caller, one per open file.
//   dataLength:    in: the size of dataBuffer; out: the number of bytes returned.
//   keyBuffer:     the key to look for; on success the key of the record reached.
//   keyLength:     the size of keyBuffer (255: "large enough").
//   keyNumber:     the key (index) the operation uses.
// Answers a status (kStatus*). The Windows API's calling convention, as a
// system library's entry has it (__stdcall on 32-bit Windows: the callee pops
// its seven arguments, `ret $0x1c`).
using BtrCallFn = uint16_t(ORV_WINAPI*)(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                               void* keyBuffer, uint8_t keyLength, int8_t keyNumber);

// The ordinal BTRCALL is listed under in the library's OrvOrdinals table.
inline constexpr uint32_t kBtrCallOrdinal = 1;

inline constexpr uint32_t kPositionBlockSize = 128;

// Operation codes.
inline constexpr uint16_t B_OPEN = 0;         // keyBuffer: the file's NUL-terminated path
inline constexpr uint16_t B_CLOSE = 1;
inline constexpr uint16_t B_GET_EQUAL = 5;    // the first record whose key equals keyBuffer
inline constexpr uint16_t B_GET_NEXT = 6;     // the record after the current one in key order
inline constexpr uint16_t B_GET_GREATER = 8;  // the first record whose key is greater than keyBuffer
inline constexpr uint16_t B_STOP = 25;        // closes every file
inline constexpr uint16_t B_VERSION = 26;     // data: major uint16, minor uint16, revision letter

// Statuses.
inline constexpr uint16_t kStatusOk = 0;
inline constexpr uint16_t kStatusInvalidOperation = 1;
inline constexpr uint16_t kStatusIoError = 2;
inline constexpr uint16_t kStatusFileNotOpen = 3;
inline constexpr uint16_t kStatusKeyNotFound = 4;
inline constexpr uint16_t kStatusInvalidKeyNumber = 6;
inline constexpr uint16_t kStatusDifferentKeyNumber = 7;   // Get Next with another key than the position's
inline constexpr uint16_t kStatusInvalidPositioning = 8;   // Get Next without a current record
inline constexpr uint16_t kStatusEndOfFile = 9;
inline constexpr uint16_t kStatusInvalidFileName = 11;
inline constexpr uint16_t kStatusFileNotFound = 12;
inline constexpr uint16_t kStatusInactive = 20;
inline constexpr uint16_t kStatusKeyBufferTooShort = 21;
inline constexpr uint16_t kStatusDataBufferTooShort = 22;
inline constexpr uint16_t kStatusNotAKeyedFile = 30;

// The data B_VERSION returns: major (uint16 LE), minor (uint16 LE), revision letter.
inline constexpr uint32_t kVersionDataLength = 5;

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_BTRIEVE_H_
