// Body decoders of the file subsystem (3) and the execute subsystem (4).
#include "protocol/body_decoders.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/names.h"
#include "protocol/strings.h"

namespace orv::protocol::internal {
namespace {

namespace f = layout::file;

// UserID, Password, Domain at three consecutive offset fields from `pos`.
Status Credentials(BodyReader& r, Fields* out, uint64_t user, uint64_t password, uint64_t domain) {
  // Keep the password on r.Password: r.Str would treat it as ordinary text, like the two fields
  // beside it.
  ORV_RETURN_IF_ERROR(r.Str(out, r.whole(), user, 0, "UserID"));
  ORV_RETURN_IF_ERROR(r.Password(out, r.whole(), password, 0, "Password"));
  return r.Str(out, r.whole(), domain, 0, "Domain");
}

// Also serves as the common head of PathReq and GetSingleReq, which call it first and then read
// further fields of the same system_req layout. A field added here shows up in those requests too.
Status SystemInfoReq(BodyReader& r, Fields* out) {
  namespace t = f::system_req;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kSystemID.offset, "SystemID"));
  return Credentials(r, out, t::kUserID.offset, t::kPassword.offset, t::kDomain.offset);
}

// Shared by the file query, the file delete and the directory add and delete requests, which all
// name one path on one system.
Status PathReq(BodyReader& r, Fields* out) {
  ORV_RETURN_IF_ERROR(SystemInfoReq(r, out));
  return r.Str(out, r.whole(), f::system_req::kFullyQualifiedPath.offset, 0, "FullyQualifiedPath");
}

// Addresses one system by SystemID, where GetReq takes a list of targets; hence the shared head
// and not r.Targets.
Status GetSingleReq(BodyReader& r, Fields* out) {
  ORV_RETURN_IF_ERROR(SystemInfoReq(r, out));
  ORV_RETURN_IF_ERROR(r.Str(out, r.whole(), f::system_req::kFullyQualifiedSource.offset, 0, "FullyQualifiedSource"));
  return r.Str(out, r.whole(), f::system_req::kFullyQualifiedTarget.offset, 0, "FullyQualifiedTarget");
}

Status GetReq(BodyReader& r, Fields* out) {
  namespace t = f::get_req;
  // The targets are marked as not in the dump here and in PutReq, while PutBeginReq and ExecReq
  // leave that argument at its default.
  ORV_RETURN_IF_ERROR(r.Targets(out, t::kTargetSystems, /*inDump=*/false));
  ORV_RETURN_IF_ERROR(Credentials(r, out, t::kUserID.offset, t::kPassword.offset, t::kDomain.offset));
  ORV_RETURN_IF_ERROR(r.Str(out, r.whole(), t::kFullyQualifiedSource.offset, 0, "FullyQualifiedSource"));
  return r.Str(out, r.whole(), t::kFullyQualifiedTargetPath.offset, 0, "FullyQualifiedTargetPath");
}

// Each field is read at its own fixed offset, so the order of the calls decides the order of the
// output fields, not where the data is found. Moving a call changes what the reader of the output
// sees.
Status PutReq(BodyReader& r, Fields* out) {
  namespace t = f::put_req;
  const Span w = r.whole();
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kPutHandle.offset, "Put Handle"));
  ORV_RETURN_IF_ERROR(r.Targets(out, t::kTargetSystems, /*inDump=*/false));
  ORV_RETURN_IF_ERROR(r.Str(out, w, t::kFullyQualifiedSource.offset, 0, "FullyQualifiedSource"));
  ORV_RETURN_IF_ERROR(r.Str(out, w, t::kFullyQualifiedTarget.offset, 0, "FullyQualifiedTarget"));
  ORV_RETURN_IF_ERROR(r.Hex(out, w, t::kFileAttributes.offset, "FileAttributes"));
  ORV_RETURN_IF_ERROR(r.DateTime(out, w, t::kTimeStamp, "TimeStamp"));
  return Credentials(r, out, t::kUserID.offset, t::kPassword.offset, t::kDomain.offset);
}

