/*
 * Looks up decoded body fields by label, with FindField under each single-field reader. The search
 * covers just the list given, not records nested in it, and the first match wins.
 */
#include "broker/tool/body_fields.h"

#include <string>

namespace orv::broker::tool {

using protocol::BodyField;
using protocol::FieldKind;

Status FindField(const BodyFields& fields, std::string_view label, const BodyField** out) {
  for (const BodyField& f : fields)
    if (f.label == label) {
      *out = &f;
      return Status::Ok();
    }
  return Status::OutOfRange("the decoded body has no field " + std::string(label));
}

// On failure *out keeps its old value.
Status FieldNumber(const BodyFields& fields, std::string_view label, uint32_t* out) {
  uint64_t v = 0;
  if (Status s = FieldNumber64(fields, label, &v); !s.ok()) return s;
  *out = static_cast<uint32_t>(v);
  return Status::Ok();
}

Status FieldNumber64(const BodyFields& fields, std::string_view label, uint64_t* out) {
  const BodyField* f = nullptr;
  if (Status s = FindField(fields, label, &f); !s.ok()) return s;
  *out = f->number;
  return Status::Ok();
}

// An absent string and an empty one both come out as "", so callers cannot tell them apart.
Status FieldText(const BodyFields& fields, std::string_view label, std::string* out) {
  const BodyField* f = nullptr;
  if (Status s = FindField(fields, label, &f); !s.ok()) return s;
  *out = f->kind == FieldKind::kAbsentText ? std::string() : f->text;
  return Status::Ok();
}

// No match gives an empty vector, not an error. The pointers lead into `fields` and last only
// while it is unchanged.
std::vector<const BodyField*> FieldRecords(const BodyFields& fields, std::string_view label) {
  std::vector<const BodyField*> out;
  for (const BodyField& f : fields)
    if ((f.kind == FieldKind::kRecord || f.kind == FieldKind::kAttribValue) && f.label == label) out.push_back(&f);
  return out;
}

}  // namespace orv::broker::tool
