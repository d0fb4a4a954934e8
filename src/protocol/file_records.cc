/*
 * Encodes result records as byte strings, and writes one fixed result straight into an existing
 * subfunction block. A record starts as zeroed bytes of its fixed size, gets its fixed fields,
 * then any counted strings at its end, and last its own total length at offset 0. String offsets
 * count from the start of the record, so a finished record can be placed anywhere without changing
 * them.
 */
#include "protocol/file_records.h"

#include <algorithm>

#include "protocol/layout.h"
#include "protocol/le.h"
#include "protocol/strings.h"

namespace orv::protocol {
namespace {

namespace f = layout::file;

// Appends the counted string of `text` to `record` and stores its offset in `field`.
void AppendString(std::string* record, Field<uint32_t> field, std::u16string_view text) {
  // The old size is the position where the text will start. The view for the field is made after
  // the append, since growing the string may move its storage.
  const auto offset = static_cast<uint32_t>(record->size());
  record->append(EncodeCountedString(text));
  field.Put(MutableByteView(record->data(), record->size()), offset);
}

// Has to be the last step of an encoder: the length covers the strings appended before it.
void SetLength(std::string* record) {
  MutableByteView(record->data(), record->size()).PutU32(0, static_cast<uint32_t>(record->size()));
}

}  // namespace

// Always yields kDateTimeSize characters, longer texts being cut and shorter ones padded with
// blanks, so replacing that many bytes in a record never shifts the fields behind them.
std::string DateTimeField(const std::string& text) {
  std::string field = text.substr(0, kDateTimeSize);
  field.resize(kDateTimeSize, ' ');
  return field;
}

std::string EncodeVolumeRecord(const VolumeRecord& r) {
  namespace v = f::volume;
  std::string record(v::kHeadSize, '\0');
  // This view is good only until the record grows, so all fixed fields are put through it before
  // the first AppendString.
  const MutableByteView head(record.data(), record.size());
  v::kComponentDelimiter.Put(head, static_cast<uint16_t>(r.componentDelimiter));
  v::kTotalSize.Put(head, r.totalSize);
  v::kFreeSpace.Put(head, r.freeSpace);
  v::kMaxComponentLength.Put(head, r.maxComponentLength);
  v::kCharacteristics.Put(head, r.characteristics);
  // The three strings lie back to back in this order, the first at offset kHeadSize.
  AppendString(&record, v::kVolumeRoot, r.volumeRoot);
  AppendString(&record, v::kVolumeName, r.volumeName);
  AppendString(&record, v::kFileSystem, r.fileSystem);
  SetLength(&record);
  return record;
}

std::string EncodeQueryRecord(const QueryRecord& r) {
  namespace q = f::query_rec;
  std::string record(q::kHeadSize, '\0');
  const MutableByteView head(record.data(), record.size());
  q::kFileAttributes.Put(head, r.fileAttributes);
  record.replace(q::kTimeStamp, kDateTimeSize, DateTimeField(r.timeStamp));
  // Makes a new view after the string was modified instead of relying on the earlier one.
  q::kFileLength.Put(MutableByteView(record.data(), record.size()), r.fileLength);
  // For a response of "ok" the stored offset is kHeadSize and the counted string takes 4 + 6 = 10
  // bytes, so the record length becomes kHeadSize + 10.
  AppendString(&record, q::kResponseString, r.responseString);
  SetLength(&record);
  return record;
}

std::string EncodeGetRecord(const GetRecord& r) {
  namespace g = f::get_rec;
  std::string record(g::kSize, '\0');
  g::kSystemID.Put(MutableByteView(record.data(), record.size()), r.systemId);
  g::kReturnCode.Put(MutableByteView(record.data(), record.size()), r.returnCode);
  record.replace(g::kTimeDate, kDateTimeSize, DateTimeField(r.timeDate));
  g::kLength.Put(MutableByteView(record.data(), record.size()), r.length);
  SetLength(&record);
  return record;
}

std::string EncodePutRecord(const PutRecord& r) {
  namespace p = f::put_rec;
  std::string record(p::kSize, '\0');
  // No strings follow in this record, so its size stays kSize and one view serves all the puts.
  const MutableByteView head(record.data(), record.size());
  p::kSystemID.Put(head, r.systemId);
  p::kReturnCode.Put(head, r.returnCode);
  SetLength(&record);
  return record;
}

bool WriteGetSingleResult(MutableByteView subfunction, const std::string& timeDate, uint64_t length) {
  namespace g = f::get_single_cnf;
  // The copy below goes through a raw pointer with no check of its own, so the whole fixed part
  // must fit first. When it does not, the answer is false and nothing has been written.
  if (!subfunction.Contains(0, g::kFixedSize)) return false;
  const std::string field = DateTimeField(timeDate);
  std::copy(field.begin(), field.end(), subfunction.data() + g::kTimeDate);
  return g::kLength.Put(subfunction, length);
}

// A fixed-size record like the put record: its length is always kSize, whatever the status and
// return code are.
std::string EncodeExecRecord(const ExecRecord& r) {
  namespace e = layout::exec::rec;
  std::string record(e::kSize, '\0');
  const MutableByteView head(record.data(), record.size());
  e::kSystemID.Put(head, r.systemId);
  e::kOperationStatus.Put(head, r.operationStatus);
  e::kReturnCode.Put(head, r.returnCode);
  SetLength(&record);
  return record;
}

}  // namespace orv::protocol
