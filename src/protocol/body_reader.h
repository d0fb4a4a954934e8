// BodyReader: the bounds-checked reading steps that the body decoders
// (bodies_*.cc) are made of. Each step reads one field of the subfunction block,
// appends it to a field list and answers OK, or answers kOutOfRange and appends
// nothing. Internal to the protocol module.
//
// Positions are absolute within the subfunction block. A Span is the part of the
// block that the fixed fields being read must lie in: the whole block, or one
// record's [start, start + length).
#ifndef ORV_PROTOCOL_BODY_READER_H_
#define ORV_PROTOCOL_BODY_READER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/attrib.h"
#include "protocol/bodies.h"
#include "protocol/le.h"
#include "util/status.h"

namespace orv::protocol::internal {

using Fields = std::vector<BodyField>;

struct Span {
  uint64_t begin = 0;
  uint64_t end = 0;
};

// A name for a number in a list (command names, detail names); may be null.
using NameFn = std::string (*)(uint32_t);

#ifndef ORV_RETURN_IF_ERROR
#define ORV_RETURN_IF_ERROR(expr)      \
  do {                                 \
    ::orv::Status _s = (expr);         \
    if (!_s.ok()) return _s;           \
  } while (0)
#endif

BodyField NumberField(const char* label, uint64_t value, uint8_t bits = 32);
BodyField HexField(const char* label, uint64_t value);
BodyField RecordField(const char* label, uint32_t index);

class BodyReader {
 public:
  explicit BodyReader(ByteView sub);

  ByteView sub() const { return sub_; }
  Span whole() const { return {0, sub_.size()}; }

  // The span of a record of `len` bytes at `pos`; kOutOfRange when it leaves
  // `within` or is shorter than `minLen`.
  Status RecordSpan(Span within, uint64_t pos, uint64_t len, uint64_t minLen, const char* what, Span* out) const;

  Status U16(Span s, uint64_t pos, const char* what, uint16_t* v) const;
  Status U32(Span s, uint64_t pos, const char* what, uint32_t* v) const;
  Status U64(Span s, uint64_t pos, const char* what, uint64_t* v) const;

  // uint32 / uint16 / uint64 number fields.
  Status Number(Fields* out, Span s, uint64_t pos, const char* label, uint32_t* value = nullptr) const;
  Status Number16(Fields* out, Span s, uint64_t pos, const char* label) const;
  Status Number64(Fields* out, Span s, uint64_t pos, const char* label) const;
  // A uint32 shown in hexadecimal.
  Status Hex(Fields* out, Span s, uint64_t pos, const char* label, uint32_t* value = nullptr) const;
  // A string field: the uint32 at `pos` is the offset of a counted string from `base`.
  Status Str(Fields* out, Span s, uint64_t pos, uint64_t base, const char* label);
  // A password field: checked like a string field, but only its presence is kept.
  Status Password(Fields* out, Span s, uint64_t pos, uint64_t base, const char* label) const;
  // A 28-character date-time string at `pos`.
  Status DateTime(Fields* out, Span s, uint64_t pos, const char* label) const;
  // The counted string lying at `pos` itself; `size` (optional) gets its size in bytes.
  Status InlineStr(Fields* out, uint64_t pos, const char* label, uint64_t* size = nullptr);
  // `count` uint32 values at `offset`, appended to `parent->children` as numbers
  // labelled `itemLabel`, each with the name `names` gives (when not null).
  Status IdList(BodyField* parent, uint32_t offset, uint32_t count, const char* itemLabel, NameFn names) const;
  // `count` counted strings back to back from `offset`, appended to `parent->children`.
  Status StringList(BodyField* parent, uint32_t offset, uint32_t count, const char* itemLabel);
  // The target descriptor at `pos`, appended as the group "targetSystems".
  Status Targets(Fields* out, uint64_t pos, bool inDump = true) const;
  // One attribute value record at `pos` inside `s`, appended as record `index`;
  // `len` gets its length.
  Status AttribValueAt(Fields* out, Span s, uint64_t pos, uint32_t index, uint64_t* len);
  // `count` attribute value records back to back from `pos`, all inside `s`.
  Status AttribValues(Fields* out, Span s, uint64_t pos, uint32_t count);
  // The value field of a decoded typed value (attribute value records, cooked elements).
  BodyField ValueField(const char* label, uint32_t type, const AttribValue& v);

  // Reads the counted string at `pos` into `f` (kText), charging the text budget.
  Status TextAt(uint64_t pos, const char* label, BodyField* f, uint64_t* size = nullptr);

 private:
  Status Charge(size_t units, const char* label);

  ByteView sub_;
  // Code units of text the tree may still take: shared strings cannot make a
  // small block decode into a huge tree.
  uint64_t textBudget_;
};

}  // namespace orv::protocol::internal

#endif  // ORV_PROTOCOL_BODY_READER_H_
