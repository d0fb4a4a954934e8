/*
 * Turns the provider's description into one contiguous byte block and reads such a block back. The
 * encoder sizes the block first, then writes the two headers, the fixed fields, the texts and the
 * subsystem entries. Text offsets count from the subfunction block, not from the start of the
 * whole block, and both directions depend on that. The decoder settles the outer bounds first and
 * then follows the stored offsets and entry distances within them.
 */
#include "protocol/info_block.h"

#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::protocol {
namespace {

using namespace layout::provinfo;  // body fields, relative to the subfunction block
// Texts start right after the last entry: 216 - 44 = 172, which is also 72 + 5 * 20.
constexpr size_t kStrings = kInfoBlockFixedSize - kHeaderSize;  // 172

// Array order is the order of the entries on the wire. If the count grew without a new initializer
// here, the extra element would be 0, the Broker's identifier.
constexpr uint32_t kProviderSubsystems[kInfoSubsystemCount] = {ORV_REQUIRED_SUBSYSTEM, ORV_DISCOVERY_SUBSYSTEM,
                                                               ORV_INVENTORY_SUBSYSTEM, ORV_FILE_SUBSYSTEM,
                                                               ORV_EXECUTE_SUBSYSTEM};

// An empty text must count as 0 because the encoder writes no bytes for it; any other answer would
// make overallLen exceed what is written.
uint32_t PresentSize(const std::u16string& s) { return s.empty() ? 0 : CountedStringSizeOf(s); }

}  // namespace

uint32_t InfoBlockSize(const InfoBlock& info) {
  return kInfoBlockFixedSize + PresentSize(info.copyright) + PresentSize(info.vendor) + PresentSize(info.homeDir) +
         PresentSize(info.product);
}

bool EncodeInfoBlock(const InfoBlock& info, MutableByteView out) {
  const uint32_t size = InfoBlockSize(info);
  // Checked before the first write, so a refused buffer is left untouched. A larger buffer is
  // accepted, and overallLen still gives the exact size.
  if (out.size() < size) return false;
  Header h;
  h.overallLen = size;
  h.headerLen = kHeaderSize;
  h.subsystemMajorVersion = 0;  // the rest of the header is all 0
  h.subsystemMinorVersion = 0;
  WriteHeader(out, h);
  MutableByteView sub = out.From(kHeaderSize);
  WriteSubFuncHeader(sub, SubFuncHeader{size - kHeaderSize, 1, 0, 0, 0});
  kProvMajorVersion.Put(sub, info.provMajorVersion);
  kProvMinorVersion.Put(sub, info.provMinorVersion);
  kVendorID.Put(sub, info.vendorId);
  std::string dt = info.dateAndTime;
  // Brings the text to the fixed field width, padding a short one with spaces and cutting a long
  // one, so the copy below always has enough characters to read.
  dt.resize(kDateTimeSize, ' ');
  sub.PutBytes(kDateAndTimeString, dt.data(), kDateTimeSize);

  uint32_t offset = kStrings;
  // Stores where the text begins, then moves offset past the bytes written, so the order of the
  // calls below is the order of the texts. An absent text's offset field is not written at all,
  // which is why the buffer must arrive zeroed.
  auto put = [&](const Field<uint32_t>& field, const std::u16string& text) {
    if (text.empty()) return;  // offset stays 0, no bytes
    field.Put(sub, offset);
    offset += WriteCountedString(sub, offset, text);
  };
  put(kCopyright, info.copyright);
  put(kVendor, info.vendor);
  put(kHomeDir, info.homeDir);
  put(kProduct, info.product);

  kNumSubSystems.Put(sub, kInfoSubsystemCount);
  for (uint32_t i = 0; i < kInfoSubsystemCount; ++i) {
    MutableByteView e = sub.From(kFirstEntry + i * kInfoSubsystemEntrySize);
    // Gives 20 for the first four entries and 0 for the last, which ends the chain.
    entry::kNext.Put(e, i + 1 < kInfoSubsystemCount ? kInfoSubsystemEntrySize : 0);
    entry::kVendorID.Put(e, 3);
    entry::kSubSystemID.Put(e, kProviderSubsystems[i]);
    entry::kMajorVersion.Put(e, 1);
    entry::kMinorVersion.Put(e, 0);
    entry::kHandle.Put(e, 0);
  }
  return true;
}

// Fills a local InfoBlock and moves it to *out only at the end, so a failed decode leaves the
// caller's object unchanged.
Status DecodeInfoBlock(ByteView block, InfoBlock* out) {
  auto h = ReadHeader(block);
  if (!h || !IsConsistentHeader(*h) || block.size() < h->overallLen)
    return Status::OutOfRange("information block header");
  // Limits later reads to the length the header declares; bytes after overallLen are ignored.
  ByteView sub = block.Sub(h->headerLen, h->overallLen - h->headerLen);
  // The first 72 bytes cover each fixed field through numSubSystems at 68, so the Get calls on
  // them need no checks of their own.
  if (!sub.Contains(0, kFirstEntry)) return Status::OutOfRange("information block body");
  InfoBlock info;
  kProvMajorVersion.Get(sub, &info.provMajorVersion);
  kProvMinorVersion.Get(sub, &info.provMinorVersion);
  kVendorID.Get(sub, &info.vendorId);
  ReadDateTime(sub, kDateAndTimeString, &info.dateAndTime);
  struct Text {
    const Field<uint32_t>& field;
    uint32_t* offset;
    std::u16string* text;
  } texts[] = {{kCopyright, &info.copyrightOffset, &info.copyright},
               {kVendor, &info.vendorOffset, &info.vendor},
               {kHomeDir, &info.homeDirOffset, &info.homeDir},
               {kProduct, &info.productOffset, &info.product}};
  for (auto& t : texts) {
    t.field.Get(sub, t.offset);
    if (*t.offset == 0) continue;
    CountedString cs;
    if (!ReadCountedString(sub, *t.offset, &cs)) return Status::OutOfRange("information block string");
    *t.text = cs.text();
  }
  kNumSubSystems.Get(sub, &info.numSubSystems);
  // Entries follow one another; each names the distance to the next (0 ends).
  size_t at = kFirstEntry;
  // The array holds five entries, so a larger count is kept in numSubSystems but only five are
  // read.
  for (uint32_t i = 0; i < info.numSubSystems && i < kInfoSubsystemCount; ++i) {
    ByteView e = sub.Sub(at, kInfoSubsystemEntrySize);
    if (e.empty()) return Status::OutOfRange("information block subsystem entry");
    InfoSubsystem& s = info.subsystems[i];
    entry::kNext.Get(e, &s.nextOffset);
    entry::kVendorID.Get(e, &s.vendorId);
    entry::kSubSystemID.Get(e, &s.subsystemId);
    entry::kMajorVersion.Get(e, &s.majorVersion);
    entry::kMinorVersion.Get(e, &s.minorVersion);
    entry::kHandle.Get(e, &s.handle);
    if (s.nextOffset == 0) break;
    // The distance counts from the current entry, so 20 moves from 72 to 92.
    at += s.nextOffset;
  }
  *out = std::move(info);
  return Status::Ok();
}

}  // namespace orv::protocol
