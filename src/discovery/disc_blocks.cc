/*
 * Reads the discovery requests and builds the matching confirmations. Request accessors fetch a
 * field or an ID list from the block at each call. On the confirmation side, writers append
 * variable data behind the fixed part and enter its counts and offsets in fixed fields. The number
 * of records or values is kept in the block itself, so it is read back, raised and written again.
 * Group and system variants share their field layouts, and most of the concrete confirmation
 * classes add only their class name to a common base.
 */
#include "discovery/disc_blocks.h"

#include <span>
#include <string>

#include "discovery/detail_catalogue.h"
#include "protocol/strings.h"
#include "protocol/target.h"

namespace orv::discovery {

namespace disc = protocol::layout::disc;
using command::OrvCmd;

// ---------------------------------------------------------------------------
// Requests.

OrvDiscGetFeaturesReq::OrvDiscGetFeaturesReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvDiscRequest("OrvDiscGetFeaturesReq", block, mode, copyFlag, ownerFlag) {}

// The class name goes to the base; the block, the mode and the two flags pass through unchanged,
// as in the other request constructors.
OrvDiscGetGroupsReq::OrvDiscGetGroupsReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvDiscRequest("OrvDiscGetGroupsReq", block, mode, copyFlag, ownerFlag) {}
uint32_t OrvDiscGetGroupsReq::parentGroupID() const { return Read(disc::list_req::kParentGroupID); }
// Builds a new vector from the count field and the list field at each call, so a caller that needs
// the IDs repeatedly does better to keep the result.
std::vector<uint32_t> OrvDiscGetGroupsReq::detailIds() const {
  return ReadIdList(disc::list_req::kNumDetailAttribsReq, disc::list_req::kDetailList);
}

OrvDiscGetSystemsByGroupReq::OrvDiscGetSystemsByGroupReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                         uint32_t ownerFlag)
    : OrvDiscRequest("OrvDiscGetSystemsByGroupReq", block, mode, copyFlag, ownerFlag) {}
// The body has the same layout as that of the groups request, so a change to list_req affects both
// classes.
uint32_t OrvDiscGetSystemsByGroupReq::parentGroupID() const { return Read(disc::list_req::kParentGroupID); }
std::vector<uint32_t> OrvDiscGetSystemsByGroupReq::detailIds() const {
  return ReadIdList(disc::list_req::kNumDetailAttribsReq, disc::list_req::kDetailList);
}

OrvDiscGetSystemsBySubReq::OrvDiscGetSystemsBySubReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvDiscRequest("OrvDiscGetSystemsBySubReq", block, mode, copyFlag, ownerFlag) {}
// This request has a layout of its own, with a subsystem ID next to the parent group, so the
// list_req fields must not be used on it.
uint32_t OrvDiscGetSystemsBySubReq::parentGroupID() const { return Read(disc::by_subsystem_req::kParentGroupID); }
uint32_t OrvDiscGetSystemsBySubReq::subsystemID() const { return Read(disc::by_subsystem_req::kSubsystemID); }
std::vector<uint32_t> OrvDiscGetSystemsBySubReq::detailIds() const {
  return ReadIdList(disc::by_subsystem_req::kNumDetailAttribsReq, disc::by_subsystem_req::kDetailList);
}

OrvDiscGetGroupDetailsReq::OrvDiscGetGroupDetailsReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvDiscRequest("OrvDiscGetGroupDetailsReq", block, mode, copyFlag, ownerFlag) {}
// The details_req layout serves groups and systems alike; here its ID field holds a group ID.
uint32_t OrvDiscGetGroupDetailsReq::groupID() const { return Read(disc::details_req::kID); }
std::vector<uint32_t> OrvDiscGetGroupDetailsReq::detailIds() const {
  return ReadIdList(disc::details_req::kNumDetailAttribsReq, disc::details_req::kDetailList);
}

OrvDiscGetSystemDetailsReq::OrvDiscGetSystemDetailsReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                       uint32_t ownerFlag)
    : OrvDiscRequest("OrvDiscGetSystemDetailsReq", block, mode, copyFlag, ownerFlag) {}
// Reads the same field as groupID, but the number is a system ID here.
uint32_t OrvDiscGetSystemDetailsReq::systemID() const { return Read(disc::details_req::kID); }
std::vector<uint32_t> OrvDiscGetSystemDetailsReq::detailIds() const {
  return ReadIdList(disc::details_req::kNumDetailAttribsReq, disc::details_req::kDetailList);
}

