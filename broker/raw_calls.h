// Calls of a loaded provider's exports that a broker makes with its own memory
// and its own callbacks, past ProviderHost's handling: how tests meet the
// provider's edges from the broker's process (in-process suites, and
// `orvbroker serve` for suites whose provider runs under Wine).
//
//   uint32_t result = 0;
//   Status s = ReceiveRaw(host, block, &result);           // the block as given
//   uint32_t ref = 0;
//   s = HoldingCallback::Register(host, &ref);             // callBack of the blocks
//   ...                                                    // blocks sent with ref
//   HoldingCallback::Release();  host.Unload();            // the hold lets go
//   std::vector<uint32_t> codes = HoldingCallback::Codes();
#ifndef ORV_BROKER_RAW_CALLS_H_
#define ORV_BROKER_RAW_CALLS_H_

#include <cstdint>
#include <vector>

#include "broker/provider_host.h"
#include "protocol/le.h"
#include "util/calling_convention.h"
#include "util/status.h"

namespace orv::broker {

// orv_Receive of a copy of `block` exactly as given (padded with zeros to a
// header when shorter: the provider reads at least a header). Unavailable when
// no provider is loaded.
Status ReceiveRaw(const ProviderHost& host, protocol::ByteView block, uint32_t* result);

// ReceiveRaw `times` times over, stopping at the first result that is not 0:
// *accepted says how many results were 0, *last is the last result (0 when
// `times` is 0).
Status ReceiveRepeatedly(const ProviderHost& host, protocol::ByteView block, uint64_t times, uint64_t* accepted,
                         uint32_t* last);

// orv_Receive's results for blocks it cannot read.
struct UnreadableReceives {
  uint32_t acrossPages = 0;  // the block given, placed to end where a page without access begins
  uint32_t onPage = 0;       // the first byte of that page
  uint32_t null = 0;         // a null pointer
};
// Maps two pages (platform::MappedPages), takes the second one's access away,
// copies `block` to the end of the first and hands orv_Receive that copy, the
// second page's start and null. A block whose header's overallLen reaches
// past the first page cannot be read whole. InvalidArgument for a block longer
// than a page, Unavailable when no provider is loaded, IoError when the pages
// cannot be made.
Status ReceiveUnreadable(const ProviderHost& host, protocol::ByteView block, UnreadableReceives* out);

// A broker callback that takes every block it is given (answering 0: the
// provider frees it) and notes its return code, and whose first call after
// Register holds the provider's calling thread until Release (or, at the most,
// five seconds), then a tenth of a second more: what the provider does with
// the blocks queued behind a callback that does not return while it is being
// unloaded. One for the process; its state is reset by each Register.
class HoldingCallback {
 public:
  // Registers the callback with the provider `host` has loaded (ProviderHost::
  // RegisterCallback) and arms the hold: *ref is the reference for callBack.
  static Status Register(const ProviderHost& host, uint32_t* ref);
  // Lets a held call go on, and any later first call through without holding.
  static void Release();
  // The return codes of the blocks the callback was given, in the order they came.
  static std::vector<uint32_t> Codes();

  static int32_t ORV_WINAPI Callback(void* block);
};

}  // namespace orv::broker

#endif  // ORV_BROKER_RAW_CALLS_H_
