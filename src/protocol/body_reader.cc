/*
 * Reads values out of one subfunction block and appends them to a list as labelled fields, failing
 * with OutOfRange when a read would leave its bounds. Positions count from the start of the block.
 * A Span marks the record that a fixed field must lie in, whereas strings and lists reached
 * through an offset need only lie in the block. Strings converted to UTF-8 draw on one budget kept
 * for the life of the reader, so earlier calls reduce what later ones may use.
 */
#include "protocol/body_reader.h"

#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::protocol::internal {
namespace {

// Compares n with the room left instead of adding pos + n, which could wrap. The test of pos
// against s.end must come first, or the subtraction would wrap too. In [16, 48), 8 bytes at 40 fit
// and 9 do not.
bool Inside(Span s, uint64_t pos, uint64_t n) { return pos >= s.begin && pos <= s.end && n <= s.end - pos; }

Status Outside(const char* what, uint64_t pos, uint64_t n, Span s) {
  return Status::OutOfRange(std::string(what) + ": " + std::to_string(n) + " bytes at offset " + std::to_string(pos) +
                            " reach outside [" + std::to_string(s.begin) + ", " + std::to_string(s.end) + ")");
}

// Replaces control and non-ASCII bytes with '?', one for one, so that the length is kept and a
// stray newline cannot split a dump line.
std::string PrintableDateTime(const std::string& raw) {
  std::string out = raw;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  return out;
}

}  // namespace

BodyField NumberField(const char* label, uint64_t value, uint8_t bits) {
  BodyField f;
  f.label = label;
  f.kind = FieldKind::kNumber;
  f.number = value;
  f.bits = bits;
  return f;
}

BodyField HexField(const char* label, uint64_t value) {
  BodyField f = NumberField(label, value);
  f.kind = FieldKind::kHex;
  return f;
}

BodyField RecordField(const char* label, uint32_t index) {
  BodyField f = NumberField(label, index);
  f.kind = FieldKind::kRecord;
  return f;
}

// Offsets may point many fields at the same string, so a small block could expand into a huge
// amount of text. The budget caps the total in UTF-16 units: a block of 100 bytes may yield 65636.
BodyReader::BodyReader(ByteView sub) : sub_(sub), textBudget_(uint64_t{sub.size()} + 65536) {}

// Turns a length claimed by the data into a span that later reads are checked against. The length
// must cover the record's fixed part, so that its fixed fields fit, and must stay inside the
// enclosing span. On failure *out is left alone.
Status BodyReader::RecordSpan(Span within, uint64_t pos, uint64_t len, uint64_t minLen, const char* what,
                              Span* out) const {
  if (len < minLen)
    return Status::OutOfRange(std::string(what) + " at offset " + std::to_string(pos) + " has length " +
                              std::to_string(len) + ", less than its " + std::to_string(minLen) + " fixed bytes");
  if (!Inside(within, pos, len)) return Outside(what, pos, len, within);
  *out = Span{pos, pos + len};
  return Status::Ok();
}

Status BodyReader::U16(Span s, uint64_t pos, const char* what, uint16_t* v) const {
  // The span test keeps the read inside its record, and the read itself checks the block. U32 and
  // U64 work the same way.
  if (!Inside(s, pos, 2) || !sub_.U16(pos, v)) return Outside(what, pos, 2, s);
  return Status::Ok();
}

Status BodyReader::U32(Span s, uint64_t pos, const char* what, uint32_t* v) const {
  if (!Inside(s, pos, 4) || !sub_.U32(pos, v)) return Outside(what, pos, 4, s);
  return Status::Ok();
}

Status BodyReader::U64(Span s, uint64_t pos, const char* what, uint64_t* v) const {
  if (!Inside(s, pos, 8) || !sub_.U64(pos, v)) return Outside(what, pos, 8, s);
  return Status::Ok();
}