Status PutBeginReq(BodyReader& r, Fields* out) { return r.Targets(out, f::kPutBeginTargetSystems); }

// Serves two bodies that hold nothing but the handle: the confirmation of put begin and the
// request of put end. PutReq shows the same handle under the same label.
Status PutHandle(BodyReader& r, Fields* out) { return r.Number(out, r.whole(), f::kPutHandle.offset, "Put Handle"); }

// The credentials come last in the output, as in PutReq. All strings use base 0, so their offsets
// count from the start of the body.
Status ExecReq(BodyReader& r, Fields* out) {
  namespace t = layout::exec::req;
  ORV_RETURN_IF_ERROR(r.Targets(out, t::kTargetSystems));
  ORV_RETURN_IF_ERROR(r.Str(out, r.whole(), t::kWorkingDirectory.offset, 0, "WorkingDirectory"));
  ORV_RETURN_IF_ERROR(r.Str(out, r.whole(), t::kFullyQualifiedPath.offset, 0, "FullyQualifiedPath"));
  ORV_RETURN_IF_ERROR(r.Str(out, r.whole(), t::kCommandLine.offset, 0, "CommandLine"));
  return Credentials(r, out, t::kUserID.offset, t::kPassword.offset, t::kDomain.offset);
}

// A response decoder: the fields of one record of span `s` starting at `pos`.
using ResponseFn = Status (*)(BodyReader& r, Span s, uint64_t pos, Fields* out);

// `count` response records from `pos`, each beginning with its own length.
Status Responses(BodyReader& r, Fields* out, uint64_t pos, uint32_t count, uint32_t minLen, const char* label,
                 ResponseFn fn) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t len = 0;
    // The length is the first field of a record, so it sits at `pos` itself. It is read against
    // the whole body because the record's span depends on it.
    ORV_RETURN_IF_ERROR(r.U32(r.whole(), pos, label, &len));
    Span s;
    // `minLen` is the size of the part that `fn` reads at fixed offsets, passed along so that the
    // declared length can be held against it.
    ORV_RETURN_IF_ERROR(r.RecordSpan(r.whole(), pos, len, minLen, label, &s));
    BodyField rec = RecordField(label, i);
    // A failure is held back until the record is pushed, so the fields decoded before it remain in
    // the output and the caller still gets the error.
    Status st = fn(r, s, pos, &rec.children);
    out->push_back(std::move(rec));
    ORV_RETURN_IF_ERROR(st);
    // The declared length decides where the next record starts, so a record may be longer than the
    // fields read from it: with pos 40 and length 96 the next one starts at 136.
    pos += len;
  }
  return Status::Ok();
}

// Keeps the code as a number and adds its message as a name. It must attach the name right after
// Number, while the code is still the last field.
Status CodeWithMessage(BodyReader& r, Fields* out, Span s, uint64_t pos, const char* label) {
  uint32_t code = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, s, pos, label, &code));
  out->back().names.push_back(ReturnCodeMessage(code));
  return Status::Ok();
}

