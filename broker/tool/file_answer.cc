/*
 * Turns the confirmation of a file or execute command into plain values. DecodeFileAnswer checks
 * the header, then whether the command is one it reads, lets DecodeBody split the body into
 * labelled fields and passes them to the helper for that command. The helpers look values up by
 * label, so their strings must match the decoder's letter for letter. A lookup that fails ends the
 * decode with its status, and what was stored until then stays in the answer.
 */
#include "broker/tool/file_answer.h"

#include <string_view>

#include "broker/tool/answer.h"
#include "broker/tool/body_fields.h"
#include "protocol/bodies.h"
#include "protocol/ids.h"

namespace orv::broker::tool {
namespace {

using protocol::BodyField;
using protocol::ByteView;

// Fields are read by the labels of the decoder (bodies_file.cc).

Status Volumes(const BodyFields& body, std::vector<FileVolume>* out) {
  // No "response" records means an empty list and Ok, not an error.
  for (const BodyField* r : FieldRecords(body, "response")) {
    const BodyFields& f = r->children;
    FileVolume v;
    if (Status s = FieldText(f, "VolumeRoot", &v.root); !s.ok()) return s;
    if (Status s = FieldText(f, "ComponentDelimiter", &v.delimiter); !s.ok()) return s;
    if (Status s = FieldText(f, "VolumeName", &v.label); !s.ok()) return s;
    if (Status s = FieldNumber64(f, "TotalSize", &v.totalSize); !s.ok()) return s;
    if (Status s = FieldNumber64(f, "FreeSpace", &v.freeSpace); !s.ok()) return s;
    if (Status s = FieldNumber(f, "MaxComponentLength", &v.maxComponentLength); !s.ok()) return s;
    if (Status s = FieldText(f, "FileSystem", &v.fileSystem); !s.ok()) return s;
    if (Status s = FieldNumber(f, "Characteristics", &v.characteristics); !s.ok()) return s;
    out->push_back(std::move(v));
  }
  return Status::Ok();
}

Status Entries(const BodyFields& body, uint32_t* result, std::vector<FileEntry>* out) {
  // Stored before the records are looked at, so it is set even when the loop finds none.
  if (Status s = FieldNumber(body, "ReturnCode", result); !s.ok()) return s;
  for (const BodyField* r : FieldRecords(body, "response")) {
    const BodyFields& f = r->children;
    FileEntry e;
    const BodyField* stamp = nullptr;
    if (Status s = FieldNumber(f, "FileAttributes", &e.attributes); !s.ok()) return s;
    if (Status s = FieldText(f, "ResponseString", &e.name); !s.ok()) return s;
    // The time stamp is taken over as the decoder's text, not parsed into a time. `stamp` may be
    // dereferenced only after FindField has returned ok.
    if (Status s = FindField(f, "TimeStamp", &stamp); !s.ok()) return s;
    e.timeStamp = stamp->text;
    if (Status s = FieldNumber64(f, "FileLength", &e.length); !s.ok()) return s;
    out->push_back(std::move(e));
  }
  return Status::Ok();
}

Status Executions(const BodyFields& body, std::vector<ExecResult>* out) {
  for (const BodyField* r : FieldRecords(body, "response")) {
    const BodyFields& f = r->children;
    ExecResult e;
    if (Status s = FieldNumber(f, "SystemID", &e.systemID); !s.ok()) return s;
    if (Status s = FieldNumber(f, "OperationStatus", &e.operationStatus); !s.ok()) return s;
    // A non-zero code here is data about one system, not a failure of the decode, so the loop goes
    // on to the next record.
    if (Status s = FieldNumber(f, "ReturnCode", &e.returnCode); !s.ok()) return s;
    out->push_back(e);
  }
  return Status::Ok();
}

// The responses of a get (with the file's time and length) or of a put.
Status Transfers(const BodyFields& body, bool isGet, std::vector<TransferResult>* out) {
  for (const BodyField* r : FieldRecords(body, "response")) {
    const BodyFields& f = r->children;
    TransferResult t;
    if (Status s = FieldNumber(f, "SystemID", &t.systemID); !s.ok()) return s;
    if (Status s = FieldNumber(f, "ReturnCode", &t.returnCode); !s.ok()) return s;
    // For a put these fields are not looked up: timeDate stays empty and length 0.
    if (isGet) {
      const BodyField* stamp = nullptr;
      if (Status s = FindField(f, "TimeDate", &stamp); !s.ok()) return s;
      t.timeDate = stamp->text;
      if (Status s = FieldNumber64(f, "Length", &t.length); !s.ok()) return s;
    }
    out->push_back(std::move(t));
  }
  return Status::Ok();
}

// Unlike the answers read by Transfers, this one has no "response" records: both fields lie
// directly in the body.
Status FetchedFile(const BodyFields& body, std::string* timeDate, uint64_t* length) {
  const BodyField* stamp = nullptr;
  if (Status s = FindField(body, "TimeDate", &stamp); !s.ok()) return s;
  *timeDate = stamp->text;
  return FieldNumber64(body, "Length", length);
}

// A command added here also needs a case in DecodeFileAnswer's switch, unless reading "ReturnCode"
// is enough. That is what the default there does, for ORV_DIRECTORY_ADD, ORV_DIRECTORY_DELETE and
// ORV_FILE_DELETE.
bool IsServedFileCommand(uint32_t command) {
  switch (command) {
    case protocol::ORV_FILE_GET_SYSTEM_INFO:
    case protocol::ORV_FILE_GET:
    case protocol::ORV_FILE_PUT:
    case protocol::ORV_FILE_QUERY:
    case protocol::ORV_DIRECTORY_ADD:
    case protocol::ORV_DIRECTORY_DELETE:
    case protocol::ORV_FILE_DELETE:
    case protocol::ORV_FILE_PUT_BEGIN:
    case protocol::ORV_FILE_PUT_END:
    case protocol::ORV_FILE_GET_SINGLE: return true;
    default: return false;
  }
}

}  // namespace

Status DecodeFileAnswer(ByteView block, FileAnswer* out) {
  *out = FileAnswer{};
  // Any subsystem but execute is taken as file here, so a block of a third subsystem reaches
  // ParseAnswerHeader with an ID that does not match and is refused there.
  const uint32_t subsystem = protocol::hdr::kSubsystemId.GetOr(block) == protocol::ORV_EXECUTE_SUBSYSTEM
                                 ? protocol::ORV_EXECUTE_SUBSYSTEM
                                 : protocol::ORV_FILE_SUBSYSTEM;
  ByteView sub;
  if (Status s = ParseAnswerHeader(block, subsystem, &out->header, &sub); !s.ok()) return s;
  const uint32_t command = out->header.commandId;
  if (subsystem == protocol::ORV_FILE_SUBSYSTEM ? !IsServedFileCommand(command)
                                                : !protocol::IsKnownCommand(subsystem, command))
    return Status::InvalidArgument(std::string("orvbroker does not read confirmations of ") +
                                   protocol::CommandName(subsystem, command) + " (commandID " +
                                   std::to_string(command) + ")");
  // A subfunction header alone is a complete answer: out->header is filled and hasBody stays
  // false.
  if (sub.size() <= protocol::kSubFuncHeaderSize) return Status::Ok();

  protocol::DecodedBody body;
  Status s = protocol::DecodeBody(subsystem, command, protocol::BodyForm::kConfirm, sub, &body);
  // Whatever code the decoder gave, the caller sees kOutOfRange with the decoder's message.
  if (!s.ok()) return Status::OutOfRange(s.message());
  // Set before the fields are read, so it says nothing about the members when the call then
  // returns an error.
  out->hasBody = true;
  if (subsystem == protocol::ORV_EXECUTE_SUBSYSTEM) return Executions(body.fields, &out->systems);
  switch (command) {
    case protocol::ORV_FILE_GET_SYSTEM_INFO: return Volumes(body.fields, &out->volumes);
    case protocol::ORV_FILE_QUERY: return Entries(body.fields, &out->result, &out->entries);
    case protocol::ORV_FILE_GET: return Transfers(body.fields, /*isGet=*/true, &out->transfers);
    case protocol::ORV_FILE_PUT: return Transfers(body.fields, /*isGet=*/false, &out->transfers);
    case protocol::ORV_FILE_PUT_BEGIN: return FieldNumber(body.fields, "Put Handle", &out->putHandle);
    // The body has been decoded by now, so a malformed one was refused, but no value is taken from
    // it.
    case protocol::ORV_FILE_PUT_END: return Status::Ok();
    case protocol::ORV_FILE_GET_SINGLE: return FetchedFile(body.fields, &out->timeDate, &out->length);
    default: return FieldNumber(body.fields, "ReturnCode", &out->result);
  }
}

}  // namespace orv::broker::tool