Status BodyReader::Number(Fields* out, Span s, uint64_t pos, const char* label, uint32_t* value) const {
  uint32_t v = 0;
  ORV_RETURN_IF_ERROR(U32(s, pos, label, &v));
  out->push_back(NumberField(label, v));
  // Callers that need the number for a later step, such as a list count, pass a pointer; the
  // others pass null.
  if (value) *value = v;
  return Status::Ok();
}

Status BodyReader::Number16(Fields* out, Span s, uint64_t pos, const char* label) const {
  uint16_t v = 0;
  ORV_RETURN_IF_ERROR(U16(s, pos, label, &v));
  out->push_back(NumberField(label, v, 16));
  return Status::Ok();
}

Status BodyReader::Number64(Fields* out, Span s, uint64_t pos, const char* label) const {
  uint64_t v = 0;
  ORV_RETURN_IF_ERROR(U64(s, pos, label, &v));
  out->push_back(NumberField(label, v, 64));
  return Status::Ok();
}

Status BodyReader::Hex(Fields* out, Span s, uint64_t pos, const char* label, uint32_t* value) const {
  uint32_t v = 0;
  ORV_RETURN_IF_ERROR(U32(s, pos, label, &v));
  out->push_back(HexField(label, v));
  if (value) *value = v;
  return Status::Ok();
}

// Tests before subtracting, because the unsigned budget would wrap to a huge value. A refused
// charge leaves it unchanged.
Status BodyReader::Charge(size_t units, const char* label) {
  if (units > textBudget_)
    return Status::OutOfRange(std::string(label) + ": the strings of the body exceed the size of the block");
  textBudget_ -= units;
  return Status::Ok();
}

Status BodyReader::TextAt(uint64_t pos, const char* label, BodyField* f, uint64_t* size) {
  CountedString cs;
  if (pos > sub_.size() || !ReadCountedString(sub_, pos, &cs)) {
    uint32_t count = 0;
    // Fetches the count for the message alone; the result needs no check because the call is
    // failing already.
    sub_.U32(pos, &count);
    return Status::OutOfRange(std::string(label) + ": counted string at offset " + std::to_string(pos) +
                              " (count " + std::to_string(count) + ") reaches outside the subfunction block");
  }
  // Charged before the conversion, so a string over the budget is never converted.
  ORV_RETURN_IF_ERROR(Charge(cs.count, label));
  f->label = label;
  // A string with count 0 is shown as absent, just like one whose offset is 0.
  f->kind = cs.count == 0 ? FieldKind::kAbsentText : FieldKind::kText;
  f->text = Utf16ToUtf8(cs.text());
  if (size) *size = cs.size();
  return Status::Ok();
}

// The offset slot must lie in the span, but the string is looked up at base + offset in the whole
// block and may stand outside the record. With base 100 and offset 40 it is read at 140. Offset 0
// means no string, and a field is still appended to show that.
Status BodyReader::Str(Fields* out, Span s, uint64_t pos, uint64_t base, const char* label) {
  uint32_t offset = 0;
  ORV_RETURN_IF_ERROR(U32(s, pos, label, &offset));
  BodyField f;
  f.label = label;
  f.kind = FieldKind::kAbsentText;
  if (offset != 0) ORV_RETURN_IF_ERROR(TextAt(base + offset, label, &f));
  out->push_back(std::move(f));
  return Status::Ok();
}

Status BodyReader::Password(Fields* out, Span s, uint64_t pos, uint64_t base, const char* label) const {
  uint32_t offset = 0;
  ORV_RETURN_IF_ERROR(U32(s, pos, label, &offset));
  BodyField f;
  f.label = label;
  f.kind = FieldKind::kPassword;
  if (offset != 0) {
    // Checked like every string, but nothing of it is kept.
    uint32_t count = 0;
    const uint64_t at = base + offset;
    // The characters follow the 4-byte count and take two bytes each. The product is formed in 64
    // bits, since a large count would overflow 32.
    if (!sub_.U32(at, &count) || !sub_.Contains(at + 4, uint64_t{count} * 2))
      return Status::OutOfRange(std::string(label) + ": counted string at offset " + std::to_string(at) +
                                " reaches outside the subfunction block");
    // Records just whether the password is non-empty; neither its text nor its length leaves this
    // method.
    f.number = count != 0 ? 1 : 0;
  }
  out->push_back(std::move(f));
  return Status::Ok();
}

