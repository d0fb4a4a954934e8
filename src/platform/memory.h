// The memory probe: whether n bytes at an address can be read, or whether code
// at an address can be run, without touching them. The exported functions use it
// where Windows code relies on structured exception handling to survive an
// unreadable block; a 32-bit build checks a broker's callback address with it.
//
// MappedPages: memory whose access can be taken away a page at a time, for a
// broker that hands the provider a block it cannot read (a block that runs into
// a page without access).
#ifndef ORV_PLATFORM_MEMORY_H_
#define ORV_PLATFORM_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "util/status.h"

namespace orv::platform {

bool IsReadable(const void* address, size_t n);
// Whether the page holding `address` is mapped and executable (false for null).
bool IsExecutable(const void* address);

// Whole pages of this process, readable and writable until MakeInaccessible
// takes a page's access away; released when the object ends. POSIX: mmap,
// mprotect (PROT_NONE), munmap. Win32: VirtualAlloc, VirtualProtect
// (PAGE_NOACCESS), VirtualFree.
class MappedPages {
 public:
  // The system's page size.
  static size_t PageSize();
  // `count` pages (at least one), zero-filled. IoError when the system gives
  // none, InvalidArgument for no pages or more than the address space holds.
  static Status Map(size_t count, std::unique_ptr<MappedPages>* out);

  ~MappedPages();
  MappedPages(const MappedPages&) = delete;
  MappedPages& operator=(const MappedPages&) = delete;

  uint8_t* data() const { return base_; }
  size_t size() const { return size_; }
  // The page at `index` can be neither read nor written from now on.
  // OutOfRange past the last page, IoError when the system refuses.
  Status MakeInaccessible(size_t index);

 private:
  MappedPages(uint8_t* base, size_t size) : base_(base), size_(size) {}
  uint8_t* base_;
  size_t size_;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_MEMORY_H_
