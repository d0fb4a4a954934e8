/*
 * Tracks handed-out blocks in one mutex-guarded set.
 */
#include "frame/block_ledger.h"

#include <cstdlib>

namespace orv::frame {

void BlockLedger::Record(void* block) {
  std::lock_guard<std::mutex> lock(mu_);
  blocks_.insert(block);
}

bool BlockLedger::Free(void* block) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (blocks_.erase(block) == 0) return false;
  }
  // Erased first: once freed, the address may be reused and recorded again.
  std::free(block);
  return true;
}

size_t BlockLedger::size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return blocks_.size();
}

}  // namespace orv::frame
