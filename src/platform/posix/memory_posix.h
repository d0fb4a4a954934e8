// The ways the POSIX memory probe looks at memory, exposed for tests.
// IsReadable (memory.h) uses the first and falls back to the second where the
// host refuses process_vm_readv (some sandboxes do).
#ifndef ORV_PLATFORM_POSIX_MEMORY_POSIX_H_
#define ORV_PLATFORM_POSIX_MEMORY_POSIX_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orv::platform::posix {

enum class ProbeResult { kReadable, kUnreadable, kUnsupported };

// Reads the bytes into a scratch buffer with process_vm_readv on this process.
ProbeResult ProbeByVmRead(const void* address, size_t n);
// Writes the bytes into a pipe of the calling thread and drains it again.
ProbeResult ProbeByPipe(const void* address, size_t n);
// Whether the mapping holding `address` in `maps` (the text of /proc/self/maps)
// is executable: false when no mapping holds it, nullopt for a malformed line.
std::optional<bool> ExecutableInMaps(std::string_view maps, uintptr_t address);

}  // namespace orv::platform::posix

#endif  // ORV_PLATFORM_POSIX_MEMORY_POSIX_H_
