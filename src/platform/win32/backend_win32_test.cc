// The Win32 backend's threads, queues, mutexes, memory probe and terminal, on
// the system's own objects (run under Wine by the Windows build's CTest).
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <shellapi.h>

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/mutex.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/queue_thread.h"
#include "platform/terminal.h"
#include "platform/thread.h"

namespace orv::platform {
namespace {

using std::chrono::milliseconds;

// The body fills `seen` without a lock. That holds because the test reads it only after
// QuitAndJoin has returned, when the thread can no longer write.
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
  // Posting straight after the start is part of the test: StartThreadWithQueue must not return
  // before the new thread's queue can take messages. The quit that follows must not overtake the
  // three posts, or `seen` would come out short.
  for (uintptr_t i = 1; i <= 3; ++i) EXPECT_TRUE(PostThreadMessage(t->id(), 0x2000, i, 0));
  QuitAndJoin(t.get());
  EXPECT_EQ(seen, (std::vector<uintptr_t>{1, 2, 3}));
  EXPECT_TRUE(t->finished());
}

// Thread::Start, unlike StartThreadWithQueue, gives the thread no queue. `release` holds the body
// back while the failing posts are tried, and `queued` tells the test when a post may succeed.
TEST(Win32QueueTest, PostFailsWithoutAQueue) {
  std::atomic<bool> release{false}, queued{false};
  std::unique_ptr<Thread> t;
  ASSERT_TRUE(Thread::Start(0,
                            [&] {
                              while (!release) ::Sleep(1);
                              // The queue has to exist before `queued` is set; the other way
                              // round, the test's next post could arrive too early and fail.
                              EnsureMessageQueue();
                              queued = true;
                              Message m;
                              // An empty loop: it takes messages off the queue until the quit
                              // makes GetMessage return false, which ends the body and lets
                              // QuitAndJoin return.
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

// A held thread is made suspended: nothing of it runs before its release, and
// one never released is ended without running, at once.
TEST(Win32QueueTest, HeldThreadsRunOnlyOnceReleased) {
  // Shared by both threads of this test: the released one raises it to 1, and it must still be 1
  // after the second has been discarded.
  std::atomic<int> ran{0};
  std::unique_ptr<Thread> t;
  std::function<void()> release;
  ASSERT_TRUE(StartHeldThreadWithQueue(
                  0,
                  [&] {
                    // Counted before the message loop, so a body that ran too early would show in
                    // `ran` even though it then blocks waiting for messages.
                    ++ran;
                    Message m;
                    while (GetMessage(&m)) {
                    }
                  },
                  &t, &release)
                  .ok());
  ::Sleep(50);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_FALSE(PostThreadMessage(t->id(), 0x2000, 0, 0)) << "held: no queue yet";
  release();
  // Valid right after release() with no sleep or flag between them: the call must come back only
  // when the thread has made its queue.
  EXPECT_TRUE(PostThreadMessage(t->id(), 0x2000, 0, 0)) << "the release waits for the queue";
  QuitAndJoin(t.get());
  EXPECT_EQ(ran.load(), 1);

  std::unique_ptr<Thread> never;
  ASSERT_TRUE(Thread::StartHeld(0, [&] { ++ran; }, &never).ok());
  // Opened while the held thread still exists. The handle keeps the system's thread object
  // available after Join, so the wait below tests the real end of the thread and not just what the
  // Thread object reports.
  const HANDLE h = ::OpenThread(SYNCHRONIZE, FALSE, static_cast<DWORD>(never->id()));
  // Join on a thread that was never released has to discard it; waiting for the body to finish
  // would block for good, since nothing will release it.
  never->Join();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(::WaitForSingleObject(h, 5000), WAIT_OBJECT_0) << "the discarded thread has ended";
  ::CloseHandle(h);
  EXPECT_EQ(ran.load(), 1) << "a discarded thread never runs its body";
}

// Runs wholly on the test's own thread, which makes, fills and destroys its own queue. The two
// messages carry different numbers and are told apart by lParam, so the expected 10, 20 checks
// both completeness and posting order.
TEST(Win32QueueTest, DestroyedQueueHandsBackWhatIsLeftAndRefusesPosts) {
  EnsureMessageQueue();
  ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), 0x3000, 1, 10));
  ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), 0x2000, 2, 20));
  std::vector<intptr_t> leftover;
  DestroyMessageQueue([&](const Message& m) { leftover.push_back(m.lParam); });
  EXPECT_EQ(leftover, (std::vector<intptr_t>{10, 20}));
  EXPECT_FALSE(PostThreadMessage(CurrentThreadId(), 0x3000, 1, 2));
  Message m;
  // The refused post must not have brought a queue back with a message in it.
  EXPECT_FALSE(PeekMessage(&m));
}

