// One request block through the provider's whole request path, as orv_Receive
// and the main thread take it: the header checks, the private copy of exactly
// overallLen bytes, the dispatcher of its subsystem with the body check and
// decoder of its command, the handler, and the dump of request and
// confirmation at every trace level. Handlers run with a context without
// topology or inventory (what a provider whose console did not start has);
// the end-to-end target drives them against a whole site.
//
// The input is the block. Its header is taken as the broker sent it, so most
// inputs stop at the checks; the seed corpus holds real requests of every
// command the provider serves.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "command/handler_context.h"
#include "frame/frame.h"
#include "fuzz/fuzz_support.h"
#include "protocol/block.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orv::fuzz::TraceEverything();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  // What orv_Receive checks before it posts anything.
  if (size < protocol::kHeaderSize) return 0;
  auto header = protocol::ReadHeader(protocol::ByteView(data, protocol::kHeaderSize));
  if (!header || !protocol::IsConsistentHeader(*header) || header->overallLen > size) return 0;
  // The private copy, exactly overallLen bytes, as the main thread gets it.
  void* copy = std::malloc(header->overallLen);
  if (!copy) return 0;
  std::memcpy(copy, data, header->overallLen);
  static const command::HandlerContext context;  // the string table of this program
  void* reply = frame::AnswerRequest(copy, /*ready=*/true, context);
  std::free(reply);
  std::free(copy);
  return 0;
}
