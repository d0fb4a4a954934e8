// Ready-made request blocks: one builder per request body, taking plain values.
// Each answers a BlockBuilder whose header carries the subsystem and command;
// the caller sets what else it needs (callBack, correlatorID, ProviderHandle,
// slush) through header() / SetSlush and calls Finish().
#ifndef ORV_PROTOCOL_REQUESTS_H_
#define ORV_PROTOCOL_REQUESTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/builder.h"
#include "protocol/target.h"

namespace orv::protocol {

// UserID, Password, Domain of file and execute requests (absent by default).
struct Credentials {
  Text userID;
  Text password;
  Text domain;
};

// A request that is the subfunction header alone (ORV_DISC_GET_SUPPORTED_FEATURES,
// ORV_INV_GET_SUPPORTED_FEATURES, ORV_INDICATION_ENUMERATE, ORV_GET_SUPPORTED_LANGUAGES,
// ORV_SUBSYSTEM_RESET, the broker's queries ...).
BlockBuilder EmptyRequest(uint32_t subsystemId, uint32_t commandId);

// Broker (0).
BlockBuilder BrokerProviderUpdateRequest(uint32_t addFlag, const Text& vendorProduct, const Text& providerPath);

// Discovery (1).
BlockBuilder DiscGetSupportedFeaturesRequest();
BlockBuilder DiscGetGroupsRequest(uint32_t parentGroupID, const std::vector<uint32_t>& groupDetailIDs);
BlockBuilder DiscGetSystemsByGroupRequest(uint32_t parentGroupID, const std::vector<uint32_t>& systemDetailIDs);
BlockBuilder DiscGetSystemsBySubsystemsRequest(uint32_t parentGroupID, uint32_t subsystemID,
                                               const std::vector<uint32_t>& systemDetailIDs);
BlockBuilder DiscGetGroupDetailsRequest(uint32_t groupID, const std::vector<uint32_t>& groupDetailIDs);
BlockBuilder DiscGetSystemDetailsRequest(uint32_t systemID, const std::vector<uint32_t>& systemDetailIDs);
BlockBuilder DiscGetGroupDetailDescRequest(uint32_t groupDetailAttrib);
BlockBuilder DiscGetSystemDetailDescRequest(uint32_t systemDetailAttrib);

// Inventory (2). Attribute requests are texts such as "DMI/DMTF|Processor|003/*/*".
BlockBuilder InvGetSupportedFeaturesRequest();
BlockBuilder InvGetAttributesInGroupRequest(const Text& groupClass);
BlockBuilder InvBeginReadRequest(const TargetDescriptor& targets, const std::vector<Text>& attributeRequests,
                                 uint32_t optionFlags = 0);
BlockBuilder InvEndReadRequest(uint32_t queryID);
BlockBuilder InvReadDataRequest(const TargetDescriptor& targets, const std::vector<Text>& attributeRequests,
                                uint32_t optionFlags = 0, uint32_t queryID = 0);
BlockBuilder InvRefreshDatabaseRequest(const TargetDescriptor& targets, const std::vector<Text>& attributeRequests);

// File (3).
BlockBuilder FileGetSystemInfoRequest(uint32_t systemID, const Credentials& credentials = {});
BlockBuilder FileGetRequest(const TargetDescriptor& targets, const Text& source, const Text& targetPath,
                            const Credentials& credentials = {});
struct FilePut {
  uint32_t putHandle = 0;  // 0: a complete put by itself
  TargetDescriptor targets;
  Text source;             // FullyQualifiedSource
  Text target;             // FullyQualifiedTarget
  uint32_t fileAttributes = 0;
  std::string timeStamp;   // 28 characters (cut or padded with blanks)
  Credentials credentials;
};
BlockBuilder FilePutRequest(const FilePut& put);
// ORV_FILE_QUERY, ORV_DIRECTORY_ADD, ORV_DIRECTORY_DELETE, ORV_FILE_DELETE.
BlockBuilder FilePathRequest(uint32_t commandId, uint32_t systemID, const Text& path,
                             const Credentials& credentials = {});
BlockBuilder FileQueryRequest(uint32_t systemID, const Text& path, const Credentials& credentials = {});
BlockBuilder DirectoryAddRequest(uint32_t systemID, const Text& path, const Credentials& credentials = {});
BlockBuilder DirectoryDeleteRequest(uint32_t systemID, const Text& path, const Credentials& credentials = {});
BlockBuilder FileDeleteRequest(uint32_t systemID, const Text& path, const Credentials& credentials = {});
BlockBuilder FilePutBeginRequest(const TargetDescriptor& targets);
BlockBuilder FilePutEndRequest(uint32_t putHandle);
BlockBuilder FileGetSingleRequest(uint32_t systemID, const Text& source, const Text& target,
                                  const Credentials& credentials = {});

// Execute (4): every command has this body.
struct ExecCommand {
  TargetDescriptor targets;
  Text workingDirectory;
  Text path;         // FullyQualifiedPath: the program
  Text commandLine;
  Credentials credentials;
};
BlockBuilder ExecRequest(uint32_t commandId, const ExecCommand& exec);

// Required (0xFFFF).
BlockBuilder IndicationEnumerateRequest();
BlockBuilder IndicationSubscribeRequest(uint32_t subscriptionCode, uint32_t callback, const Text& architecture,
                                        uint32_t alertFlags, const Text& uid);
BlockBuilder GetSupportedLanguagesRequest();
// The language as a counted string held in the body; its count is the text's
// length + 1 (a text ending in u'\0' thus gives a count that includes a second NUL).
BlockBuilder SetResponseLanguageRequest(std::u16string_view language);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_REQUESTS_H_
