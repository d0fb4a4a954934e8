// The memory probe: whether n bytes at an address can be read, without touching
// them. The exported functions use it where Windows code relies on structured
// exception handling to survive an unreadable block.
#ifndef ORV_PLATFORM_MEMORY_H_
#define ORV_PLATFORM_MEMORY_H_

#include <cstddef>

namespace orv::platform {

bool IsReadable(const void* address, size_t n);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_MEMORY_H_
