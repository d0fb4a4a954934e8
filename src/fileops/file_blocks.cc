/*
 * Gives the File and Execute handlers typed access to raw request and confirmation blocks. A
 * request class reads numbers and text at the offsets in protocol/layout.h and turns UTF-16 text
 * into 8-bit strings. A confirmation class passes the size of its fixed part to OrvConfirm;
 * results are then written into fixed fields, or encoded as records and appended with a running
 * count kept in the block itself. The classes add no data members, so what a getter returns comes
 * from the block at that moment.
 */
#include "fileops/file_blocks.h"

#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::fileops {
namespace {

namespace f = protocol::layout::file;
namespace x = protocol::layout::exec;

// nullopt passes through and an empty string still yields a value, so callers can tell a missing
// field from an empty one. CommandText::Value relies on this: it writes its comment line for
// nullopt, but a blank line for an empty string.
std::optional<std::string> Ansi(const std::optional<std::u16string>& text) {
  if (!text) return std::nullopt;
  return protocol::Utf16ToAnsi(*text);
}

}  // namespace

OrvSystemPathReq::OrvSystemPathReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvRequest("OrvSystemPathReq", block, mode, copyFlag, ownerFlag) {}

uint32_t OrvSystemPathReq::systemId() const { return Read(f::system_req::kSystemID); }

std::optional<std::string> OrvSystemPathReq::fullyQualifiedPath() const {
  return Ansi(ReadOptionalText(f::system_req::kFullyQualifiedPath));
}

OrvExecReq::OrvExecReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvRequest("OrvExecReq", block, mode, copyFlag, ownerFlag) {}

// False means the descriptor could not be read; the detailed status is reduced to that.
// ResolveTargets answers false with ORV_INVALID_PARAMETER and does not use `out`.
bool OrvExecReq::targetSystems(protocol::TargetDescriptor* out) const {
  return protocol::ReadTargetDescriptor(subfunction(), x::req::kTargetSystems, out).ok();
}

std::optional<std::string> OrvExecReq::workingDirectory() const {
  return Ansi(ReadOptionalText(x::req::kWorkingDirectory));
}

std::optional<std::string> OrvExecReq::fullyQualifiedPath() const {
  return Ansi(ReadOptionalText(x::req::kFullyQualifiedPath));
}

std::optional<std::string> OrvExecReq::commandLine() const { return Ansi(ReadOptionalText(x::req::kCommandLine)); }

OrvFileSystemGetReq::OrvFileSystemGetReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvRequest("OrvFileSystemGetReq", block, mode, copyFlag, ownerFlag) {}

bool OrvFileSystemGetReq::targetSystems(protocol::TargetDescriptor* out) const {
  return protocol::ReadTargetDescriptor(subfunction(), f::get_req::kTargetSystems, out).ok();
}

std::optional<std::string> OrvFileSystemGetReq::fullyQualifiedSource() const {
  return Ansi(ReadOptionalText(f::get_req::kFullyQualifiedSource));
}

std::optional<std::string> OrvFileSystemGetReq::fullyQualifiedTargetPath() const {
  return Ansi(ReadOptionalText(f::get_req::kFullyQualifiedTargetPath));
}

OrvFileSystemGetSingleReq::OrvFileSystemGetSingleReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvRequest("OrvFileSystemGetSingleReq", block, mode, copyFlag, ownerFlag) {}

uint32_t OrvFileSystemGetSingleReq::systemId() const { return Read(f::system_req::kSystemID); }

std::optional<std::string> OrvFileSystemGetSingleReq::fullyQualifiedSource() const {
  return Ansi(ReadOptionalText(f::system_req::kFullyQualifiedSource));
}

std::optional<std::string> OrvFileSystemGetSingleReq::fullyQualifiedTarget() const {
  return Ansi(ReadOptionalText(f::system_req::kFullyQualifiedTarget));
}

OrvFileSystemPutReq::OrvFileSystemPutReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvRequest("OrvFileSystemPutReq", block, mode, copyFlag, ownerFlag) {}

