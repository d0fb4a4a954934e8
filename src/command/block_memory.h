// The heap of command blocks: every block that may cross the export boundary
// (requests copied by orv_Receive, confirmations, indications, information
// blocks) comes from the process runtime's heap through these functions, so
// that whoever holds a block last can free it with free().
//
// Any allocation may fail. Tests make them fail on purpose with
// ScopedBlockAllocationFailure, which lets a number of allocations succeed,
// fails a number after them (all, unless told), and lets the rest succeed
// again, on every thread, until it goes out of scope.
#ifndef ORV_COMMAND_BLOCK_MEMORY_H_
#define ORV_COMMAND_BLOCK_MEMORY_H_

#include <cstddef>

namespace orv::command {

// malloc(n) / calloc(n, 1); null when the heap refuses (or a test says so).
void* AllocateBlock(size_t n);
void* AllocateZeroedBlock(size_t n);

class ScopedBlockAllocationFailure {
 public:
  // The next `succeeding` allocations succeed, then `failing` fail (negative:
  // every later one), then they succeed again.
  explicit ScopedBlockAllocationFailure(long succeeding, long failing = -1);
  ~ScopedBlockAllocationFailure();
  ScopedBlockAllocationFailure(const ScopedBlockAllocationFailure&) = delete;
  ScopedBlockAllocationFailure& operator=(const ScopedBlockAllocationFailure&) = delete;
};

}  // namespace orv::command

#endif  // ORV_COMMAND_BLOCK_MEMORY_H_
