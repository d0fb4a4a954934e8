// Body decoders of the inventory subsystem (2).
#include "protocol/body_decoders.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/names.h"
#include "protocol/strings.h"

namespace orv::protocol::internal {
namespace {

// Turns the bodies of inventory commands into a tree of labelled fields. FindInventoryDecoder
// picks a function by command and form; that function reads fixed fields at the layout's offsets
// through the BodyReader and appends them to `out` in display order. Lists are hung under
// `out->back()`, so the count field has to be appended directly before its list is read. Read data
// nests three deep: ReadDataCnf walks system tables, AttribTable their attribute tables and Row
// the values, each handing its own span down and its length back up. The first failing status ends
// the decoding.
std::string InventoryCommandName(uint32_t id) { return CommandName(ORV_INVENTORY_SUBSYSTEM, id); }

// The inventory reads its texts up to their NUL: each of the `count` counted
// strings from `offset` (already checked to lie in the block) must hold one.
Status Terminated(const BodyReader& r, uint64_t offset, uint32_t count, const char* label) {
  // The strings lie back to back, so the offset of one is known only after the one before it has
  // been read. A count of 0 passes without touching the offset.
  for (uint32_t i = 0; i < count; ++i) {
    CountedString s;
    if (!ReadCountedString(r.sub(), offset, &s)) return Status::OutOfRange(std::string(label) + ": outside the block");
    // An empty string passes without a NUL. Otherwise a NUL anywhere within the counted units is
    // enough; it need not be the last unit.
    if (s.count != 0 && s.units.find(u'\0') == std::u16string::npos)
      return Status::OutOfRange(std::string(label) + ": counted string at offset " + std::to_string(offset) +
                                " has no NUL within its " + std::to_string(s.count) + " units");
    offset += s.size();
  }
  return Status::Ok();
}

// Also the common tail of the begin-read, read-data and refresh requests. The list is walked
// twice: StringList adds the texts under the count field, then Terminated goes over the same
// strings from the same offset. The order matters, since Terminated relies on StringList having
// checked the range.
Status AttributeRequests(BodyReader& r, Fields* out) {
  namespace t = layout::inv::read_req;
  uint32_t count = 0, list = 0;
  ORV_RETURN_IF_ERROR(r.U32(r.whole(), t::kAttributeRequestList.offset, "attribute request list", &list));
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kNumAttributeRequestList.offset, "numAttributeRequestList", &count));
  ORV_RETURN_IF_ERROR(r.StringList(&out->back(), list, count, "attributeRequest"));
  return Terminated(r, list, count, "attributeRequest");
}

Status AttributesInGroupReq(BodyReader& r, Fields* out) {
  namespace t = layout::inv::attrs_req;
  ORV_RETURN_IF_ERROR(r.Str(out, r.whole(), t::kGroupClassString.offset, 0, "GroupClassString"));
  // The offset is read again because Str hands back the text's field, not its place. Offset 0
  // stands for an absent string and has no NUL to look for.
  const uint32_t offset = t::kGroupClassString.GetOr(r.sub());
  return offset != 0 ? Terminated(r, offset, 1, "GroupClassString") : Status::Ok();
}

Status BeginReadReq(BodyReader& r, Fields* out) {
  namespace t = layout::inv::read_req;
  ORV_RETURN_IF_ERROR(r.Targets(out, t::kTargetSystems));
  ORV_RETURN_IF_ERROR(r.Hex(out, r.whole(), t::kOptionFlags.offset, "optionFlags"));
  return AttributeRequests(r, out);
}

Status ReadDataReq(BodyReader& r, Fields* out) {
  namespace t = layout::inv::read_req;
  ORV_RETURN_IF_ERROR(r.Targets(out, t::kTargetSystems));
  ORV_RETURN_IF_ERROR(r.Hex(out, r.whole(), t::kOptionFlags.offset, "optionFlags"));
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kQueryID.offset, "queryID"));
  return AttributeRequests(r, out);
}

