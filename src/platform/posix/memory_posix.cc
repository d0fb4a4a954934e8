// The memory probe: the kernel reads the bytes on our behalf and reports a bad
// address as an error (EFAULT) where the process itself would take a fault.
// Neither way touches the bytes from user space, so a probe never faults.
// MappedPages are anonymous private mappings whose pages mprotect closes.

#include "platform/posix/memory_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/memory.h"

namespace orv::platform {

namespace posix {

namespace {

constexpr size_t kScratchSize = 4096;
// Local vectors that all point at one scratch buffer: one call reads 1 MB.
constexpr size_t kVectors = 256;

// A pipe per thread, closed when the thread ends.
struct ProbePipe {
  int fds[2] = {-1, -1};
  ~ProbePipe() {
    if (fds[0] >= 0) ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
  bool Open() { return fds[0] >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0; }
  void Drain() {
    char buf[kScratchSize];
    while (::read(fds[0], buf, sizeof buf) > 0) {
    }
  }
};

}  // namespace

ProbeResult ProbeByVmRead(const void* address, size_t n) {
  thread_local char scratch[kScratchSize];  // written by the kernel only, never read; one per thread
  iovec local[kVectors];
  for (iovec& v : local) v = iovec{scratch, kScratchSize};
  const pid_t self = ::getpid();
  auto at = reinterpret_cast<uintptr_t>(address);
  while (n > 0) {
    const size_t chunk = std::min(n, kVectors * kScratchSize);
    const size_t vectors = (chunk + kScratchSize - 1) / kScratchSize;
    iovec remote{reinterpret_cast<void*>(at), chunk};
    ssize_t got = ::process_vm_readv(self, local, vectors, &remote, 1, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno == EFAULT ? ProbeResult::kUnreadable : ProbeResult::kUnsupported;
    }
    // A short read stopped at a byte that cannot be read.
    if (static_cast<size_t>(got) != chunk) return ProbeResult::kUnreadable;
    at += chunk;
    n -= chunk;
  }
  return ProbeResult::kReadable;
}

ProbeResult ProbeByPipe(const void* address, size_t n) {
  thread_local ProbePipe pipe;
  if (!pipe.Open()) return ProbeResult::kUnsupported;
  auto at = reinterpret_cast<const char*>(address);
  while (n > 0) {
    // At most one page at a time, which an empty pipe always takes whole.
    const size_t chunk = std::min(n, kScratchSize);
    ssize_t put = ::write(pipe.fds[1], at, chunk);
    const int error = errno;
    pipe.Drain();
    if (put < 0) {
      if (error == EINTR) continue;
      return error == EFAULT ? ProbeResult::kUnreadable : ProbeResult::kUnsupported;
    }
    if (static_cast<size_t>(put) != chunk) return ProbeResult::kUnreadable;
    at += chunk;
    n -= chunk;
  }
  return ProbeResult::kReadable;
}

std::optional<bool> ExecutableInMaps(std::string_view maps, uintptr_t address) {
  while (!maps.empty()) {
    const size_t eol = maps.find('\n');
    std::string_view line = maps.substr(0, eol);
    maps = eol == std::string_view::npos ? std::string_view() : maps.substr(eol + 1);
    // "start-end perms offset dev inode path", the addresses in hex.
    const size_t dash = line.find('-');
    const size_t space = line.find(' ');
    if (dash == std::string_view::npos || space == std::string_view::npos || dash > space || space + 4 > line.size())
      return std::nullopt;
    const std::string start(line.substr(0, dash));
    const std::string end(line.substr(dash + 1, space - dash - 1));
    const uintptr_t from = std::strtoull(start.c_str(), nullptr, 16);
    const uintptr_t to = std::strtoull(end.c_str(), nullptr, 16);
    if (address >= from && address < to) return line[space + 3] == 'x';
  }
  return false;
}

}  // namespace posix

bool IsExecutable(const void* address) {
  if (address == nullptr) return false;
  std::string maps;
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[4096];
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
      if (got > 0) maps.append(buf, static_cast<size_t>(got));
    ::close(fd);
  }
  std::optional<bool> executable = posix::ExecutableInMaps(maps, reinterpret_cast<uintptr_t>(address));
  // Without a readable map the probe can only tell whether the address is mapped.
  if (maps.empty() || !executable) return IsReadable(address, 1);
  return *executable;
}

bool IsReadable(const void* address, size_t n) {
  if (address == nullptr) return false;
  if (n == 0) return true;
  if (reinterpret_cast<uintptr_t>(address) + n - 1 < reinterpret_cast<uintptr_t>(address)) return false;

  static std::atomic<bool> vmReadRefused{false};
  if (!vmReadRefused.load(std::memory_order_relaxed)) {
    posix::ProbeResult r = posix::ProbeByVmRead(address, n);
    if (r != posix::ProbeResult::kUnsupported) return r == posix::ProbeResult::kReadable;
    vmReadRefused.store(true, std::memory_order_relaxed);
  }
  return posix::ProbeByPipe(address, n) == posix::ProbeResult::kReadable;
}

size_t MappedPages::PageSize() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

Status MappedPages::Map(size_t count, std::unique_ptr<MappedPages>* out) {
  out->reset();
  const size_t page = PageSize();
  if (count == 0) return Status::InvalidArgument("no pages to map");
  if (count > SIZE_MAX / page) return Status::InvalidArgument(std::to_string(count) + " pages are more than memory holds");
  void* base = ::mmap(nullptr, count * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return Status::IoError("mmap of " + std::to_string(count) + " pages failed");
  out->reset(new MappedPages(static_cast<uint8_t*>(base), count * page));
  return Status::Ok();
}

MappedPages::~MappedPages() { ::munmap(base_, size_); }

Status MappedPages::MakeInaccessible(size_t index) {
  const size_t page = PageSize();
  if (index >= size_ / page)
    return Status::OutOfRange("page " + std::to_string(index) + " of " + std::to_string(size_ / page));
  if (::mprotect(base_ + index * page, page, PROT_NONE) != 0)
    return Status::IoError("mprotect of page " + std::to_string(index) + " failed");
  return Status::Ok();
}

}  // namespace orv::platform
