/*
 * Builds request blocks by filling a BlockBuilder from plain values and returning it unfinished,
 * so the caller can still complete the header. Each function names the subsystem and command,
 * reserves the fixed part of the body, then stores numbers, strings, targets and lists through the
 * fields of the matching layout. Layout sizes count the subfunction header while the builder is
 * given only what follows it, hence the repeated subtraction of kSubFuncHeaderSize. Bodies that
 * several commands share are built by one common function. Values are passed on as given, with no
 * check of IDs, flags or handles here.
 */
#include "protocol/requests.h"

#include "protocol/ids.h"
#include "protocol/layout.h"

namespace orv::protocol {
namespace {

namespace L = layout;

// The fields are parameters because each request layout places its credentials itself. All three
// have the same type, so the compiler will not notice swapped arguments; keep the order user,
// password, domain.
void SetCredentials(BlockBuilder* b, Field<uint32_t> user, Field<uint32_t> password, Field<uint32_t> domain,
                    const Credentials& c) {
  b->SetString(user, c.userID);
  b->SetString(password, c.password);
  b->SetString(domain, c.domain);
}

// Serves four discovery commands: `id` is a parent group for the two that list groups or systems,
// and the group or system itself for the two that ask for details.
BlockBuilder DetailList(uint32_t command, uint32_t id, const std::vector<uint32_t>& details) {
  namespace t = L::disc::list_req;  // same fields as details_req
  // Both layouts must keep the ID at the same offset, since the code below writes it through
  // list_req for either kind. The assert covers the ID alone; a change to the count or list field
  // of one layout has to be matched by hand in the other.
  static_assert(t::kParentGroupID.offset == L::disc::details_req::kID.offset);
  BlockBuilder b(ORV_DISCOVERY_SUBSYSTEM, command, t::kFixedSize - kSubFuncHeaderSize);
  b.Set(t::kParentGroupID, id);
  // The count comes from the same vector as the list, so the two agree; an empty vector gives a
  // count of 0.
  b.Set(t::kNumDetailAttribsReq, static_cast<uint32_t>(details.size()));
  b.SetU32List(t::kDetailList, details);
  return b;
}

BlockBuilder Desc(uint32_t command, uint32_t attrib) {
  BlockBuilder b(ORV_DISCOVERY_SUBSYSTEM, command, L::disc::desc_req::kFixedSize - kSubFuncHeaderSize);
  b.Set(L::disc::desc_req::kDetailAttrib, attrib);
  return b;
}

// Builds the part common to begin read, read data and refresh: targets, request count and request
// list. The fixed size comes from the caller because each command has its own, and it must belong
// to `command`, as callers go on to set further fields in that body.
BlockBuilder ReadLike(uint32_t command, uint32_t fixedSize, const TargetDescriptor& targets,
                      const std::vector<Text>& requests) {
  namespace t = L::inv::read_req;
  BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, command, fixedSize - kSubFuncHeaderSize);
  b.SetTargets(t::kTargetSystems, targets);
  b.Set(t::kNumAttributeRequestList, static_cast<uint32_t>(requests.size()));
  b.SetStringList(t::kAttributeRequestList, requests);
  return b;
}

}  // namespace

BlockBuilder EmptyRequest(uint32_t subsystemId, uint32_t commandId) { return BlockBuilder(subsystemId, commandId); }

// AddFlagName in names.cc shows the meaning of addFlag: 1 adds the provider, 0 deletes it, and
// other values are illegal.
BlockBuilder BrokerProviderUpdateRequest(uint32_t addFlag, const Text& vendorProduct, const Text& providerPath) {
  namespace t = L::broker;
  BlockBuilder b(ORV_BROKER_SUBSYSTEM, ORV_BROKER_PROVIDER_UPDATE, t::kUpdateFixedSize - kSubFuncHeaderSize);
  b.Set(t::kAddFlag, addFlag);
  b.SetString(t::kVendorProduct, vendorProduct);
  b.SetString(t::kProviderPath, providerPath);
  return b;
}