// Zero means a put by itself, which OrvFilePut resolves and queues alone. A nonzero handle names a
// sequence opened by a put begin, and the descriptor in this request is then left unread.
uint32_t OrvFileSystemPutReq::putHandle() const { return Read(f::put_req::kPutHandle); }

bool OrvFileSystemPutReq::targetSystems(protocol::TargetDescriptor* out) const {
  return protocol::ReadTargetDescriptor(subfunction(), f::put_req::kTargetSystems, out).ok();
}

std::optional<std::string> OrvFileSystemPutReq::fullyQualifiedSource() const {
  return Ansi(ReadOptionalText(f::put_req::kFullyQualifiedSource));
}

std::optional<std::string> OrvFileSystemPutReq::fullyQualifiedTarget() const {
  return Ansi(ReadOptionalText(f::put_req::kFullyQualifiedTarget));
}

uint32_t OrvFileSystemPutReq::fileAttributes() const { return Read(f::put_req::kFileAttributes); }

std::string OrvFileSystemPutReq::timeStamp() const {
  std::string stamp;
  // On a failed read the stamp is replaced as a whole, dropping anything already stored in it, so
  // the caller still gets protocol::kDateTimeSize characters and not a short or empty string.
  if (!protocol::ReadDateTime(subfunction(), f::put_req::kTimeStamp, &stamp)) stamp.assign(protocol::kDateTimeSize, ' ');
  return stamp;
}

OrvFileSystemPutBeginReq::OrvFileSystemPutBeginReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                   uint32_t ownerFlag)
    : OrvRequest("OrvFileSystemPutBeginReq", block, mode, copyFlag, ownerFlag) {}

bool OrvFileSystemPutBeginReq::targetSystems(protocol::TargetDescriptor* out) const {
  return protocol::ReadTargetDescriptor(subfunction(), f::kPutBeginTargetSystems, out).ok();
}

OrvFileSystemPutEndReq::OrvFileSystemPutEndReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                               uint32_t ownerFlag)
    : OrvRequest("OrvFileSystemPutEndReq", block, mode, copyFlag, ownerFlag) {}

// Reads the handle through f::kPutHandle, the same offset OrvFileSystemPutBeginCnf writes it to,
// so changing that constant moves both blocks. OrvFileSystemPutReq has a separate one in
// f::put_req.
uint32_t OrvFileSystemPutEndReq::putHandle() const { return Read(f::kPutHandle); }

OrvResultCnf::OrvResultCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvResultCnf", block, mode, copyFlag, ownerFlag, f::kResultFixedSize) {}

// This code lives in the body and is separate from the one set with SetReturnCode.
// PathResultCommand writes 0 here before it resolves the system, so a refused request carries its
// error in the other code and 0 in the body.
void OrvResultCnf::SetBodyReturnCode(uint32_t code) { Write(f::kResultReturnCode, code); }
uint32_t OrvResultCnf::bodyReturnCode() const { return Read(f::kResultReturnCode); }

OrvGetFileSystemInfoCnf::OrvGetFileSystemInfoCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                 uint32_t ownerFlag)
    : OrvConfirm("OrvGetFileSystemInfoCnf", block, mode, copyFlag, ownerFlag, f::responses::kFixedSize) {}

void OrvGetFileSystemInfoCnf::AddVolume(const protocol::VolumeRecord& volume) {
  const std::string record = protocol::EncodeVolumeRecord(volume);
  AppendBytes(record.data(), static_cast<uint32_t>(record.size()));
  // The count has no member variable: it is read back from the block and stored one higher, so the
  // third volume reads 2 and writes 3. hasBuffer() is tested after the append, so the count goes
  // up only if the block has a buffer at that point.
  if (hasBuffer()) Write(f::responses::kNumResponses, numResponses() + 1);
}

uint32_t OrvGetFileSystemInfoCnf::numResponses() const { return Read(f::responses::kNumResponses); }

OrvFileSystemQueryCnf::OrvFileSystemQueryCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvFileSystemQueryCnf", block, mode, copyFlag, ownerFlag, f::query_cnf::kFixedSize) {}

// The fixed part of a query confirmation holds a return code as well as the count, hence the
// query_cnf offsets in place of the f::responses ones that the volume, get, put and exec
// confirmations share.
void OrvFileSystemQueryCnf::SetBodyReturnCode(uint32_t code) { Write(f::query_cnf::kReturnCode, code); }

