// The Win32 backend's threads, queues, mutexes, memory probe and terminal, on
// the system's own objects (run under Wine by the Windows build's CTest).
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/mutex.h"
#include "platform/queue_thread.h"
#include "platform/terminal.h"
#include "platform/thread.h"

namespace orv::platform {
namespace {

using std::chrono::milliseconds;

TEST(Win32QueueTest, MessagesArriveInOrderUntilQuit) {
  std::vector<uintptr_t> seen;
  std::unique_ptr<Thread> t;
  ASSERT_TRUE(StartThreadWithQueue(32 * 1024,
                                   [&] {
                                     Message m;
                                     while (GetMessage(&m)) seen.push_back(m.wParam);
                                   },
                                   &t)
                  .ok());
  for (uintptr_t i = 1; i <= 3; ++i) EXPECT_TRUE(PostThreadMessage(t->id(), 0x2000, i, 0));
  QuitAndJoin(t.get());
  EXPECT_EQ(seen, (std::vector<uintptr_t>{1, 2, 3}));
  EXPECT_TRUE(t->finished());
}

TEST(Win32QueueTest, PostFailsWithoutAQueue) {
  std::atomic<bool> release{false}, queued{false};
  std::unique_ptr<Thread> t;
  ASSERT_TRUE(Thread::Start(0,
                            [&] {
                              while (!release) ::Sleep(1);
                              EnsureMessageQueue();
                              queued = true;
                              Message m;
                              while (GetMessage(&m)) {
                              }
                            },
                            &t)
                  .ok());
  EXPECT_FALSE(PostThreadMessage(t->id(), 0x2000, 0, 0)) << "no queue yet";
  EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, 0x2000, 0, 0)) << "no such thread";
  release = true;
  while (!queued) ::Sleep(1);
  EXPECT_TRUE(PostThreadMessage(t->id(), 0x2000, 0, 0));
  QuitAndJoin(t.get());
}

TEST(Win32QueueTest, DestroyedQueueHandsBackWhatIsLeftAndRefusesPosts) {
  EnsureMessageQueue();
  ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), 0x3000, 1, 10));
  ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), 0x2000, 2, 20));
  std::vector<intptr_t> leftover;
  DestroyMessageQueue([&](const Message& m) { leftover.push_back(m.lParam); });
  EXPECT_EQ(leftover, (std::vector<intptr_t>{10, 20}));
  EXPECT_FALSE(PostThreadMessage(CurrentThreadId(), 0x3000, 1, 2));
  Message m;
  EXPECT_FALSE(PeekMessage(&m));
}

TEST(Win32MutexTest, OwnedByOneThreadAndRecursive) {
  Mutex m;
  ASSERT_TRUE(m.Wait());
  EXPECT_TRUE(m.Wait(milliseconds(0))) << "recursive for its owner";
  bool other = true;
  std::unique_ptr<Thread> t;
  ASSERT_TRUE(Thread::Start(0, [&] { other = m.Wait(milliseconds(50)); }, &t).ok());
  t->Join();
  EXPECT_FALSE(other);
  m.Release();
  m.Release();
  ASSERT_TRUE(Thread::Start(0,
                            [&] {
                              other = m.Wait(milliseconds(1000));
                              if (other) m.Release();
                            },
                            &t)
                  .ok());
  t->Join();
  EXPECT_TRUE(other) << "free again after two releases";
}

TEST(Win32MutexTest, TwoOpensOfOneNameExcludeEachOther) {
  std::unique_ptr<NamedMutex> a, b;
  ASSERT_TRUE(NamedMutex::Create("OrvWin32MutexTest", /*initiallyOwned=*/true, &a).ok());
  ASSERT_TRUE(NamedMutex::Create("OrvWin32MutexTest", /*initiallyOwned=*/false, &b).ok());
  EXPECT_EQ(b->name(), "OrvWin32MutexTest");
  bool second = true;
  std::unique_ptr<Thread> t;
  ASSERT_TRUE(Thread::Start(0, [&] { second = b->Wait(milliseconds(50)); }, &t).ok());
  t->Join();
  EXPECT_FALSE(second);
  a->Release();
  ASSERT_TRUE(Thread::Start(0,
                            [&] {
                              second = b->Wait(milliseconds(1000));
                              if (second) b->Release();
                            },
                            &t)
                  .ok());
  t->Join();
  EXPECT_TRUE(second);
  std::unique_ptr<NamedMutex> none;
  EXPECT_FALSE(NamedMutex::Create("", false, &none).ok());
}

TEST(Win32MemoryTest, ProbeFollowsThePagesState) {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  // Three pages: readable, no access, reserved only.
  auto* base = static_cast<uint8_t*>(::VirtualAlloc(nullptr, 3 * page, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  ASSERT_NE(::VirtualAlloc(base, page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  ASSERT_NE(::VirtualAlloc(base + page, page, MEM_COMMIT, PAGE_NOACCESS), nullptr);
  const struct {
    const void* address;
    size_t n;
    bool readable;
  } cases[] = {
      {base, page, true},
      {base + page - 4, 4, true},
      {base + page - 4, 8, false},  // runs into the page without access
      {base + page, 1, false},
      {base + 2 * page, 1, false},  // reserved, never committed
      {nullptr, 4, false},
      {base, 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReadable(c.address, c.n), c.readable) << c.address << " +" << c.n;
  ::VirtualFree(base, 0, MEM_RELEASE);
  EXPECT_FALSE(IsReadable(base, 1)) << "freed";
}

TEST(Win32TerminalTest, FilesAreNoTerminal) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(IsTerminal(f));
  EXPECT_EQ(TerminalColumns(f), 0);
  EXPECT_FALSE(IsTerminal(nullptr));
  std::fclose(f);
}

TEST(Win32ClockTest, StandardOffsetIsTheZonesBias) {
  TIME_ZONE_INFORMATION tz{};
  ASSERT_NE(::GetTimeZoneInformation(&tz), TIME_ZONE_ID_INVALID);
  EXPECT_EQ(StandardOffsetMinutes(), -static_cast<int>(tz.Bias + tz.StandardBias));
  EXPECT_EQ(CTimeString(TimePoint{}).size(), 24u);
}

}  // namespace
}  // namespace orv::platform