BlockBuilder DiscGetSupportedFeaturesRequest() {
  return EmptyRequest(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SUPPORTED_FEATURES);
}
BlockBuilder DiscGetGroupsRequest(uint32_t parentGroupID, const std::vector<uint32_t>& ids) {
  return DetailList(ORV_DISC_GET_GROUPS, parentGroupID, ids);
}
BlockBuilder DiscGetSystemsByGroupRequest(uint32_t parentGroupID, const std::vector<uint32_t>& ids) {
  return DetailList(ORV_DISC_GET_SYSTEMS_BY_GROUP, parentGroupID, ids);
}
// Cannot go through DetailList, because this body also carries a subsystem ID. That ID is a value
// in the body; the block itself is still addressed to ORV_DISCOVERY_SUBSYSTEM.
BlockBuilder DiscGetSystemsBySubsystemsRequest(uint32_t parentGroupID, uint32_t subsystemID,
                                               const std::vector<uint32_t>& ids) {
  namespace t = L::disc::by_subsystem_req;
  BlockBuilder b(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS, t::kFixedSize - kSubFuncHeaderSize);
  b.Set(t::kParentGroupID, parentGroupID);
  b.Set(t::kSubsystemID, subsystemID);
  b.Set(t::kNumDetailAttribsReq, static_cast<uint32_t>(ids.size()));
  b.SetU32List(t::kDetailList, ids);
  return b;
}
// The group ID travels in the field that DetailList calls kParentGroupID.
BlockBuilder DiscGetGroupDetailsRequest(uint32_t groupID, const std::vector<uint32_t>& ids) {
  return DetailList(ORV_DISC_GET_GROUP_DETAILS, groupID, ids);
}
BlockBuilder DiscGetSystemDetailsRequest(uint32_t systemID, const std::vector<uint32_t>& ids) {
  return DetailList(ORV_DISC_GET_SYSTEM_DETAILS, systemID, ids);
}
BlockBuilder DiscGetGroupDetailDescRequest(uint32_t attrib) { return Desc(ORV_DISC_GET_GROUP_DETAIL_DESC, attrib); }
BlockBuilder DiscGetSystemDetailDescRequest(uint32_t attrib) { return Desc(ORV_DISC_GET_SYSTEM_DETAIL_DESC, attrib); }

BlockBuilder InvGetSupportedFeaturesRequest() {
  return EmptyRequest(ORV_INVENTORY_SUBSYSTEM, ORV_INV_GET_SUPPORTED_FEATURES);
}
BlockBuilder InvGetAttributesInGroupRequest(const Text& groupClass) {
  namespace t = L::inv::attrs_req;
  BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, ORV_INV_GET_ATTRIBUTES_IN_GROUP, t::kFixedSize - kSubFuncHeaderSize);
  b.SetString(t::kGroupClassString, groupClass);
  return b;
}
BlockBuilder InvBeginReadRequest(const TargetDescriptor& targets, const std::vector<Text>& requests,
                                 uint32_t optionFlags) {
  BlockBuilder b = ReadLike(ORV_INV_BEGIN_READ, L::inv::read_req::kBeginFixedSize, targets, requests);
  // Setting a fixed field after the string list is fine: it is stored at its own offset in the
  // part ReadLike reserved with kBeginFixedSize.
  b.Set(L::inv::read_req::kOptionFlags, optionFlags);
  return b;
}
BlockBuilder InvEndReadRequest(uint32_t queryID) {
  BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, ORV_INV_END_READ, L::inv::query::kFixedSize - kSubFuncHeaderSize);
  b.Set(L::inv::query::kQueryID, queryID);
  return b;
}
BlockBuilder InvReadDataRequest(const TargetDescriptor& targets, const std::vector<Text>& requests,
                                uint32_t optionFlags, uint32_t queryID) {
  BlockBuilder b = ReadLike(ORV_INV_READ_DATA, L::inv::read_req::kReadFixedSize, targets, requests);
  b.Set(L::inv::read_req::kOptionFlags, optionFlags);
  // Written on every call, so a caller that leaves out queryID sends an explicit 0.
  b.Set(L::inv::read_req::kQueryID, queryID);
  return b;
}
// Takes neither option flags nor a query ID, so the block from ReadLike is already complete.
BlockBuilder InvRefreshDatabaseRequest(const TargetDescriptor& targets, const std::vector<Text>& requests) {
  return ReadLike(ORV_INV_REFRESH_DATABASE, L::inv::read_req::kRefreshFixedSize, targets, requests);
}

BlockBuilder FileGetSystemInfoRequest(uint32_t systemID, const Credentials& c) {
  namespace t = L::file::system_req;
  // The system_req layout serves several commands that differ in length. This one uses
  // kInfoFixedSize and sets no path, so the size constant must be changed along with the fields.
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_GET_SYSTEM_INFO, t::kInfoFixedSize - kSubFuncHeaderSize);
  b.Set(t::kSystemID, systemID);
  SetCredentials(&b, t::kUserID, t::kPassword, t::kDomain, c);
  return b;
}

BlockBuilder FileGetRequest(const TargetDescriptor& targets, const Text& source, const Text& targetPath,
                            const Credentials& c) {
  namespace t = L::file::get_req;
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_GET, t::kFixedSize - kSubFuncHeaderSize);
  b.SetTargets(t::kTargetSystems, targets);
  SetCredentials(&b, t::kUserID, t::kPassword, t::kDomain, c);
  b.SetString(t::kFullyQualifiedSource, source);
  b.SetString(t::kFullyQualifiedTargetPath, targetPath);
  return b;
}

// The handle links the three put requests: FilePutBeginRequest sends none, while this one and
// FilePutEndRequest carry it. Leaving putHandle at its default of 0 makes the put stand alone.
BlockBuilder FilePutRequest(const FilePut& put) {
  namespace t = L::file::put_req;
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT, t::kFixedSize - kSubFuncHeaderSize);
  b.Set(t::kPutHandle, put.putHandle);
  b.SetTargets(t::kTargetSystems, put.targets);
  b.SetString(t::kFullyQualifiedSource, put.source);
  b.SetString(t::kFullyQualifiedTarget, put.target);
  b.Set(t::kFileAttributes, put.fileAttributes);
  b.SetDateTime(t::kTimeStamp, put.timeStamp);
  SetCredentials(&b, t::kUserID, t::kPassword, t::kDomain, put.credentials);
  return b;
}

