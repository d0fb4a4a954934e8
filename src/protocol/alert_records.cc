/*
 * Splits an alert's bytes into its fields, and builds byte records for typed values, for lists of
 * labelled values and for the enumeration of alert types. An encoded value enters a list through
 * CookedListBuilder::Add, which copies it in as it is, behind its label and description. Records
 * in both the list and the enumeration link by offsets counted from a start that can lie before
 * the buffer being built, so a base is added to each buffer position. The first record sits in the
 * fixed head and later ones are appended, and a last record's next offset stays zero.
 */
#include "protocol/alert_records.h"

#include <algorithm>

#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::protocol {
namespace {

namespace cooked = layout::alert::cooked;
namespace element = layout::alert::element;
namespace cv = layout::alert::cooked_value;
namespace tr = layout::alert::type_rec;

// A value record of `size` bytes holding `type`; the value is written at 4.
std::string ValueRecord(uint32_t type, uint32_t size) {
  // The zero fill matters: a value narrower than its record, such as a USHORT in a fixed-size one,
  // leaves the bytes after it zero.
  std::string rec(size, '\0');
  cv::kType.Put(MutableByteView(rec.data(), rec.size()), type);
  return rec;
}

// The view covers the string's present bytes; an append may move them, so callers take a new view
// after growing the string.
MutableByteView View(std::string* s) { return MutableByteView(s->data(), s->size()); }

}  // namespace

// Malformed input is no error: reading stops at the first field that is too short or runs past the
// end, and the fields before it are returned.
std::vector<AmsField> ReadAmsFields(ByteView alert) {
  std::vector<AmsField> fields;
  uint8_t countByte = 0;
  if (!alert.U8(0, &countByte)) return fields;
  // The count is signed, so a count byte of 0x80 or more is negative and yields no fields.
  const int count = static_cast<int8_t>(countByte);
  size_t pos = 1;
  for (int i = 0; i < count; ++i) {
    uint8_t len = 0;
    // The length covers the payload and the two-byte id after it, but not itself. With pos 1 and
    // len 5 the payload is bytes 2 to 4, the id bytes 5 and 6, and the next field starts at 7.
    if (!alert.U8(pos, &len) || len < 2 || !alert.Contains(pos + 1, len)) break;
    AmsField f;
    f.payload = alert.Sub(pos + 1, len - 2u);
    alert.U16(pos + 1 + len - 2, &f.id);
    fields.push_back(f);
    pos += 1u + len;
  }
  return fields;
}

std::string AmsPayloadText(ByteView payload) {
  const auto* begin = reinterpret_cast<const char*>(payload.data());
  if (!begin) return std::string();
  // Text ends at the first NUL, or takes the whole payload when there is none.
  const auto* end = std::find(begin, begin + payload.size(), '\0');
  return std::string(begin, end);
}

std::string EncodeCookedValue(const AttribValue& value) {
  std::string rec;
  switch (value.type) {
    case ORV_ULONG:
      rec = ValueRecord(value.type, cv::kFixedKindSize);
      View(&rec).PutU32(cv::kValue, static_cast<uint32_t>(value.number));
      break;
    case ORV_USHORT:
      rec = ValueRecord(value.type, cv::kFixedKindSize);
      View(&rec).PutU16(cv::kValue, static_cast<uint16_t>(value.number));
      break;
    case ORV_QUAD:
      rec = ValueRecord(value.type, cv::kFixedKindSize);
      View(&rec).PutU64(cv::kValue, value.number);
      break;
    case ORV_FLOAT:
      rec = ValueRecord(value.type, cv::kFixedKindSize);
      View(&rec).Write(cv::kValue, static_cast<float>(value.real));
      break;
    case ORV_DOUBLE:
      rec = ValueRecord(value.type, cv::kFixedKindSize);
      View(&rec).Write(cv::kValue, value.real);
      break;
    case ORV_UCHAR:
      rec = ValueRecord(value.type, cv::kUCharSize);
      View(&rec).PutU8(cv::kValue, static_cast<uint8_t>(value.number));
      break;
    case ORV_DATETIME: {
      rec = ValueRecord(value.type, cv::kFixedKindSize);
      std::string text = value.bytes.substr(0, kDateTimeSize);
      // Shorter text is padded with spaces and longer text was cut above, so exactly kDateTimeSize
      // bytes are written.
      text.resize(kDateTimeSize, ' ');
      View(&rec).PutBytes(cv::kValue, text.data(), text.size());
      break;
    }
    case ORV_STRING: {
      const std::string counted = EncodeCountedString(value.text);
      rec = ValueRecord(value.type, cv::kStringBaseSize + static_cast<uint32_t>(counted.size()));
      View(&rec).PutBytes(cv::kValue, counted.data(), counted.size());
      break;
    }
    case ORV_OCTET: {
      const auto n = static_cast<uint32_t>(value.bytes.size());
      rec = ValueRecord(value.type, cv::kOctetBaseSize + n);
      cv::kOctetCount.Put(View(&rec), n);
      View(&rec).PutBytes(cv::kOctets, value.bytes.data(), n);
      break;
    }
    // Any other type gets a record of the type alone, with no value.
    default: rec = ValueRecord(value.type, cv::kType.kWidth); break;
  }
  return rec;
}

