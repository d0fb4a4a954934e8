// The bytes of the file store (log_store.h), little-endian throughout; the
// format is described byte by byte in docs/recordmgr.md ("File format").
//
//   header   "ORVKEYED", u16 version 1, u16 segment count S, u32 record length,
//            S segments of 8 bytes (u8 key number, u8 type, u8 flags, u8 0,
//            u16 offset, u16 length), u32 CRC-32 of everything before it
//   commit   "ORVC", u32 record count N (1 or more), u32 CRC-32 of the first
//            8 bytes and the records, N records of the record length
//
// The decoders take bytes read from a file that anyone may have written: they
// check every field and never read outside the bytes given.
#ifndef ORV_LANDESK_RECORDMGR_LOG_FORMAT_H_
#define ORV_LANDESK_RECORDMGR_LOG_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "landesk/recordmgr/key_def.h"
#include "util/status.h"

namespace orv::recordmgr::logformat {

constexpr std::string_view kMagic{"ORVKEYED", 8};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderFixedSize = 16;  // before the segments
constexpr size_t kSegmentSize = 8;
constexpr size_t kCommitHeaderSize = 12;
constexpr std::string_view kCommitMark{"ORVC", 4};
constexpr uint8_t kFlagDuplicates = 0x01;

// CRC-32 (the polynomial of zip and Ethernet) of `data`, continuing `crc`.
uint32_t Crc32(std::string_view data, uint32_t crc = 0);

// Whether `firstBytes` begin as a file of this store.
bool HasMagic(std::string_view firstBytes);

// The header of a file with these records and keys (the keys' segments in order).
std::string EncodeHeader(uint32_t recordLength, const std::vector<KeyDef>& keys);
// Reads the header at the start of `bytes`: its size, the record length and the
// keys (each key's segments lie together; the keys in the order written).
// InvalidArgument when the bytes do not begin with a whole, intact header. The
// definition itself is checked by the caller (KeyDef::Validate).
Status DecodeHeader(std::string_view bytes, size_t* headerSize, uint32_t* recordLength, std::vector<KeyDef>* keys);

// One commit of `records` (whole records of `recordLength` bytes, at least one).
std::string EncodeCommit(std::string_view records, uint32_t recordLength);
// Reads the commit at the start of `bytes`: its size and its records. False when
// the bytes do not begin with a whole commit whose checksum holds (the end of
// what was committed: nothing, a commit still being written, or a torn one).
bool DecodeCommit(std::string_view bytes, uint32_t recordLength, size_t* size, std::string_view* records);

}  // namespace orv::recordmgr::logformat

#endif  // ORV_LANDESK_RECORDMGR_LOG_FORMAT_H_
