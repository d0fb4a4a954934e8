/*
 * Keeps a command block in one contiguous buffer and its length fields in step with the write
 * position. A constructor wraps, copies or starts a block; appends then go through Reserve, which
 * makes room, a copy to the write position, and Advance, which moves it and rewrites overallLen
 * and subFuncLen. Growth moves everything to a larger zeroed buffer and calls RebindBody. When
 * memory runs out the buffer is dropped, and the null start pointer turns later operations into
 * no-ops. GetBlock ends the sequence and decides whether the destructor may still free a block the
 * object does not own.
 */
#include "command/orv_cmd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/block_memory.h"
#include "diag/dump.h"
#include "diag/trace.h"
#include "protocol/strings.h"

namespace orv::command {

using protocol::ByteView;
using protocol::MutableByteView;
namespace hdr = protocol::hdr;

OrvCmd::OrvCmd(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag, uint32_t initialSize,
               uint32_t growthIncrement)
    : copyFlag_(copyFlag), ownerFlag_(ownerFlag), initialSize_(initialSize), growthIncrement_(growthIncrement) {
  // A confirmation needs a buffer of its own, because building it in place would overwrite the
  // request. An object refused here has no buffer, yet failed() stays false, since no allocation
  // was tried.
  if (block == nullptr || (mode == kStartConfirm && copyFlag == 0) ||
      (mode != kWrapRequest && mode != kStartConfirm && mode != kWrapConfirm)) {
    std::fputs("\nIllegal constructor values for OrvCmd class", stdout);
    std::fflush(stdout);
    return;
  }
  // Blocks reaching here passed the frame's header checks, so overallLen >= headerLen >= 44.
  ByteView in(block, protocol::kHeaderSize);
  const uint32_t overallLen = hdr::kOverallLen.GetOr(in);
  const uint32_t headerLen = hdr::kHeaderLen.GetOr(in);
  if (mode == kStartConfirm) {
    // Zeroed memory lets subFuncLen and the fixed part read as 0 until they are written. A 44-byte
    // header needs 44 + 126 = 170 bytes, so the default 2048 wins; a header above 1922 bytes
    // raises the size.
    if (!Allocate(std::max(initialSize_, headerLen + kCmdSlack), /*zeroed=*/true)) return;
    // Just the header is copied, including any bytes beyond the standard 44; the request's body
    // stays behind, so overallLen is cut back to headerLen below.
    std::memcpy(start_, block, headerLen);
    header_ = start_;
    write_ = start_ + headerLen;
    hdr::kReturnCode.Put(MutableByteView(start_, capacity_), 0);
    hdr::kOverallLen.Put(MutableByteView(start_, capacity_), headerLen);
    requestFlag_ = 0;
    completeFlag_ = 0;
    return;
  }
  if (copyFlag) {
    // Zeroing would be wasted, as the copy fills the whole buffer. A wrapped block starts with no
    // spare room, so its capacity equals its used length.
    if (!Allocate(overallLen, /*zeroed=*/false)) return;
    std::memcpy(start_, block, overallLen);
  } else {
    capacity_ = overallLen;
    start_ = static_cast<uint8_t*>(const_cast<void*>(block));
  }
  header_ = start_;
  write_ = start_ + overallLen;
  completeFlag_ = 1;
  requestFlag_ = mode == kWrapRequest ? 1 : 0;
}

OrvCmd::OrvCmd(uint32_t subsystemId, uint32_t commandId, uint32_t ownerFlag, uint32_t initialSize,
               uint32_t growthIncrement)
    : copyFlag_(1), ownerFlag_(ownerFlag), initialSize_(initialSize), growthIncrement_(growthIncrement) {
  // At least 170 bytes, so the Advance over the 44-byte header leaves 126 free and does not grow.
  // Growing here would call the pure virtual RebindBody during construction.
  if (!Allocate(std::max(initialSize_, protocol::kHeaderSize + kCmdSlack), /*zeroed=*/true)) return;
  header_ = start_;
  write_ = start_;
  protocol::Header h;
  h.headerLen = protocol::kHeaderSize;
  h.subsystemId = subsystemId;
  h.commandId = commandId;
  // Unique among the live command objects: the low 32 bits of the object's address.
  h.correlatorId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
  protocol::WriteHeader(MutableByteView(start_, capacity_), h);
  Advance(protocol::kHeaderSize);
  requestFlag_ = 1;
  completeFlag_ = 0;
}

OrvCmd::~OrvCmd() {
  // A block we allocated goes with the object when we own it, and also when it
  // was never handed on (a command that ended before its confirmation was taken).
  if (ownerFlag_ == 1 || (copyFlag_ == 1 && !handedOn_)) std::free(start_);
  capacity_ = 0;
  start_ = write_ = header_ = nullptr;
}

// After this call a non-owning object no longer frees the block; whoever receives the pointer must
// do so. An owning object still frees it, so its pointer is good just for the object's lifetime.
uint8_t* OrvCmd::GetBlock() {
  if (completeFlag_ == 0) MarkComplete();
  handedOn_ = true;
  return header_;
}

uint8_t* OrvCmd::GetSubFuncBlock() { return start_ ? start_ + headerLen() : nullptr; }

void OrvCmd::MarkComplete() { completeFlag_ = 1; }

void OrvCmd::Dump() {
  if (!start_) return;
  diag::DumpBlock(header_, requestFlag_ == 1 ? diag::DumpForm::kRequest : diag::DumpForm::kConfirm, usedLength());
}

uint32_t OrvCmd::headerLen() const {
  return start_ ? hdr::kHeaderLen.GetOr(ByteView(start_, capacity_)) : 0;
}

// The view ends at the write position, not at the capacity, so reserved bytes that have not been
// advanced over are out of reach.
MutableByteView OrvCmd::subfunction() const {
  return start_ ? MutableByteView(start_, usedLength()).From(headerLen()) : MutableByteView();
}

uint32_t OrvCmd::subfunctionLength() const { return usedLength() - headerLen(); }

void OrvCmd::SetReturnCode(uint32_t code) {
  if (start_) hdr::kReturnCode.Put(MutableByteView(start_, capacity_), code);
}

uint32_t OrvCmd::returnCode() const { return start_ ? hdr::kReturnCode.GetOr(ByteView(start_, capacity_)) : 0; }

void OrvCmd::GrowTo(uint32_t newCapacity) {
  // Taken before the pointers change, because the write position is rebuilt as an offset into the
  // new buffer.
  const uint32_t used = usedLength();
  auto* fresh = static_cast<uint8_t*>(AllocateZeroedBlock(newCapacity));
  if (!fresh) {
    GiveUp(newCapacity);
    return;
  }
  // Copies the full capacity, not just the used part, so bytes already placed beyond the write
  // position survive the move.
  std::memcpy(fresh, start_, capacity_);
  // A block wrapped in place stays with its owner; a buffer we allocated is freed.
  if (copyFlag_ == 1) std::free(start_);
  // The new buffer is ours even if the old one was wrapped in place, so later growth and the
  // destructor treat it as allocated here.
  copyFlag_ = 1;
  start_ = header_ = fresh;
  write_ = start_ + used;
  capacity_ = newCapacity;
  RebindBody();
}

void OrvCmd::StartSubfunction(uint32_t fixedSize) {
  if (!start_) return;
  Reserve(fixedSize);
  if (!start_) return;
  protocol::WriteSubFuncHeader(MutableByteView(write_, fixedSize), protocol::SubFuncHeader{fixedSize, 1, 0, 0, 0});
  Advance(fixedSize);
}

void OrvCmd::Reserve(uint32_t n) {
  if (!start_) return;
  // Computed in 64 bits: a request for UINT32_MAX - 10 bytes plus 126 would wrap to 115 in 32 bits
  // and seem to fit.
  const uint64_t need = uint64_t{n} + kCmdSlack;
  if (capacity_ - usedLength() >= need) return;
  // The smallest whole number of growth steps that leaves `need` bytes free.
  const uint64_t step = growthIncrement_ ? growthIncrement_ : kCmdGrowth;
  // For example, 5000 bytes with 44 of 2048 used: 5126 needed, 2004 free, 3122 missing, so two
  // steps of 2048 give a capacity of 6144.
  const uint64_t missing = need - (capacity_ - usedLength());
  const uint64_t cap = capacity_ + (missing + step - 1) / step * step;
  if (cap > UINT32_MAX) {
    GiveUp(UINT32_MAX);  // a block cannot be longer than its 32-bit overallLen says
    return;
  }
  GrowTo(static_cast<uint32_t>(cap));
}

void OrvCmd::Advance(uint32_t n) {
  if (!start_) return;
  write_ += n;
  const uint32_t overallLen = usedLength();
  MutableByteView all(start_, capacity_);
  hdr::kOverallLen.Put(all, overallLen);
  const uint32_t hl = headerLen();
  // While the block is only its header there is no subfunction, so subFuncLen is left alone.
  if (overallLen > hl) protocol::sub::kSubFuncLen.Put(all.From(hl), overallLen - hl);
  // Restores the spare room that small appends such as AppendULong use without reserving. After
  // Reserve(n), an Advance(n) leaves at least 126 bytes and does not move the buffer.
  if (capacity_ - overallLen < kCmdSlack) GrowTo(capacity_ + growthIncrement_);
}

void OrvCmd::AppendBytes(const void* source, uint32_t n) {
  if (!start_) return;
  Reserve(n);
  if (!start_) return;
  if (n) std::memcpy(write_, source, n);
  Advance(n);
}

void OrvCmd::AppendULong(uint32_t value) {
  if (!start_) return;
  // Writes without Reserve, relying on the slack being at least these 4 bytes.
  MutableByteView(write_, 4).PutU32(0, value);
  Advance(4);
}

void OrvCmd::AppendString(std::string_view counted, uint32_t* runningOffset,
                          const protocol::Field<uint32_t>* targetField) {
  if (!start_) return;
  const auto n = static_cast<uint32_t>(counted.size());
  Reserve(n);  // a no-op when the caller reserved, as it should
  if (!start_) return;
  std::memcpy(write_, counted.data(), n);
  // Stored before the running offset moves on, so the field gets this string's own start: from 20,
  // a 6-byte string stores 20 and leaves the offset at 26. The view covers the capacity because
  // the string is not yet advanced over.
  if (targetField) targetField->Put(MutableByteView(start_, capacity_).From(headerLen()), *runningOffset);
  *runningOffset += n;
  Advance(n);
}

void OrvCmd::AppendAnsiString(const char* text, uint32_t* runningOffset,
                              const protocol::Field<uint32_t>* targetField) {
  AppendString(protocol::EncodeCountedString(protocol::AnsiToUtf16(text ? text : "")), runningOffset, targetField);
}

void OrvCmd::AppendWideString(const char16_t* text, uint32_t* runningOffset,
                              const protocol::Field<uint32_t>* targetField) {
  AppendString(protocol::EncodeCountedString(text ? std::u16string_view(text) : std::u16string_view()),
               runningOffset, targetField);
}

bool OrvCmd::Allocate(uint32_t size, bool zeroed) {
  start_ = static_cast<uint8_t*>(zeroed ? AllocateZeroedBlock(size) : AllocateBlock(size));
  if (!start_) {
    AllocationFailed(size);
    return false;
  }
  capacity_ = size;
  return true;
}

void OrvCmd::GiveUp(uint32_t size) {
  // The block cannot hold what the command was writing: it is given up whole, so
  // that nothing half-written is ever handed on.
  if (copyFlag_ == 1) std::free(start_);
  start_ = write_ = header_ = nullptr;
  capacity_ = 0;
  AllocationFailed(size);
  // Runs after the pointers are cleared, so a subclass that refreshes its body pointer sees that
  // the buffer is gone.
  RebindBody();
}

void OrvCmd::AllocationFailed(uint32_t size) {
  failed_ = true;
  ORV_TRACE(0x1, 0x40, "\nError: OrvCmd - no memory for a block of %u bytes", size);
}

void OrvCmd::ReportIllegalConstruction(const char* className) {
  std::printf("\nIllegal constructor values for %s class", className);
  std::fflush(stdout);
}

}  // namespace orv::command