std::string EncodeCookedUShort(uint16_t value) {
  AttribValue v;
  v.type = ORV_USHORT;
  v.number = value;
  return EncodeCookedValue(v);
}

std::string EncodeCookedString(std::u16string_view text) {
  AttribValue v;
  v.type = ORV_STRING;
  v.text = std::u16string(text);
  return EncodeCookedValue(v);
}

std::string EncodeCookedOctets(std::string_view octets) {
  AttribValue v;
  v.type = ORV_OCTET;
  v.bytes = std::string(octets);
  return EncodeCookedValue(v);
}

std::string EncodeCookedDateTime(std::string_view text) {
  AttribValue v;
  v.type = ORV_DATETIME;
  v.bytes = std::string(text);
  return EncodeCookedValue(v);
}

CookedListBuilder::CookedListBuilder(uint32_t listOffset)
    : listOffset_(listOffset), lastRecord_(cooked::kFirstElement), bytes_(cooked::kHeadSize, '\0') {
  // A list with nothing added already has a valid length, that of its head.
  cooked::kLength.Put(View(&bytes_), cooked::kHeadSize);
}

bool CookedListBuilder::Add(std::u16string_view label, std::u16string_view description,
                            std::string_view valueRecord, uint32_t hint) {
  // A refused element leaves the list unchanged; the limit keeps count_ from wrapping to 0.
  if (count_ == UINT16_MAX) return false;
  size_t record = cooked::kFirstElement;  // the first element's record is in the head
  if (count_ > 0) {
    record = bytes_.size();
    bytes_.append(element::kSize, '\0');
    // Links the previous element to this one: with listOffset_ 100 and a new record at position
    // 60, its next offset becomes 160.
    element::kNext.Put(View(&bytes_).From(lastRecord_), listOffset_ + static_cast<uint32_t>(record));
  }
  // Reads the size at each call, so it must be called just before the append whose start it gives.
  const auto at = [&] { return listOffset_ + static_cast<uint32_t>(bytes_.size()); };
  uint32_t labelAt = at();
  bytes_ += EncodeCountedString(label);
  uint32_t descriptionAt = at();
  bytes_ += EncodeCountedString(description);
  uint32_t valueAt = at();
  bytes_.append(valueRecord);
  // Taken only after the last append, since an earlier view could point at memory the string has
  // given up.
  const MutableByteView rec = View(&bytes_).From(record);
  element::kLabel.Put(rec, labelAt);
  element::kDescription.Put(rec, descriptionAt);
  element::kValue.Put(rec, valueAt);
  element::kHint.Put(rec, hint);
  lastRecord_ = record;
  ++count_;
  // Length and count are brought up to date on each Add, so the bytes are a complete list after
  // any call.
  cooked::kLength.Put(View(&bytes_), static_cast<uint32_t>(bytes_.size()));
  cooked::kCount.Put(View(&bytes_), count_);
  return true;
}

std::string EncodeEnumerateBody(const std::vector<AlertTypeRecord>& records) {
  namespace en = layout::alert::enumerate;
  // Positions in `out` are offsets from the subfunction block less kBodyStart.
  std::string out(en::kFixedSize - layout::kBodyStart, '\0');
  const auto base = [](size_t pos) { return static_cast<uint32_t>(pos + layout::kBodyStart); };
  View(&out).PutU32(en::kNumAlerts.offset - layout::kBodyStart, static_cast<uint32_t>(records.size()));
  size_t previous = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const AlertTypeRecord& r = records[i];
    // The first record's space is part of the fixed size, so it is present, zeroed, even when
    // there are no records.
    size_t record = en::kFirstRecord - layout::kBodyStart;
    if (i > 0) {
      record = out.size();
      out.append(tr::kSize, '\0');
      tr::kNext.Put(View(&out).From(previous), base(record));
    }
    const uint32_t architectureAt = base(out.size());
    out += EncodeCountedString(r.architecture);
    const uint32_t uidAt = base(out.size());
    out += EncodeCountedString(r.uid);
    const uint32_t labelAt = base(out.size());
    out += EncodeCountedString(r.label);
    const MutableByteView rec = View(&out).From(record);
    // The length counts the record and its three strings, also for the first record, whose own
    // bytes lie in the fixed part.
    tr::kLen.Put(rec, tr::kSize + CountedStringSizeOf(r.architecture) + CountedStringSizeOf(r.uid) +
                          CountedStringSizeOf(r.label));
    tr::kFlags.Put(rec, r.flags);
    tr::kArchitecture.Put(rec, architectureAt);
    tr::kUID.Put(rec, uidAt);
    tr::kLabel.Put(rec, labelAt);
    previous = record;
  }
  return out;
}

}  // namespace orv::protocol
