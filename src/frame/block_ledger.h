// BlockLedger: the blocks the provider has handed to the broker and that the
// broker has not yet given back. orv_DeleteReceive frees a block only when the
// ledger knows it, so a pointer the provider never handed out, or one already
// freed, is left alone.
//
// Thread-safe: the main thread and the transaction engine thread record blocks;
// broker threads release them.
#ifndef ORV_FRAME_BLOCK_LEDGER_H_
#define ORV_FRAME_BLOCK_LEDGER_H_

#include <mutex>
#include <unordered_set>

namespace orv::frame {

class BlockLedger {
 public:
  // Blocks still recorded when the ledger goes (the library unloads) stay with
  // the broker, as on Windows where they live on the process heap.
  BlockLedger() = default;
  BlockLedger(const BlockLedger&) = delete;
  BlockLedger& operator=(const BlockLedger&) = delete;

  // Records a malloc'd block as handed out.
  void Record(void* block);
  // Frees `block` when it is recorded; false (and nothing freed) otherwise.
  bool Free(void* block);
  size_t size() const;

 private:
  mutable std::mutex mu_;
  std::unordered_set<void*> blocks_;
};

}  // namespace orv::frame

#endif  // ORV_FRAME_BLOCK_LEDGER_H_
