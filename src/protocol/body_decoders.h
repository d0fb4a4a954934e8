// The body decoders of each subsystem, found by (command, form). Internal to the
// protocol module; bodies.cc dispatches to them.
#ifndef ORV_PROTOCOL_BODY_DECODERS_H_
#define ORV_PROTOCOL_BODY_DECODERS_H_

#include <cstdint>

#include "protocol/bodies.h"
#include "protocol/body_reader.h"

namespace orv::protocol::internal {

using Decoder = Status (*)(BodyReader& r, Fields* out);

// A body that is empty by definition (the subfunction header alone).
Status DecodeEmpty(BodyReader& r, Fields* out);

// Each answers the decoder of the command in that form, or null when there is none.
Decoder FindBrokerDecoder(uint32_t command, BodyForm form);
Decoder FindDiscoveryDecoder(uint32_t command, BodyForm form);
Decoder FindInventoryDecoder(uint32_t command, BodyForm form);
Decoder FindFileDecoder(uint32_t command, BodyForm form);
Decoder FindExecDecoder(uint32_t command, BodyForm form);
Decoder FindRequiredDecoder(uint32_t command, BodyForm form);

// The provider information body (also used for the ORV_GET_BROKER_INFO confirmation,
// without the entries).
Status DecodeProviderInfoBody(BodyReader& r, Fields* out, bool withEntries);

}  // namespace orv::protocol::internal

#endif  // ORV_PROTOCOL_BODY_DECODERS_H_