Status VolumeResponse(BodyReader& r, Span s, uint64_t pos, Fields* out) {
  namespace t = f::volume;
  uint16_t delimiter = 0;
  uint32_t characteristics = 0;
  // Within a response record the string offsets count from the start of the record, so `pos` is
  // the base here, not the 0 used for strings in the request bodies.
  ORV_RETURN_IF_ERROR(r.Str(out, s, pos + t::kVolumeRoot.offset, pos, "VolumeRoot"));
  ORV_RETURN_IF_ERROR(r.U16(s, pos + t::kComponentDelimiter.offset, "ComponentDelimiter", &delimiter));
  {
    // U16 only reads the value, so the field is built by hand. It carries both the raw 16-bit
    // number and the character as text.
    BodyField d;
    d.label = "ComponentDelimiter";
    d.kind = FieldKind::kText;
    d.number = delimiter;
    d.bits = 16;
    // A delimiter of 0x5C becomes the text "\". For 0 the text stays empty, so no NUL character
    // gets into the output, and the number still shows the 0.
    if (delimiter != 0) d.text = Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(delimiter)));
    out->push_back(std::move(d));
  }
  ORV_RETURN_IF_ERROR(r.Str(out, s, pos + t::kVolumeName.offset, pos, "VolumeName"));
  ORV_RETURN_IF_ERROR(r.Number64(out, s, pos + t::kTotalSize.offset, "TotalSize"));
  ORV_RETURN_IF_ERROR(r.Number64(out, s, pos + t::kFreeSpace.offset, "FreeSpace"));
  ORV_RETURN_IF_ERROR(r.Number(out, s, pos + t::kMaxComponentLength.offset, "MaxComponentLength"));
  ORV_RETURN_IF_ERROR(r.Str(out, s, pos + t::kFileSystem.offset, pos, "FileSystem"));
  ORV_RETURN_IF_ERROR(r.Hex(out, s, pos + t::kCharacteristics.offset, "Characteristics", &characteristics));
  // Several bits may be set at once, so the names are assigned as a list and styled as lines, in
  // contrast to the single name pushed for a return code.
  out->back().names = FileCharacteristicNames(characteristics);
  out->back().nameStyle = NameStyle::kLines;
  return Status::Ok();
}

Status GetResponse(BodyReader& r, Span s, uint64_t pos, Fields* out) {
  namespace t = f::get_rec;
  ORV_RETURN_IF_ERROR(r.Number(out, s, pos + t::kSystemID.offset, "SystemID"));
  // Here the code gets its message; PutResponse shows its ReturnCode as a bare number.
  ORV_RETURN_IF_ERROR(CodeWithMessage(r, out, s, pos + t::kReturnCode.offset, "ReturnCode"));
  ORV_RETURN_IF_ERROR(r.DateTime(out, s, pos + t::kTimeDate, "TimeDate"));
  return r.Number64(out, s, pos + t::kLength.offset, "Length");
}

Status PutResponse(BodyReader& r, Span s, uint64_t pos, Fields* out) {
  namespace t = f::put_rec;
  ORV_RETURN_IF_ERROR(r.Number(out, s, pos + t::kSystemID.offset, "SystemID"));
  return r.Number(out, s, pos + t::kReturnCode.offset, "ReturnCode");
}

// Needs the attribute names set before ResponseString is added, because they go on the last field.
// The string's offset counts from the record, as in VolumeResponse.
Status QueryResponse(BodyReader& r, Span s, uint64_t pos, Fields* out) {
  namespace t = f::query_rec;
  uint32_t attributes = 0;
  ORV_RETURN_IF_ERROR(r.Hex(out, s, pos + t::kFileAttributes.offset, "FileAttributes", &attributes));
  out->back().names = FileAttributeNames(attributes);
  out->back().nameStyle = NameStyle::kLines;
  ORV_RETURN_IF_ERROR(r.Str(out, s, pos + t::kResponseString.offset, pos, "ResponseString"));
  ORV_RETURN_IF_ERROR(r.DateTime(out, s, pos + t::kTimeStamp, "TimeStamp"));
  return r.Number64(out, s, pos + t::kFileLength.offset, "FileLength");
}

Status ExecResponse(BodyReader& r, Span s, uint64_t pos, Fields* out) {
  namespace t = layout::exec::rec;
  ORV_RETURN_IF_ERROR(r.Number(out, s, pos + t::kSystemID.offset, "SystemID"));
  // OperationStatus is the program's exit status; ReturnCode the Orv code of the run.
  ORV_RETURN_IF_ERROR(r.Number(out, s, pos + t::kOperationStatus.offset, "OperationStatus"));
  // Only this code goes through the message lookup. The exit status above belongs to the program
  // that ran, so a message for it would mislead.
  return CodeWithMessage(r, out, s, pos + t::kReturnCode.offset, "ReturnCode");
}

