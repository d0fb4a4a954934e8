// The command block dump. The block is read only through a ByteView that ends
// at its overallLen (and at `limit` when one is given); the body comes from the
// protocol module's decoder and its line formatter, so the dump knows no body
// offsets of its own.
#include "diag/dump.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "diag/trace.h"
#include "protocol/block.h"
#include "protocol/bodies.h"
#include "protocol/body_format.h"
#include "protocol/ids.h"
#include "protocol/le.h"

namespace orv::diag {
namespace {

namespace p = orv::protocol;

constexpr uint32_t kLevel = 0x2;
constexpr uint32_t kHeaderCategory = 0x1;
constexpr uint32_t kBodyCategory = 0x2;
constexpr uint32_t kAnyCategory = 0xFFFFFFFFu;
constexpr size_t kHexBytesPerLine = 16;

// The low 32 bits of an address, as the dump shows addresses.
unsigned Address(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// %d of a 32-bit field, as the dump prints numbers.
int D(uint32_t v) { return static_cast<int>(v); }

// The bytes of the block that may be read: up to overallLen, and up to `limit`.
p::ByteView Readable(const void* block, uint32_t limit) {
  const uint32_t most = limit ? limit : UINT32_MAX;
  if (most < 4) return p::ByteView(block, most);
  uint32_t overallLen = 0;
  p::ByteView(block, 4).U32(0, &overallLen);
  return p::ByteView(block, std::min(overallLen, most));
}

// Hex lines "\n0x%08X   " + "%02X " per byte, 16 bytes to a line.
void HexLines(p::ByteView bytes, uint32_t category) {
  for (size_t i = 0; i < bytes.size(); i += kHexBytesPerLine) {
    char line[16 + 3 * kHexBytesPerLine + 1];
    int n = std::snprintf(line, sizeof line, "\n0x%08X   ", Address(bytes.data() + i));
    for (size_t k = i; k < bytes.size() && k < i + kHexBytesPerLine; ++k)
      n += std::snprintf(line + n, sizeof line - n, "%02X ", bytes.data()[k]);
    ORV_TRACE(kLevel, category, "%s", line);
  }
}

void Dump(const void* block, DumpForm form, uint32_t limit, const DecodedBlockBody* decoded);

void DumpHeader(p::ByteView b, const p::Header& h) {
  namespace f = p::hdr;
  // A block that ends inside its header shows the fields that lie inside it.
  auto has = [&](size_t end) { return b.size() >= end; };
  if (has(f::kOverallLen.end())) ORV_TRACE(kLevel, kHeaderCategory, "\n\toverallLen           : %d", D(h.overallLen));
  if (has(f::kBlockMajorVersion.end()))
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tblockMajorVersion    : %d", h.blockMajorVersion);
  if (has(f::kBlockMinorVersion.end()))
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tblockMinorVersion    : %d", h.blockMinorVersion);
  if (has(f::kHeaderLen.end())) ORV_TRACE(kLevel, kHeaderCategory, "\n\theaderLen            : %d", D(h.headerLen));
  if (has(f::kProviderHandle.end()))
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tProviderHandle       : %d", D(h.providerHandle));
  if (has(f::kSubsystemId.end()))
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tsubsystemID          : x%08X (%s)", h.subsystemId,
              p::SubsystemName(h.subsystemId));
  if (has(f::kSubsystemMajorVersion.end()))
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tsubsystemMajorVersion: %d", h.subsystemMajorVersion);
  if (has(f::kSubsystemMinorVersion.end()))
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tsubsystemMinorVersion: %d", h.subsystemMinorVersion);
  if (has(f::kCommandId.end()))
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tcommandID            : x%08X (%s)", h.commandId,
              p::CommandName(h.subsystemId, h.commandId));
  if (has(f::kCorrelatorId.end()))
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tcorrelatorID         : %d", D(h.correlatorId));
  if (has(f::kReturnCode.end()))
    ORV_TRACE(kLevel, kHeaderCategory, "\n\treturnCode           : %d (%s)", D(h.returnCode),
              p::ReturnCodeMessage(h.returnCode));
  if (has(f::kCallBack.end())) ORV_TRACE(kLevel, kHeaderCategory, "\n\tcallBack             : x%08X", h.callBack);
  if (has(f::kBrokerReserved.end()))
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tBrokerReserved       : %d", D(h.brokerReserved));
}

void DumpSubfunction(p::ByteView sub, const p::Header& h, DumpForm form, const DecodedBlockBody* decoded) {
  ORV_TRACE(kLevel, kBodyCategory, "\n\t-subfunctionBlock --(x%08X)--------------------------------", Address(sub.data()));
  namespace s = p::sub;
  uint32_t v32 = 0;
  uint16_t v16 = 0;
  if (s::kSubFuncLen.Get(sub, &v32)) ORV_TRACE(kLevel, kBodyCategory, "\n\t\tsubFuncLen       : %d", D(v32));
  if (s::kBlockMajorVersion.Get(sub, &v16)) ORV_TRACE(kLevel, kBodyCategory, "\n\t\tblockMajorVersion: %d", v16);
  if (s::kBlockMinorVersion.Get(sub, &v16)) ORV_TRACE(kLevel, kBodyCategory, "\n\t\tblockMinorVersion: %d", v16);
  if (s::kQosHint.Get(sub, &v32)) ORV_TRACE(kLevel, kBodyCategory, "\n\t\tqosHint          : %d", D(v32));
  if (s::kTimeOut.Get(sub, &v32)) ORV_TRACE(kLevel, kBodyCategory, "\n\t\ttimeOut          : %d", D(v32));

  DecodedBlockBody own;
  if (!decoded) {
    own.status = p::DecodeBody(h.subsystemId, h.commandId,
                               form == DumpForm::kRequest ? p::BodyForm::kRequest : p::BodyForm::kConfirm, sub,
                               &own.body);
    decoded = &own;
  }
  const Status& status = decoded->status;
  if (status.code() == Status::kNotFound) return;  // no layout: nothing after the subfunction header
  for (const p::BodyLine& line : p::FormatBodyLines(decoded->body.fields)) {
    if (line.kind == p::BodyLineKind::kName)
      ORV_TRACE(kLevel, kHeaderCategory | kBodyCategory, "%s", line.text.c_str());
    else
      ORV_TRACE(kLevel, kBodyCategory, "%s", line.text.c_str());
  }
  if (!status.ok())
    ORV_TRACE(kLevel, kBodyCategory, "\n\t\t*** body not shown further: %s", status.message().c_str());
}

}  // namespace

