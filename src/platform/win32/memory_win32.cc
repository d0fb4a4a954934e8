// The memory probe on Win32: VirtualQuery tells, region by region, whether the
// pages of [address, address + n) are committed and readable, or whether a page
// is committed and executable, without touching them (no guard page is set off).
// MappedPages are committed read-write pages that VirtualProtect closes.
#include "platform/win32/win32.h"

#include <cstdint>
#include <string>

#include "platform/memory.h"

namespace orv::platform {
namespace {

// PAGE_EXECUTE alone is left out: it allows running the code but does not promise that it can be
// read.
constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

}  // namespace

bool IsExecutable(const void* address) {
  if (address == nullptr) return false;
  // PAGE_GUARD is a flag added to the basic protection, so it needs its own test below: the
  // protection can include execute rights while a first access would still raise an exception.
  MEMORY_BASIC_INFORMATION info{};
  if (::VirtualQuery(address, &info, sizeof info) == 0) return false;
  return info.State == MEM_COMMIT && (info.Protect & kExecutable) != 0 &&
         (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
}

// The answer holds for the moment of the call only; another thread can free or protect the pages
// afterwards. An empty range is readable even at null.
bool IsReadable(const void* address, size_t n) {
  if (n == 0) return true;
  if (address == nullptr) return false;
  const auto begin = reinterpret_cast<uintptr_t>(address);
  if (begin + n < begin) return false;  // runs past the end of the address space
  const uintptr_t end = begin + n;
  // One query covers a run of pages with equal attributes, so a range may take several. For 0x20
  // bytes at 0x10FF0 with a region ending at 0x11000, the second round starts there and runs until
  // 0x11010 is covered.
  for (uintptr_t at = begin; at < end;) {
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) return false;
    if (info.State != MEM_COMMIT || (info.Protect & kReadable) == 0 || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)))
      return false;
    const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    // Without progress the loop would never end; this also catches an end that wrapped past the
    // top of the address space.
    if (regionEnd <= at) return false;
    at = regionEnd;
  }
  return true;
}

size_t MappedPages::PageSize() {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return info.dwPageSize != 0 ? info.dwPageSize : 4096;
}

Status MappedPages::Map(size_t count, std::unique_ptr<MappedPages>* out) {
  out->reset();
  const size_t page = PageSize();
  if (count == 0) return Status::InvalidArgument("no pages to map");
  // Checked by division, because count * page could itself overflow and ask for too little memory.
  if (count > SIZE_MAX / page) return Status::InvalidArgument(std::to_string(count) + " pages are more than memory holds");
  void* base = ::VirtualAlloc(nullptr, count * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (base == nullptr)
    return Status::IoError("VirtualAlloc of " + std::to_string(count) + " pages failed: error " +
                           std::to_string(::GetLastError()));
  out->reset(new MappedPages(static_cast<uint8_t*>(base), count * page));
  return Status::Ok();
}

// MEM_RELEASE requires a size of 0 and the base address VirtualAlloc returned; it frees the whole
// reservation.
MappedPages::~MappedPages() { ::VirtualFree(base_, 0, MEM_RELEASE); }

Status MappedPages::MakeInaccessible(size_t index) {
  const size_t page = PageSize();
  if (index >= size_ / page)
    return Status::OutOfRange("page " + std::to_string(index) + " of " + std::to_string(size_ / page));
  // VirtualProtect fails without a place to store the old protection, even though it is not used
  // here.
  DWORD before = 0;
  if (!::VirtualProtect(base_ + index * page, page, PAGE_NOACCESS, &before))
    return Status::IoError("VirtualProtect of page " + std::to_string(index) + " failed: error " +
                           std::to_string(::GetLastError()));
  return Status::Ok();
}

}  // namespace orv::platform
