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

// ORV_FILE_GET: a target descriptor, the file on the systems, the directory that
// receives one file per system.
class OrvFileSystemGetReq : public command::OrvRequest {
 public:
  OrvFileSystemGetReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  bool targetSystems(protocol::TargetDescriptor* out) const;
  std::optional<std::string> fullyQualifiedSource() const;
  std::optional<std::string> fullyQualifiedTargetPath() const;
};

// ORV_FILE_GET_SINGLE: one system, the file on it, the file that receives it.
class OrvFileSystemGetSingleReq : public command::OrvRequest {
 public:
  OrvFileSystemGetSingleReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t systemId() const;
  std::optional<std::string> fullyQualifiedSource() const;
  std::optional<std::string> fullyQualifiedTarget() const;
};

// ORV_FILE_PUT: a put handle (0 for a put by itself), the request's own target
// descriptor, the data file's source, the file on the systems, its attributes and
// time stamp.
class OrvFileSystemPutReq : public command::OrvRequest {
 public:
  OrvFileSystemPutReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t putHandle() const;
  bool targetSystems(protocol::TargetDescriptor* out) const;
  std::optional<std::string> fullyQualifiedSource() const;
  std::optional<std::string> fullyQualifiedTarget() const;
  uint32_t fileAttributes() const;
  // The 28 characters of TimeStamp (blanks when the body is too short for them).
  std::string timeStamp() const;
};

// ORV_FILE_PUT_BEGIN: a target descriptor.
class OrvFileSystemPutBeginReq : public command::OrvRequest {
 public:
  OrvFileSystemPutBeginReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  bool targetSystems(protocol::TargetDescriptor* out) const;
};

// ORV_FILE_PUT_END: a put handle.
class OrvFileSystemPutEndReq : public command::OrvRequest {
 public:
  OrvFileSystemPutEndReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t putHandle() const;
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

class OrvFileSystemGetCnf : public command::OrvConfirm {
 public:
  OrvFileSystemGetCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void AddResponse(const protocol::GetRecord& response);
  uint32_t numResponses() const;
};

class OrvFileSystemGetSingleCnf : public command::OrvConfirm {
 public:
  OrvFileSystemGetSingleCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void SetResult(const std::string& timeDate, uint64_t length);
};

class OrvFileSystemPutCnf : public command::OrvConfirm {
 public:
  OrvFileSystemPutCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void AddResponse(const protocol::PutRecord& response);
  uint32_t numResponses() const;
};

// The put begin's confirmation carries the handle of the new sequence.
class OrvFileSystemPutBeginCnf : public command::OrvConfirm {
 public:
  OrvFileSystemPutBeginCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void SetPutHandle(uint32_t handle);
  uint32_t putHandle() const;
};

// The put end's confirmation is the header alone.
class OrvFileSystemPutEndCnf : public command::OrvConfirm {
 public:
  OrvFileSystemPutEndCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvExecCnf : public command::OrvConfirm {
 public:
  OrvExecCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void AddResponse(const protocol::ExecRecord& response);
  uint32_t numResponses() const;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_FILE_BLOCKS_H_
