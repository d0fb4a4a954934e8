/*
 * Turns the reply to a discovery request into a DiscAnswer. DecodeDiscAnswer has the shared header
 * parser check the block and hand back the subfunction part, then picks one decoder by command ID.
 * The decoders read counts and offsets from fixed fields, follow those offsets within the
 * subfunction part, and stop at the first failure with a Status naming the item. Lists are
 * appended to the answer as they are read, so the answer must start out empty, and after a failure
 * it may hold the items decoded so far.
 */
#include "broker/tool/disc_answer.h"

#include "broker/tool/answer.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

namespace disc = protocol::layout::disc;
using protocol::ByteView;

// The list of `count` 32-bit numbers at `offset` of the subfunction block.
Status ReadIdList(ByteView sub, uint32_t offset, uint32_t count, const char* what, std::vector<uint32_t>* out) {
  // The product is taken in 64 bits: a count of 0x40000001 times 4 would wrap to 4 in 32 bits and
  // pass as a tiny list. With a count of 0 the offset is not looked at, so an empty list may carry
  // any offset.
  if (count != 0 && !sub.Contains(offset, uint64_t{count} * 4))
    return Status::OutOfRange(std::string(what) + ": " + std::to_string(count) + " entries at offset " +
                              std::to_string(offset) + " reach outside the block");
  out->clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    // The result can be ignored because the range check above covers all the entries. That check
    // also bounds how far the vector can grow.
    sub.U32(offset + size_t{i} * 4, &v);
    out->push_back(v);
  }
  return Status::Ok();
}

Status ReadU32(ByteView sub, const protocol::Field<uint32_t>& field, const char* what, uint32_t* out) {
  if (!sub.U32(field.offset, out)) return Status::OutOfRange(std::string(what) + " lies outside the block");
  return Status::Ok();
}

// Each list is described by a count and an offset, read into the same n and list in turn, so a
// list must be read before the next count overwrites them.
Status DecodeFeatures(ByteView sub, DiscFeatures* f) {
  namespace t = disc::features;
  uint32_t n = 0, list = 0;
  if (Status s = ReadU32(sub, t::kCommandFeaturesSupported, "commandFeaturesSupported",
                              &f->commandFeaturesSupported); !s.ok()) return s;
  if (Status s = ReadU32(sub, t::kNumSupportedCommands, "numSupportedCommands", &n); !s.ok()) return s;
  if (Status s = ReadU32(sub, t::kCommandList, "the command list's offset", &list); !s.ok()) return s;
  if (Status s = ReadIdList(sub, list, n, "the command list", &f->commands); !s.ok()) return s;
  if (Status s = ReadU32(sub, t::kNumProprietaryCommands, "numProprietaryCommands", &n); !s.ok()) return s;
  if (Status s = ReadU32(sub, t::kProprietaryList, "the proprietary list's offset", &list); !s.ok()) return s;
  std::vector<uint32_t> pairs;
  // Each proprietary entry is two numbers, so n is doubled below. Without this limit 0x80000000
  // would double to 0 and pass as an empty list; 0x7FFFFFFF is the largest count accepted.
  if (n > 0xFFFFFFFFu / 2) return Status::OutOfRange("numProprietaryCommands is too large");
  if (Status s = ReadIdList(sub, list, n * 2, "the proprietary command list", &pairs); !s.ok()) return s;
  // Neighbouring numbers form one entry: 5, 6, 7, 8 gives (5, 6) and (7, 8).
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) f->proprietary.emplace_back(pairs[i], pairs[i + 1]);
  if (Status s = ReadU32(sub, t::kNumSupportedGroupDetails, "numSupportedGroupDetails", &n); !s.ok()) return s;
  if (Status s = ReadU32(sub, t::kGroupDetailList, "the group detail list's offset", &list); !s.ok()) return s;
  if (Status s = ReadIdList(sub, list, n, "the group detail list", &f->groupDetails); !s.ok()) return s;
  if (Status s = ReadU32(sub, t::kNumSupportedSystemDetails, "numSupportedSystemDetails", &n); !s.ok()) return s;
  if (Status s = ReadU32(sub, t::kSystemDetailList, "the system detail list's offset", &list); !s.ok()) return s;
  return ReadIdList(sub, list, n, "the system detail list", &f->systemDetails);
}

