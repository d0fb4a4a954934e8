// The memory probe on Win32: VirtualQuery tells, region by region, whether the
// pages of [address, address + n) are committed and readable, or whether a page
// is committed and executable, without touching them (no guard page is set off).
#include "platform/win32/win32.h"

#include <cstdint>

#include "platform/memory.h"

namespace orv::platform {
namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

}  // namespace

bool IsExecutable(const void* address) {
  if (address == nullptr) return false;
  MEMORY_BASIC_INFORMATION info{};
  if (::VirtualQuery(address, &info, sizeof info) == 0) return false;
  return info.State == MEM_COMMIT && (info.Protect & kExecutable) != 0 &&
         (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
}

bool IsReadable(const void* address, size_t n) {
  if (n == 0) return true;
  if (address == nullptr) return false;
  const auto begin = reinterpret_cast<uintptr_t>(address);
  if (begin + n < begin) return false;  // runs past the end of the address space
  const uintptr_t end = begin + n;
  for (uintptr_t at = begin; at < end;) {
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) return false;
    if (info.State != MEM_COMMIT || (info.Protect & kReadable) == 0 || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)))
      return false;
    const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    if (regionEnd <= at) return false;
    at = regionEnd;
  }
  return true;
}

}  // namespace orv::platform
