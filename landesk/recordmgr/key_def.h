// KeyDef: how one key (index) of a keyed file is made from a record.
//
// A key is a list of segments. An unsigned segment is a little-endian unsigned
// integer of 1, 2, 4 or 8 bytes at an offset of the record; it compares
// numerically. A text segment is a field of `length` bytes holding NUL-terminated
// text; it compares byte by byte up to its NUL only (the bytes after the NUL, or
// none when the field is full, do not count).
//
// A key appears in two forms:
//  - the key buffer form, what callers of the record manager pass and get back:
//    the segments' fields back to back in segment order, `Size()` bytes;
//  - the sort form (EncodeFromRecord / EncodeFromBuffer), a byte string whose
//    memcmp order is the key order: unsigned segments big-endian, text segments as
//    their text followed by one NUL. The keyed file stores and indexes this form.
#ifndef ORV_LANDESK_RECORDMGR_KEY_DEF_H_
#define ORV_LANDESK_RECORDMGR_KEY_DEF_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/status.h"

namespace orv::recordmgr {

struct KeySegment {
  enum class Type : uint8_t { kUnsigned = 0, kText = 1 };
  Type type = Type::kUnsigned;
  uint32_t offset = 0;  // in the record
  uint32_t length = 4;  // 1, 2, 4 or 8 for kUnsigned; the field size for kText

  static KeySegment Unsigned(uint32_t offset, uint32_t length) { return {Type::kUnsigned, offset, length}; }
  static KeySegment Text(uint32_t offset, uint32_t length) { return {Type::kText, offset, length}; }
};

struct KeyDef {
  int number = 0;  // the key number callers pass, 0 to 118
  std::vector<KeySegment> segments;
  bool duplicates = true;  // records with equal keys allowed (kept in insertion order)

  // The size of the key buffer form.
  uint32_t Size() const;
  // Ok when the segments are well formed and lie inside a record of `recordLength` bytes.
  Status Validate(uint32_t recordLength) const;

  // The sort form of the key of `record` (which holds at least the record length).
  std::string EncodeFromRecord(std::string_view record) const;
  // The same into `out` (replacing what it held), for callers that reuse one buffer.
  void EncodeFromRecord(std::string_view record, std::string* out) const;
  // The sort form of a key given in key buffer form. `buffer` holds `size` bytes;
  // a text segment is read up to its NUL or its field's end, and nothing after a
  // final text segment's NUL is read. False when the buffer is shorter than a
  // segment it must read.
  bool EncodeFromBuffer(const uint8_t* buffer, size_t size, std::string* out) const;
  // The key buffer form of the key of `record`: Size() bytes written to `out`.
  void ExtractToBuffer(std::string_view record, uint8_t* out) const;
};

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_KEY_DEF_H_
