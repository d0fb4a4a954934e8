#include "command/block_memory.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace orv::command {
namespace {

// What a test asked for; inactive outside a ScopedBlockAllocationFailure.
struct FailurePlan {
  std::mutex mu;
  std::atomic<bool> active{false};  // read without the lock on every allocation
  long succeeding = 0;
  long failing = 0;  // negative: without end
};

FailurePlan& Plan() {
  static FailurePlan plan;
  return plan;
}

// Whether this allocation may go ahead.
bool Allowed() {
  FailurePlan& p = Plan();
  if (!p.active.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(p.mu);
  if (!p.active.load(std::memory_order_relaxed)) return true;
  if (p.succeeding > 0) {
    --p.succeeding;
    return true;
  }
  if (p.failing == 0) return true;
  if (p.failing > 0) --p.failing;
  return false;
}

}  // namespace

void* AllocateBlock(size_t n) { return Allowed() ? std::malloc(n) : nullptr; }
void* AllocateZeroedBlock(size_t n) { return Allowed() ? std::calloc(n, 1) : nullptr; }

ScopedBlockAllocationFailure::ScopedBlockAllocationFailure(long succeeding, long failing) {
  FailurePlan& p = Plan();
  std::lock_guard<std::mutex> lock(p.mu);
  p.succeeding = succeeding < 0 ? 0 : succeeding;
  p.failing = failing;
  p.active.store(true, std::memory_order_release);
}

ScopedBlockAllocationFailure::~ScopedBlockAllocationFailure() {
  FailurePlan& p = Plan();
  std::lock_guard<std::mutex> lock(p.mu);
  p.active.store(false, std::memory_order_release);
}

}  // namespace orv::command
