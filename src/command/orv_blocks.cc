/*
 * Reads request bodies and builds confirmation bodies on top of OrvCmd's buffer. The readers take
 * a view of the subfunction block, follow offsets counted from its start and give an empty result
 * when a read fails. A confirmation gets its fixed part first; list entries are then appended
 * behind it while their count and offset are written back into it. The entries of one list must be
 * appended with nothing in between, because just the first one's offset is stored.
 */
#include "command/orv_blocks.h"

#include "protocol/target.h"
#include "protocol/strings.h"

namespace orv::command {

OrvRequest::OrvRequest(const char* className, const void* block, uint32_t mode, uint32_t copyFlag,
                       uint32_t ownerFlag)
    : OrvCmd(block, mode, copyFlag, ownerFlag, kCmdInitialSize, kCmdGrowth) {
  // The base constructor has already run, so an unknown mode such as 4 prints two lines, OrvCmd's
  // and this one.
  if (mode != kWrapRequest) ReportIllegalConstruction(className);
}

std::vector<uint32_t> OrvRequest::ReadIdList(protocol::Field<uint32_t> countField,
                                             protocol::Field<uint32_t> listField) const {
  const protocol::ByteView body = subfunction();
  std::vector<uint32_t> ids;
  if (!protocol::ReadU32List(body, listField.GetOr(body), countField.GetOr(body), &ids).ok()) ids.clear();
  return ids;
}

std::vector<std::u16string> OrvRequest::ReadTextList(uint32_t offset, uint32_t count) const {
  const protocol::ByteView body = subfunction();
  std::vector<std::u16string> texts;
  size_t pos = offset;
  for (uint32_t i = 0; i < count; ++i) {
    protocol::CountedString s;
    if (!protocol::ReadCountedString(body, pos, &s)) return {};
    texts.push_back(s.text());
    pos += s.size();
  }
  return texts;
}

std::u16string OrvRequest::ReadText(protocol::Field<uint32_t> field) const {
  const protocol::ByteView body = subfunction();
  const uint32_t offset = field.GetOr(body);
  protocol::CountedString s;
  // Offsets count from the subfunction header, so 0 would point at subFuncLen and can stand for
  // "no string".
  if (offset == 0 || !protocol::ReadCountedString(body, offset, &s)) return {};
  return s.text();
}

std::optional<std::u16string> OrvRequest::ReadOptionalText(protocol::Field<uint32_t> field) const {
  const protocol::ByteView body = subfunction();
  const uint32_t offset = field.GetOr(body);
  protocol::CountedString s;
  if (offset == 0 || !protocol::ReadCountedString(body, offset, &s) || s.count == 0) return std::nullopt;
  return s.text();
}

OrvConfirm::OrvConfirm(const char* className, const void* block, uint32_t mode, uint32_t copyFlag,
                       uint32_t ownerFlag, uint32_t fixedSize)
    : OrvCmd(block, mode, copyFlag, ownerFlag, kCmdInitialSize, kCmdGrowth) {
  if (mode == kWrapRequest) ReportIllegalConstruction(className);
  // Mode 3 wraps a confirmation that already has its fixed part. If this grows the buffer,
  // OrvConfirm's own RebindBody runs, since a derived class is not constructed yet.
  if (mode == kStartConfirm) StartSubfunction(fixedSize);
}

void OrvConfirm::AppendToList(protocol::Field<uint32_t> countField, protocol::Field<uint32_t> listField,
                              uint32_t value) {
  if (!hasBuffer()) return;
  const uint32_t count = Read(countField);
  // With a 20-byte fixed part the first value stores offset 20 and count 1; the second lands at 24
  // and just raises the count to 2.
  if (count == 0) Write(listField, subfunctionLength());
  Reserve(4);
  AppendULong(value);
  // The append may have lost the buffer to a failed allocation, and then there is no count to
  // update.
  if (hasBuffer()) Write(countField, count + 1);
}

void OrvConfirm::AppendTextToList(protocol::Field<uint32_t> countField, protocol::Field<uint32_t> listField,
                                  const std::u16string& text) {
  if (!hasBuffer()) return;
  const uint32_t count = Read(countField);
  if (count == 0) Write(listField, subfunctionLength());
  const std::string bytes = protocol::EncodeCountedString(text);
  AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (hasBuffer()) Write(countField, count + 1);
}

}  // namespace orv::command