Status BodyReader::DateTime(Fields* out, Span s, uint64_t pos, const char* label) const {
  std::string raw;
  if (!Inside(s, pos, kDateTimeSize) || !ReadDateTime(sub_, pos, &raw)) return Outside(label, pos, kDateTimeSize, s);
  BodyField f;
  f.label = label;
  f.kind = FieldKind::kDateTime;
  f.text = PrintableDateTime(raw);
  out->push_back(std::move(f));
  return Status::Ok();
}

// For a string that stands at pos itself instead of behind an offset. The size reported lets the
// caller step to whatever follows it.
Status BodyReader::InlineStr(Fields* out, uint64_t pos, const char* label, uint64_t* size) {
  BodyField f;
  ORV_RETURN_IF_ERROR(TextAt(pos, label, &f, size));
  out->push_back(std::move(f));
  return Status::Ok();
}

Status BodyReader::IdList(BodyField* parent, uint32_t offset, uint32_t count, const char* itemLabel,
                          NameFn names) const {
  // An empty list is valid whatever its offset says.
  if (count == 0) return Status::Ok();
  const uint64_t bytes = uint64_t{count} * 4;
  // Checks the whole list before the loop, so the reads below cannot fail and a false count cannot
  // make the children grow beyond the block. Three values at offset 40 need bytes 40 to 51.
  if (offset == 0 || !sub_.Contains(offset, bytes))
    return Status::OutOfRange(parent->label + ": list of " + std::to_string(count) + " values at offset " +
                              std::to_string(offset) + " reaches outside the subfunction block");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    sub_.U32(offset + uint64_t{i} * 4, &v);
    BodyField item = NumberField(itemLabel, v);
    if (names) item.names.push_back(names(v));
    parent->children.push_back(std::move(item));
  }
  return Status::Ok();
}

// The strings stand back to back, so each one is found by adding the size of the one before. Their
// total length is not known beforehand; a count that is too large ends in an error from TextAt at
// the first string that does not fit. Items read before that stay in the parent.
Status BodyReader::StringList(BodyField* parent, uint32_t offset, uint32_t count, const char* itemLabel) {
  if (count == 0) return Status::Ok();
  if (offset == 0)
    return Status::OutOfRange(parent->label + ": list of " + std::to_string(count) + " strings has offset 0");
  uint64_t pos = offset;
  for (uint32_t i = 0; i < count; ++i) {
    BodyField item;
    uint64_t size = 0;
    ORV_RETURN_IF_ERROR(TextAt(pos, itemLabel, &item, &size));
    parent->children.push_back(std::move(item));
    pos += size;
  }
  return Status::Ok();
}

// Reads the descriptor's fixed part, then the two lists it points to. List offsets count from the
// start of the block, not from the descriptor.
Status BodyReader::Targets(Fields* out, uint64_t pos, bool inDump) const {
  namespace t = layout::target;
  Span s;
  ORV_RETURN_IF_ERROR(RecordSpan(whole(), pos, t::kSize, t::kSize, "targetSystems", &s));
  BodyField group;
  group.label = "targetSystems";
  group.kind = FieldKind::kGroup;
  group.inDump = inDump;
  uint32_t numGroups = 0, groupList = 0, numSystems = 0, systemList = 0;
  ORV_RETURN_IF_ERROR(U32(s, pos + t::kGroupIDList.offset, "group list", &groupList));
  ORV_RETURN_IF_ERROR(U32(s, pos + t::kSystemIDList.offset, "system list", &systemList));
  ORV_RETURN_IF_ERROR(Number(&group.children, s, pos + t::kOperationsScope.offset, "OperationsScope"));
  ORV_RETURN_IF_ERROR(Number(&group.children, s, pos + t::kNumGroupIDs.offset, "NumGroupIDs", &numGroups));
  // back() is the count field just appended, so the IDs become its children and are shown beneath
  // it. This must run before another field is pushed.
  Status st = IdList(&group.children.back(), groupList, numGroups, "groupID", nullptr);
  if (st.ok()) {
    ORV_RETURN_IF_ERROR(Number(&group.children, s, pos + t::kNumSystemIDs.offset, "NumSystemIDs", &numSystems));
    st = IdList(&group.children.back(), systemList, numSystems, "systemID", nullptr);
  }
  // Appended even when a list failed, so the output keeps what was read up to there; the error is
  // still returned.
  out->push_back(std::move(group));
  return st;
}

