// The two halves every command's block classes derive from.
//
// OrvRequest wraps a private copy of a request (mode 1) and reads its body
// through bounds-checked accessors: a field, list or string outside the block
// reads as absent (0, empty). The dispatcher has checked the body against its
// layout before the handler runs, so these are a second guard, not the check.
//
// OrvConfirm starts a confirmation from the request's header (mode 2, return
// code 0) and writes its fixed part at once, zeroed with version 1.0, so every
// count and offset of the confirmation is in its place whatever the request
// carried; the body is appended after it and subFuncLen follows every append.
//
// Ownership is OrvCmd's: the handler owns both objects; the confirmation block
// outlives its object (owner flag 0) and goes to the broker.
#ifndef ORV_COMMAND_ORV_BLOCKS_H_
#define ORV_COMMAND_ORV_BLOCKS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/orv_cmd.h"
#include "protocol/le.h"

namespace orv::command {

class OrvRequest : public OrvCmd {
 public:
  void RebindBody() override {}

 protected:
  // Reports a construction kind other than "wrap a request" under `className`.
  OrvRequest(const char* className, const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t Read(protocol::Field<uint32_t> field) const { return field.GetOr(subfunction()); }
  // The `count` IDs of the list at the offset in `listField`, in request order;
  // empty when the list reaches outside the block.
  std::vector<uint32_t> ReadIdList(protocol::Field<uint32_t> countField, protocol::Field<uint32_t> listField) const;
  // The texts of `count` counted strings back to back from `offset` (each up to
  // its first NUL); empty when one reaches outside the block.
  std::vector<std::u16string> ReadTextList(uint32_t offset, uint32_t count) const;
  // The text of the counted string at the offset in `field`; empty when absent
  // or outside the block.
  std::u16string ReadText(protocol::Field<uint32_t> field) const;
  // The same, but telling an absent string (offset 0 or count 0) from an empty
  // one (count 1, the terminator alone): nullopt when absent or outside the block.
  std::optional<std::u16string> ReadOptionalText(protocol::Field<uint32_t> field) const;
};

class OrvConfirm : public OrvCmd {
 public:
  void RebindBody() override {}

 protected:
  OrvConfirm(const char* className, const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag,
             uint32_t fixedSize);
  void Write(protocol::Field<uint32_t> field, uint32_t value) { field.Put(subfunction(), value); }
  uint32_t Read(protocol::Field<uint32_t> field) const { return field.GetOr(subfunction()); }
  // Appends one uint32 to the list counted by `countField`; the first one
  // stores the write position as the list's offset in `listField`.
  void AppendToList(protocol::Field<uint32_t> countField, protocol::Field<uint32_t> listField, uint32_t value);
  // The same with a counted string holding `text`.
  void AppendTextToList(protocol::Field<uint32_t> countField, protocol::Field<uint32_t> listField,
                        const std::u16string& text);
};

}  // namespace orv::command

#endif  // ORV_COMMAND_ORV_BLOCKS_H_
