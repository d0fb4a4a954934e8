// The request and confirmation classes of the File subsystem (3) and the
// Execute subsystem (4) that this subsystem serves. Requests read their fields
// through the bounds-checked accessors of OrvRequest; confirmations write their
// fixed part on construction and append their response records.
//
// UserID, Password and Domain are carried in the requests but never read: no
// command file, trace or dump of this subsystem holds them.
#ifndef ORV_FILEOPS_FILE_BLOCKS_H_
#define ORV_FILEOPS_FILE_BLOCKS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "command/orv_blocks.h"
#include "protocol/file_records.h"
#include "protocol/target.h"

namespace orv::fileops {

// The requests that name one system: file-system information (no path), query,
// directory add and delete, file delete (FullyQualifiedPath).
class OrvSystemPathReq : public command::OrvRequest {
 public:
  OrvSystemPathReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t systemId() const;
  // FullyQualifiedPath in 8-bit text; nullopt when absent.
  std::optional<std::string> fullyQualifiedPath() const;
};
using OrvGetFileSystemInfoReq = OrvSystemPathReq;
using OrvFileSystemQueryReq = OrvSystemPathReq;
using OrvDirectoryAddReq = OrvSystemPathReq;
using OrvDirectoryDeleteReq = OrvSystemPathReq;
using OrvFileDeleteReq = OrvSystemPathReq;

class OrvExecReq : public command::OrvRequest {
 public:
  OrvExecReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  bool targetSystems(protocol::TargetDescriptor* out) const;
  std::optional<std::string> workingDirectory() const;
  std::optional<std::string> fullyQualifiedPath() const;
  std::optional<std::string> commandLine() const;
};

// Directory add, directory delete, file delete: the body's ReturnCode.
class OrvResultCnf : public command::OrvConfirm {
 public:
  OrvResultCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void SetBodyReturnCode(uint32_t code);
  uint32_t bodyReturnCode() const;
};
using OrvDirectoryAddCnf = OrvResultCnf;
using OrvDirectoryDeleteCnf = OrvResultCnf;
using OrvFileDeleteCnf = OrvResultCnf;

class OrvGetFileSystemInfoCnf : public command::OrvConfirm {
 public:
  OrvGetFileSystemInfoCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void AddVolume(const protocol::VolumeRecord& volume);
  uint32_t numResponses() const;
};

class OrvFileSystemQueryCnf : public command::OrvConfirm {
 public:
  OrvFileSystemQueryCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void SetBodyReturnCode(uint32_t code);
  void AddEntry(const protocol::QueryRecord& entry);
  uint32_t numResponses() const;
};

class OrvExecCnf : public command::OrvConfirm {
 public:
  OrvExecCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void AddResponse(const protocol::ExecRecord& response);
  uint32_t numResponses() const;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_FILE_BLOCKS_H_
