// The command block dump: any Orv command block printed through the trace
// facility field by field (header, subfunction header, the body of every command
// in request or confirmation form), and a raw hexadecimal dump. Every line is
// gated by the trace settings (level 0x2; category 0x1 for header lines, 0x2 for
// the subfunction block and body), so with tracing off nothing is printed.
#ifndef ORV_DIAG_DUMP_H_
#define ORV_DIAG_DUMP_H_

#include <cstdint>

#include "protocol/bodies.h"
#include "util/status.h"

namespace orv::diag {

enum class DumpForm { kRequest = 1, kConfirm = 2 };

// True when DumpBlock would print anything at the trace settings of the moment.
bool DumpWanted();

// Dumps `block` (may be null: prints the NULL line). The block is read only as
// far as its own overallLen and never beyond `limit` bytes when limit is not 0.
void DumpBlock(const void* block, DumpForm form, uint32_t limit = 0);

// A body decoded already (the dispatcher decodes each request once): the
// decoder's answer and the fields it read.
struct DecodedBlockBody {
  Status status;
  protocol::DecodedBody body;
};
// As DumpBlock, printing `decoded` as the block's body instead of decoding it again.
void DumpBlock(const void* block, DumpForm form, uint32_t limit, const DecodedBlockBody& decoded);
// Raw hexadecimal dump of the header part and the rest.
void HexDumpBlock(const void* block, uint32_t limit = 0);

}  // namespace orv::diag

#endif  // ORV_DIAG_DUMP_H_