// The minimum length and the record function are template arguments because a Decoder receives
// just the reader and the output. Each instantiation is thus a plain function that the lookup
// tables can return.
template <uint32_t kMinLen, ResponseFn kFn>
Status ResponsesCnf(BodyReader& r, Fields* out) {
  uint32_t count = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), f::responses::kNumResponses.offset, "NumResponses", &count));
  // The records start at a fixed position after the head. With NumResponses 0 the loop does not
  // run and the body is complete with the count alone.
  return Responses(r, out, f::responses::kFirstResponse, count, kMinLen, "response", kFn);
}

// Has a ReturnCode for the whole query besides the count and its own first record position, so it
// calls Responses directly and not through ResponsesCnf.
Status QueryCnf(BodyReader& r, Fields* out) {
  namespace t = f::query_cnf;
  uint32_t count = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kReturnCode.offset, "ReturnCode"));
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kNumResponses.offset, "NumResponses", &count));
  return Responses(r, out, t::kFirstResponse, count, f::query_rec::kHeadSize, "response", QueryResponse);
}

Status ResultCnf(BodyReader& r, Fields* out) {
  return r.Number(out, r.whole(), f::kResultReturnCode.offset, "ReturnCode");
}

// One system was asked, so time and length stand in the body itself, without a count or response
// records.
Status GetSingleCnf(BodyReader& r, Fields* out) {
  ORV_RETURN_IF_ERROR(r.DateTime(out, r.whole(), f::get_single_cnf::kTimeDate, "TimeDate"));
  return r.Number64(out, r.whole(), f::get_single_cnf::kLength.offset, "Length");
}

}  // namespace

// Forms other than kRequest use the second table. Null means that the table has no entry for the
// command. A new command needs a line in both tables, with DecodeEmpty where its body carries no
// fields.
Decoder FindFileDecoder(uint32_t command, BodyForm form) {
  if (form == BodyForm::kRequest) {
    switch (command) {
      case ORV_FILE_GET_SYSTEM_INFO: return SystemInfoReq;
      case ORV_FILE_GET: return GetReq;
      case ORV_FILE_PUT: return PutReq;
      case ORV_FILE_QUERY:
      case ORV_DIRECTORY_ADD:
      case ORV_DIRECTORY_DELETE:
      case ORV_FILE_DELETE: return PathReq;
      // Put begin sends targets and gets a handle back, the put request carries the handle, and
      // put end returns it; PutHandle therefore appears once in each table.
      case ORV_FILE_PUT_BEGIN: return PutBeginReq;
      case ORV_FILE_PUT_END: return PutHandle;
      case ORV_FILE_GET_SINGLE: return GetSingleReq;
      default: return nullptr;
    }
  }
  switch (command) {
    case ORV_FILE_GET_SYSTEM_INFO: return ResponsesCnf<f::volume::kHeadSize, VolumeResponse>;
    case ORV_FILE_GET: return ResponsesCnf<f::get_rec::kSize, GetResponse>;
    case ORV_FILE_PUT: return ResponsesCnf<f::put_rec::kSize, PutResponse>;
    case ORV_FILE_QUERY: return QueryCnf;
    case ORV_DIRECTORY_ADD:
    case ORV_DIRECTORY_DELETE:
    case ORV_FILE_DELETE: return ResultCnf;
    case ORV_FILE_PUT_BEGIN: return PutHandle;
    case ORV_FILE_PUT_END: return DecodeEmpty;
    case ORV_FILE_GET_SINGLE: return GetSingleCnf;
    default: return nullptr;
  }
}

// Every command of the execute subsystem has the same request and confirmation.
Decoder FindExecDecoder(uint32_t, BodyForm form) {
  // The command is ignored, so unlike FindFileDecoder this never returns null, not even for a
  // command ID that does not exist.
  return form == BodyForm::kRequest ? ExecReq : ResponsesCnf<layout::exec::rec::kSize, ExecResponse>;
}

}  // namespace orv::protocol::internal