// ExitProcess ends every other thread before the libraries' detach runs: a
// thread ended by the system counts as finished, so the detach's quit and join
// come back instead of offering the quit forever. The test ends the thread
// once its body waits: a thread ended while it starts (the loader's thread
// attach, the C runtime's per-thread set-up) may hold the loader lock or the
// heap's, and every later thread start or allocation of the process would wait
// for them for ever.
TEST(Win32QueueTest, ThreadEndedByTheSystemIsFinishedAndJoins) {
  // Both events are manual-reset and start unsignalled. `never` is not set anywhere, so the body
  // cannot finish by itself; `waiting` is set by the body to show that it has got past its
  // start-up.
  HANDLE never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE waiting = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(never, nullptr);
  ASSERT_NE(waiting, nullptr);
  std::unique_ptr<Thread> thread;
  ASSERT_TRUE(
      Thread::Start(64 * 1024, [never, waiting] { ::SignalObjectAndWait(waiting, never, INFINITE, FALSE); }, &thread)
          .ok());
  // Must come before TerminateThread: once the event is set, the thread is inside its body and
  // past the start-up in which it might hold a process-wide lock.
  ASSERT_EQ(::WaitForSingleObject(waiting, 5000), WAIT_OBJECT_0);
  EXPECT_FALSE(thread->finished());
  // Ending the thread needs THREAD_TERMINATE, and waiting on the handle needs SYNCHRONIZE.
  HANDLE h = ::OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, thread->id());
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(::TerminateThread(h, 1));
  // TerminateThread only starts the ending and may return before the thread is gone, so finished()
  // is asked after the system has signalled the handle.
  ASSERT_EQ(::WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  ::CloseHandle(h);
  EXPECT_TRUE(thread->finished());
  // No quit can be received any more, as the body was cut off inside its wait. The call has to
  // notice the ended thread and return.
  QuitAndJoin(thread.get());
  ::CloseHandle(never);
  ::CloseHandle(waiting);
}

