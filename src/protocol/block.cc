/*
 * Copies the fixed header and the subfunction header between raw bytes and plain structs, and
 * turns received bytes into a BlockView. Each reader or writer checks the whole size once and then
 * goes through the Field constants, so reading and writing share one set of offsets.
 * BlockView::Parse chains ReadHeader, IsConsistentHeader and a length check, and only then fills a
 * view whose accessors rely on those checks.
 */
#include "protocol/block.h"

namespace orv::protocol {

std::optional<Header> ReadHeader(ByteView b) {
  // This one check covers every Get below: the last field starts at 40 and takes 4 bytes, which
  // ends exactly at 44. That is why their results are not looked at.
  if (!b.Contains(0, kHeaderSize)) return std::nullopt;
  Header h;
  hdr::kOverallLen.Get(b, &h.overallLen);
  hdr::kBlockMajorVersion.Get(b, &h.blockMajorVersion);
  hdr::kBlockMinorVersion.Get(b, &h.blockMinorVersion);
  hdr::kHeaderLen.Get(b, &h.headerLen);
  hdr::kProviderHandle.Get(b, &h.providerHandle);
  hdr::kSubsystemId.Get(b, &h.subsystemId);
  hdr::kSubsystemMajorVersion.Get(b, &h.subsystemMajorVersion);
  hdr::kSubsystemMinorVersion.Get(b, &h.subsystemMinorVersion);
  hdr::kCommandId.Get(b, &h.commandId);
  hdr::kCorrelatorId.Get(b, &h.correlatorId);
  hdr::kReturnCode.Get(b, &h.returnCode);
  hdr::kCallBack.Get(b, &h.callBack);
  hdr::kBrokerReserved.Get(b, &h.brokerReserved);
  return h;
}

bool WriteHeader(MutableByteView b, const Header& h) {
  // Checked before the first Put, so a view that is too short is left untouched rather than half
  // written.
  if (!b.Contains(0, kHeaderSize)) return false;
  hdr::kOverallLen.Put(b, h.overallLen);
  hdr::kBlockMajorVersion.Put(b, h.blockMajorVersion);
  hdr::kBlockMinorVersion.Put(b, h.blockMinorVersion);
  hdr::kHeaderLen.Put(b, h.headerLen);
  hdr::kProviderHandle.Put(b, h.providerHandle);
  hdr::kSubsystemId.Put(b, h.subsystemId);
  hdr::kSubsystemMajorVersion.Put(b, h.subsystemMajorVersion);
  hdr::kSubsystemMinorVersion.Put(b, h.subsystemMinorVersion);
  hdr::kCommandId.Put(b, h.commandId);
  hdr::kCorrelatorId.Put(b, h.correlatorId);
  hdr::kReturnCode.Put(b, h.returnCode);
  hdr::kCallBack.Put(b, h.callBack);
  hdr::kBrokerReserved.Put(b, h.brokerReserved);
  return true;
}

std::optional<SubFuncHeader> ReadSubFuncHeader(ByteView s) {
  if (!s.Contains(0, kSubFuncHeaderSize)) return std::nullopt;
  SubFuncHeader h;
  sub::kSubFuncLen.Get(s, &h.subFuncLen);
  sub::kBlockMajorVersion.Get(s, &h.blockMajorVersion);
  sub::kBlockMinorVersion.Get(s, &h.blockMinorVersion);
  sub::kQosHint.Get(s, &h.qosHint);
  sub::kTimeOut.Get(s, &h.timeOut);
  return h;
}

bool WriteSubFuncHeader(MutableByteView s, const SubFuncHeader& h) {
  if (!s.Contains(0, kSubFuncHeaderSize)) return false;
  sub::kSubFuncLen.Put(s, h.subFuncLen);
  sub::kBlockMajorVersion.Put(s, h.blockMajorVersion);
  sub::kBlockMinorVersion.Put(s, h.blockMinorVersion);
  sub::kQosHint.Put(s, h.qosHint);
  sub::kTimeOut.Put(s, h.timeOut);
  return true;
}

bool IsConsistentHeader(const Header& h) {
  // The lower bound on headerLen keeps slush() from wrapping: a headerLen of 40 would make 40 - 44
  // a huge unsigned size. headerLen equal to overallLen passes and means an empty subfunction
  // block.
  return h.overallLen >= kHeaderSize && h.headerLen >= kHeaderSize && h.headerLen <= h.overallLen;
}

std::optional<BlockView> BlockView::Parse(ByteView bytes) {
  auto h = ReadHeader(bytes);
  // The order matters: h may be dereferenced only once it is known to hold a value.
  if (!h || !IsConsistentHeader(*h) || bytes.size() < h->overallLen) return std::nullopt;
  BlockView v;
  v.header_ = *h;
  // Extra bytes after the block are accepted but cut off: 100 bytes with overallLen 64 give a
  // 64-byte view.
  v.block_ = bytes.Sub(0, h->overallLen);
  return v;
}

}  // namespace orv::protocol
