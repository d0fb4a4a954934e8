// The byte layout of every command body: the one place that names where each
// field of a request, a confirmation, an indication or the provider information
// block lies. Offsets are relative to the subfunction block (whose 16-byte header
// is in block.h) unless a namespace says they are relative to a record; string
// fields hold the offset of a counted string, 0 meaning absent.
//
// Request and confirmation classes, the body decoder (bodies.h) and the request
// builders (requests.h) all read and write through these fields.
#ifndef ORV_PROTOCOL_LAYOUT_H_
#define ORV_PROTOCOL_LAYOUT_H_

#include <cstdint>

#include "protocol/le.h"

namespace orv::protocol::layout {

inline constexpr uint32_t kBodyStart = 16;

// Target descriptor (20 bytes where a request names it); relative to its start.
// The two ID lists are offsets from the subfunction block.
namespace target {
inline constexpr Field<uint32_t> kOperationsScope{0};
inline constexpr Field<uint32_t> kNumGroupIDs{4};
inline constexpr Field<uint32_t> kGroupIDList{8};
inline constexpr Field<uint32_t> kNumSystemIDs{12};
inline constexpr Field<uint32_t> kSystemIDList{16};
inline constexpr uint32_t kSize = 20;
}  // namespace target

// ---------------------------------------------------------------------------
// Provider information body (orv_GetSubSystemInfo) and the ORV_GET_BROKER_INFO
// confirmation, which is the same body without numSubSystems and the entries.
namespace provinfo {
inline constexpr Field<uint16_t> kProvMajorVersion{16};
inline constexpr Field<uint16_t> kProvMinorVersion{18};
inline constexpr Field<uint32_t> kVendorID{20};
inline constexpr uint32_t kDateAndTimeString = 24;  // 28 characters
inline constexpr Field<uint32_t> kCopyright{52};
inline constexpr Field<uint32_t> kVendor{56};
inline constexpr Field<uint32_t> kHomeDir{60};
inline constexpr Field<uint32_t> kProduct{64};
inline constexpr uint32_t kBrokerInfoFixedSize = 68;
inline constexpr Field<uint32_t> kNumSubSystems{68};
inline constexpr uint32_t kFirstEntry = 72;
inline constexpr uint32_t kEntrySize = 20;
inline constexpr uint32_t kNumEntries = 5;
inline constexpr uint32_t kInfoFixedSize = kFirstEntry + kNumEntries * kEntrySize;  // 172
// Subsystem entry, relative to the entry.
namespace entry {
inline constexpr Field<uint32_t> kNext{0};  // 20, 0 in the last entry
inline constexpr Field<uint32_t> kVendorID{4};
inline constexpr Field<uint32_t> kSubSystemID{8};
inline constexpr Field<uint16_t> kMajorVersion{12};
inline constexpr Field<uint16_t> kMinorVersion{14};
inline constexpr Field<uint32_t> kHandle{16};
}  // namespace entry
}  // namespace provinfo

// ---------------------------------------------------------------------------
// Broker subsystem (0). The provider only prints these; the layouts are the
// broker's (docs/protocol.md).
namespace broker {
// ORV_GET_KNOWN_SUBSYSTEMS confirmation: numProviders, then provider records
// back to back, each starting with its own length.
inline constexpr Field<uint32_t> kNumProviders{16};
inline constexpr uint32_t kFirstProvider = 20;
// Provider record, relative to the record; its string offsets too.
namespace provider {
inline constexpr Field<uint32_t> kLen{0};
inline constexpr Field<uint16_t> kMajorVersion{4};
inline constexpr Field<uint16_t> kMinorVersion{6};
inline constexpr Field<uint32_t> kVendorID{8};
inline constexpr uint32_t kDateAndTime = 12;  // 28 characters
inline constexpr Field<uint32_t> kCopyright{40};
inline constexpr Field<uint32_t> kVendor{44};
inline constexpr Field<uint32_t> kHomeDir{48};
inline constexpr Field<uint32_t> kProduct{52};
inline constexpr Field<uint32_t> kNumSubSystems{56};
inline constexpr uint32_t kFirstEntry = 60;  // 20-byte entries as in provinfo::entry
inline constexpr uint32_t kHeadSize = 60;
}  // namespace provider
// ORV_GET_BROKER_STATS confirmation: 14 uint32 counters from offset 16.
inline constexpr uint32_t kFirstCounter = 16;
inline constexpr uint32_t kNumCounters = 14;
// ORV_BROKER_PROVIDER_UPDATE request.
inline constexpr Field<uint32_t> kAddFlag{16};
inline constexpr Field<uint32_t> kVendorProduct{20};
inline constexpr Field<uint32_t> kProviderPath{24};
inline constexpr uint32_t kUpdateFixedSize = 28;
inline constexpr uint32_t ADD_PROVIDER = 1;
inline constexpr uint32_t DELETE_PROVIDER = 0;
}  // namespace broker

// ---------------------------------------------------------------------------
// Discovery subsystem (1).
namespace disc {
// ORV_DISC_GET_SUPPORTED_FEATURES confirmation.
namespace features {
inline constexpr Field<uint32_t> kCommandFeaturesSupported{16};
inline constexpr Field<uint32_t> kNumSupportedCommands{20};
inline constexpr Field<uint32_t> kCommandList{24};
inline constexpr Field<uint32_t> kNumProprietaryCommands{28};
inline constexpr Field<uint32_t> kProprietaryList{32};  // 8-byte entries: commandID, commandArchitectureID
inline constexpr Field<uint32_t> kNumSupportedGroupDetails{36};
inline constexpr Field<uint32_t> kGroupDetailList{40};
inline constexpr Field<uint32_t> kNumSupportedSystemDetails{44};
inline constexpr Field<uint32_t> kSystemDetailList{48};
inline constexpr uint32_t kFixedSize = 52;
inline constexpr uint32_t kProprietaryEntrySize = 8;
}  // namespace features
// ORV_DISC_GET_GROUPS and ORV_DISC_GET_SYSTEMS_BY_GROUP requests.
namespace list_req {
inline constexpr Field<uint32_t> kParentGroupID{16};
inline constexpr Field<uint32_t> kNumDetailAttribsReq{20};
inline constexpr Field<uint32_t> kDetailList{24};
inline constexpr uint32_t kFixedSize = 28;
}  // namespace list_req
// ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS request.
namespace by_subsystem_req {
inline constexpr Field<uint32_t> kParentGroupID{16};
inline constexpr Field<uint32_t> kSubsystemID{20};
inline constexpr Field<uint32_t> kNumDetailAttribsReq{24};
inline constexpr Field<uint32_t> kDetailList{28};
inline constexpr uint32_t kFixedSize = 32;
}  // namespace by_subsystem_req
// ORV_DISC_GET_GROUP_DETAILS and ORV_DISC_GET_SYSTEM_DETAILS requests.
namespace details_req {
inline constexpr Field<uint32_t> kID{16};  // groupID or systemID
inline constexpr Field<uint32_t> kNumDetailAttribsReq{20};
inline constexpr Field<uint32_t> kDetailList{24};
inline constexpr uint32_t kFixedSize = 28;
}  // namespace details_req
// ORV_DISC_GET_GROUP_DETAIL_DESC and ORV_DISC_GET_SYSTEM_DETAIL_DESC requests.
namespace desc_req {
inline constexpr Field<uint32_t> kDetailAttrib{16};
inline constexpr uint32_t kFixedSize = 20;
}  // namespace desc_req
// Confirmations of commands 1, 2, 3: detail records back to back (attrib.h).
namespace list_cnf {
inline constexpr Field<uint32_t> kNumRecords{16};
inline constexpr Field<uint32_t> kFirstRecord{20};
inline constexpr uint32_t kFixedSize = 24;
}  // namespace list_cnf
// Confirmations of commands 4, 5: attribute value records back to back.
namespace details_cnf {
inline constexpr Field<uint32_t> kID{16};
inline constexpr Field<uint32_t> kNumValues{20};
inline constexpr Field<uint32_t> kFirstValue{24};
inline constexpr uint32_t kFixedSize = 28;
}  // namespace details_cnf
// Confirmations of commands 6, 7.
namespace desc_cnf {
inline constexpr Field<uint32_t> kLabel{16};
inline constexpr Field<uint32_t> kDescription{20};
inline constexpr Field<uint32_t> kIDString{24};
inline constexpr uint32_t kFixedSize = 28;
}  // namespace desc_cnf
}  // namespace disc

// ---------------------------------------------------------------------------
// Inventory subsystem (2).
namespace inv {
inline constexpr uint32_t ORV_INV_REAL_TIME = 0x1;
inline constexpr uint32_t ORV_INV_DATABASE = 0x2;
inline constexpr uint32_t ORV_INV_SYNCRONIZED = 0x4;
// ORV_INV_GET_SUPPORTED_FEATURES confirmation.
namespace features {
inline constexpr Field<uint32_t> kCommandFeaturesSupported{16};
inline constexpr Field<uint32_t> kNumSupportedCommands{20};
inline constexpr Field<uint32_t> kCommandList{24};
inline constexpr Field<uint32_t> kNumProprietaryCommands{28};
inline constexpr Field<uint32_t> kProprietaryList{32};  // 8-byte entries as in discovery
inline constexpr Field<uint32_t> kNumSupportedGroups{36};
inline constexpr Field<uint32_t> kGroupClassList{40};  // counted strings back to back
inline constexpr uint32_t kFixedSize = 44;
}  // namespace features
// ORV_INV_GET_ATTRIBUTES_IN_GROUP request and confirmation.
namespace attrs_req {
inline constexpr Field<uint32_t> kGroupClassString{16};
inline constexpr uint32_t kFixedSize = 20;
}  // namespace attrs_req
namespace attrs_cnf {
inline constexpr Field<uint32_t> kNumAttributeIDs{16};
inline constexpr Field<uint32_t> kAttributeIDList{20};
inline constexpr Field<uint32_t> kAttributeTypeList{24};
inline constexpr Field<uint32_t> kNumKeyIDs{28};
inline constexpr Field<uint32_t> kKeyIDList{32};
inline constexpr uint32_t kFixedSize = 36;
}  // namespace attrs_cnf
// ORV_INV_BEGIN_READ (fixed 48), ORV_INV_READ_DATA (52), ORV_INV_REFRESH_DATABASE (44) requests.
namespace read_req {
inline constexpr uint32_t kTargetSystems = 16;
inline constexpr Field<uint32_t> kAttributeRequestList{36};  // counted strings back to back
inline constexpr Field<uint32_t> kNumAttributeRequestList{40};
inline constexpr Field<uint32_t> kOptionFlags{44};
inline constexpr Field<uint32_t> kQueryID{48};
inline constexpr uint32_t kRefreshFixedSize = 44;
inline constexpr uint32_t kBeginFixedSize = 48;
inline constexpr uint32_t kReadFixedSize = 52;
}  // namespace read_req
// ORV_INV_BEGIN_READ confirmation and ORV_INV_END_READ request.
namespace query {
inline constexpr Field<uint32_t> kQueryID{16};
inline constexpr uint32_t kFixedSize = 20;
}  // namespace query
// ORV_INV_READ_DATA confirmation: system attribute tables back to back.
namespace read_cnf {
inline constexpr Field<uint32_t> kNumSysAttribTablesReturned{16};
inline constexpr Field<uint32_t> kFirstTable{20};
inline constexpr uint32_t kFixedSize = 24;
}  // namespace read_cnf
// OrvInvSysAttribTable, relative to the table.
namespace sys_table {
inline constexpr Field<uint32_t> kOverallLen{0};
inline constexpr Field<uint32_t> kSystemID{4};
inline constexpr Field<uint32_t> kRetCode{8};
inline constexpr Field<uint32_t> kNumAttribTables{12};
inline constexpr Field<uint32_t> kFirstTable{16};
inline constexpr uint32_t kHeadSize = 20;
}  // namespace sys_table
// OrvInvAttribTable, relative to the table.
namespace attrib_table {
inline constexpr Field<uint32_t> kOverallLen{0};
inline constexpr Field<uint32_t> kClassOffset{4};
inline constexpr Field<uint32_t> kFirstRow{8};
inline constexpr Field<uint32_t> kNumRows{12};
inline constexpr uint32_t kHeadSize = 16;
}  // namespace attrib_table
// OrvInvRow, relative to the row.
namespace row {
inline constexpr Field<uint32_t> kOverallLen{0};
inline constexpr Field<uint32_t> kFirstValue{4};
inline constexpr Field<uint32_t> kNumValues{8};
inline constexpr uint32_t kHeadSize = 12;
}  // namespace row
}  // namespace inv

// ---------------------------------------------------------------------------
// File subsystem (3) and Execute subsystem (4).
namespace file {
inline constexpr uint32_t FILE_ATTR_READ_ACCESS = 0x01;
inline constexpr uint32_t FILE_ATTR_WRITE_ACCESS = 0x02;
inline constexpr uint32_t FILE_ATTR_EXECUTE_ACCESS = 0x04;
inline constexpr uint32_t FILE_ATTR_HIDDEN = 0x08;
inline constexpr uint32_t FILE_ATTR_SYSTEM = 0x10;
inline constexpr uint32_t FILE_ATTR_ARCHIVE = 0x20;
inline constexpr uint32_t FILE_ATTR_DIRECTORY = 0x40;
inline constexpr uint32_t FILE_CASE_SENSITIVE = 0x01;
inline constexpr uint32_t FILE_CASE_PRESERVIING = 0x02;
inline constexpr uint32_t FILE_UNICODE_SUPPORTED = 0x04;
inline constexpr uint32_t FILE_COMPRESSED_VOLUME = 0x08;
inline constexpr uint32_t FILE_NETWORK_DRIVE = 0x10;
inline constexpr uint32_t FILE_REMOVABLE_MEDIA = 0x20;
inline constexpr uint32_t FILE_READ_ONLY = 0x40;

// Requests that name one system: ORV_FILE_GET_SYSTEM_INFO (fixed 32), ORV_FILE_QUERY,
// ORV_DIRECTORY_ADD, ORV_DIRECTORY_DELETE, ORV_FILE_DELETE (36), ORV_FILE_GET_SINGLE (40).
namespace system_req {
inline constexpr Field<uint32_t> kSystemID{16};
inline constexpr Field<uint32_t> kUserID{20};
inline constexpr Field<uint32_t> kPassword{24};
inline constexpr Field<uint32_t> kDomain{28};
inline constexpr Field<uint32_t> kFullyQualifiedPath{32};    // query, directory add/delete, file delete
inline constexpr Field<uint32_t> kFullyQualifiedSource{32};  // get single
inline constexpr Field<uint32_t> kFullyQualifiedTarget{36};  // get single
inline constexpr uint32_t kInfoFixedSize = 32;
inline constexpr uint32_t kPathFixedSize = 36;
inline constexpr uint32_t kGetSingleFixedSize = 40;
}  // namespace system_req
// ORV_FILE_GET request.
namespace get_req {
inline constexpr uint32_t kTargetSystems = 16;
inline constexpr Field<uint32_t> kUserID{36};
inline constexpr Field<uint32_t> kPassword{40};
inline constexpr Field<uint32_t> kDomain{44};
inline constexpr Field<uint32_t> kFullyQualifiedSource{48};
inline constexpr Field<uint32_t> kFullyQualifiedTargetPath{52};
inline constexpr uint32_t kFixedSize = 56;
}  // namespace get_req
// ORV_FILE_PUT request.
namespace put_req {
inline constexpr Field<uint32_t> kPutHandle{16};
inline constexpr uint32_t kTargetSystems = 20;
inline constexpr Field<uint32_t> kFullyQualifiedSource{40};
inline constexpr Field<uint32_t> kFullyQualifiedTarget{44};
inline constexpr Field<uint32_t> kFileAttributes{48};
inline constexpr uint32_t kTimeStamp = 52;  // 28 characters
inline constexpr Field<uint32_t> kUserID{80};
inline constexpr Field<uint32_t> kPassword{84};
inline constexpr Field<uint32_t> kDomain{88};
inline constexpr uint32_t kFixedSize = 92;
}  // namespace put_req
// ORV_FILE_PUT_BEGIN request (fixed 36) and ORV_FILE_PUT_END request / ORV_FILE_PUT_BEGIN
// confirmation (fixed 20).
inline constexpr uint32_t kPutBeginTargetSystems = 16;
inline constexpr uint32_t kPutBeginFixedSize = 36;
inline constexpr Field<uint32_t> kPutHandle{16};
inline constexpr uint32_t kPutHandleFixedSize = 20;

// Confirmations with responses (ORV_FILE_GET_SYSTEM_INFO, ORV_FILE_GET, ORV_FILE_PUT and
// every execute command): NumResponses, then records that each begin with their length.
namespace responses {
inline constexpr Field<uint32_t> kNumResponses{16};
inline constexpr uint32_t kFirstResponse = 20;
inline constexpr uint32_t kFixedSize = 20;
}  // namespace responses
// File-system information response, relative to the record; string offsets too.
namespace volume {
inline constexpr Field<uint32_t> kLen{0};
inline constexpr Field<uint32_t> kVolumeRoot{4};
inline constexpr Field<uint16_t> kComponentDelimiter{8};
inline constexpr Field<uint32_t> kVolumeName{12};
inline constexpr Field<uint64_t> kTotalSize{16};
inline constexpr Field<uint64_t> kFreeSpace{24};
inline constexpr Field<uint32_t> kMaxComponentLength{32};
inline constexpr Field<uint32_t> kCharacteristics{36};
inline constexpr Field<uint32_t> kFileSystem{40};
inline constexpr uint32_t kHeadSize = 44;
}  // namespace volume
// File get response, relative to the record.
namespace get_rec {
inline constexpr Field<uint32_t> kLen{0};
inline constexpr Field<uint32_t> kSystemID{4};
inline constexpr Field<uint32_t> kReturnCode{8};
inline constexpr uint32_t kTimeDate = 12;  // 28 characters
inline constexpr Field<uint64_t> kLength{40};
inline constexpr uint32_t kSize = 48;
}  // namespace get_rec
// File put response, relative to the record.
namespace put_rec {
inline constexpr Field<uint32_t> kLen{0};
inline constexpr Field<uint32_t> kSystemID{4};
inline constexpr Field<uint32_t> kReturnCode{8};
inline constexpr uint32_t kSize = 12;
}  // namespace put_rec
// ORV_FILE_QUERY confirmation and its responses (relative to the record; string offset too).
namespace query_cnf {
inline constexpr Field<uint32_t> kReturnCode{16};
inline constexpr Field<uint32_t> kNumResponses{20};
inline constexpr uint32_t kFirstResponse = 24;
inline constexpr uint32_t kFixedSize = 24;
}  // namespace query_cnf
namespace query_rec {
inline constexpr Field<uint32_t> kLen{0};
inline constexpr Field<uint32_t> kFileAttributes{4};
inline constexpr Field<uint32_t> kResponseString{8};
inline constexpr uint32_t kTimeStamp = 12;  // 28 characters
inline constexpr Field<uint64_t> kFileLength{40};
inline constexpr uint32_t kHeadSize = 48;
}  // namespace query_rec
// ORV_DIRECTORY_ADD, ORV_DIRECTORY_DELETE, ORV_FILE_DELETE confirmations.
inline constexpr Field<uint32_t> kResultReturnCode{16};
inline constexpr uint32_t kResultFixedSize = 20;
// ORV_FILE_GET_SINGLE confirmation.
namespace get_single_cnf {
inline constexpr uint32_t kTimeDate = 16;  // 28 characters
inline constexpr Field<uint64_t> kLength{44};
inline constexpr uint32_t kFixedSize = 52;
}  // namespace get_single_cnf
}  // namespace file

namespace exec {
// Request of every execute command.
namespace req {
inline constexpr uint32_t kTargetSystems = 16;
inline constexpr Field<uint32_t> kWorkingDirectory{36};
inline constexpr Field<uint32_t> kFullyQualifiedPath{40};
inline constexpr Field<uint32_t> kCommandLine{44};
inline constexpr Field<uint32_t> kUserID{48};
inline constexpr Field<uint32_t> kPassword{52};
inline constexpr Field<uint32_t> kDomain{56};
inline constexpr uint32_t kFixedSize = 60;
}  // namespace req
// Confirmation: NumResponses (file::responses), then these records.
namespace rec {
inline constexpr Field<uint32_t> kLen{0};
inline constexpr Field<uint32_t> kSystemID{4};
inline constexpr Field<uint32_t> kOperationStatus{8};
inline constexpr Field<uint32_t> kReturnCode{12};
inline constexpr uint32_t kSize = 16;
}  // namespace rec
}  // namespace exec

// ---------------------------------------------------------------------------
// Required subsystem (0xFFFF): indications and languages.
namespace alert {
// Type flags of an alert type and Alert Flags of enumerate records.
inline constexpr uint32_t kCooked = 0x1;
inline constexpr uint32_t kValidSystemID = 0x2;  // in an indication: VALID TOPO
inline constexpr uint32_t kNonPredicated = 0x4;
inline constexpr uint32_t kGroupID = 0x8;        // in an indication: the topology id is a group's
inline constexpr uint32_t kSubscribeNonPredicated = 0x80000000u;

// ORV_INDICATION_ENUMERATE confirmation.
namespace enumerate {
inline constexpr Field<uint32_t> kNumAlerts{16};
inline constexpr uint32_t kFirstRecord = 20;
inline constexpr uint32_t kFixedSize = 44;
}  // namespace enumerate
// Alert type record, relative to the record (its offsets are from the subfunction block).
namespace type_rec {
inline constexpr Field<uint32_t> kNext{0};
inline constexpr Field<uint32_t> kLen{4};
inline constexpr Field<uint32_t> kFlags{8};
inline constexpr Field<uint32_t> kArchitecture{12};
inline constexpr Field<uint32_t> kUID{16};
inline constexpr Field<uint32_t> kLabel{20};
inline constexpr uint32_t kSize = 24;
}  // namespace type_rec
// ORV_INDICATION_SUBSCRIBE request and confirmation.
namespace subscribe_req {
inline constexpr Field<uint32_t> kSubscriptionCode{16};
inline constexpr Field<uint32_t> kCallback{20};
inline constexpr Field<uint32_t> kArchitecture{24};
inline constexpr Field<uint32_t> kAlertFlags{28};
inline constexpr Field<uint32_t> kUID{32};
inline constexpr uint32_t kFixedSize = 36;
}  // namespace subscribe_req
namespace subscribe_cnf {
inline constexpr Field<uint16_t> kResultFlags{16};
inline constexpr Field<uint32_t> kResultCode{20};
inline constexpr uint32_t kFixedSize = 24;
}  // namespace subscribe_cnf
// ORV_INDICATION_CALLBACK (the indication).
namespace indication {
inline constexpr Field<uint32_t> kAlertLength{16};
inline constexpr Field<uint32_t> kTopologyID{20};
inline constexpr Field<uint32_t> kAlertFlags{24};
inline constexpr Field<uint32_t> kArchitecture{28};
inline constexpr Field<uint32_t> kUID{32};
inline constexpr Field<uint32_t> kLabel{36};
inline constexpr Field<uint32_t> kSeverity{40};
inline constexpr Field<uint32_t> kData{44};  // cooked element list (COOKED) or raw alert data
inline constexpr uint32_t kFixedSize = 48;
inline constexpr uint32_t kRawDataSize = 640;
}  // namespace indication
// Cooked element list, relative to the list; element offsets are from the subfunction block.
namespace cooked {
inline constexpr Field<uint32_t> kLength{0};
inline constexpr Field<uint16_t> kCount{4};
inline constexpr uint32_t kFirstElement = 12;
inline constexpr uint32_t kHeadSize = 32;
}  // namespace cooked
namespace element {
inline constexpr Field<uint32_t> kNext{0};
inline constexpr Field<uint32_t> kLabel{4};
inline constexpr Field<uint32_t> kDescription{8};
inline constexpr Field<uint32_t> kValue{12};
inline constexpr Field<uint32_t> kHint{16};
inline constexpr uint32_t kSize = 20;
}  // namespace element
// Value record of a cooked element, relative to it: the type code, the value at 4.
namespace cooked_value {
inline constexpr Field<uint32_t> kType{0};
inline constexpr uint32_t kValue = 4;
inline constexpr uint32_t kFixedKindSize = 32;  // ULONG, USHORT, QUAD, FLOAT, DOUBLE, DATETIME
inline constexpr uint32_t kUCharSize = 34;
inline constexpr uint32_t kStringBaseSize = 32;  // + the counted string, which lies at kValue
inline constexpr Field<uint32_t> kOctetCount{4};
inline constexpr uint32_t kOctets = 8;
inline constexpr uint32_t kOctetBaseSize = 36;  // + the octets
}  // namespace cooked_value
}  // namespace alert

// ---------------------------------------------------------------------------
// The alert record the alert window posts to the main thread (message 0x3000):
// one heap allocation of kSize bytes holding the AMS alert as the hook sent it.
namespace alert_record {
inline constexpr Field<uint32_t> kLength{0};  // kSize
inline constexpr Field<uint32_t> kKind{4};
inline constexpr uint32_t kKindIntelAms = 1;
inline constexpr uint32_t kAlertData = 8;  // kAlertDataSize bytes
inline constexpr uint32_t kAlertDataSize = 640;
inline constexpr uint32_t kSize = 652;  // 4 spare bytes after the alert data
}  // namespace alert_record

namespace lang {
// ORV_GET_SUPPORTED_LANGUAGES confirmation: counted strings back to back from 24.
inline constexpr Field<uint32_t> kIndexCurrentLanguage{16};
inline constexpr Field<uint32_t> kNumLanguagesEnumerated{20};
inline constexpr uint32_t kFirstLanguage = 24;
inline constexpr uint32_t kLanguagesFixedSize = 24;
// ORV_SET_RESPONSE_LANGUAGE request: the counted string held directly at 16.
inline constexpr uint32_t kLanguage = 16;
}  // namespace lang

}  // namespace orv::protocol::layout

#endif  // ORV_PROTOCOL_LAYOUT_H_
