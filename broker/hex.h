// Hexadecimal text for blocks: what `orvbroker raw` reads and what the tool and
// the tests print. Input is pairs of hex digits (either case); white space may
// stand anywhere between pairs, or between the two digits of a pair.
#ifndef ORV_BROKER_HEX_H_
#define ORV_BROKER_HEX_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/le.h"
#include "util/status.h"

namespace orv::broker {

// Parses `text` into bytes. InvalidArgument naming the first offending character
// (and its position) for anything that is not a hex digit or white space, and for
// an odd number of digits.
Status ParseHex(std::string_view text, std::vector<uint8_t>* out);

// The bytes as lower-case hex pairs separated by single spaces, `perLine` bytes to
// a line (0: one line).
std::string FormatHex(protocol::ByteView bytes, size_t perLine = 0);

}  // namespace orv::broker

#endif  // ORV_BROKER_HEX_H_
