// The target descriptor: the 20 bytes of an inventory, file or execute request
// that name its target systems (OperationsScope, the group ID list and the system
// ID list; the lists lie elsewhere in the subfunction block, found by offset).
#ifndef ORV_PROTOCOL_TARGET_H_
#define ORV_PROTOCOL_TARGET_H_

#include <cstdint>
#include <vector>

#include "protocol/le.h"
#include "util/status.h"

namespace orv::protocol {

struct TargetDescriptor {
  uint32_t operationsScope = 0;  // 0: whole subtrees of the groups; otherwise direct members only
  std::vector<uint32_t> groupIDs;
  std::vector<uint32_t> systemIDs;
};

// Reads the descriptor at `pos` of the subfunction block `sub`. kOutOfRange when the
// 20 bytes or either list (count × 4 bytes at its offset) reach outside `sub`, or a
// non-empty list has offset 0. The lists are checked before anything is allocated.
Status ReadTargetDescriptor(ByteView sub, size_t pos, TargetDescriptor* out);

// Reads `count` uint32 values at `offset` of `sub`; kOutOfRange as above.
Status ReadU32List(ByteView sub, uint32_t offset, uint32_t count, std::vector<uint32_t>* out);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_TARGET_H_