Status DecodeRecords(ByteView sub, std::vector<protocol::DetailRecord>* out) {
  namespace t = disc::list_cnf;
  uint32_t count = 0, pos = 0;
  if (Status s = ReadU32(sub, t::kNumRecords, "the number of records", &count); !s.ok()) return s;
  if (Status s = ReadU32(sub, t::kFirstRecord, "the first record's offset", &pos); !s.ok()) return s;
  size_t at = pos;
  // Records are read one at a time until the count or the block ends; a count
  // is never trusted for allocation.
  for (uint32_t i = 0; i < count; ++i) {
    protocol::DetailRecord r;
    Status s = protocol::DecodeDetailRecord(sub, at, &r);
    if (!s.ok()) return Status::OutOfRange("record " + std::to_string(i) + ": " + s.message());
    // A length below the head size, 0 above all, would leave the next read inside this same
    // record, so it ends the decoding.
    if (r.length < protocol::detail::kHeadSize)
      return Status::OutOfRange("record " + std::to_string(i) + " is shorter than its head");
    // Records follow one another by their own lengths: from offset 64, lengths of 100 and 80 put
    // the second record at 164 and the end at 244.
    at += r.length;
    out->push_back(std::move(r));
  }
  return Status::Ok();
}

// Walks the values as DecodeRecords walks records, each one's length leading to the next, after
// taking the ID they belong to.
Status DecodeDetails(ByteView sub, uint32_t* id, std::vector<protocol::AttribValue>* out) {
  namespace t = disc::details_cnf;
  uint32_t count = 0, pos = 0;
  if (Status s = ReadU32(sub, t::kID, "the ID", id); !s.ok()) return s;
  if (Status s = ReadU32(sub, t::kNumValues, "the number of values", &count); !s.ok()) return s;
  if (Status s = ReadU32(sub, t::kFirstValue, "the first value's offset", &pos); !s.ok()) return s;
  size_t at = pos;
  for (uint32_t i = 0; i < count; ++i) {
    protocol::AttribValue v;
    Status s = protocol::DecodeAttribValue(sub, at, &v);
    if (!s.ok()) return Status::OutOfRange("value " + std::to_string(i) + ": " + s.message());
    if (v.length < protocol::attrib::kHeadSize)
      return Status::OutOfRange("value " + std::to_string(i) + " is shorter than its head");
    at += v.length;
    out->push_back(std::move(v));
  }
  return Status::Ok();
}

Status ReadString(ByteView sub, const protocol::Field<uint32_t>& field, const char* what, std::string* out) {
  uint32_t offset = 0;
  if (Status s = ReadU32(sub, field, what, &offset); !s.ok()) return s;
  // Offset 0 means the string is absent, which is no error: `out` keeps what it had.
  if (offset == 0) return Status::Ok();
  protocol::CountedString cs;
  if (!protocol::ReadCountedString(sub, offset, &cs))
    return Status::OutOfRange(std::string(what) + " at offset " + std::to_string(offset) + " reaches outside the block");
  *out = protocol::Utf16ToUtf8(cs.text());
  return Status::Ok();
}

Status DecodeDescription(ByteView sub, DiscDescription* d) {
  namespace t = disc::desc_cnf;
  uint32_t label = 0;
  if (Status s = ReadU32(sub, t::kLabel, "the label's offset", &label); !s.ok()) return s;
  // Kept apart from the text, so that a label that is there but empty differs from no label at
  // all.
  d->present = label != 0;
  if (Status s = ReadString(sub, t::kLabel, "the label", &d->label); !s.ok()) return s;
  if (Status s = ReadString(sub, t::kDescription, "the description", &d->description); !s.ok()) return s;
  return ReadString(sub, t::kIDString, "the ID string", &d->idString);
}

}  // namespace

Status DecodeDiscAnswer(ByteView block, DiscAnswer* out) {
  *out = DiscAnswer{};
  ByteView sub;
  if (Status s = ParseAnswerHeader(block, protocol::ORV_DISCOVERY_SUBSYSTEM, &out->header, &sub); !s.ok()) return s;
  // A refused request still decodes as Ok, with only the header filled in, so callers must look at
  // returnCode before using the rest.
  if (out->header.returnCode != 0) return Status::Ok();
  switch (out->header.commandId) {
    case protocol::ORV_DISC_GET_SUPPORTED_FEATURES: return DecodeFeatures(sub, &out->features);
    case protocol::ORV_DISC_GET_GROUPS:
    case protocol::ORV_DISC_GET_SYSTEMS_BY_GROUP:
    case protocol::ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS: return DecodeRecords(sub, &out->records);
    case protocol::ORV_DISC_GET_GROUP_DETAILS:
    case protocol::ORV_DISC_GET_SYSTEM_DETAILS: return DecodeDetails(sub, &out->id, &out->values);
    case protocol::ORV_DISC_GET_GROUP_DETAIL_DESC:
    case protocol::ORV_DISC_GET_SYSTEM_DETAIL_DESC: return DecodeDescription(sub, &out->description);
    default: return Status::InvalidArgument("commandID " + std::to_string(out->header.commandId) +
                                            " is no discovery command");
  }
}

}  // namespace orv::broker::tool
