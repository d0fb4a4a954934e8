#include "fileops/file_blocks.h"

#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::fileops {
namespace {

namespace f = protocol::layout::file;
namespace x = protocol::layout::exec;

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

OrvResultCnf::OrvResultCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvResultCnf", block, mode, copyFlag, ownerFlag, f::kResultFixedSize) {}

void OrvResultCnf::SetBodyReturnCode(uint32_t code) { Write(f::kResultReturnCode, code); }
uint32_t OrvResultCnf::bodyReturnCode() const { return Read(f::kResultReturnCode); }

OrvGetFileSystemInfoCnf::OrvGetFileSystemInfoCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                 uint32_t ownerFlag)
    : OrvConfirm("OrvGetFileSystemInfoCnf", block, mode, copyFlag, ownerFlag, f::responses::kFixedSize) {}

void OrvGetFileSystemInfoCnf::AddVolume(const protocol::VolumeRecord& volume) {
  const std::string record = protocol::EncodeVolumeRecord(volume);
  AppendBytes(record.data(), static_cast<uint32_t>(record.size()));
  if (hasBuffer()) Write(f::responses::kNumResponses, numResponses() + 1);
}

uint32_t OrvGetFileSystemInfoCnf::numResponses() const { return Read(f::responses::kNumResponses); }

OrvFileSystemQueryCnf::OrvFileSystemQueryCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvFileSystemQueryCnf", block, mode, copyFlag, ownerFlag, f::query_cnf::kFixedSize) {}

void OrvFileSystemQueryCnf::SetBodyReturnCode(uint32_t code) { Write(f::query_cnf::kReturnCode, code); }

void OrvFileSystemQueryCnf::AddEntry(const protocol::QueryRecord& entry) {
  const std::string record = protocol::EncodeQueryRecord(entry);
  AppendBytes(record.data(), static_cast<uint32_t>(record.size()));
  if (hasBuffer()) Write(f::query_cnf::kNumResponses, numResponses() + 1);
}

uint32_t OrvFileSystemQueryCnf::numResponses() const { return Read(f::query_cnf::kNumResponses); }

OrvExecCnf::OrvExecCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
    : OrvConfirm("OrvExecCnf", block, mode, copyFlag, ownerFlag, f::responses::kFixedSize) {}

void OrvExecCnf::AddResponse(const protocol::ExecRecord& response) {
  const std::string record = protocol::EncodeExecRecord(response);
  AppendBytes(record.data(), static_cast<uint32_t>(record.size()));
  if (hasBuffer()) Write(f::responses::kNumResponses, numResponses() + 1);
}

uint32_t OrvExecCnf::numResponses() const { return Read(f::responses::kNumResponses); }

}  // namespace orv::fileops
