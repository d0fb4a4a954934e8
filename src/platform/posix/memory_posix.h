// The two ways the POSIX memory probe can look at memory, exposed for tests.
// IsReadable (memory.h) uses the first and falls back to the second where the
// host refuses process_vm_readv (some sandboxes do).
#ifndef ORV_PLATFORM_POSIX_MEMORY_POSIX_H_
#define ORV_PLATFORM_POSIX_MEMORY_POSIX_H_

#include <cstddef>

namespace orv::platform::posix {

enum class ProbeResult { kReadable, kUnreadable, kUnsupported };

// Reads the bytes into a scratch buffer with process_vm_readv on this process.
ProbeResult ProbeByVmRead(const void* address, size_t n);
// Writes the bytes into a pipe of the calling thread and drains it again.
ProbeResult ProbeByPipe(const void* address, size_t n);

}  // namespace orv::platform::posix

#endif  // ORV_PLATFORM_POSIX_MEMORY_POSIX_H_
