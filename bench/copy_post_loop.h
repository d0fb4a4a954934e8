// CopyPostLoop: the bare round trip that a request through the provider frame is
// measured against. It does what the frame's road of one request cannot do
// without, and nothing else:
//
//   sender:  malloc + memcpy of the request block, PostThreadMessage to the
//            serving thread, then waits on a mutex and condition variable with a
//            deadline, as ProviderHost::Send waits for its confirmation;
//   server:  a thread started with StartThreadWithQueue that takes the block with
//            GetMessage, mallocs a confirmation block (a copy of a given one),
//            calls a callback through a function pointer, frees the confirmation
//            when the callback answers 0 and frees its copy of the request;
//   callback: copies the confirmation into the waiting sender's reply under its
//            mutex, marks it done and notifies.
//
// No header checks, no dispatch, no handler, no correlatorID routing: the
// difference between the two round trips is what the provider and the broker
// host add on top of copying, queueing and waking.
//
// RoundTrip is safe to call from many threads at once; one serving thread takes
// the blocks in arrival order, as the provider's main thread does. The loop owns
// its serving thread; Stop (or the destructor) ends it.
#ifndef ORV_BENCH_COPY_POST_LOOP_H_
#define ORV_BENCH_COPY_POST_LOOP_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/thread.h"
#include "protocol/le.h"
#include "util/status.h"

namespace orv::bench {

class CopyPostLoop {
 public:
  // The serving thread answers every block with a copy of `confirmation`.
  static Status Start(std::vector<uint8_t> confirmation, std::unique_ptr<CopyPostLoop>* out);
  ~CopyPostLoop();  // Stop
  CopyPostLoop(const CopyPostLoop&) = delete;
  CopyPostLoop& operator=(const CopyPostLoop&) = delete;

  // Sends a copy of `request` through the queue and waits up to `timeout` for the
  // confirmation, which ends up in `confirmation`.
  Status RoundTrip(protocol::ByteView request, std::chrono::milliseconds timeout, std::vector<uint8_t>* confirmation);

  // Posts WM_QUIT to the serving thread and joins it. Harmless when stopped.
  void Stop();

 private:
  struct Reply;
  using Callback = int32_t (*)(Reply* reply, void* block, uint32_t length);

  explicit CopyPostLoop(std::vector<uint8_t> confirmation);
  void Serve();
  static int32_t TakeConfirmation(Reply* reply, void* block, uint32_t length);

  const std::vector<uint8_t> confirmation_;
  Callback callback_;
  std::unique_ptr<platform::Thread> thread_;
};

}  // namespace orv::bench

#endif  // ORV_BENCH_COPY_POST_LOOP_H_
