// How the inventory reads numbers out of texts: LANDesk keeps every value as
// text, and the attribute requests of a read carry their keys and attribute
// numbers as text. Each reader skips leading white space, takes an optional
// sign and reads digits up to the first other character; no digits gives 0.
#ifndef ORV_INVENTORY_VALUE_TEXT_H_
#define ORV_INVENTORY_VALUE_TEXT_H_

#include <cstdint>
#include <string_view>

namespace orv::inventory {

// A decimal integer, held at the ends of the int32 range.
int32_t ParseDecimal(std::string_view text);
// An unsigned decimal number: beyond the uint32 range it is 0xFFFFFFFF; a minus
// sign negates it modulo 2^32 (as the C library's strtoul does).
uint32_t ParseUnsigned(std::string_view text);
uint32_t ParseUnsigned(std::u16string_view text);
// A hexadecimal number with an optional "0x" after the sign, read as signed
// and held at the ends of the int32 range; returned as its 32 bits.
uint32_t ParseHex(std::string_view text);

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_VALUE_TEXT_H_