void OrvFileSystemQueryCnf::AddEntry(const protocol::QueryRecord& entry) {
  const std::string record = protocol::EncodeQueryRecord(entry);
  AppendBytes(record.data(), static_cast<uint32_t>(record.size()));
  if (hasBuffer()) Write(f::query_cnf::kNumResponses, numResponses() + 1);
}

uint32_t OrvFileSystemQueryCnf::numResponses() const { return Read(f::query_cnf::kNumResponses); }

OrvFileSystemGetCnf::OrvFileSystemGetCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvFileSystemGetCnf", block, mode, copyFlag, ownerFlag, f::responses::kFixedSize) {}

void OrvFileSystemGetCnf::AddResponse(const protocol::GetRecord& response) {
  const std::string record = protocol::EncodeGetRecord(response);
  AppendBytes(record.data(), static_cast<uint32_t>(record.size()));
  if (hasBuffer()) Write(f::responses::kNumResponses, numResponses() + 1);
}

uint32_t OrvFileSystemGetCnf::numResponses() const { return Read(f::responses::kNumResponses); }

OrvFileSystemGetSingleCnf::OrvFileSystemGetSingleCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvConfirm("OrvFileSystemGetSingleCnf", block, mode, copyFlag, ownerFlag, f::get_single_cnf::kFixedSize) {}

// One system gives one result: the values go into the fixed part, nothing is appended and no count
// is kept, so a second call writes the same fields again. Without a buffer the call does nothing,
// and the status of the write is not passed on.
void OrvFileSystemGetSingleCnf::SetResult(const std::string& timeDate, uint64_t length) {
  if (hasBuffer()) (void)protocol::WriteGetSingleResult(subfunction(), timeDate, length);
}

OrvFileSystemPutCnf::OrvFileSystemPutCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvFileSystemPutCnf", block, mode, copyFlag, ownerFlag, f::responses::kFixedSize) {}

void OrvFileSystemPutCnf::AddResponse(const protocol::PutRecord& response) {
  const std::string record = protocol::EncodePutRecord(response);
  AppendBytes(record.data(), static_cast<uint32_t>(record.size()));
  if (hasBuffer()) Write(f::responses::kNumResponses, numResponses() + 1);
}

uint32_t OrvFileSystemPutCnf::numResponses() const { return Read(f::responses::kNumResponses); }

OrvFileSystemPutBeginCnf::OrvFileSystemPutBeginCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                   uint32_t ownerFlag)
    : OrvConfirm("OrvFileSystemPutBeginCnf", block, mode, copyFlag, ownerFlag, f::kPutHandleFixedSize) {}

void OrvFileSystemPutBeginCnf::SetPutHandle(uint32_t handle) { Write(f::kPutHandle, handle); }
uint32_t OrvFileSystemPutBeginCnf::putHandle() const { return Read(f::kPutHandle); }

// The fixed size is the sub-function header alone, so there is no body field to set; the outcome
// travels in the return code of the base class.
OrvFileSystemPutEndCnf::OrvFileSystemPutEndCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                               uint32_t ownerFlag)
    : OrvConfirm("OrvFileSystemPutEndCnf", block, mode, copyFlag, ownerFlag, protocol::kSubFuncHeaderSize) {}

OrvExecCnf::OrvExecCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvExecCnf", block, mode, copyFlag, ownerFlag, f::responses::kFixedSize) {}

// Execute confirmations reuse the File subsystem's f::responses layout, with the same fixed size
// and the same place for the count. Only the record encoding differs, so moving those offsets for
// files moves them here as well.
void OrvExecCnf::AddResponse(const protocol::ExecRecord& response) {
  const std::string record = protocol::EncodeExecRecord(response);
  AppendBytes(record.data(), static_cast<uint32_t>(record.size()));
  if (hasBuffer()) Write(f::responses::kNumResponses, numResponses() + 1);
}

uint32_t OrvExecCnf::numResponses() const { return Read(f::responses::kNumResponses); }

}  // namespace orv::fileops
