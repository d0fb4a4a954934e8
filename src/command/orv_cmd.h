// OrvCmd: owns one Orv command block in a growable buffer. Every command has a
// request class (suffix Req) and a confirmation class (suffix Cnf) derived from
// it; a request class reads its body through bounds-checked accessors, a
// confirmation class appends its body at the write position.
//
// Ownership: with the owner flag set the destructor frees the buffer. Handlers
// make their request objects owning a private copy, and their confirmation
// objects not owning: the finished confirmation is handed to the broker through
// the callback and must outlive the object. The buffer is malloc'd because it
// crosses the export boundary.
//
// A confirmation object that does not own its block frees it anyway when it is
// destroyed before GetBlock handed the block on (its command ended early).
//
// Every allocation may fail (block_memory.h). The object then has no buffer
// (hasBuffer() false, failed() true): every further operation does nothing and
// GetBlock answers null, so a command that ran out of memory ends without a
// half-written block; the failure is traced.
//
// Pointers into the buffer are stale after Reserve, Advance or any append: the
// buffer may move. Subclasses keep their subfunction pointer current in
// RebindBody, which runs whenever the buffer moves.
#ifndef ORV_COMMAND_ORV_CMD_H_
#define ORV_COMMAND_ORV_CMD_H_

#include <cstdint>
#include <string_view>

#include "protocol/block.h"
#include "protocol/le.h"

namespace orv::command {

inline constexpr uint32_t kCmdInitialSize = 2048;
inline constexpr uint32_t kCmdGrowth = 2048;
inline constexpr uint32_t kCmdSlack = 126;

class OrvCmd {
 public:
  enum Mode : uint32_t { kWrapRequest = 1, kStartConfirm = 2, kWrapConfirm = 3 };

  // From an existing block (mode 1, 2 or 3).
  OrvCmd(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag, uint32_t initialSize,
         uint32_t growthIncrement);
  // A new block the provider originates.
  OrvCmd(uint32_t subsystemId, uint32_t commandId, uint32_t ownerFlag, uint32_t initialSize,
         uint32_t growthIncrement);
  virtual ~OrvCmd();
  OrvCmd(const OrvCmd&) = delete;
  OrvCmd& operator=(const OrvCmd&) = delete;

  // The block as it must be handed on (marks it complete first).
  virtual uint8_t* GetBlock();
  virtual uint8_t* GetSubFuncBlock();
  virtual void RebindBody() = 0;
  virtual void MarkComplete();
  // Prints the block through the command block dump.
  virtual void Dump();

  // Writes the subfunction header of a confirmation (version 1.0, qosHint and
  // timeOut 0) and advances over a zeroed fixed part of `fixedSize` bytes
  // (header included), so subFuncLen = fixedSize.
  void StartSubfunction(uint32_t fixedSize);
  void Reserve(uint32_t n);
  void Advance(uint32_t n);
  void AppendBytes(const void* source, uint32_t n);
  void AppendULong(uint32_t value);
  // Copies a counted string (its encoded bytes) to the write position, stores
  // *runningOffset into `targetField` of the subfunction block (when given),
  // adds the string's size to *runningOffset and advances. The caller reserved
  // room first.
  void AppendString(std::string_view countedString, uint32_t* runningOffset,
                    const protocol::Field<uint32_t>* targetField);
  void AppendAnsiString(const char* text, uint32_t* runningOffset, const protocol::Field<uint32_t>* targetField);
  void AppendWideString(const char16_t* text, uint32_t* runningOffset,
                        const protocol::Field<uint32_t>* targetField);

  // The used bytes (block start .. write position) and the subfunction block
  // (headerLen .. write position), for bounded reads and writes.
  protocol::MutableByteView used() const { return protocol::MutableByteView(start_, usedLength()); }
  protocol::MutableByteView subfunction() const;
  // The offset of the write position from the subfunction block.
  uint32_t subfunctionLength() const;
  uint32_t usedLength() const { return static_cast<uint32_t>(write_ - start_); }
  uint32_t capacity() const { return capacity_; }
  bool hasBuffer() const { return start_ != nullptr; }
  // True once an allocation for this block failed.
  bool failed() const { return failed_; }
  uint32_t headerLen() const;
  bool isRequest() const { return requestFlag_ == 1; }
  bool isComplete() const { return completeFlag_ == 1; }
  void SetReturnCode(uint32_t code);
  uint32_t returnCode() const;

 protected:
  // Writes a class's "Illegal constructor values" line to standard output.
  static void ReportIllegalConstruction(const char* className);

 private:
  void GrowTo(uint32_t newCapacity);
  // The first buffer of the object: `size` bytes, zeroed or not; false (traced,
  // failed() set) when the heap refuses.
  bool Allocate(uint32_t size, bool zeroed);
  // Frees the buffer (when ours) after an allocation of `size` bytes failed.
  void GiveUp(uint32_t size);
  void AllocationFailed(uint32_t size);

  uint32_t capacity_ = 0;
  uint8_t* start_ = nullptr;
  uint8_t* write_ = nullptr;
  uint8_t* header_ = nullptr;
  uint32_t requestFlag_ = 0;
  uint32_t copyFlag_ = 0;
  uint32_t ownerFlag_ = 0;
  uint32_t initialSize_ = kCmdInitialSize;
  uint32_t growthIncrement_ = kCmdGrowth;
  uint32_t completeFlag_ = 0;
  bool handedOn_ = false;
  bool failed_ = false;
};

}  // namespace orv::command

#endif  // ORV_COMMAND_ORV_CMD_H_
