// The names orvbroker shows beside system IDs in answers that list systems (an
// inventory read, a remote execution): each system's Label, asked of the loaded
// provider's discovery subsystem after the answer came.
#ifndef ORV_BROKER_TOOL_SYSTEM_NAMES_H_
#define ORV_BROKER_TOOL_SYSTEM_NAMES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "broker/tool/context.h"

namespace orv::broker::tool {

// The names of systems by system ID, as far as they are known.
using SystemNames = std::map<uint32_t, std::string>;

// The Label of each system in `systemIDs`, by ORV_DISC_GET_SYSTEM_DETAILS with
// detail 0: one request per system (repeats asked once). A system the provider
// gives no label for is left out; the first exchange that fails ends the asking,
// quietly: names are an aid, never a reason to fail.
SystemNames AskSystemNames(Context& ctx, const std::vector<uint32_t>& systemIDs);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_SYSTEM_NAMES_H_