// Threads started, parked and joined by the thousand, every seventh ended by the
// system while it waits and every fifth let go: each start, park, end and join
// comes back, and the process can still start a thread afterwards.
TEST(Win32ThreadStressTest, AThousandThreadsStartParkAndJoin) {
  constexpr int kThreads = 1000;
  constexpr int kBatch = 50;  // alive at once
  // Manual-reset, so one SetEvent frees the whole batch. It is reset at the top of each batch,
  // before new threads start; left set, it would let them run straight through without parking.
  HANDLE go = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(go, nullptr);
  // Counts bodies that got past the wait on `go`. Threads ended by the system do not reach the
  // increment.
  std::atomic<int> bodiesDone{0};
  for (int first = 0; first < kThreads; first += kBatch) {
    ::ResetEvent(go);
    std::vector<std::unique_ptr<Thread>> threads(kBatch);
    std::vector<HANDLE> waiting(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      waiting[i] = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
      ASSERT_NE(waiting[i], nullptr);
      // A copy for the lambda to capture by value, as the thread runs on while the loop changes
      // `i`.
      const HANDLE mine = waiting[i];
      ASSERT_TRUE(Thread::Start(64 * 1024,
                                [go, mine, &bodiesDone] {
                                  ::SignalObjectAndWait(mine, go, INFINITE, FALSE);
                                  ++bodiesDone;
                                },
                                &threads[i])
                      .ok())
          << "thread " << first + i;
    }
    int ended = 0;
    for (int i = 0; i < kBatch; ++i) {
      ASSERT_EQ(::WaitForSingleObject(waiting[i], 10000), WAIT_OBJECT_0) << "thread " << first + i << " started";
      // Numbers run on across batches, so the pattern shifts from one to the next. The first batch
      // ends 0, 7, 14, 21, 28, 35, 42 and 49: eight threads.
      if ((first + i) % 7 != 0) continue;
      HANDLE h = ::OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(threads[i]->id()));
      ASSERT_NE(h, nullptr);
      ASSERT_TRUE(::TerminateThread(h, 1));
      ASSERT_EQ(::WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
      ::CloseHandle(h);
      EXPECT_TRUE(threads[i]->finished()) << "thread " << first + i;
      ++ended;
    }
    // Read before `go` is set, so every joined body of this batch counts in the difference. Let-go
    // threads of earlier batches may still add to it, which can only raise it and so cannot break
    // the lower bound checked below.
    const int before = bodiesDone.load();
    ::SetEvent(go);
    for (int i = 0; i < kBatch; ++i) {
      // A thread that is a multiple of both 5 and 7, such as 35, was ended by the system and is
      // joined, not let go. In the first batch ended = 8, so the bound below is 50 - 8 - 10 = 32.
      // Numbers 0 and 35 are not let go, so 34 living threads are really joined and the bound
      // holds with two to spare.
      if ((first + i) % 5 == 0 && (first + i) % 7 != 0) {
        threads[i]->Detach();
      } else {
        threads[i]->Join();
      }
    }
    // By now every Thread in the batch has been joined or detached, so none is destroyed while
    // still attached to a running thread.
    threads.clear();
    for (HANDLE h : waiting) ::CloseHandle(h);
    // Let-go threads may still be finishing their bodies; joined ones have.
    EXPECT_GE(bodiesDone.load() - before, kBatch - ended - (kBatch / 5));
  }
  // A lock left held by one of the ended threads would show here as a start or join that does not
  // come back.
  std::unique_ptr<Thread> last;
  std::atomic<bool> ran{false};
  ASSERT_TRUE(Thread::Start(0, [&] { ran = true; }, &last).ok());
  last->Join();
  EXPECT_TRUE(ran.load());
  ::CloseHandle(go);
}

// The main thread takes the mutex twice and so has to release it twice. The other thread's
// attempts run on a separate thread because the owner's own Wait would succeed at once.
TEST(Win32MutexTest, OwnedByOneThreadAndRecursive) {
  Mutex m;
  ASSERT_TRUE(m.Wait());
  EXPECT_TRUE(m.Wait(milliseconds(0))) << "recursive for its owner";
  // Starts as true so that the false expected below must have been written by the thread. A plain
  // bool is enough, as it is read after Join.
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
                              // The mutex belongs to the thread that waited for it, so the release
                              // has to happen here, before the body ends, and not in the test's
                              // thread.
                              if (other) m.Release();
                            },
                            &t)
                  .ok());
  t->Join();
  EXPECT_TRUE(other) << "free again after two releases";
}

