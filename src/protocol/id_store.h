// The identifier store file format: the bytes of "LDgroup.orv" and
// "LDsystem.orv", in which the topology stores (src/discovery/ld_topo.h) keep
// their nodes so that group and system IDs stay the same across restarts.
//
// Little-endian, with nothing beyond these fields:
//
//   header   next ID (4), kind (4), count (2; or 0xFFFF, then the count in 4)
//   records  count times: index key (4, the ID), name (counted text),
//            address (counted text), kind (2), id (4), type (4)
//
// A counted text is its length, then its 8-bit characters without terminator.
// The length has one of three forms:
//
//   0 to 254           1 byte
//   255 to 0xFFFD      0xFF, then 2 bytes
//   0xFFFE and above   0xFF, then 0xFFFF in 2 bytes, then 4 bytes
//
// The 2-byte length 0xFFFE is never written and a reader rejects it; a longer
// form holding a short length is read as written. A group store of "Sales"
// (ID 1) and "R&D" (ID 2), next ID 3:
//
//   03 00 00 00  01 00 00 00  02 00                        next ID 3, kind 1, 2 records
//   02 00 00 00  03 52 26 44  00  01 00  02 00 00 00  04 00 00 00
//   01 00 00 00  05 53 61 6c 65 73  00  01 00  01 00 00 00  04 00 00 00
//
// What the fields mean, the order of the records and what a store makes of a
// damaged file belong to the store.
#ifndef ORV_PROTOCOL_ID_STORE_H_
#define ORV_PROTOCOL_ID_STORE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/le.h"

namespace orv::protocol {

// Header fields, relative to the file's first byte.
namespace id_store {
inline constexpr Field<uint32_t> kNextId{0};
inline constexpr Field<uint32_t> kKind{4};
inline constexpr Field<uint16_t> kCount{8};
inline constexpr Field<uint32_t> kLongCountValue{10};  // present when kCount holds kLongCount
inline constexpr uint16_t kLongCount = 0xFFFF;

// The escapes of a counted text's length.
inline constexpr uint8_t kLongText = 0xFF;        // a 2-byte length follows
inline constexpr uint16_t kLongerText = 0xFFFF;   // as the 2-byte length: a 4-byte length follows
inline constexpr uint16_t kUnusedTextLength = 0xFFFE;  // as the 2-byte length: never written

// The smallest record: index key, two empty texts, kind, id, type.
inline constexpr size_t kMinRecordSize = 4 + 1 + 1 + 2 + 4 + 4;
}  // namespace id_store

struct IdStoreHeader {
  uint32_t nextId = 0;
  uint32_t kind = 0;
  uint32_t count = 0;
};

struct IdStoreRecord {
  uint32_t indexKey = 0;
  std::string name;
  std::string address;
  uint16_t kind = 0;
  uint32_t id = 0;
  uint32_t type = 0;
};

// Bytes the header takes for `count` records (10, or 14 from 0xFFFF records on).
size_t IdStoreHeaderSize(uint32_t count);
// Bytes a counted text of `length` characters takes, its length included.
size_t IdStoreTextSize(size_t length);
// Bytes the record takes.
size_t IdStoreRecordSize(const IdStoreRecord& record);

// Append the header or one record to `out`. Texts of 4 GiB and more cannot be
// written (they do not occur in a console); their length is cut to 32 bits.
void AppendIdStoreHeader(const IdStoreHeader& header, std::string* out);
void AppendIdStoreRecord(const IdStoreRecord& record, std::string* out);
// A whole file: the header (its count is the number of records), then the
// records in the order given, built in one buffer reserved to its exact size.
std::string EncodeIdStore(uint32_t nextId, uint32_t kind, std::span<const IdStoreRecord> records);

// What a read found.
enum class IdStoreRead {
  kOk,
  kEndsEarly,      // the bytes end inside the item
  kBadTextLength,  // a counted text's length has the form that is never written
};

// Reads a file's header, then its records one at a time. Every read is checked
// against the bytes there are; no count or length from the file is trusted
// further than that.
class IdStoreReader {
 public:
  explicit IdStoreReader(ByteView file) : file_(file) {}

  // Where the next read starts.
  size_t position() const { return pos_; }
  // Bytes from position() to the end.
  size_t left() const { return file_.size() - pos_; }
  // The most records the bytes left can hold, which bounds what a count read
  // from the file may make a reader reserve.
  size_t MostRecordsLeft() const { return left() / id_store::kMinRecordSize; }

  // The header, from the file's first byte; position() is then after it.
  // kEndsEarly when the bytes end inside it: the fields before the one they
  // end in are stored in `out` (the others keep their values) and position()
  // is where that field starts.
  IdStoreRead ReadHeader(IdStoreHeader* out);
  // One whole record, from position(). kEndsEarly or kBadTextLength leave `out`
  // unchanged and position() at the record's start.
  IdStoreRead ReadRecord(IdStoreRecord* out);

 private:
  template <typename T>
  bool Take(T* v);
  IdStoreRead Text(std::string* out);

  ByteView file_;
  size_t pos_ = 0;
};

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_ID_STORE_H_
