// The memory probe: whether n bytes at an address can be read, or whether code
// at an address can be run, without touching them. The exported functions use it
// where Windows code relies on structured exception handling to survive an
// unreadable block; a 32-bit build checks a broker's callback address with it.
#ifndef ORV_PLATFORM_MEMORY_H_
#define ORV_PLATFORM_MEMORY_H_

#include <cstddef>

namespace orv::platform {

bool IsReadable(const void* address, size_t n);
// Whether the page holding `address` is mapped and executable (false for null).
bool IsExecutable(const void* address);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_MEMORY_H_