// The command ID only goes into the header; the body is the same for query, directory add,
// directory delete and file delete. Pass only commands with this body, as the ID is not checked
// against the layout.
BlockBuilder FilePathRequest(uint32_t commandId, uint32_t systemID, const Text& path, const Credentials& c) {
  namespace t = L::file::system_req;
  BlockBuilder b(ORV_FILE_SUBSYSTEM, commandId, t::kPathFixedSize - kSubFuncHeaderSize);
  b.Set(t::kSystemID, systemID);
  SetCredentials(&b, t::kUserID, t::kPassword, t::kDomain, c);
  b.SetString(t::kFullyQualifiedPath, path);
  return b;
}
BlockBuilder FileQueryRequest(uint32_t systemID, const Text& path, const Credentials& c) {
  return FilePathRequest(ORV_FILE_QUERY, systemID, path, c);
}
BlockBuilder DirectoryAddRequest(uint32_t systemID, const Text& path, const Credentials& c) {
  return FilePathRequest(ORV_DIRECTORY_ADD, systemID, path, c);
}
BlockBuilder DirectoryDeleteRequest(uint32_t systemID, const Text& path, const Credentials& c) {
  return FilePathRequest(ORV_DIRECTORY_DELETE, systemID, path, c);
}
BlockBuilder FileDeleteRequest(uint32_t systemID, const Text& path, const Credentials& c) {
  return FilePathRequest(ORV_FILE_DELETE, systemID, path, c);
}

BlockBuilder FilePutBeginRequest(const TargetDescriptor& targets) {
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT_BEGIN, L::file::kPutBeginFixedSize - kSubFuncHeaderSize);
  b.SetTargets(L::file::kPutBeginTargetSystems, targets);
  return b;
}

BlockBuilder FilePutEndRequest(uint32_t putHandle) {
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT_END, L::file::kPutHandleFixedSize - kSubFuncHeaderSize);
  b.Set(L::file::kPutHandle, putHandle);
  return b;
}

// Uses the system ID and credential fields of the path requests, but sends a source and a target
// instead of a single path, and so needs its own fixed size.
BlockBuilder FileGetSingleRequest(uint32_t systemID, const Text& source, const Text& target, const Credentials& c) {
  namespace t = L::file::system_req;
  BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_GET_SINGLE, t::kGetSingleFixedSize - kSubFuncHeaderSize);
  b.Set(t::kSystemID, systemID);
  SetCredentials(&b, t::kUserID, t::kPassword, t::kDomain, c);
  b.SetString(t::kFullyQualifiedSource, source);
  b.SetString(t::kFullyQualifiedTarget, target);
  return b;
}

// One layout fits every execute command, so commandId changes the header and nothing else. An
// ExecCommand can therefore be reused for several commands.
BlockBuilder ExecRequest(uint32_t commandId, const ExecCommand& e) {
  namespace t = L::exec::req;
  BlockBuilder b(ORV_EXECUTE_SUBSYSTEM, commandId, t::kFixedSize - kSubFuncHeaderSize);
  b.SetTargets(t::kTargetSystems, e.targets);
  b.SetString(t::kWorkingDirectory, e.workingDirectory);
  b.SetString(t::kFullyQualifiedPath, e.path);
  b.SetString(t::kCommandLine, e.commandLine);
  SetCredentials(&b, t::kUserID, t::kPassword, t::kDomain, e.credentials);
  return b;
}

BlockBuilder IndicationEnumerateRequest() { return EmptyRequest(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_ENUMERATE); }

// Bit 31 of `code` marks a non-predicated subscription, as SubscriptionCodeName reads it:
// 0x80000000 is SUBSCRIBE with that mark. `callback` is 32 bits wide, so a 64-bit function address
// cannot be passed in it.
BlockBuilder IndicationSubscribeRequest(uint32_t code, uint32_t callback, const Text& architecture,
                                        uint32_t alertFlags, const Text& uid) {
  namespace t = L::alert::subscribe_req;
  BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_SUBSCRIBE, t::kFixedSize - kSubFuncHeaderSize);
  b.Set(t::kSubscriptionCode, code);
  b.Set(t::kCallback, callback);
  b.SetString(t::kArchitecture, architecture);
  b.Set(t::kAlertFlags, alertFlags);
  b.SetString(t::kUID, uid);
  return b;
}

BlockBuilder GetSupportedLanguagesRequest() {
  return EmptyRequest(ORV_REQUIRED_SUBSYSTEM, ORV_GET_SUPPORTED_LANGUAGES);
}

BlockBuilder SetResponseLanguageRequest(std::u16string_view language) {
  // No fixed size is given, so the body starts empty as in EmptyRequest, and the inline string
  // supplies all of it. For u"enu" the stored count is 4.
  BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_SET_RESPONSE_LANGUAGE);
  b.SetInlineString(L::lang::kLanguage, language);
  return b;
}

}  // namespace orv::protocol
