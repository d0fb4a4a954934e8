// Body decoders of the discovery subsystem (1).
#include "protocol/attrib.h"
#include "protocol/body_decoders.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/names.h"

namespace orv::protocol::internal {
namespace {

// Fixes the subsystem argument, so the lookup takes an ID alone, which is the shape FeaturesCnf
// hands to IdList as its name function.
std::string DiscoveryCommandName(uint32_t id) { return CommandName(ORV_DISCOVERY_SUBSYSTEM, id); }
std::string GroupDetail(uint32_t id) { return GroupDetailName(id); }
std::string SystemDetail(uint32_t id) { return SystemDetailName(id); }

// `count` at `countPos` and the list of detail IDs whose offset is at `listPos`.
Status DetailRequestList(BodyReader& r, Fields* out, uint64_t countPos, uint64_t listPos, NameFn names) {
  // The list offset is read through U32, which adds no field, and the count through Number, which
  // does. In that order numDetailAttribsReq is the last field when IdList takes out->back(), so
  // the detail IDs end up under their own count.
  uint32_t count = 0, list = 0;
  ORV_RETURN_IF_ERROR(r.U32(r.whole(), listPos, "detail list", &list));
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), countPos, "numDetailAttribsReq", &count));
  return r.IdList(&out->back(), list, count, "detailAttrib", names);
}

// kGroups changes nothing but the name table for the requested details: group details for a group
// listing, system details for systems by group. The offsets are the same for both.
template <bool kGroups>
Status ListReq(BodyReader& r, Fields* out) {
  namespace t = layout::disc::list_req;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kParentGroupID.offset, "parentGroupID"));
  return DetailRequestList(r, out, t::kNumDetailAttribsReq.offset, t::kDetailList.offset,
                           kGroups ? GroupDetail : SystemDetail);
}

// Like ListReq with a subsystem filter in front. The names come from the system table without a
// switch, because this command lists systems.
Status BySubsystemReq(BodyReader& r, Fields* out) {
  namespace t = layout::disc::by_subsystem_req;
  uint32_t subsystem = 0;
  ORV_RETURN_IF_ERROR(r.Hex(out, r.whole(), t::kSubsystemID.offset, "subsystemID", &subsystem));
  // Has to run before parentGroupID is added, since back() would then be that field and the name
  // would land on it.
  out->back().names.push_back(SubsystemName(subsystem));
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kParentGroupID.offset, "parentGroupID"));
  return DetailRequestList(r, out, t::kNumDetailAttribsReq.offset, t::kDetailList.offset, SystemDetail);
}

// Asks about one group or system, so kGroups also picks the label of the identifier, not just the
// name table.
template <bool kGroups>
Status DetailsReq(BodyReader& r, Fields* out) {
  namespace t = layout::disc::details_req;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kID.offset, kGroups ? "groupID" : "systemID"));
  return DetailRequestList(r, out, t::kNumDetailAttribsReq.offset, t::kDetailList.offset,
                           kGroups ? GroupDetail : SystemDetail);
}

// The body holds a single detail attribute ID, not a count and list, so DetailRequestList is not
// used; the name is attached to the field directly.
template <bool kGroups>
Status DescReq(BodyReader& r, Fields* out) {
  uint32_t id = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), layout::disc::desc_req::kDetailAttrib.offset,
                               kGroups ? "groupDetailAttrib" : "systemDetailAttrib", &id));
  out->back().names.push_back(kGroups ? GroupDetailName(id) : SystemDetailName(id));
  return Status::Ok();
}

