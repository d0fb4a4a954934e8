/*
 * Gives the inventory commands typed access to their message blocks: requests decode body fields
 * on demand, and confirmations fill a block that begins with a fixed part and grows by appended
 * data. The constructors hand the class name, the caller's arguments and, for confirmations, the
 * fixed size to the base; two of them also write a list offset. Appended data lands in call order,
 * so callers finish one list before they begin the next. The read confirmation instead gathers its
 * tables in memory and appends their bytes on completion.
 */
#include "inventory/inv_blocks.h"

#include <utility>

#include "protocol/layout.h"

namespace orv::inventory {

namespace inv = protocol::layout::inv;
using command::OrvConfirm;
using command::OrvRequest;

// ---------------------------------------------------------------------------
// Requests.

OrvInvGetFeaturesReq::OrvInvGetFeaturesReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvRequest("OrvInvGetFeaturesReq", block, mode, copyFlag, ownerFlag) {}

OrvInvGetAttributesInGroupReq::OrvInvGetAttributesInGroupReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                             uint32_t ownerFlag)
    : OrvRequest("OrvInvGetAttributesInGroupReq", block, mode, copyFlag, ownerFlag) {}
std::u16string OrvInvGetAttributesInGroupReq::groupClassString() const {
  return ReadText(inv::attrs_req::kGroupClassString);
}

OrvInvReadBeginReq::OrvInvReadBeginReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvRequest("OrvInvReadBeginReq", block, mode, copyFlag, ownerFlag) {}

OrvInvReadEndReq::OrvInvReadEndReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvRequest("OrvInvReadEndReq", block, mode, copyFlag, ownerFlag) {}

OrvInvReadReq::OrvInvReadReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvRequest("OrvInvReadReq", block, mode, copyFlag, ownerFlag) {}

// A decoding error of whatever kind becomes false, and the caller must not use `out` then.
bool OrvInvReadReq::targetSystems(protocol::TargetDescriptor* out) const {
  return protocol::ReadTargetDescriptor(subfunction(), inv::read_req::kTargetSystems, out).ok();
}

// The place of the list and its number of texts are two separate body fields, both read again at
// each call. The texts are returned as strings of their own.
std::vector<std::u16string> OrvInvReadReq::attributeRequests() const {
  return ReadTextList(Read(inv::read_req::kAttributeRequestList), Read(inv::read_req::kNumAttributeRequestList));
}

OrvInvRefreshReq::OrvInvRefreshReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvRequest("OrvInvRefreshReq", block, mode, copyFlag, ownerFlag) {}

// ---------------------------------------------------------------------------
// Confirmations.

OrvInvGetFeaturesCnf::OrvInvGetFeaturesCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvInvGetFeaturesCnf", block, mode, copyFlag, ownerFlag, inv::features::kFixedSize) {}

void OrvInvGetFeaturesCnf::SetFeatures(uint32_t bits) { Write(inv::features::kCommandFeaturesSupported, bits); }

void OrvInvGetFeaturesCnf::AddCommand(uint32_t commandId) {
  AppendToList(inv::features::kNumSupportedCommands, inv::features::kCommandList, commandId);
}

void OrvInvGetFeaturesCnf::AddGroupClass(const std::u16string& groupClass) {
  AppendTextToList(inv::features::kNumSupportedGroups, inv::features::kGroupClassList, groupClass);
}

OrvInvGetAttributesInGroupCnf::OrvInvGetAttributesInGroupCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                             uint32_t ownerFlag)
    : OrvConfirm("OrvInvGetAttributesInGroupCnf", block, mode, copyFlag, ownerFlag, inv::attrs_cnf::kFixedSize) {
  // The attribute ID list starts after the fixed part, even when it is empty.
  if (mode == kStartConfirm) Write(inv::attrs_cnf::kAttributeIDList, inv::attrs_cnf::kFixedSize);
}

void OrvInvGetAttributesInGroupCnf::AddAttributeID(uint32_t id) {
  AppendToList(inv::attrs_cnf::kNumAttributeIDs, inv::attrs_cnf::kAttributeIDList, id);
}

// Builds its list by hand because there is no count field to pass to AppendToList: numTypes_ only
// tells the first call from later ones and is not written to the block. Add one type per attribute
// ID, in the same order, with no other append in between, since a reader has only the ID count to
// go by.
void OrvInvGetAttributesInGroupCnf::AddAttributeType(uint32_t type) {
  if (!hasBuffer()) return;
  // The offset is noted before the first type is appended, so it points at that type. If the
  // subfunction is 60 bytes long then, 60 is stored and the types follow at 60, 64 and 68.
  if (numTypes_ == 0) Write(inv::attrs_cnf::kAttributeTypeList, subfunctionLength());
  Reserve(4);
  AppendULong(type);
  ++numTypes_;
}

void OrvInvGetAttributesInGroupCnf::AddKeyID(uint32_t id) {
  AppendToList(inv::attrs_cnf::kNumKeyIDs, inv::attrs_cnf::kKeyIDList, id);
}

OrvInvReadBeginCnf::OrvInvReadBeginCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvInvReadBeginCnf", block, mode, copyFlag, ownerFlag, inv::query::kFixedSize) {}

OrvInvReadEndCnf::OrvInvReadEndCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvInvReadEndCnf", block, mode, copyFlag, ownerFlag, protocol::layout::kBodyStart) {}

OrvInvReadCnf::OrvInvReadCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvInvReadCnf", block, mode, copyFlag, ownerFlag, inv::read_cnf::kFixedSize) {
  // The tables will follow the fixed part directly, so their offset is known before there are any.
  // It is written only when a confirmation is being started.
  if (mode == kStartConfirm) Write(inv::read_cnf::kFirstTable, inv::read_cnf::kFixedSize);
}

// The count in the block is updated at once while the table waits in tables_, so a table has to
// arrive before MarkComplete, which writes the bytes.
void OrvInvReadCnf::AddSystemTable(OrvInvSysAttribTable table) {
  tables_.push_back(std::move(table));
  Write(inv::read_cnf::kNumSysAttribTablesReturned, static_cast<uint32_t>(tables_.size()));
}

void OrvInvReadCnf::MarkComplete() {
  // A repeated call must stop here, or the tables would be appended a second time.
  if (isComplete()) return;
  std::string bytes;
  for (const auto& t : tables_) t.AppendTo(&bytes);
  if (hasBuffer()) AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  OrvConfirm::MarkComplete();
}

OrvInvRefreshCnf::OrvInvRefreshCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvInvRefreshCnf", block, mode, copyFlag, ownerFlag, protocol::layout::kBodyStart) {}

}  // namespace orv::inventory