// `a` is created owned by the main thread, `b` opens the same name without asking for ownership.
// Waiting through `b` must therefore fail until `a` is released, which shows that both stand for
// one system mutex.
TEST(Win32MutexTest, TwoOpensOfOneNameExcludeEachOther) {
  std::unique_ptr<NamedMutex> a, b;
  ASSERT_TRUE(NamedMutex::Create("OrvWin32MutexTest", /*initiallyOwned=*/true, &a).ok());
  ASSERT_TRUE(NamedMutex::Create("OrvWin32MutexTest", /*initiallyOwned=*/false, &b).ok());
  EXPECT_EQ(b->name(), "OrvWin32MutexTest");
  bool second = true;
  std::unique_ptr<Thread> t;
  // Waits on another thread: on the main thread, which already owns the mutex through `a`, the
  // wait would succeed recursively and prove nothing.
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
  // Committing page by page inside one reservation puts the three states side by side, so that a
  // range can be made to cross from one into the next.
  ASSERT_NE(::VirtualAlloc(base, page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  ASSERT_NE(::VirtualAlloc(base + page, page, MEM_COMMIT, PAGE_NOACCESS), nullptr);
  // The ranges sit on the page borders. `base + page - 4` with 4 bytes ends exactly at the first
  // page's end and is readable; with 8 bytes, the last four lie in the closed page and the whole
  // range is refused. A length of zero touches no byte and counts as readable.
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

TEST(Win32MemoryTest, MappedPagesLoseTheirAccessOneAtATime) {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  const size_t page = MappedPages::PageSize();
  EXPECT_EQ(page, info.dwPageSize);
  std::unique_ptr<MappedPages> pages;
  ASSERT_TRUE(MappedPages::Map(3, &pages).ok());
  ASSERT_EQ(pages->size(), 3 * page);
  uint8_t* base = pages->data();
  EXPECT_EQ(base[0], 0) << "zero-filled";
  // A mark in the last byte of the third page, read again after the middle page is closed to show
  // that the neighbour kept its contents as well as its access.
  base[3 * page - 1] = 0x5a;
  EXPECT_TRUE(IsReadable(base, 3 * page));

  ASSERT_TRUE(pages->MakeInaccessible(1).ok());
  MEMORY_BASIC_INFORMATION region{};
  // VirtualQuery reports the run of pages from the given address that share the same state and
  // protection. A RegionSize of one page therefore proves that the change did not spill into the
  // third page.
  ASSERT_NE(::VirtualQuery(base + page, &region, sizeof region), 0u);
  EXPECT_EQ(region.Protect, static_cast<DWORD>(PAGE_NOACCESS));
  EXPECT_EQ(region.RegionSize, page) << "one page only";
  EXPECT_TRUE(IsReadable(base, page));
  EXPECT_FALSE(IsReadable(base + page - 4, 8)) << "runs into the closed page";
  EXPECT_TRUE(IsReadable(base + 2 * page, page)) << "the page after it keeps its access";
  EXPECT_EQ(base[3 * page - 1], 0x5a);

  // Pages are counted from zero: with three mapped, 0 to 2 are valid and 3 is the first index out
  // of range.
  EXPECT_EQ(pages->MakeInaccessible(3).code(), Status::kOutOfRange);
  std::unique_ptr<MappedPages> none;
  EXPECT_EQ(MappedPages::Map(0, &none).code(), Status::kInvalidArgument);
  EXPECT_EQ(none, nullptr);

  // Keeps the bare address, because data() cannot be asked once the mapping is gone. The address
  // is only probed afterwards, not read.
  const void* gone = base;
  pages.reset();
  EXPECT_FALSE(IsReadable(gone, 1)) << "released at its end";
}

// Gives the executable probe an address inside this program's own code; it is not called.
int32_t SomeFunction(void*) { return 7; }

TEST(Win32MemoryTest, ExecutableOnlyWhereCodeIs) {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  auto* base = static_cast<uint8_t*>(::VirtualAlloc(nullptr, 3 * page, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  // Nothing is written to this page: the probe must go by the page's protection, not by whether it
  // holds real instructions.
  ASSERT_NE(::VirtualAlloc(base, page, MEM_COMMIT, PAGE_EXECUTE_READ), nullptr);
  ASSERT_NE(::VirtualAlloc(base + page, page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  int local = 5;
  const struct {
    const void* address;
    bool executable;
  } cases[] = {
      {reinterpret_cast<const void*>(&SomeFunction), true},
      {reinterpret_cast<const void*>(&::GetSystemInfo), true},
      {base, true},
      {base + page, false},      // data
      {base + 2 * page, false},  // reserved, never committed
      {&local, false},
      {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsExecutable(c.address), c.executable) << c.address;
  ::VirtualFree(base, 0, MEM_RELEASE);
  EXPECT_FALSE(IsExecutable(base)) << "freed";
}

// A temporary file stands for redirected output. The column count is 0 where there is no terminal,
// and a null stream must be answered with false.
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
  // Windows defines the bias as the minutes to add to local time to get UTC, so the sign is turned
  // round. A zone one hour ahead of UTC has Bias -60 and StandardBias 0, which gives +60.
  // DaylightBias is left out, so the result is the same in summer.
  EXPECT_EQ(StandardOffsetMinutes(), -static_cast<int>(tz.Bias + tz.StandardBias));
  // The fixed ctime layout, such as "Thu Jan  1 00:00:00 1970", is 24 characters without the
  // newline that the C function appends.
  EXPECT_EQ(CTimeString(TimePoint{}).size(), 24u);
}

// This program's own path, to run it again as a child.
std::string SelfPath() {
  wchar_t buf[MAX_PATH];
  // The count excludes the closing NUL, so the loop copies just the path. On failure it is 0 and
  // the result is an empty string.
  const DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::string out;
  for (DWORD i = 0; i < n; ++i) out += static_cast<char>(buf[i]);  // ASCII build paths
  return out;
}

// Binary mode keeps line ends as the child wrote them. A file that does not exist yet reads as an
// empty string, which the detached test relies on while it polls.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The child's part of the process tests: writes its arguments after the filter
// (one per line) and ORV_TEST_VAR to the file ORV_TEST_OUT names.
TEST(Win32ProcessChild, WriteArguments) {
  // The variable is what makes this run a child. In an ordinary run of the whole program it is not
  // set and the test skips itself.
  const char* outPath = std::getenv("ORV_TEST_OUT");
  if (!outPath) GTEST_SKIP() << "run by the process tests";
  int argc = 0;
  // Taken from the raw command line because gtest removes its own flags from main's argv. The
  // filter is still present here, which is why the loop starts at 2.
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  std::ofstream out(outPath, std::ios::binary);
  for (int i = 2; i < argc; ++i) {  // after the program and the filter
    for (const wchar_t* p = argv[i]; *p; ++p) out << static_cast<char>(*p);
    out << "\n";
  }
  const char* var = std::getenv("ORV_TEST_VAR");
  // Written last, so a reader that finds "var=" knows that the arguments are already in the file.
  out << "var=" << (var ? var : "(none)") << "\n";
  ::LocalFree(argv);
}

class Win32ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[MAX_PATH];
    ASSERT_NE(::GetTempPathA(MAX_PATH, dir), 0u);
    // The process id in the name keeps test programs that run at the same time from sharing a
    // file. The child learns the path through ORV_TEST_OUT.
    out_ = std::string(dir) + "orv-process-test-" + std::to_string(::GetCurrentProcessId()) + ".txt";
  }
  void TearDown() override { ::DeleteFileA(out_.c_str()); }
  ProcessSpec Child(std::vector<std::string> args) const {
    ProcessSpec spec;
    spec.program = SelfPath();
    // Must stay the first argument: the child drops the program name and exactly one more entry
    // before it writes out the rest.
    spec.arguments = {"--gtest_filter=Win32ProcessChild.WriteArguments"};
    for (auto& a : args) spec.arguments.push_back(std::move(a));
    spec.environment = {{"ORV_TEST_OUT", out_}, {"ORV_TEST_VAR", "set on top"}};
    return spec;
  }
  std::string out_;
};

TEST_F(Win32ProcessTest, ArgumentsAndEnvironmentReachTheProgramAsGiven) {
  // Each entry can be lost or changed by careless quoting on a Windows command line: the empty one
  // would vanish, the space and the tab would split an argument, and backslashes have a special
  // meaning in front of a quote.
  const std::vector<std::string> args = {"plain", "two words", "", "quote\"inside", "trailing\\",
                                         "back\\\\slash\"q", "tab\there"};
  int exitCode = -1;
  ASSERT_TRUE(RunProcess(Child(args), &exitCode).ok());
  EXPECT_EQ(exitCode, 0);
  std::string expected;
  for (const std::string& a : args) expected += a + "\n";
  expected += "var=set on top\n";
  EXPECT_EQ(ReadAll(out_), expected);
}

TEST_F(Win32ProcessTest, ExitCodesAndStartFailures) {
  char system[MAX_PATH];
  ASSERT_NE(::GetSystemDirectoryA(system, MAX_PATH), 0u);
  int exitCode = -1;
  // The fields are program, arguments, working folder and environment. `cmd /c exit 3` does
  // nothing but end with code 3, which RunProcess must hand back while still returning an ok
  // status.
  ASSERT_TRUE(RunProcess({std::string(system) + "\\cmd.exe", {"/c", "exit", "3"}, "", {}}, &exitCode).ok());
  EXPECT_EQ(exitCode, 3);

  const struct {
    ProcessSpec spec;
    Status::Code code;
  } failures[] = {
      {{"C:\\no\\such\\program.exe", {}, "", {}}, Status::kNotFound},
      {{std::string(system) + "\\cmd.exe", {}, "C:\\no\\such\\folder", {}}, Status::kNotFound},
      {{std::string(system), {}, "", {}}, Status::kRefused},  // a folder
  };
  for (const auto& f : failures) {
    // Set to a value other than -1 so that the check below proves RunProcess overwrote it on
    // failure.
    exitCode = 7;
    const Status s = RunProcess(f.spec, &exitCode);
    EXPECT_EQ(s.code(), f.code) << f.spec.program << " in " << f.spec.workingDirectory << ": " << s.ToString();
    EXPECT_EQ(exitCode, -1);
  }
  EXPECT_EQ(SpawnDetached(failures[0].spec).code(), Status::kNotFound);
}

TEST_F(Win32ProcessTest, DetachedProgramRunsOnItsOwn) {
  ASSERT_TRUE(SpawnDetached(Child({"detached"})).ok());
  std::string text;
  // Polls because nothing reports a detached program's end. It gives up after 500 rounds of 20 ms,
  // about ten seconds, and the comparison below then fails on the incomplete text.
  for (int i = 0; i < 500 && text.find("var=") == std::string::npos; ++i) {
    ::Sleep(20);
    text = ReadAll(out_);
  }
  EXPECT_EQ(text, "detached\nvar=set on top\n");
  ::Sleep(100);  // the child has closed the file before TearDown removes it
}

// Values written with the system's calls, read back through RegistryKey.
class Win32RegistryTest : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "Software\\OrvWin32RegistryTest";
  // HKEY_CLASSES_ROOT shows the contents of this Software\\Classes branch, so a value written here
  // can be read through Hive::kClassesRoot without the prefix.
  static constexpr const char* kClass = "Software\\Classes\\OrvWin32RegistryTest.Class";
  void TearDown() override {
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey);
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kClass);
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kClass);
  }
  // `size` is in bytes and for text includes the closing NUL; a null `name` writes the key's
  // default value. A failed ASSERT leaves only this function, so the calling test runs on.
  static void Set(const char* path, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // Opens the key if it is already there, so repeated calls add their values to the same key.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
};

TEST_F(Win32RegistryTest, ValuesOfEveryTypeAndTheClassesView) {
  const char text[] = "C:\\LANDesk\\Database";
  const DWORD timeout = 0xE10;
  const BYTE bytes[] = {1, 2, 0, 3};
  // sizeof counts the NUL: 19 characters plus one make 20 bytes stored. Below, `data` must return
  // all 20 while text() returns the 19.
  Set(kKey, "Database Directory", REG_SZ, text, sizeof text);
  Set(kKey, "FileOps Timeout", REG_DWORD, &timeout, sizeof timeout);
  Set(kKey, "Blob", REG_BINARY, bytes, sizeof bytes);
  // The unnamed default value, read back below under the name "". Its 8 bytes are seven letters
  // and the NUL, and it counts as one of the four values.
  Set(kKey, nullptr, REG_SZ, "default", 8);

  RegistryKey key;
  ASSERT_TRUE(RegistryKey::Open(Hive::kLocalMachine, kKey, &key).ok());
  EXPECT_EQ(key.valueCount(), 4u);
  RegistryValue v;
  ASSERT_TRUE(key.QueryValue("Database Directory", &v));
  EXPECT_EQ(v.type, platform::REG_SZ);
  EXPECT_EQ(v.text(), text);
  EXPECT_EQ(v.data, std::string(text, sizeof text)) << "the text with its NUL";
  ASSERT_TRUE(key.QueryValue("FileOps Timeout", &v));
  EXPECT_EQ(v.type, platform::REG_DWORD);
  EXPECT_EQ(v.dword(), 0xE10u);
  ASSERT_TRUE(key.QueryValue("Blob", &v));
  // The length is given because the bytes contain a zero, at which a plain C string would stop.
  EXPECT_EQ(v.data, std::string("\x01\x02\x00\x03", 4));
  ASSERT_TRUE(key.QueryValue("", &v));
  EXPECT_EQ(v.text(), "default");
  // Stricter than the system, whose own lookup of value names ignores case.
  EXPECT_FALSE(key.QueryValue("database directory", &v)) << "value names are matched exactly";
  // Enumeration has no separate count: indexes rise from 0 until EnumValue refuses one, and the
  // total must agree with valueCount().
  size_t n = 0;
  while (key.EnumValue(static_cast<uint32_t>(n), &v)) ++n;
  EXPECT_EQ(n, 4u);

  Set(kClass, nullptr, REG_SZ, "a class", 8);
  ASSERT_TRUE(RegistryKey::Open(Hive::kClassesRoot, "OrvWin32RegistryTest.Class", &key).ok());
  ASSERT_TRUE(key.QueryValue("", &v));
  EXPECT_EQ(v.text(), "a class");

  EXPECT_EQ(RegistryKey::Open(Hive::kLocalMachine, "Software\\No\\Such\\Key", &key).code(), Status::kNotFound);
  // `key` still held the class key from before. A failed Open must leave it empty rather than open
  // on the earlier key.
  EXPECT_EQ(key.valueCount(), 0u);
}

// True under Wine (its ntdll exports wine_get_version).
bool UnderWine() {
  // ntdll is loaded in every Windows process, so looking up its handle is enough; this takes no
  // reference that would have to be released.
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST_F(Win32ProcessTest, PeakResidentSizeOfAnEndedProgram) {
  if (UnderWine())
    GTEST_SKIP() << "Wine keeps the memory counters of an ended process only now and then (docs/windows.md)";
  int exitCode = -1;
  ProcessUsage usage;
  // The usage is asked for with the run itself and describes the child after it has ended. With no
  // extra arguments the child just writes its "var=" line.
  ASSERT_TRUE(RunProcess(Child({}), &exitCode, &usage).ok());
  EXPECT_GT(usage.peakResidentBytes, 0u);
}

TEST(Win32ProcessIdTest, SelfUsageAndId) {
  EXPECT_EQ(CurrentProcessId(), static_cast<uint32_t>(::GetCurrentProcessId()));
  // Asks about the running process, so unlike the test of an ended program it needs no exception
  // for Wine.
  EXPECT_GT(SelfUsage().peakResidentBytes, 0u);
}

}  // namespace
}  // namespace orv::platform