// Works through four count and list pairs: commands, proprietary commands, group details and
// system details. `n` and `list` are reused for each pair, so a pair must be fully consumed before
// the next one is read.
Status FeaturesCnf(BodyReader& r, Fields* out) {
  namespace t = layout::disc::features;
  const Span w = r.whole();
  uint32_t n = 0, list = 0;
  ORV_RETURN_IF_ERROR(r.Hex(out, w, t::kCommandFeaturesSupported.offset, "commandFeaturesSupported"));

  ORV_RETURN_IF_ERROR(r.U32(w, t::kCommandList.offset, "command list", &list));
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kNumSupportedCommands.offset, "numSupportedCommands", &n));
  ORV_RETURN_IF_ERROR(r.IdList(&out->back(), list, n, "commandID", DiscoveryCommandName));

  ORV_RETURN_IF_ERROR(r.U32(w, t::kProprietaryList.offset, "proprietary command list", &list));
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kNumProprietaryCommands.offset, "numProprietaryCommands", &n));
  // An offset of 0 is fine while the count is 0, as the loop then does nothing. With entries
  // announced it is an error: position 0 is the start of the body, and its head would be decoded
  // as commands.
  if (n != 0 && list == 0) return Status::OutOfRange("numProprietaryCommands: list offset 0");
  for (uint32_t i = 0; i < n; ++i) {
    // Widening `i` makes the product and the sum 64-bit, so a large list offset plus a large index
    // cannot wrap to a small position that looks valid.
    const uint64_t pos = list + uint64_t{i} * t::kProprietaryEntrySize;
    Span s;
    ORV_RETURN_IF_ERROR(r.RecordSpan(w, pos, t::kProprietaryEntrySize, t::kProprietaryEntrySize,
                                     "proprietary command", &s));
    BodyField rec = RecordField("proprietaryCommand", i);
    ORV_RETURN_IF_ERROR(r.Hex(&rec.children, s, pos, "commandID"));
    ORV_RETURN_IF_ERROR(r.Number(&rec.children, s, pos + 4, "commandArchitectureID"));
    // Reached only when both reads worked, so a broken entry leaves no partial record, while the
    // entries before it stay in `out`.
    out->push_back(std::move(rec));
  }

  ORV_RETURN_IF_ERROR(r.U32(w, t::kGroupDetailList.offset, "group detail list", &list));
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kNumSupportedGroupDetails.offset, "numSupportedGroupDetails", &n));
  ORV_RETURN_IF_ERROR(r.IdList(&out->back(), list, n, "groupDetailAttrib", GroupDetail));
  // Touches the detail IDs just added under the count; the count field itself keeps its own inDump
  // setting. The command IDs above are left as they are.
  for (BodyField& item : out->back().children) item.inDump = false;

  ORV_RETURN_IF_ERROR(r.U32(w, t::kSystemDetailList.offset, "system detail list", &list));
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kNumSupportedSystemDetails.offset, "numSupportedSystemDetails", &n));
  ORV_RETURN_IF_ERROR(r.IdList(&out->back(), list, n, "systemDetailAttrib", SystemDetail));
  for (BodyField& item : out->back().children) item.inDump = false;
  return Status::Ok();
}

// Confirmations of commands 1, 2, 3: detail records back to back.
template <bool kGroups>
Status ListCnf(BodyReader& r, Fields* out) {
  namespace t = layout::disc::list_cnf;
  namespace d = detail;
  uint32_t count = 0, first = 0;
  ORV_RETURN_IF_ERROR(r.U32(r.whole(), t::kFirstRecord.offset, "first record", &first));
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kNumRecords.offset, "numSystems", &count));
  // Held in 64 bits because record lengths are added to it, and a 32-bit sum could wrap back into
  // the body.
  uint64_t pos = first;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t len = 0, numValues = 0, firstValue = 0;
    // The length is needed before the record's span can exist, so it is read against the whole
    // body. The fields that follow are read against `s`, the record's own span.
    ORV_RETURN_IF_ERROR(r.U32(r.whole(), pos + d::kLen.offset, "detail record", &len));
    Span s;
    ORV_RETURN_IF_ERROR(r.RecordSpan(r.whole(), pos, len, d::kHeadSize, "detail record", &s));
    BodyField rec = RecordField(kGroups ? "group" : "system", i);
    Fields& f = rec.children;
    ORV_RETURN_IF_ERROR(r.Number(&f, s, pos + d::kLen.offset, kGroups ? "lenGroupRec" : "lenRec"));
    ORV_RETURN_IF_ERROR(r.Number(&f, s, pos + d::kId.offset, kGroups ? "groupID" : "systemID"));
    ORV_RETURN_IF_ERROR(r.Number(&f, s, pos + d::kNumValues.offset, "numDetailAttribsReturned", &numValues));
    // Counts from the start of the record, unlike `first`, which counts from the start of the
    // body. A record at 200 with a first value of 16 has its values at 216.
    ORV_RETURN_IF_ERROR(r.U32(s, pos + d::kFirstValue.offset, "first value", &firstValue));
    // The status is kept until the record has been pushed, so when a value fails, the output still
    // shows the record's head and what was decoded of it.
    Status st = r.AttribValues(&f, s, pos + firstValue, numValues);
    out->push_back(std::move(rec));
    ORV_RETURN_IF_ERROR(st);
    // Steps by the declared length, not by where the values ended: a record at 100 with length 60
    // puts the next at 160, even if its values stop at 150.
    pos += len;
  }
  return Status::Ok();
}

