/*
 * Reads a request's target descriptor and the two ID lists it points to. ReadTargetDescriptor
 * takes counts and offsets from the fixed part, then has ReadU32List fetch the groups and, if that
 * succeeds, the systems.
 */
#include "protocol/target.h"

#include <string>

#include "protocol/layout.h"

namespace orv::protocol {

Status ReadU32List(ByteView sub, uint32_t offset, uint32_t count, std::vector<uint32_t>* out) {
  out->clear();
  if (count == 0) return Status::Ok();
  // Widened first, as 0x40000001 * 4 would wrap to 4 in 32 bits and pass the check.
  const uint64_t bytes = static_cast<uint64_t>(count) * 4;
  if (offset == 0 || !sub.Contains(offset, bytes))
    return Status::OutOfRange("list of " + std::to_string(count) + " IDs at offset " + std::to_string(offset) +
                              " reaches outside the subfunction block");
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) sub.U32(offset + 4 * size_t{i}, &(*out)[i]);
  return Status::Ok();
}

Status ReadTargetDescriptor(ByteView sub, size_t pos, TargetDescriptor* out) {
  *out = TargetDescriptor();
  if (!sub.Contains(pos, layout::target::kSize))
    return Status::OutOfRange("target descriptor at offset " + std::to_string(pos) +
                              " reaches outside the subfunction block");
  // Only the fixed fields are read relative to pos; list offsets count from the start of sub.
  const ByteView t = sub.From(pos);
  uint32_t numGroups = 0, groupList = 0, numSystems = 0, systemList = 0;
  layout::target::kOperationsScope.Get(t, &out->operationsScope);
  layout::target::kNumGroupIDs.Get(t, &numGroups);
  layout::target::kGroupIDList.Get(t, &groupList);
  layout::target::kNumSystemIDs.Get(t, &numSystems);
  layout::target::kSystemIDList.Get(t, &systemList);
  // On failure out may be partly filled.
  Status s = ReadU32List(sub, groupList, numGroups, &out->groupIDs);
  if (s.ok()) s = ReadU32List(sub, systemList, numSystems, &out->systemIDs);
  return s;
}

}  // namespace orv::protocol
