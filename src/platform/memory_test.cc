/*
 * Checks the memory probe and MappedPages against real mappings made with mmap, mprotect and
 * munmap. The MemoryTest fixture lays out neighbouring pages of known access, and its tables of
 * addresses and lengths are put to IsReadable, to the two probes beneath the platform layer and to
 * IsExecutable. The other tests make their own memory: blocks of several megabytes, pages closed
 * one by one through MappedPages, and the process's own code, stack and heap. The parser of the
 * memory map text is tested on fixed strings, so its results do not depend on the running process.
 */
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/memory_posix.h"

namespace orv::platform {
namespace {

using posix::ProbeResult;

// Two pages readable, then one that is not, then one that is unmapped.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // All four pages come from one mapping, because separate mappings need not lie side by side,
    // and the cases that run from one page into the next depend on that.
    void* p = mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    base_ = static_cast<char*>(p);
    ASSERT_EQ(mprotect(base_ + 2 * page_, page_, PROT_NONE), 0);
    ASSERT_EQ(munmap(base_ + 3 * page_, page_), 0);
  }
  // Three pages only: SetUp has already given the fourth back, and its addresses may since belong
  // to another mapping.
  void TearDown() override { munmap(base_, 3 * page_); }

  size_t page_ = 0;
  char* base_ = nullptr;
};