// Confirmations of commands 4, 5: the identifier and attribute value records.
template <bool kGroups>
Status DetailsCnf(BodyReader& r, Fields* out) {
  namespace t = layout::disc::details_cnf;
  uint32_t count = 0, first = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kID.offset, kGroups ? "groupID" : "systemID"));
  ORV_RETURN_IF_ERROR(r.U32(r.whole(), t::kFirstValue.offset, "first value", &first));
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kNumValues.offset, "numDetailAttribsReturned", &count));
  out->back().inDump = false;
  // The reply describes one group or system, so the values go straight into `out` without a record
  // around them, and `first` counts from the body start.
  return r.AttribValues(out, r.whole(), first, count);
}

// Three strings reached through offset fields. The 0 passed to Str is the base of those offsets,
// here the start of the body.
template <bool kGroups>
Status DescCnf(BodyReader& r, Fields* out) {
  namespace t = layout::disc::desc_cnf;
  ORV_RETURN_IF_ERROR(r.Str(out, r.whole(), t::kLabel.offset, 0, kGroups ? "groupDetailAttribLabel"
                                                                          : "systemDetailAttribLabel"));
  ORV_RETURN_IF_ERROR(r.Str(out, r.whole(), t::kDescription.offset, 0, kGroups ? "groupDetailAttribDesc"
                                                                                : "systemDetailAttribDesc"));
  return r.Str(out, r.whole(), t::kIDString.offset, 0, kGroups ? "groupDetailAttribID" : "systemDetailAttribID");
}

}  // namespace

// Any form other than kRequest is looked up in the confirmation table. The result is null for a
// command that the chosen table does not list, so callers must test it before the call.
Decoder FindDiscoveryDecoder(uint32_t command, BodyForm form) {
  if (form == BodyForm::kRequest) {
    switch (command) {
      case ORV_DISC_GET_SUPPORTED_FEATURES: return DecodeEmpty;
      case ORV_DISC_GET_GROUPS: return ListReq<true>;
      case ORV_DISC_GET_SYSTEMS_BY_GROUP: return ListReq<false>;
      case ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS: return BySubsystemReq;
      case ORV_DISC_GET_GROUP_DETAILS: return DetailsReq<true>;
      case ORV_DISC_GET_SYSTEM_DETAILS: return DetailsReq<false>;
      case ORV_DISC_GET_GROUP_DETAIL_DESC: return DescReq<true>;
      case ORV_DISC_GET_SYSTEM_DETAIL_DESC: return DescReq<false>;
      default: return nullptr;
    }
  }
  switch (command) {
    case ORV_DISC_GET_SUPPORTED_FEATURES: return FeaturesCnf;
    case ORV_DISC_GET_GROUPS: return ListCnf<true>;
    // The two system listings differ in their requests but are answered with the same record list,
    // so they share one decoder.
    case ORV_DISC_GET_SYSTEMS_BY_GROUP:
    case ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS: return ListCnf<false>;
    case ORV_DISC_GET_GROUP_DETAILS: return DetailsCnf<true>;
    case ORV_DISC_GET_SYSTEM_DETAILS: return DetailsCnf<false>;
    case ORV_DISC_GET_GROUP_DETAIL_DESC: return DescCnf<true>;
    case ORV_DISC_GET_SYSTEM_DETAIL_DESC: return DescCnf<false>;
    default: return nullptr;
  }
}

}  // namespace orv::protocol::internal