OrvDiscGetGroupDescReq::OrvDiscGetGroupDescReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                               uint32_t ownerFlag)
    : OrvDiscRequest("OrvDiscGetGroupDescReq", block, mode, copyFlag, ownerFlag) {}
// A description request names a single detail, so there is one field and no list.
uint32_t OrvDiscGetGroupDescReq::groupDetailAttrib() const { return Read(disc::desc_req::kDetailAttrib); }

OrvDiscGetSystemDescReq::OrvDiscGetSystemDescReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                 uint32_t ownerFlag)
    : OrvDiscRequest("OrvDiscGetSystemDescReq", block, mode, copyFlag, ownerFlag) {}
// Same field as in the group request, but the number is a system detail: 3 is availability here,
// while the group catalogue has no detail 3.
uint32_t OrvDiscGetSystemDescReq::systemDetailAttrib() const { return Read(disc::desc_req::kDetailAttrib); }

// ---------------------------------------------------------------------------
// Confirmations.

OrvDiscGetFeaturesCnf::OrvDiscGetFeaturesCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvDiscConfirm("OrvDiscGetFeaturesCnf", block, mode, copyFlag, ownerFlag, disc::features::kFixedSize) {}

// Meant to run once on a new confirmation. A second call would append the three lists again and
// point the offset fields at the new copies.
void OrvDiscGetFeaturesCnf::WriteFeatures() {
  namespace f = disc::features;
  if (!hasBuffer()) return;
  auto appendList = [this](std::span<const uint32_t> ids, protocol::Field<uint32_t> countField,
                           protocol::Field<uint32_t> offsetField) {
    Write(countField, static_cast<uint32_t>(ids.size()));
    // The list goes to the current end of the body, so the offset must be taken before the first
    // AppendULong moves that end.
    Write(offsetField, subfunctionLength());
    // Four bytes per ID: the 8 commands, 2 group details and 9 system details take 32, 8 and 36
    // bytes, together 76 of the 128-byte body.
    Reserve(static_cast<uint32_t>(ids.size() * 4));
    for (uint32_t id : ids) AppendULong(id);
  };
  Write(f::kCommandFeaturesSupported, kCommandFeaturesSupported);
  appendList(kSupportedCommands, f::kNumSupportedCommands, f::kCommandList);
  // No list is appended for proprietary commands, so the offset stays 0 along with the count.
  Write(f::kNumProprietaryCommands, 0);
  Write(f::kProprietaryList, 0);
  // The lists lie in call order: this one starts 32 bytes after the command list, and the system
  // details start 8 bytes after this one. Each offset is taken from the length at that moment, so
  // the order can change without other edits here.
  appendList(kSupportedGroupDetails, f::kNumSupportedGroupDetails, f::kGroupDetailList);
  appendList(kSupportedSystemDetails, f::kNumSupportedSystemDetails, f::kSystemDetailList);
}

OrvDiscRecordListCnf::OrvDiscRecordListCnf(const char* className, const void* block, uint32_t mode,
                                           uint32_t copyFlag, uint32_t ownerFlag)
    : OrvDiscConfirm(className, block, mode, copyFlag, ownerFlag, disc::list_cnf::kFixedSize) {
  // Records start right behind the fixed part, so the offset is known before the first one is
  // added and is set even if none follows. In any other mode this constructor leaves the field
  // alone.
  if (mode == kStartConfirm) Write(disc::list_cnf::kFirstRecord, disc::list_cnf::kFixedSize);
}

void OrvDiscRecordListCnf::AddRecord(const command::OrvDetailList& record) {
  if (!hasBuffer()) return;
  // Kept in a local so that the pointer and the size passed on belong to the same string.
  const std::string bytes = record.Bytes();
  AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The object has no counter of its own. The field rises by one after each append: two records
  // take it from 0 to 1 to 2.
  Write(disc::list_cnf::kNumRecords, numRecords() + 1);
}

uint32_t OrvDiscRecordListCnf::numRecords() const { return Read(disc::list_cnf::kNumRecords); }

// Sets only the class name; the offset, the records and the count are handled by the base.
OrvDiscGetGroupsCnf::OrvDiscGetGroupsCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvDiscRecordListCnf("OrvDiscGetGroupsCnf", block, mode, copyFlag, ownerFlag) {}

