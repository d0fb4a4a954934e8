/*
 * Turns an inventory confirmation block into an InvAnswer of plain values. DecodeInvAnswer checks
 * the header and the command, lets the protocol's decoder turn the body into a tree of labelled
 * fields, and hands that tree to the copier for the command. The copiers look fields up by label,
 * so a label that changes in the decoder must change here too. The first lookup that reports an
 * error ends the copy, and its status goes back to the caller.
 */
#include "broker/tool/inv_answer.h"

#include <string_view>

#include "broker/tool/body_fields.h"
#include "protocol/bodies.h"
#include "protocol/ids.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

using protocol::AttribValue;
using protocol::BodyField;
using protocol::ByteView;
using protocol::FieldKind;

// Fields are read by the labels of the decoder (bodies_inventory.cc).

// The numbers listed below the count `label`.
Status NumberList(const BodyFields& fields, std::string_view label, std::vector<uint32_t>* out) {
  const BodyField* count = nullptr;
  if (Status s = FindField(fields, label, &count); !s.ok()) return s;
  // The decoder hangs a list's items under its count field, so the children are the numbers; they
  // are appended to what out already holds.
  for (const BodyField& item : count->children) out->push_back(static_cast<uint32_t>(item.number));
  return Status::Ok();
}

// An attribute value record of the tree as the value it holds.
Status Value(const BodyField& record, AttribValue* v) {
  const BodyField* value = nullptr;
  if (Status s = FieldNumber(record.children, "attributeID", &v->attributeID); !s.ok()) return s;
  if (Status s = FieldNumber(record.children, "orv_type", &v->type); !s.ok()) return s;
  if (Status s = FieldNumber(record.children, "len_attrib_value", &v->length); !s.ok()) return s;
  if (Status s = FindField(record.children, "value", &value); !s.ok()) return s;
  // Taken as known until the switch meets a kind it has no member for; such a value keeps its ID,
  // type and length but no content.
  v->known = true;
  switch (value->kind) {
    case FieldKind::kNumber: v->number = value->number; break;
    case FieldKind::kReal: v->real = value->real; break;
    case FieldKind::kText: v->text = protocol::Utf8ToUtf16(value->text); break;
    case FieldKind::kOctets:
    // Both kinds arrive in the field's text and are kept as they are, without the UTF-16
    // conversion that strings get.
    case FieldKind::kDateTime: v->bytes = value->text; break;
    default: v->known = false; break;
  }
  return Status::Ok();
}

Status Features(const BodyFields& body, InvFeatures* f) {
  if (Status s = FieldNumber(body, "commandFeaturesSupported", &f->commandFeaturesSupported); !s.ok()) return s;
  if (Status s = NumberList(body, "numSupportedCommands", &f->commands); !s.ok()) return s;
  for (const BodyField* r : FieldRecords(body, "proprietaryCommand")) {
    ProprietaryCommand p;
    if (Status s = FieldNumber(r->children, "commandID", &p.first); !s.ok()) return s;
    if (Status s = FieldNumber(r->children, "commandArchitectureID", &p.second); !s.ok()) return s;
    f->proprietary.push_back(p);
  }
  const BodyField* groups = nullptr;
  if (Status s = FindField(body, "numSupportedGroups", &groups); !s.ok()) return s;
  for (const BodyField& g : groups->children) f->groupClasses.push_back(g.text);
  return Status::Ok();
}

Status Attributes(const BodyFields& body, InvAttributes* a) {
  for (const BodyField* r : FieldRecords(body, "attribute")) {
    InvAttribute attribute;
    if (Status s = FieldNumber(r->children, "attributeID", &attribute.attributeID); !s.ok()) return s;
    if (Status s = FieldNumber(r->children, "orv_type", &attribute.type); !s.ok()) return s;
    a->attributes.push_back(attribute);
  }
  return NumberList(body, "numKeyIDs", &a->keyIDs);
}

// Four nested levels are rebuilt: system, group table, row, value. Each is appended to its parent
// after its own parts are complete, so an error leaves just the systems finished before it in out.
Status Systems(const BodyFields& body, std::vector<InvSystemTable>* out) {
  for (const BodyField* sys : FieldRecords(body, "sysAttribTable")) {
    InvSystemTable t;
    if (Status s = FieldNumber(sys->children, "systemID", &t.systemID); !s.ok()) return s;
    if (Status s = FieldNumber(sys->children, "ret_code", &t.returnCode); !s.ok()) return s;
    for (const BodyField* table : FieldRecords(sys->children, "attribTable")) {
      InvGroupTable g;
      const BodyField* cls = nullptr;
      if (Status s = FindField(table->children, "Group Class", &cls); !s.ok()) return s;
      g.groupClass = cls->text;
      for (const BodyField* row : FieldRecords(table->children, "row")) {
        std::vector<AttribValue> values;
        for (const BodyField* record : FieldRecords(row->children, "value")) {
          AttribValue v;
          if (Status s = Value(*record, &v); !s.ok()) return s;
          values.push_back(std::move(v));
        }
        // A row without values is kept too, so the row count still matches the block.
        g.rows.push_back(std::move(values));
      }
      t.groups.push_back(std::move(g));
    }
    out->push_back(std::move(t));
  }
  return Status::Ok();
}

}  // namespace

Status DecodeInvAnswer(ByteView block, InvAnswer* out) {
  *out = InvAnswer{};
  ByteView sub;
  if (Status s = ParseAnswerHeader(block, protocol::ORV_INVENTORY_SUBSYSTEM, &out->header, &sub); !s.ok()) return s;
  const uint32_t command = out->header.commandId;
  // The command is checked before the return code, so a failed confirmation of some other command
  // is refused too and not passed as an empty answer.
  if (command != protocol::ORV_INV_GET_SUPPORTED_FEATURES && command != protocol::ORV_INV_GET_ATTRIBUTES_IN_GROUP &&
      command != protocol::ORV_INV_READ_DATA)
    return Status::InvalidArgument(std::string("orvbroker does not read confirmations of ") +
                                   protocol::CommandName(protocol::ORV_INVENTORY_SUBSYSTEM, command) + " (commandID " +
                                   std::to_string(command) + ")");
  // Code 27 to an attributes request ends here with hasBody false. A read with code 31 goes on,
  // provided that sub is longer than the subfunction header, since its tables may still be there.
  if (out->header.returnCode != 0 &&
      (command != protocol::ORV_INV_READ_DATA || sub.size() <= protocol::kSubFuncHeaderSize))
    return Status::Ok();

  protocol::DecodedBody body;
  Status s = protocol::DecodeBody(protocol::ORV_INVENTORY_SUBSYSTEM, command, protocol::BodyForm::kConfirm, sub, &body);
  // A decoder failure is given as kOutOfRange whatever its own code, so callers can tell a bad
  // body from a bad header; the message is kept.
  if (!s.ok()) return Status::OutOfRange(s.message());
  out->hasBody = true;
  switch (command) {
    case protocol::ORV_INV_GET_SUPPORTED_FEATURES: return Features(body.fields, &out->features);
    case protocol::ORV_INV_GET_ATTRIBUTES_IN_GROUP: return Attributes(body.fields, &out->attributes);
    // ORV_INV_READ_DATA, the one command left after the check above.
    default: return Systems(body.fields, &out->systems);
  }
}

}  // namespace orv::broker::tool
