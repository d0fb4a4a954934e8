/*
 * Turns identifier store headers and records into bytes and reads them back. The writers append to
 * a caller's string, and the size functions choose a text or count form by the same limits as the
 * writers, so EncodeIdStore can reserve the whole buffer first. IdStoreReader moves one position
 * through the bytes: ReadHeader must run first on a whole file, and each ReadRecord then continues
 * where the last successful read stopped.
 */
#include "protocol/id_store.h"

#include <utility>

namespace orv::protocol {

using namespace id_store;

namespace {

constexpr size_t kShortHeaderSize = kCount.end();
constexpr size_t kLongHeaderSize = kLongCountValue.end();
// Fixed fields of a record around its texts: index key; kind, id, type.
constexpr size_t kRecordFixedSize = 4 + 2 + 4 + 4;
static_assert(kMinRecordSize == kRecordFixedSize + 2, "two empty texts take a byte each");

// Appends `v` in little-endian order.
template <typename T>
void Put(T v, std::string* out) {
  const size_t at = out->size();
  out->resize(at + sizeof(T));
  MutableByteView(out->data(), out->size()).Write(at, v);
}

// The limits decide the form: 254 characters give the byte FE, 255 give FF FF 00, and 0xFFFE
// already takes the 4-byte form because Text rejects that value as a 2-byte length.
void PutText(const std::string& text, std::string* out) {
  const size_t n = text.size();
  if (n < kLongText) {
    Put(static_cast<uint8_t>(n), out);
  } else if (n < kUnusedTextLength) {
    Put(kLongText, out);
    Put(static_cast<uint16_t>(n), out);
  } else {
    Put(kLongText, out);
    Put(kLongerText, out);
    Put(static_cast<uint32_t>(n), out);
  }
  out->append(text);
}

}  // namespace

size_t IdStoreHeaderSize(uint32_t count) { return count < kLongCount ? kShortHeaderSize : kLongHeaderSize; }

size_t IdStoreTextSize(size_t length) {
  if (length < kLongText) return 1 + length;
  if (length < kUnusedTextLength) return 1 + 2 + length;
  return 1 + 2 + 4 + length;
}

size_t IdStoreRecordSize(const IdStoreRecord& record) {
  return kRecordFixedSize + IdStoreTextSize(record.name.size()) + IdStoreTextSize(record.address.size());
}

void AppendIdStoreHeader(const IdStoreHeader& header, std::string* out) {
  const size_t at = out->size();
  out->resize(at + IdStoreHeaderSize(header.count));
  // The view is made after the resize, which may move the string's bytes, and starts at `at`
  // because the field offsets count from the header's first byte.
  const MutableByteView h = MutableByteView(out->data(), out->size()).From(at);
  kNextId.Put(h, header.nextId);
  kKind.Put(h, header.kind);
  if (header.count < kLongCount) {
    kCount.Put(h, static_cast<uint16_t>(header.count));
  } else {
    kCount.Put(h, kLongCount);
    kLongCountValue.Put(h, header.count);
  }
}

void AppendIdStoreRecord(const IdStoreRecord& record, std::string* out) {
  Put(record.indexKey, out);
  PutText(record.name, out);
  PutText(record.address, out);
  Put(record.kind, out);
  Put(record.id, out);
  Put(record.type, out);
}

std::string EncodeIdStore(uint32_t nextId, uint32_t kind, std::span<const IdStoreRecord> records) {
  const IdStoreHeader header{nextId, kind, static_cast<uint32_t>(records.size())};
  size_t size = IdStoreHeaderSize(header.count);
  for (const IdStoreRecord& r : records) size += IdStoreRecordSize(r);
  std::string out;
  out.reserve(size);
  AppendIdStoreHeader(header, &out);
  for (const IdStoreRecord& r : records) AppendIdStoreRecord(r, &out);
  return out;
}

template <typename T>
bool IdStoreReader::Take(T* v) {
  if (!file_.Read(pos_, v)) return false;
  pos_ += sizeof(T);
  return true;
}

IdStoreRead IdStoreReader::ReadHeader(IdStoreHeader* out) {
  // Stops at the first field the bytes end in.
  auto read = [this](const auto& field, auto* v) {
    if (field.Get(file_, v)) return true;
    // Fields are read by fixed offset without moving pos_, so a failure has to set it here.
    pos_ = field.offset;
    return false;
  };
  uint16_t count = 0;
  if (!read(kNextId, &out->nextId) || !read(kKind, &out->kind) || !read(kCount, &count))
    return IdStoreRead::kEndsEarly;
  if (count == kLongCount) {
    if (!read(kLongCountValue, &out->count)) return IdStoreRead::kEndsEarly;
    pos_ = kLongHeaderSize;
  } else {
    out->count = count;
    pos_ = kShortHeaderSize;
  }
  return IdStoreRead::kOk;
}

IdStoreRead IdStoreReader::Text(std::string* out) {
  uint8_t shortLength = 0;
  if (!Take(&shortLength)) return IdStoreRead::kEndsEarly;
  uint32_t n = shortLength;
  if (shortLength == kLongText) {
    uint16_t mid = 0;
    if (!Take(&mid)) return IdStoreRead::kEndsEarly;
    if (mid == kUnusedTextLength) return IdStoreRead::kBadTextLength;
    n = mid;
    // Here n already holds 0xFFFF from `mid`; a successful Take replaces it with the 4-byte
    // length.
    if (mid == kLongerText && !Take(&n)) return IdStoreRead::kEndsEarly;
  }
  // Checked before the assign, so a length of 0xFFFFFFFF with few bytes behind it fails without
  // allocating.
  if (!file_.Contains(pos_, n)) return IdStoreRead::kEndsEarly;
  out->assign(reinterpret_cast<const char*>(file_.data()) + pos_, n);
  pos_ += n;
  return IdStoreRead::kOk;
}

IdStoreRead IdStoreReader::ReadRecord(IdStoreRecord* out) {
  const size_t start = pos_;
  // Fields collect in a local record, and `out` is assigned only once the last one has been read.
  IdStoreRecord r;
  // This starting value is what a failed read of the index key returns, since Text has not run by
  // then.
  IdStoreRead result = IdStoreRead::kEndsEarly;
  if (Take(&r.indexKey) && (result = Text(&r.name)) == IdStoreRead::kOk &&
      (result = Text(&r.address)) == IdStoreRead::kOk) {
    result = Take(&r.kind) && Take(&r.id) && Take(&r.type) ? IdStoreRead::kOk : IdStoreRead::kEndsEarly;
  }
  if (result != IdStoreRead::kOk) {
    pos_ = start;
    return result;
  }
  *out = std::move(r);
  return IdStoreRead::kOk;
}

}  // namespace orv::protocol