OrvDiscGetSystemsByGroupCnf::OrvDiscGetSystemsByGroupCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                         uint32_t ownerFlag)
    : OrvDiscRecordListCnf("OrvDiscGetSystemsByGroupCnf", block, mode, copyFlag, ownerFlag) {}

// Uses the same record format as the two classes above, so a change to OrvDiscRecordListCnf
// reaches all three.
OrvDiscGetSystemsBySubCnf::OrvDiscGetSystemsBySubCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvDiscRecordListCnf("OrvDiscGetSystemsBySubCnf", block, mode, copyFlag, ownerFlag) {}

OrvDiscDetailValuesCnf::OrvDiscDetailValuesCnf(const char* className, const void* block, uint32_t mode,
                                               uint32_t copyFlag, uint32_t ownerFlag)
    : OrvDiscConfirm(className, block, mode, copyFlag, ownerFlag, disc::details_cnf::kFixedSize) {
  // The same rule as for records: the first value lies directly behind the fixed part, and the
  // offset is set only when a confirmation is started.
  if (mode == kStartConfirm) Write(disc::details_cnf::kFirstValue, disc::details_cnf::kFixedSize);
}

void OrvDiscDetailValuesCnf::AddValues(const command::OrvDetailList& values) {
  if (!hasBuffer()) return;
  // The values follow one another with nothing between them, each with its own length. AddRecord,
  // in contrast, writes a whole record in one piece.
  for (const auto& v : values.values()) AppendBytes(v.record().data(), v.length());
  // Adds to the number already there, so several calls add up: 3 values and then 2 give 5.
  Write(disc::details_cnf::kNumValues, Read(disc::details_cnf::kNumValues) + values.count());
}

// The group ID is not set here; it has to be written separately with SetID.
OrvDiscGetGroupDetailsCnf::OrvDiscGetGroupDetailsCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvDiscDetailValuesCnf("OrvDiscGetGroupDetailsCnf", block, mode, copyFlag, ownerFlag) {}

OrvDiscGetSystemDetailsCnf::OrvDiscGetSystemDetailsCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                       uint32_t ownerFlag)
    : OrvDiscDetailValuesCnf("OrvDiscGetSystemDetailsCnf", block, mode, copyFlag, ownerFlag) {}

// Writes no offset, unlike the record and value confirmations, because the positions of the
// strings are worked out in SetStrings.
OrvDiscDescriptionCnf::OrvDiscDescriptionCnf(const char* className, const void* block, uint32_t mode,
                                             uint32_t copyFlag, uint32_t ownerFlag)
    : OrvDiscConfirm(className, block, mode, copyFlag, ownerFlag, disc::desc_cnf::kFixedSize) {}

void OrvDiscDescriptionCnf::SetStrings(const char* label, const char* description, const char* id) {
  if (!hasBuffer()) return;
  // A null pointer counts as an empty text. An empty text is still encoded and appended, so the
  // block gets three strings in every case.
  const std::string labelBytes = protocol::EncodeCountedString(protocol::AnsiToUtf16(label ? label : ""));
  const std::string descBytes = protocol::EncodeCountedString(protocol::AnsiToUtf16(description ? description : ""));
  const std::string idBytes = protocol::EncodeCountedString(protocol::AnsiToUtf16(id ? id : ""));
  // All three strings are encoded before this point because the reservation needs their encoded
  // sizes, not the lengths of the 8-bit texts.
  Reserve(static_cast<uint32_t>(labelBytes.size() + descBytes.size() + idBytes.size()));
  // Starts at the current end of the body, 28 on a new confirmation, and is passed by pointer
  // through the three calls. The order of the calls is therefore the order of the strings in the
  // block.
  uint32_t running = subfunctionLength();
  AppendString(labelBytes, &running, &disc::desc_cnf::kLabel);
  AppendString(descBytes, &running, &disc::desc_cnf::kDescription);
  AppendString(idBytes, &running, &disc::desc_cnf::kIDString);
}

OrvDiscGetGroupDescCnf::OrvDiscGetGroupDescCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                               uint32_t ownerFlag)
    : OrvDiscDescriptionCnf("OrvDiscGetGroupDescCnf", block, mode, copyFlag, ownerFlag) {}

// Has the same layout as the group description; only the class name differs.
OrvDiscGetSystemDescCnf::OrvDiscGetSystemDescCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                 uint32_t ownerFlag)
    : OrvDiscDescriptionCnf("OrvDiscGetSystemDescCnf", block, mode, copyFlag, ownerFlag) {}

}  // namespace orv::discovery
