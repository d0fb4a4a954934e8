// The provider information block, returned by orv_GetSubSystemInfo: an Orv
// block with a 44-byte header whose body names the provider (versions, vendor,
// date and time of the call, four texts) and its five subsystems.
//
//   216 bytes + the counted strings that are present (copyright, vendor, home
//   directory, product, in that order); an empty text has offset 0 and no bytes.
#ifndef ORV_PROTOCOL_INFO_BLOCK_H_
#define ORV_PROTOCOL_INFO_BLOCK_H_

#include <array>
#include <cstdint>
#include <string>

#include "protocol/layout.h"
#include "protocol/le.h"
#include "util/status.h"

namespace orv::protocol {

inline constexpr uint32_t kInfoBlockFixedSize = 216;
inline constexpr uint32_t kInfoSubsystemCount = layout::provinfo::kNumEntries;
inline constexpr uint32_t kInfoSubsystemEntrySize = layout::provinfo::kEntrySize;

struct InfoSubsystem {
  uint32_t nextOffset = 0;
  uint32_t vendorId = 0;
  uint32_t subsystemId = 0;
  uint16_t majorVersion = 0;
  uint16_t minorVersion = 0;
  uint32_t handle = 0;
};

struct InfoBlock {
  uint16_t provMajorVersion = 1;
  uint16_t provMinorVersion = 0;
  uint32_t vendorId = 3;
  std::string dateAndTime;  // 28 characters
  std::u16string copyright, vendor, homeDir, product;
  // Offsets as found in a decoded block (relative to the subfunction block; 0 = absent).
  uint32_t copyrightOffset = 0, vendorOffset = 0, homeDirOffset = 0, productOffset = 0;
  uint32_t numSubSystems = kInfoSubsystemCount;
  std::array<InfoSubsystem, kInfoSubsystemCount> subsystems{};
};

// Size of the block that EncodeInfoBlock writes for these texts.
uint32_t InfoBlockSize(const InfoBlock& info);
// Writes the whole block (header, subfunction header, body, strings) into `out`,
// which must be InfoBlockSize bytes and zeroed. The subsystem entries are the
// provider's own five (0xFFFF, 1, 2, 3, 4; next offsets 20 … 0) whatever `info` holds.
bool EncodeInfoBlock(const InfoBlock& info, MutableByteView out);
// Reads an information block; OutOfRange when anything lies outside `block`.
Status DecodeInfoBlock(ByteView block, InfoBlock* out);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_INFO_BLOCK_H_