bool DumpWanted() { return Trace::Wanted(kLevel, kHeaderCategory | kBodyCategory); }

void DumpBlock(const void* block, DumpForm form, uint32_t limit) { Dump(block, form, limit, nullptr); }

void DumpBlock(const void* block, DumpForm form, uint32_t limit, const DecodedBlockBody& decoded) {
  Dump(block, form, limit, &decoded);
}

namespace {

void Dump(const void* block, DumpForm form, uint32_t limit, const DecodedBlockBody* decoded) {
  // Every line needs level 0x2 and category 0x1 or 0x2.
  if (!DumpWanted()) return;
  ORV_TRACE(kLevel, kHeaderCategory, "\ncommandBlock --(x%08X)---------------------------------------", Address(block));
  ORV_TRACE(kLevel, kHeaderCategory, "%s", form == DumpForm::kRequest ? "(REQUEST)---" : "(CONFIRM)---");
  if (!block) {
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tNULL");
    return;
  }
  const p::ByteView b = Readable(block, limit);
  // Read the header from a zeroed copy so that a short block shows what it has.
  uint8_t head[p::kHeaderSize] = {};
  std::copy_n(b.data(), std::min<size_t>(b.size(), p::kHeaderSize), head);
  const p::Header h = *p::ReadHeader(p::ByteView(head, sizeof head));
  DumpHeader(b, h);
  if (b.size() < p::kHeaderSize) {
    ORV_TRACE(kLevel, kHeaderCategory, "\n\t*** block ends after %d bytes, inside its header", D(b.size()));
    return;
  }

  if (h.headerLen != p::kHeaderSize) {
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tSLUSH SPACE: %d bytes----------------------", D(h.headerLen - p::kHeaderSize));
    if (h.headerLen > p::kHeaderSize)
      HexLines(b.Sub(p::kHeaderSize, std::min<size_t>(h.headerLen, b.size()) - p::kHeaderSize), kHeaderCategory);
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tSLUSH SPACE: ------------------------------");
  }

  // The subfunction block: only behind a consistent header, and only as far as the block goes.
  if (h.headerLen >= p::kHeaderSize && h.overallLen > h.headerLen && h.headerLen < b.size())
    DumpSubfunction(b.From(h.headerLen), h, form, decoded);
}

}  // namespace

void HexDumpBlock(const void* block, uint32_t limit) {
  if (!Trace::WantedLevel(kLevel)) return;
  ORV_TRACE(kLevel, kHeaderCategory, "\ncommandBlock --(x%08X)---------------------------------------", Address(block));
  if (!block) {
    ORV_TRACE(kLevel, kHeaderCategory, "\n\tNULL");
    return;
  }
  const p::ByteView b = Readable(block, limit);
  uint32_t headerLen = 0, overallLen = 0;
  p::hdr::kOverallLen.Get(b, &overallLen);
  p::hdr::kHeaderLen.Get(b, &headerLen);
  // The header part: headerLen bytes (at least the 44 header bytes), as far as the block goes.
  const size_t headEnd = std::min<size_t>(b.size(), std::max<uint32_t>(headerLen, p::kHeaderSize));
  HexLines(b.Sub(0, headEnd), kAnyCategory);
  ORV_TRACE(kLevel, kAnyCategory, "\n");
  if (overallLen > headerLen && headEnd < b.size()) {
    const p::ByteView rest = b.From(headEnd);
    ORV_TRACE(kLevel, kBodyCategory, "\n  -subfunctionBlock --(x%08X)--------------------------------", Address(rest.data()));
    HexLines(rest, kAnyCategory);
    ORV_TRACE(kLevel, kAnyCategory, "\n");
  }
}

}  // namespace orv::diag
