// The Orv command block: a 44-byte header, slush space up to headerLen, then the
// subfunction block (a 16-byte subfunction header and the command's body).
// This file names every header and subfunction-header field and checks the
// consistency rules a received block must meet before anybody reads its body.
#ifndef ORV_PROTOCOL_BLOCK_H_
#define ORV_PROTOCOL_BLOCK_H_

#include <cstdint>
#include <optional>

#include "protocol/le.h"

namespace orv::protocol {

inline constexpr uint32_t kHeaderSize = 44;
inline constexpr uint32_t kSubFuncHeaderSize = 16;

// Header fields, relative to the block's first byte.
namespace hdr {
inline constexpr Field<uint32_t> kOverallLen{0};
inline constexpr Field<uint16_t> kBlockMajorVersion{4};
inline constexpr Field<uint16_t> kBlockMinorVersion{6};
inline constexpr Field<uint32_t> kHeaderLen{8};
inline constexpr Field<uint32_t> kProviderHandle{12};
inline constexpr Field<uint32_t> kSubsystemId{16};
inline constexpr Field<uint16_t> kSubsystemMajorVersion{20};
inline constexpr Field<uint16_t> kSubsystemMinorVersion{22};
inline constexpr Field<uint32_t> kCommandId{24};
inline constexpr Field<uint32_t> kCorrelatorId{28};
inline constexpr Field<uint32_t> kReturnCode{32};
inline constexpr Field<uint32_t> kCallBack{36};
inline constexpr Field<uint32_t> kBrokerReserved{40};
}  // namespace hdr

// Subfunction header fields, relative to the subfunction block.
namespace sub {
inline constexpr Field<uint32_t> kSubFuncLen{0};
inline constexpr Field<uint16_t> kBlockMajorVersion{4};
inline constexpr Field<uint16_t> kBlockMinorVersion{6};
inline constexpr Field<uint32_t> kQosHint{8};
inline constexpr Field<uint32_t> kTimeOut{12};
inline constexpr uint32_t kBodyOffset = 16;
}  // namespace sub

// The decoded header of a block.
struct Header {
  uint32_t overallLen = 0;
  uint16_t blockMajorVersion = 1;
  uint16_t blockMinorVersion = 0;
  uint32_t headerLen = kHeaderSize;
  uint32_t providerHandle = 0;
  uint32_t subsystemId = 0;
  uint16_t subsystemMajorVersion = 1;
  uint16_t subsystemMinorVersion = 0;
  uint32_t commandId = 0;
  uint32_t correlatorId = 0;
  uint32_t returnCode = 0;
  uint32_t callBack = 0;
  uint32_t brokerReserved = 0;
};

struct SubFuncHeader {
  uint32_t subFuncLen = 0;
  uint16_t blockMajorVersion = 1;
  uint16_t blockMinorVersion = 0;
  uint32_t qosHint = 0;
  uint32_t timeOut = 0;
};

// Reads the 44 header bytes; nullopt when the view is shorter.
std::optional<Header> ReadHeader(ByteView block);
// Writes the 44 header bytes; false when the view is shorter.
bool WriteHeader(MutableByteView block, const Header& h);
std::optional<SubFuncHeader> ReadSubFuncHeader(ByteView subfunction);
bool WriteSubFuncHeader(MutableByteView subfunction, const SubFuncHeader& s);

// The header rules a received block must meet: overallLen >= 44, headerLen >= 44,
// headerLen <= overallLen.
bool IsConsistentHeader(const Header& h);

// A received block checked against its own header: `block` spans exactly
// overallLen bytes and the header is consistent. Everything a handler reads goes
// through block() or subfunction(), whose limits are the block's own.
class BlockView {
 public:
  // nullopt when the bytes do not hold a consistent header or are shorter than overallLen.
  static std::optional<BlockView> Parse(ByteView bytes);

  const Header& header() const { return header_; }
  ByteView block() const { return block_; }
  // The subfunction block (from headerLen to overallLen); empty when there is none.
  ByteView subfunction() const { return block_.From(header_.headerLen); }
  bool hasSubfunction() const { return header_.overallLen > header_.headerLen; }
  // The slush space (bytes 44 .. headerLen).
  ByteView slush() const { return block_.Sub(kHeaderSize, header_.headerLen - kHeaderSize); }

 private:
  Header header_;
  ByteView block_;
};

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_BLOCK_H_
