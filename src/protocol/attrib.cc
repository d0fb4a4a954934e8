/*
 * Turns typed values into little-endian byte records and back, and packs such records behind a
 * 16-byte head. An encoder starts a record with Head, appends the value and passes it to Finish,
 * which fills in the length once it is known. Decoding narrows the view at each level: a detail
 * record is cut out of the block, each value record out of the detail record, and each value is
 * read within its own record. A wrong length or count therefore ends in kOutOfRange instead of
 * reading a neighbour's bytes.
 */
#include "protocol/attrib.h"

#include <cstring>

#include "protocol/ids.h"
#include "protocol/strings.h"

namespace orv::protocol {
namespace {

// Appends a little-endian unsigned number to `out`.
template <typename T>
void Append(std::string* out, T v) {
  // Shifting the value, not copying its memory, gives the same bytes on any host: a uint16 0x1234
  // becomes 34 12.
  for (size_t i = 0; i < sizeof(T); ++i) out->push_back(static_cast<char>(static_cast<uint8_t>(v >> (8 * i))));
}

// The record is not valid until Finish has replaced the zero length, which has to happen after the
// value is appended.
std::string Head(uint32_t attributeID, uint32_t type) {
  std::string out;
  Append<uint32_t>(&out, 0);  // length, patched by Finish
  Append<uint32_t>(&out, attributeID);
  Append<uint32_t>(&out, type);
  return out;
}

// Overwrites the first four bytes with the total size, head included, so `record` must have begun
// with Head. A ULONG record is 12 + 4 = 16 bytes and starts 10 00 00 00.
std::string Finish(std::string record) {
  const uint32_t len = static_cast<uint32_t>(record.size());
  for (size_t i = 0; i < 4; ++i) record[i] = static_cast<char>(static_cast<uint8_t>(len >> (8 * i)));
  return record;
}

// The offset reported is where the record starts, not where the failing field lies.
Status Outside(const char* what, size_t offset) {
  return Status::OutOfRange(std::string(what) + " at offset " + std::to_string(offset) + " reaches outside its bounds");
}

}  // namespace

std::string EncodeULongValue(uint32_t attributeID, uint32_t value) {
  std::string r = Head(attributeID, ORV_ULONG);
  Append<uint32_t>(&r, value);
  return Finish(std::move(r));
}

std::string EncodeStringValue(uint32_t attributeID, std::u16string_view text) {
  return Finish(Head(attributeID, ORV_STRING) + EncodeCountedString(text));
}

// The result is an ordinary ORV_STRING record; nothing in it tells that the text came in as 8-bit.
std::string EncodeAnsiStringValue(uint32_t attributeID, std::string_view text) {
  return EncodeStringValue(attributeID, AnsiToUtf16(text));
}

std::string EncodeOctetValue(uint32_t attributeID, std::string_view octets) {
  std::string r = Head(attributeID, ORV_OCTET);
  Append<uint32_t>(&r, static_cast<uint32_t>(octets.size()));
  r.append(octets);
  return Finish(std::move(r));
}

// Reads just the member that belongs to `type`; `length` and `known` are ignored.
std::string EncodeAttribValue(const AttribValue& v) {
  std::string r = Head(v.attributeID, v.type);
  switch (v.type) {
    case ORV_ULONG: Append<uint32_t>(&r, static_cast<uint32_t>(v.number)); break;
    case ORV_UCHAR: Append<uint8_t>(&r, static_cast<uint8_t>(v.number)); break;
    case ORV_USHORT: Append<uint16_t>(&r, static_cast<uint16_t>(v.number)); break;
    case ORV_QUAD: Append<uint64_t>(&r, v.number); break;
    case ORV_FLOAT: {
      // Narrowed to 32 bits, so a double without an exact float form comes back rounded.
      float f = static_cast<float>(v.real);
      uint32_t bits;
      // Copies the bit pattern; converting the number instead would lose its fraction. 1.5 becomes
      // 0x3FC00000.
      std::memcpy(&bits, &f, sizeof bits);
      Append<uint32_t>(&r, bits);
      break;
    }
    case ORV_DOUBLE: {
      uint64_t bits;
      std::memcpy(&bits, &v.real, sizeof bits);
      Append<uint64_t>(&r, bits);
      break;
    }
    case ORV_STRING: r += EncodeCountedString(v.text); break;
    case ORV_OCTET:
      Append<uint32_t>(&r, static_cast<uint32_t>(v.bytes.size()));
      r += v.bytes;
      break;
    case ORV_DATETIME: {
      // The record stores no character count for a date-time, so the text must be exactly
      // kDateTimeSize long: cut first, then padded with blanks.
      std::string dt = v.bytes.substr(0, kDateTimeSize);
      dt.resize(kDateTimeSize, ' ');
      r += dt;
      break;
    }
    default: break;
  }
  return Finish(std::move(r));
}

Status DecodeAttribValue(ByteView base, size_t offset, AttribValue* out) {
  *out = AttribValue();
  // The head must be known to lie in `base` before its fields are read.
  if (!base.Contains(offset, attrib::kHeadSize)) return Outside("attribute value record", offset);
  const ByteView head = base.From(offset);
  attrib::kLen.Get(head, &out->length);
  attrib::kAttributeId.Get(head, &out->attributeID);
  attrib::kType.Get(head, &out->type);
  // The lower limit also matters to DecodeDetailRecord, which steps by this length: at 12 or more,
  // each step moves forward.
  if (out->length < attrib::kHeadSize || !base.Contains(offset, out->length))
    return Status::OutOfRange("attribute value record at offset " + std::to_string(offset) + " has length " +
                              std::to_string(out->length) + ", outside its bounds");
  // The value must lie within the record itself.
  const ByteView rec = base.Sub(offset, out->length);
  if (!DecodeTypedValue(rec, attrib::kValueOffset, out->type, out))
    return Outside("value of the attribute value record", offset);
  return Status::Ok();
}

// Sets `known` and the member for `type` but clears no other, so the caller passes a fresh
// AttribValue. After a false return the value members mean nothing.
bool DecodeTypedValue(ByteView base, size_t v, uint32_t type, AttribValue* out) {
  out->known = false;
  bool ok = true;
  switch (type) {
    case ORV_ULONG: {
      uint32_t x = 0;
      ok = base.U32(v, &x);
      out->number = x;
      break;
    }
    case ORV_UCHAR: {
      uint8_t x = 0;
      ok = base.U8(v, &x);
      out->number = x;
      break;
    }
    case ORV_USHORT: {
      uint16_t x = 0;
      ok = base.U16(v, &x);
      out->number = x;
      break;
    }
    case ORV_QUAD: ok = base.U64(v, &out->number); break;
    case ORV_FLOAT: {
      float f = 0;
      ok = base.Read(v, &f);
      out->real = f;
      break;
    }
    case ORV_DOUBLE: ok = base.Read(v, &out->real); break;
    case ORV_STRING: {
      CountedString s;
      ok = ReadCountedString(base, v, &s);
      if (ok) out->text = s.text();
      break;
    }
    case ORV_OCTET: {
      uint32_t n = 0;
      // The count is read first and then checked against the bytes left, so a count of 0xFFFFFFFF
      // is refused before anything is copied.
      ok = base.U32(v, &n) && base.Contains(v + 4, n);
      if (ok) out->bytes.assign(reinterpret_cast<const char*>(base.data() + v + 4), n);
      break;
    }
    case ORV_DATETIME: ok = ReadDateTime(base, v, &out->bytes); break;
    // Counts as success with `known` false, so a reader can step over such a record by its length.
    default: return true;  // an undefined type: nothing to decode
  }
  out->known = ok;
  return ok;
}

// Takes the bytes unchecked; each call must pass exactly one whole record, or the count no longer
// matches the values.
void DetailRecordBuilder::Add(std::string_view valueRecord) {
  values_.append(valueRecord);
  ++count_;
}

// Computes the head from the current state and changes nothing, so it may be called again after
// further Add calls.
std::string DetailRecordBuilder::Finish() const {
  std::string out;
  Append<uint32_t>(&out, length());
  Append<uint32_t>(&out, id_);
  Append<uint32_t>(&out, count_);
  Append<uint32_t>(&out, detail::kHeadSize);
  out += values_;
  return out;
}

Status DecodeDetailRecord(ByteView base, size_t offset, DetailRecord* out) {
  *out = DetailRecord();
  if (!base.Contains(offset, detail::kHeadSize)) return Outside("detail record", offset);
  const ByteView head = base.From(offset);
  detail::kLen.Get(head, &out->length);
  detail::kId.Get(head, &out->id);
  detail::kNumValues.Get(head, &out->count);
  detail::kFirstValue.Get(head, &out->firstValueOffset);
  if (out->length < detail::kHeadSize || !base.Contains(offset, out->length))
    return Status::OutOfRange("detail record at offset " + std::to_string(offset) + " has length " +
                              std::to_string(out->length) + ", outside its bounds");
  // Positions from here on count from the start of the detail record.
  const ByteView rec = base.Sub(offset, out->length);
  // Starts where the record says its first value lies, not at a fixed 16.
  size_t pos = out->firstValueOffset;
  // The count is not used to reserve memory. Each value uses up at least 12 bytes of `rec`, so a
  // count that is too large fails as soon as the position leaves the record.
  for (uint32_t i = 0; i < out->count; ++i) {
    AttribValue v;
    Status s = DecodeAttribValue(rec, pos, &v);
    // On failure `out` keeps the head and the values decoded so far.
    if (!s.ok()) return s;
    pos += v.length;
    out->values.push_back(std::move(v));
  }
  return Status::Ok();
}

}  // namespace orv::protocol