// Chooses the field kind from the attribute type. When the value was not decoded, or the type has
// no case here, number holds the type code instead of a value.
BodyField BodyReader::ValueField(const char* label, uint32_t type, const AttribValue& v) {
  BodyField f;
  f.label = label;
  f.number = v.number;
  if (!v.known) {
    f.kind = FieldKind::kUnknownValue;
    f.number = type;
    return f;
  }
  switch (type) {
    case ORV_ULONG: f.kind = FieldKind::kNumber; f.bits = 32; break;
    case ORV_UCHAR: f.kind = FieldKind::kNumber; f.bits = 8; break;
    case ORV_USHORT: f.kind = FieldKind::kNumber; f.bits = 16; break;
    case ORV_QUAD: f.kind = FieldKind::kNumber; f.bits = 64; break;
    case ORV_FLOAT:
    case ORV_DOUBLE: f.kind = FieldKind::kReal; f.real = v.real; f.number = 0; break;
    case ORV_STRING: f.kind = FieldKind::kText; f.text = Utf16ToUtf8(v.text); break;
    case ORV_OCTET: f.kind = FieldKind::kOctets; f.text = v.bytes; break;
    case ORV_DATETIME: f.kind = FieldKind::kDateTime; f.text = PrintableDateTime(v.bytes); break;
    default: f.kind = FieldKind::kUnknownValue; f.number = type; break;
  }
  return f;
}

Status BodyReader::AttribValueAt(Fields* out, Span s, uint64_t pos, uint32_t index, uint64_t* len) {
  if (!Inside(s, pos, attrib::kHeadSize)) return Outside("attribute value record", pos, attrib::kHeadSize, s);
  // Decoding sees only the bytes of the span, so a record with a false length cannot reach into
  // its neighbours. Positions must then be relative to the span: with s.begin 64, pos 80 becomes
  // 16. The Inside test above guarantees that this subtraction does not wrap.
  const ByteView region = sub_.Sub(s.begin, s.end - s.begin);
  AttribValue v;
  ORV_RETURN_IF_ERROR(DecodeAttribValue(region, pos - s.begin, &v));
  // Has to precede ValueField, which does the conversion to UTF-8.
  if (v.type == ORV_STRING) ORV_RETURN_IF_ERROR(Charge(v.text.size(), "attribute value"));
  BodyField rec = RecordField("value", index);
  rec.kind = FieldKind::kAttribValue;
  rec.children.push_back(NumberField("len_attrib_value", v.length));
  rec.children.push_back(NumberField("attributeID", v.attributeID));
  BodyField type = NumberField("orv_type", v.type);
  type.names.push_back(AttribTypeName(v.type));
  rec.children.push_back(std::move(type));
  rec.children.push_back(ValueField("value", v.type, v));
  out->push_back(std::move(rec));
  *len = v.length;
  return Status::Ok();
}

// Walks records that stand back to back, each giving the distance to the next: one at 100 with
// length 20 puts the next at 120. Records read before a failure stay in out.
Status BodyReader::AttribValues(Fields* out, Span s, uint64_t pos, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t len = 0;
    ORV_RETURN_IF_ERROR(AttribValueAt(out, s, pos, i, &len));
    pos += len;  // len >= 12, so the walk ends at the span's end
  }
  return Status::Ok();
}

}  // namespace orv::protocol::internal
