// The body decoder: turns the body of any request or confirmation of any
// subsystem (0, 1, 2, 3, 4, 0xFFFF), the indication, and the provider information
// block into a generic tree of labelled fields, reading every byte through
// bounds-checked views. The block dump prints the tree line by line
// (body_format.h); the broker tool prints it readably and as JSON.
//
// The tree owns copies of everything it shows; it never points into the block.
// A password field records only whether a password was present, never its text.
//
// Bounds: every fixed field, list, record and counted string must lie inside the
// subfunction block (and a record's fields inside the record's own length);
// otherwise DecodeBody answers kOutOfRange and `out` keeps the fields decoded
// before the fault, so a dump can still show them. Counts are never trusted for
// allocation: lists are checked whole against the block before they are read, and
// records are read one at a time until the block ends. Record chains must move
// forward, so no block can make the decoder loop.
#ifndef ORV_PROTOCOL_BODIES_H_
#define ORV_PROTOCOL_BODIES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/le.h"
#include "util/status.h"

namespace orv::protocol {

enum class BodyForm { kRequest = 1, kConfirm = 2 };

enum class FieldKind : uint8_t {
  kNumber,        // unsigned `number` of `bits` bits (8, 16, 32 or 64)
  kHex,           // a flag word or an address in `number`
  kText,          // a counted string; `text` holds it as UTF-8 (up to its first NUL)
  kAbsentText,    // a string field whose offset (or count) is 0
  kDateTime,      // a 28-character date-time string in `text` (bytes outside ASCII 32..126 shown as '?')
  kPassword,      // a password field: `number` is 1 when a string was present, 0 when absent; no text
  kReal,          // an ORV_FLOAT or ORV_DOUBLE value in `real`
  kOctets,        // an ORV_OCTET value: `text` holds the raw octets (not UTF-8)
  kName,          // a code shown by its name alone: `names[0]`; `number` is the code
  kUnknownValue,  // the value of an attribute of undefined type (`number` is the type)
  kGroup,         // a named structure (the target descriptor): its fields are `children`
  kRecord,        // one of a sequence of records: `number` is its index, `label` says what it is
  kAttribValue,   // an attribute value record: like kRecord; children len_attrib_value,
                  // attributeID, orv_type (number, names = {type name}) and value
};

// How `names` are shown after the value: " (a, b)" on the same line, or one line
// per name below it.
enum class NameStyle : uint8_t { kInline, kLines };

struct BodyField {
  std::string label;
  FieldKind kind = FieldKind::kNumber;
  uint64_t number = 0;
  uint8_t bits = 32;
  double real = 0;
  std::string text;
  std::vector<std::string> names;  // names of set flags, or the name of a code
  NameStyle nameStyle = NameStyle::kInline;
  // False for the few fields that the block dump leaves out (its tables list fewer
  // fields than a body holds); tools show them.
  bool inDump = true;
  // The members of a list (below its count), of a record or of a group.
  std::vector<BodyField> children;
};

struct DecodedBody {
  std::vector<BodyField> fields;
};

namespace internal {
class BodyReader;
}

// The layout of one body (one command in one form), as the decoder that reads it.
// An empty layout is none at all; Unknown() stands for a layout that should exist
// and does not: it decodes nothing and answers kNotFound, so a body checked
// against it never passes.
class BodyLayout {
 public:
  BodyLayout() = default;
  static BodyLayout Unknown();

  explicit operator bool() const { return decode_ != nullptr; }
  bool unknown() const { return unknown_; }
  // As DecodeBody below, with this layout.
  Status Decode(ByteView subfunctionBlock, DecodedBody* out) const;

  friend bool operator==(const BodyLayout&, const BodyLayout&) = default;

 private:
  using Decoder = Status (*)(internal::BodyReader& r, std::vector<BodyField>* out);
  friend BodyLayout FindBodyLayout(uint32_t subsystem, uint32_t command, BodyForm form);
  BodyLayout(Decoder decode, bool unknown) : decode_(decode), unknown_(unknown) {}

  Decoder decode_ = nullptr;
  bool unknown_ = false;
};

// The layout of (subsystem, command) in the given form; empty when there is none.
BodyLayout FindBodyLayout(uint32_t subsystem, uint32_t command, BodyForm form);

// Decodes the body of (subsystem, command) in the given form. `subfunctionBlock`
// is the whole subfunction block (its 16-byte header included; offsets in the body
// count from its first byte) and should end where the block ends.
//   kNotFound   — no body layout for this pair in this form (out stays empty);
//   kOutOfRange — the body reaches outside the block (out holds what came before).
// Pairs whose body is empty by definition (a request that is the subfunction
// header alone, a confirmation without body) answer OK with no fields.
Status DecodeBody(uint32_t subsystem, uint32_t command, BodyForm form, ByteView subfunctionBlock,
                  DecodedBody* out);

// True when DecodeBody knows a layout for the pair in that form.
bool HasBodyLayout(uint32_t subsystem, uint32_t command, BodyForm form);

// Decodes the body of the provider information block (orv_GetSubSystemInfo):
// provMajorVersion ... Product as in the ORV_GET_BROKER_INFO confirmation, then
// numSubSystems and the 20-byte subsystem entries. `subfunctionBlock` starts at the
// block's headerLen (44).
Status DecodeProviderInfo(ByteView subfunctionBlock, DecodedBody* out);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_BODIES_H_