// A length of 0 is readable at a non-null address, even in the protected page, but not at null.
// The case that runs into the protected page starts 8 bytes before it and asks for 16, so 8 good
// bytes must not hide 8 bad ones. In the last two cases address plus length overflows: UINTPTR_MAX
// - 3 plus 4 is 0, which a plain comparison of the end would take for a low address.
TEST_F(MemoryTest, ProbeTellsReadableFromNot) {
  struct Case {
    const char* what;
    const void* at;
    size_t n;
    bool readable;
  } cases[] = {
      {"null", nullptr, 1, false},
      {"null, nothing to read", nullptr, 0, false},
      {"low address", reinterpret_cast<const void*>(uintptr_t{0x10}), 4, false},
      {"nothing to read", base_ + 2 * page_, 0, true},
      {"first byte", base_, 1, true},
      {"both pages", base_, 2 * page_, true},
      {"last readable byte", base_ + 2 * page_ - 1, 1, true},
      {"runs into the protected page", base_ + 2 * page_ - 8, 16, false},
      {"protected page", base_ + 2 * page_, 1, false},
      {"unmapped page", base_ + 3 * page_, 4, false},
      {"all four pages", base_, 4 * page_, false},
      {"wraps around the address space", base_, SIZE_MAX, false},
      {"top of the address space", reinterpret_cast<const void*>(UINTPTR_MAX - 3), 4, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsReadable(c.at, c.n), c.readable) << c.what;
}

// With 4096-byte pages the third case starts at offset 4099 and ends at 8195, so just its last 3
// bytes lie in the protected page that begins at 8192.
TEST_F(MemoryTest, BothWaysAgree) {
  struct Case {
    const void* at;
    size_t n;
    ProbeResult expected;
  } cases[] = {
      {base_, 2 * page_, ProbeResult::kReadable},
      {base_ + 1, 2 * page_ - 1, ProbeResult::kReadable},
      {base_ + page_ + 3, page_, ProbeResult::kUnreadable},
      {base_ + 2 * page_, 1, ProbeResult::kUnreadable},
      {base_ + 3 * page_, page_, ProbeResult::kUnreadable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(posix::ProbeByPipe(c.at, c.n), c.expected);
    ProbeResult vm = posix::ProbeByVmRead(c.at, c.n);
    // The system may not offer this way of reading; then there is no answer to compare and the
    // pipe's result stands alone.
    if (vm != ProbeResult::kUnsupported) {
      EXPECT_EQ(vm, c.expected);
    }
  }
}

TEST(MemoryProbeTest, LargeBlocks) {
  // Several megabytes, beyond one read of the probe and beyond a pipe's buffer.
  std::vector<char> big(9 * 1024 * 1024 + 123, 'x');
  EXPECT_TRUE(IsReadable(big.data(), big.size()));
  EXPECT_EQ(posix::ProbeByPipe(big.data(), big.size()), ProbeResult::kReadable);

  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages this is 768 pages, so the bad page starts 3141632 bytes in: the probe has
  // to get through many good pages before it can fail.
  const size_t pages = 3 * 1024 * 1024 / page;
  char* p = static_cast<char*>(mmap(nullptr, pages * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(p, MAP_FAILED);
  ASSERT_EQ(mprotect(p + (pages - 1) * page, page, PROT_NONE), 0);  // only the last page is bad
  EXPECT_TRUE(IsReadable(p, (pages - 1) * page));
  EXPECT_FALSE(IsReadable(p, pages * page));
  EXPECT_EQ(posix::ProbeByPipe(p, pages * page), ProbeResult::kUnreadable);
  // The pipe is drained after a failed probe: the next one still works.
  EXPECT_EQ(posix::ProbeByPipe(p, page), ProbeResult::kReadable);
  munmap(p, pages * page);
}

TEST(MappedPagesTest, PagesLoseTheirAccessOneAtATime) {
  const size_t page = MappedPages::PageSize();
  EXPECT_EQ(page, static_cast<size_t>(sysconf(_SC_PAGESIZE)));
  std::unique_ptr<MappedPages> pages;
  ASSERT_TRUE(MappedPages::Map(3, &pages).ok());
  ASSERT_NE(pages->data(), nullptr);
  ASSERT_EQ(pages->size(), 3 * page);
  uint8_t* base = pages->data();
  EXPECT_EQ(base[0], 0) << "zero-filled";
  base[3 * page - 1] = 0x5a;  // written up to the last byte
  EXPECT_TRUE(IsReadable(base, 3 * page));

  ASSERT_TRUE(pages->MakeInaccessible(1).ok());
  EXPECT_TRUE(IsReadable(base, page));
  // Four bytes lie in the open page and four in the closed one.
  EXPECT_FALSE(IsReadable(base + page - 4, 8)) << "runs into the closed page";
  EXPECT_FALSE(IsReadable(base + page, 1));
  EXPECT_TRUE(IsReadable(base + 2 * page, page)) << "the page after it keeps its access";
  EXPECT_EQ(base[3 * page - 1], 0x5a);

  // Three pages have the indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(pages->MakeInaccessible(3).code(), Status::kOutOfRange);
  std::unique_ptr<MappedPages> none;
  EXPECT_EQ(MappedPages::Map(0, &none).code(), Status::kInvalidArgument);
  // This count times the page size overflows size_t; it must be refused, not wrapped to a small
  // mapping.
  EXPECT_EQ(MappedPages::Map(SIZE_MAX, &none).code(), Status::kInvalidArgument);
  EXPECT_EQ(none, nullptr);

  // Kept as a bare address: once the object has ended it may be probed but not dereferenced.
  const void* gone = base;
  pages.reset();
  EXPECT_FALSE(IsReadable(gone, 1)) << "unmapped at its end";
}

TEST(MemoryProbeTest, CodeStackAndHeap) {
  int local = 5;
  std::string heap(100, 'h');
  static const char kConst[] = "constant";
  EXPECT_TRUE(IsReadable(&local, sizeof local));
  EXPECT_TRUE(IsReadable(heap.data(), heap.size()));
  EXPECT_TRUE(IsReadable(kConst, sizeof kConst));
  EXPECT_TRUE(IsReadable(reinterpret_cast<const void*>(&IsReadable), 16));
}

}  // namespace
}  // namespace orv::platform

namespace orv::platform {
namespace {

int32_t SomeFunction(void*) { return 7; }

TEST_F(MemoryTest, ExecutableOnlyWhereCodeIs) {
  int local = 5;
  // A hundred characters are too many for the string's inline storage, so data() points to the
  // heap and not into this stack frame.
  std::string heap(100, 'h');
  EXPECT_TRUE(IsExecutable(reinterpret_cast<const void*>(&SomeFunction)));
  EXPECT_TRUE(IsExecutable(reinterpret_cast<const void*>(&IsExecutable)));
  EXPECT_FALSE(IsExecutable(nullptr));
  EXPECT_FALSE(IsExecutable(&local));
  EXPECT_FALSE(IsExecutable(heap.data()));
  EXPECT_FALSE(IsExecutable(base_)) << "readable data";
  EXPECT_FALSE(IsExecutable(base_ + 2 * page_)) << "no access";
  EXPECT_FALSE(IsExecutable(base_ + 3 * page_)) << "unmapped";
}

// A range's end is exclusive: 0x00451fff is the last byte of the r-xp range, while 0x00452000
// already lies outside it. An address in no range is false, and so is one in empty text;
// std::nullopt is kept for text that cannot be parsed, so a caller can tell "not executable" from
// "not known".
TEST(MemoryMapsTest, ExecutableInMapsReadsThePermissions) {
  const std::string maps =
      "00400000-00452000 r-xp 00000000 08:02 173521 /usr/bin/dbus-daemon\n"
      "00651000-00652000 rw-p 00051000 08:02 173521 /usr/bin/dbus-daemon\n"
      "7ffd1000-7ffd3000 rw-p 00000000 00:00 0 [stack]\n";
  struct Case {
    uintptr_t address;
    std::optional<bool> executable;
  };
  const Case cases[] = {
      {0x00400000, true},  {0x00451fff, true},  {0x00452000, false},  // end is exclusive
      {0x00651800, false}, {0x7ffd1000, false}, {0x10, false},
  };
  for (const Case& c : cases) EXPECT_EQ(posix::ExecutableInMaps(maps, c.address), c.executable) << std::hex << c.address;
  EXPECT_EQ(posix::ExecutableInMaps("garbage\n", 0x400000), std::nullopt);
  EXPECT_EQ(posix::ExecutableInMaps("", 0x400000), false);
}

}  // namespace
}  // namespace orv::platform
