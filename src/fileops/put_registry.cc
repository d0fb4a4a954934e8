/*
 * Keeps the open put sequences in a map keyed by a handle from a rising counter, so lookup and
 * removal both go by that number, and a sequence that is removed belongs to the caller.
 */
#include "fileops/put_registry.h"

#include "diag/trace.h"
#include "fileops/put_tran.h"

namespace orv::fileops {

OrvFilePutTranQ::OrvFilePutTranQ() = default;

OrvFilePutTranQ::~OrvFilePutTranQ() {
  // Counted before the clear, because the trace below would otherwise report 0.
  const size_t discarded = open_.size();
  open_.clear();  // each delivers what it owes
  ORV_TRACE(0x2, kTraceCategory, "\nExit:  OrvFilePutTranQ::-OrvFilePutTranQ.\n       Total transactions discarded= %lu",
            static_cast<unsigned long>(discarded));
}

uint32_t OrvFilePutTranQ::Register(std::unique_ptr<OrvFilePutTran> tran) {
  const uint32_t handle = nextHandle_++;
  open_[handle] = std::move(tran);
  return handle;
}

OrvFilePutTran* OrvFilePutTranQ::Find(uint32_t handle) const {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : it->second.get();
}

std::unique_ptr<OrvFilePutTran> OrvFilePutTranQ::Remove(uint32_t handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return nullptr;
  // The pointer must be moved out first: erasing the entry would destroy the transaction with it.
  std::unique_ptr<OrvFilePutTran> tran = std::move(it->second);
  open_.erase(it);
  return tran;
}

}  // namespace orv::fileops