Status RefreshReq(BodyReader& r, Fields* out) {
  ORV_RETURN_IF_ERROR(r.Targets(out, layout::inv::read_req::kTargetSystems));
  return AttributeRequests(r, out);
}

// Serves two layouts that hold just this number: the end-read request and the begin-read
// confirmation.
Status QueryID(BodyReader& r, Fields* out) {
  return r.Number(out, r.whole(), layout::inv::query::kQueryID.offset, "queryID");
}

Status FeaturesCnf(BodyReader& r, Fields* out) {
  namespace t = layout::inv::features;
  const Span w = r.whole();
  uint32_t features = 0, n = 0, list = 0;
  ORV_RETURN_IF_ERROR(r.Hex(out, w, t::kCommandFeaturesSupported.offset, "commandFeaturesSupported", &features));
  // The names belong to the field that Hex has just appended, so they must be set before the next
  // Number call moves `out->back()` on.
  out->back().names = InventoryFeatureNames(features);
  out->back().nameStyle = NameStyle::kLines;

  ORV_RETURN_IF_ERROR(r.U32(w, t::kCommandList.offset, "command list", &list));
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kNumSupportedCommands.offset, "numSupportedCommands", &n));
  ORV_RETURN_IF_ERROR(r.IdList(&out->back(), list, n, "commandID", InventoryCommandName));
  // The children stay in the tree but are marked as not part of the dump. The proprietary records
  // below get the same mark.
  for (BodyField& item : out->back().children) item.inDump = false;

  ORV_RETURN_IF_ERROR(r.U32(w, t::kProprietaryList.offset, "proprietary command list", &list));
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kNumProprietaryCommands.offset, "numProprietaryCommands", &n));
  // With commands announced, offset 0 would make the loop read records from the start of the body.
  if (n != 0 && list == 0) return Status::OutOfRange("numProprietaryCommands: list offset 0");
  for (uint32_t i = 0; i < n; ++i) {
    // Records are 8 bytes: the command ID, then the architecture ID 4 bytes on. With a list at
    // 100, record 2 starts at 116. Widening `i` first keeps the sum from wrapping at 32 bits.
    const uint64_t pos = list + uint64_t{i} * 8;
    Span s;
    ORV_RETURN_IF_ERROR(r.RecordSpan(w, pos, 8, 8, "proprietary command", &s));
    BodyField rec = RecordField("proprietaryCommand", i);
    rec.inDump = false;
    ORV_RETURN_IF_ERROR(r.Hex(&rec.children, s, pos, "commandID"));
    ORV_RETURN_IF_ERROR(r.Number(&rec.children, s, pos + 4, "commandArchitectureID"));
    out->push_back(std::move(rec));
  }

  ORV_RETURN_IF_ERROR(r.U32(w, t::kGroupClassList.offset, "group class list", &list));
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kNumSupportedGroups.offset, "numSupportedGroups", &n));
  return r.StringList(&out->back(), list, n, "GroupClassString");
}

