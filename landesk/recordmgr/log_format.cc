/*
 * Turns a keyed file's definition and its commits into bytes and back. The encoders append
 * little-endian fields to a string and seal them with Crc32; the decoders check lengths and
 * checksum before they hand out keys or records. A reader decodes the header first, then one
 * commit after another, each starting where the size just returned says the last one ended.
 */
#include "landesk/recordmgr/log_format.h"

#include <array>

#include "protocol/le.h"

namespace orv::recordmgr::logformat {

namespace {

// Entry i is byte i after eight shift steps of the bit-reversed CRC-32 polynomial, so Crc32 can
// take a whole byte at a time. For 128, seven shifts leave 1 and the eighth gives 0xEDB88320.
std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

const std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xff));
  out->push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

uint32_t Crc32(std::string_view data, uint32_t crc) {
  // Undoes the inversion of the previous call's result, so Crc32(b, Crc32(a)) equals the checksum
  // of a followed by b.
  crc = ~crc;
  for (unsigned char b : data) crc = kCrcTable[(crc ^ b) & 0xff] ^ (crc >> 8);
  return ~crc;
}

bool HasMagic(std::string_view firstBytes) { return firstBytes.substr(0, kMagic.size()) == kMagic; }

std::string EncodeHeader(uint32_t recordLength, const std::vector<KeyDef>& keys) {
  std::string out(kMagic);
  size_t segments = 0;
  for (const KeyDef& k : keys) segments += k.segments.size();
  PutU16(&out, kVersion);
  PutU16(&out, static_cast<uint16_t>(segments));
  PutU32(&out, recordLength);
  for (const KeyDef& k : keys) {
    for (const KeySegment& s : k.segments) {
      out.push_back(static_cast<char>(k.number));
      out.push_back(static_cast<char>(s.type == KeySegment::Type::kText ? 1 : 0));
      out.push_back(static_cast<char>(k.duplicates ? kFlagDuplicates : 0));
      out.push_back('\0');
      PutU16(&out, static_cast<uint16_t>(s.offset));
      PutU16(&out, static_cast<uint16_t>(s.length));
    }
  }
  // Computed before PutU32 appends to out, so it covers everything but itself. One key of one
  // segment gives 16 + 8 + 4 = 28 bytes.
  PutU32(&out, Crc32(out));
  return out;
}

Status DecodeHeader(std::string_view bytes, size_t* headerSize, uint32_t* recordLength, std::vector<KeyDef>* keys) {
  const Status bad = Status::InvalidArgument("not the header of a keyed file");
  protocol::ByteView v(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint16_t version = 0, count = 0;
  uint32_t length = 0;
  if (!HasMagic(bytes) || !v.U16(8, &version) || !v.U16(10, &count) || !v.U32(12, &length)) return bad;
  if (version != kVersion || count == 0) return bad;
  const size_t size = kHeaderFixedSize + count * kSegmentSize + 4;
  uint32_t crc = 0;
  // The checksum is tested before any segment is read. The read at size - 4 also proves that the
  // whole header is present.
  if (!v.U32(size - 4, &crc) || crc != Crc32(bytes.substr(0, size - 4))) return bad;
  // From here on a failure leaves keys cleared or partly filled; headerSize and recordLength are
  // set only on success.
  keys->clear();
  std::vector<int> seen;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kHeaderFixedSize + i * kSegmentSize;
    uint8_t number = 0, type = 0, flags = 0, reserved = 0;
    uint16_t offset = 0, segLength = 0;
    if (!v.U8(at, &number) || !v.U8(at + 1, &type) || !v.U8(at + 2, &flags) || !v.U8(at + 3, &reserved) ||
        !v.U16(at + 4, &offset) || !v.U16(at + 6, &segLength)) {
      return bad;
    }
    if (type > 1 || (flags & ~kFlagDuplicates) != 0 || reserved != 0) return bad;
    const bool duplicates = (flags & kFlagDuplicates) != 0;
    // A new number starts a new key. Numbers 1, 1, 2 give two keys, the first with two segments;
    // 1, 2, 1 is refused, as key 1 would be split.
    if (keys->empty() || keys->back().number != number) {
      for (int n : seen) {
        if (n == number) return bad;  // a key's segments lie together
      }
      seen.push_back(number);
      keys->push_back(KeyDef{number, {}, duplicates});
    } else if (keys->back().duplicates != duplicates) {
      return bad;
    }
    keys->back().segments.push_back(
        KeySegment{type == 1 ? KeySegment::Type::kText : KeySegment::Type::kUnsigned, offset, segLength});
  }
  *headerSize = size;
  *recordLength = length;
  return Status::Ok();
}

std::string EncodeCommit(std::string_view records, uint32_t recordLength) {
  std::string out(kCommitMark);
  PutU32(&out, static_cast<uint32_t>(records.size() / recordLength));
  // At this point out holds just the mark and the count, so the checksum covers those 8 bytes and
  // then the records.
  PutU32(&out, Crc32(records, Crc32(out)));
  out.append(records);
  return out;
}

bool DecodeCommit(std::string_view bytes, uint32_t recordLength, size_t* size, std::string_view* records) {
  protocol::ByteView v(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint32_t count = 0, crc = 0;
  if (recordLength == 0 || bytes.substr(0, kCommitMark.size()) != kCommitMark || !v.U32(4, &count) ||
      !v.U32(8, &crc) || count == 0) {
    return false;
  }
  // 64 bits hold the largest product of two 32-bit numbers. The subtraction below cannot wrap,
  // since reading the checksum at offset 8 needed 12 bytes.
  const uint64_t body = static_cast<uint64_t>(count) * recordLength;
  if (body > bytes.size() - kCommitHeaderSize) return false;
  // A view into bytes, handed out without a copy: it lasts only as long as the caller's buffer.
  const std::string_view data = bytes.substr(kCommitHeaderSize, static_cast<size_t>(body));
  if (Crc32(data, Crc32(bytes.substr(0, 8))) != crc) return false;
  *size = kCommitHeaderSize + static_cast<size_t>(body);
  *records = data;
  return true;
}

}  // namespace orv::recordmgr::logformat