Status AttributesInGroupCnf(BodyReader& r, Fields* out) {
  namespace t = layout::inv::attrs_cnf;
  const Span w = r.whole();
  uint32_t n = 0, ids = 0, types = 0, keys = 0;
  ORV_RETURN_IF_ERROR(r.U32(w, t::kAttributeIDList.offset, "attribute ID list", &ids));
  ORV_RETURN_IF_ERROR(r.U32(w, t::kAttributeTypeList.offset, "attribute type list", &types));
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kNumAttributeIDs.offset, "numAttributeIDs", &n));
  // Both lists are checked whole before any attribute is shown.
  BodyField idList, typeList;
  // Two holders that never reach `out` themselves; their children are moved into the per-attribute
  // records below.
  idList.label = typeList.label = "numAttributeIDs";
  ORV_RETURN_IF_ERROR(r.IdList(&idList, ids, n, "attributeID", nullptr));
  ORV_RETURN_IF_ERROR(r.IdList(&typeList, types, n, "orv_type", nullptr));
  // Joins the two parallel lists by index: ID i and type i become record i. This needs both lists
  // to have n children, hence the checks before the loop.
  for (uint32_t i = 0; i < n; ++i) {
    BodyField rec = RecordField("attribute", i);
    rec.children.push_back(std::move(idList.children[i]));
    BodyField type = std::move(typeList.children[i]);
    type.names.push_back(AttribTypeName(static_cast<uint32_t>(type.number)));
    rec.children.push_back(std::move(type));
    out->push_back(std::move(rec));
  }
  ORV_RETURN_IF_ERROR(r.U32(w, t::kKeyIDList.offset, "key ID list", &keys));
  // `n` now counts keys, and the appended field becomes the parent of the key list.
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kNumKeyIDs.offset, "numKeyIDs", &n));
  return r.IdList(&out->back(), keys, n, "keyID", nullptr);
}

// One OrvInvRow at `pos` inside `within`.
Status Row(BodyReader& r, Span within, uint64_t pos, uint32_t index, Fields* out, uint64_t* len) {
  namespace t = layout::inv::row;
  uint32_t n = 0, first = 0, l = 0;
  // The length comes from the enclosing span, because the row's own span can't be formed without
  // it. Later fixed fields are read inside `s`.
  ORV_RETURN_IF_ERROR(r.U32(within, pos + t::kOverallLen.offset, "row", &l));
  Span s;
  ORV_RETURN_IF_ERROR(r.RecordSpan(within, pos, l, t::kHeadSize, "row", &s));
  BodyField rec = RecordField("row", index);
  ORV_RETURN_IF_ERROR(r.Number(&rec.children, s, pos + t::kOverallLen.offset, "overall_len"));
  ORV_RETURN_IF_ERROR(r.Number(&rec.children, s, pos + t::kNumValues.offset, "num_value_list", &n));
  ORV_RETURN_IF_ERROR(r.U32(s, pos + t::kFirstValue.offset, "first value", &first));
  // The status is kept rather than returned at once, so that a row with a bad value is still
  // appended with what was decoded before it.
  Status st = r.AttribValues(&rec.children, s, pos + first, n);
  out->push_back(std::move(rec));
  *len = l;
  return st;
}

// One OrvInvAttribTable at `pos` inside `within`.
Status AttribTable(BodyReader& r, Span within, uint64_t pos, uint32_t index, Fields* out, uint64_t* len) {
  namespace t = layout::inv::attrib_table;
  uint32_t n = 0, classOffset = 0, first = 0, l = 0;
  ORV_RETURN_IF_ERROR(r.U32(within, pos + t::kOverallLen.offset, "attribute table", &l));
  Span s;
  ORV_RETURN_IF_ERROR(r.RecordSpan(within, pos, l, t::kHeadSize, "attribute table", &s));
  BodyField rec = RecordField("attribTable", index);
  Fields& f = rec.children;
  ORV_RETURN_IF_ERROR(r.Number(&f, s, pos + t::kOverallLen.offset, "overall_len"));
  ORV_RETURN_IF_ERROR(r.U32(s, pos + t::kClassOffset.offset, "class offset", &classOffset));
  ORV_RETURN_IF_ERROR(r.U32(s, pos + t::kFirstRow.offset, "first row", &first));
  // From here on failures are held in `st`, and the unfinished table is still appended to `out`
  // below.
  Status st = Status::Ok();
  {
    BodyField cls;
    st = r.TextAt(pos + classOffset, "Group Class", &cls);
    if (st.ok()) f.push_back(std::move(cls));
  }
  if (st.ok()) st = r.Number(&f, s, pos + t::kNumRows.offset, "num_row_list", &n);
  // Offsets inside a table count from its own start. With a first row at 66 and a row length of
  // 60, the next row would be at `pos` + 126.
  uint64_t at = pos + first;
  for (uint32_t i = 0; st.ok() && i < n; ++i) {
    uint64_t rowLen = 0;
    st = Row(r, s, at, i, &f, &rowLen);
    at += rowLen;
  }
  out->push_back(std::move(rec));
  *len = l;
  return st;
}

Status ReadDataCnf(BodyReader& r, Fields* out) {
  namespace t = layout::inv::read_cnf;
  namespace st = layout::inv::sys_table;
  uint32_t count = 0, first = 0;
  ORV_RETURN_IF_ERROR(r.U32(r.whole(), t::kFirstTable.offset, "first table", &first));
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kNumSysAttribTablesReturned.offset, "numSysAttribTablesReturned",
                               &count));
  uint64_t pos = first;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t len = 0, n = 0, firstTable = 0;
    ORV_RETURN_IF_ERROR(r.U32(r.whole(), pos + st::kOverallLen.offset, "system attribute table", &len));
    Span s;
    ORV_RETURN_IF_ERROR(r.RecordSpan(r.whole(), pos, len, st::kHeadSize, "system attribute table", &s));
    BodyField rec = RecordField("sysAttribTable", i);
    Fields& f = rec.children;
    ORV_RETURN_IF_ERROR(r.Number(&f, s, pos + st::kOverallLen.offset, "overall_len"));
    ORV_RETURN_IF_ERROR(r.Number(&f, s, pos + st::kSystemID.offset, "systemID"));
    ORV_RETURN_IF_ERROR(r.Number(&f, s, pos + st::kRetCode.offset, "ret_code"));
    ORV_RETURN_IF_ERROR(r.Number(&f, s, pos + st::kNumAttribTables.offset, "numAttribTables", &n));
    ORV_RETURN_IF_ERROR(r.U32(s, pos + st::kFirstTable.offset, "first table", &firstTable));
    Status status = Status::Ok();
    uint64_t at = pos + firstTable;
    for (uint32_t j = 0; status.ok() && j < n; ++j) {
      uint64_t tableLen = 0;
      status = AttribTable(r, s, at, j, &f, &tableLen);
      at += tableLen;
    }
    // Appended before the status is looked at, so a failure deep in a table leaves the partial
    // record visible to the caller.
    out->push_back(std::move(rec));
    ORV_RETURN_IF_ERROR(status);
    // The step uses the table's stated length, not the sum of the attribute tables read from it.
    pos += len;
  }
  return Status::Ok();
}

}  // namespace

// Returns nullptr for a command without a layout in the given form. Begin read and end read swap
// shapes between the forms: the query ID is in the confirmation of the first and in the request of
// the second.
Decoder FindInventoryDecoder(uint32_t command, BodyForm form) {
  if (form == BodyForm::kRequest) {
    switch (command) {
      case ORV_INV_GET_SUPPORTED_FEATURES: return DecodeEmpty;
      case ORV_INV_GET_ATTRIBUTES_IN_GROUP: return AttributesInGroupReq;
      case ORV_INV_BEGIN_READ: return BeginReadReq;
      case ORV_INV_END_READ: return QueryID;
      case ORV_INV_READ_DATA: return ReadDataReq;
      case ORV_INV_REFRESH_DATABASE: return RefreshReq;
      default: return nullptr;
    }
  }
  switch (command) {
    case ORV_INV_GET_SUPPORTED_FEATURES: return FeaturesCnf;
    case ORV_INV_GET_ATTRIBUTES_IN_GROUP: return AttributesInGroupCnf;
    case ORV_INV_BEGIN_READ: return QueryID;
    case ORV_INV_END_READ:
    case ORV_INV_REFRESH_DATABASE: return DecodeEmpty;
    case ORV_INV_READ_DATA: return ReadDataCnf;
    default: return nullptr;
  }
}

}  // namespace orv::protocol::internal
