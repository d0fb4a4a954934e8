/*
 * Exercises ownership, nesting, time-outs and hand-over of both mutex classes, between threads and
 * then between processes. Since an owner may always wait again, whether a mutex is held can only
 * be seen from another thread, so the tests probe through OtherThreadGets. A probe that may win
 * releases again, which leaves the state as it found it. The process tests fork a Child and step
 * it with single bytes over pipes, so the parent knows what the child holds before it asserts.
 */
#include "platform/mutex.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/testdata/scoped_prefix.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Whether another thread can take `wait` right now.
bool OtherThreadGets(const std::function<bool()>& wait) {
  // The async policy is essential: a deferred task would run inside get() on the calling thread,
  // and an owner's nested wait would succeed. Because get() blocks, the probe has ended before the
  // caller goes on, and lambdas may capture its locals by reference.
  return std::async(std::launch::async, wait).get();
}

TEST(MutexTest, OwnerMayWaitAgainAndReleasesAsOften) {
  Mutex mu;
  auto otherGets = [&] {
    return OtherThreadGets([&] {
      bool got = mu.Wait(milliseconds(0));
      if (got) mu.Release();
      return got;
    });
  };
  ASSERT_TRUE(mu.Wait());
  ASSERT_TRUE(mu.Wait(milliseconds(0)));
  ASSERT_TRUE(mu.Wait(milliseconds(5)));
  EXPECT_FALSE(otherGets());
  // Three waits stand against these releases: after two of them the count is still one, so the
  // other thread must keep failing until the third.
  mu.Release();
  mu.Release();
  EXPECT_FALSE(otherGets());
  mu.Release();
  EXPECT_TRUE(otherGets());
  mu.Release();  // not owned: ignored
  // The ignored release must leave no trace; a count pushed below zero would upset this fresh
  // wait.
  ASSERT_TRUE(mu.Wait(milliseconds(0)));
  mu.Release();
}

TEST(MutexTest, WaitTimesOutWhileAnotherThreadOwns) {
  Mutex mu;
  ASSERT_TRUE(mu.Wait());
  EXPECT_FALSE(OtherThreadGets([&] { return mu.Wait(milliseconds(20)); }));
  mu.Release();
}

TEST(MutexTest, ReleaseByANonOwnerDoesNothing) {
  Mutex mu;
  ASSERT_TRUE(mu.Wait());
  // The result is dropped; the lambda returns true only to fit the probe's signature.
  OtherThreadGets([&] {
    mu.Release();
    return true;
  });
  EXPECT_FALSE(OtherThreadGets([&] { return mu.Wait(milliseconds(0)); }));
  mu.Release();
}

TEST(MutexTest, WaiterGetsItWhenTheOwnerReleases) {
  Mutex mu;
  ASSERT_TRUE(mu.Wait());
  // The latch shows that the waiter runs, not that it already blocks in Wait. The release may
  // therefore come first, and the test holds in either order.
  std::latch started(1);
  auto waiter = std::async(std::launch::async, [&] {
    started.count_down();
    bool got = mu.Wait(kInfinite);
    mu.Release();
    return got;
  });
  started.wait();
  mu.Release();
  EXPECT_TRUE(waiter.get());
}

// A plain counter guarded by the mutex, with nested ownership, from eight threads.
TEST(MutexTest, ExcludesOtherThreads) {
  Mutex mu;
  long counter = 0;
  const int kThreads = 8, kEach = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        mu.Wait();
        mu.Wait();
        ++counter;
        mu.Release();
        mu.Release();
      }
    });
  for (auto& t : threads) t.join();
  // An unguarded increment could lose updates, so anything under 8 * 5000 = 40000 means two
  // threads were inside at once.
  EXPECT_EQ(counter, long{kThreads} * kEach);
}

// Named mutexes live under a prefix of their own for each test.
class NamedMutexTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works without a prefix.
  void SetUp() override { ASSERT_FALSE(prefix_.dir().empty()); }

  // Uses EXPECT because a fatal assertion can't be used in a function that returns a value.
  static std::unique_ptr<NamedMutex> Open(const std::string& name, bool owned = false) {
    std::unique_ptr<NamedMutex> m;
    Status s = NamedMutex::Create(name, owned, &m);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return m;
  }

  // Whether another thread, through an object of its own, gets `name` at once.
  static bool OtherThreadGetsName(const std::string& name) {
    return OtherThreadGets([&] {
      auto m = Open(name);
      bool got = m->Wait(milliseconds(0));
      if (got) m->Release();
      return got;
    });
  }

  testing::ScopedPrefix prefix_;
};

TEST_F(NamedMutexTest, LockFileIsUnderRun) {
  auto m = Open("Orv2LdFileOpsMutex");
  EXPECT_EQ(m->name(), "Orv2LdFileOpsMutex");
  EXPECT_TRUE(fs::exists(prefix_.dir() + "/run/Orv2LdFileOpsMutex.lock"));
  // The slash becomes an underscore, so the lock stays a file directly in run/ rather than in a
  // subfolder "Global".
  auto slash = Open("Global/odd");
  EXPECT_TRUE(fs::exists(prefix_.dir() + "/run/Global_odd.lock"));
}

TEST_F(NamedMutexTest, EmptyNameIsRefused) {
  std::unique_ptr<NamedMutex> m;
  EXPECT_EQ(NamedMutex::Create("", false, &m).code(), Status::kInvalidArgument);
  EXPECT_EQ(m, nullptr);
}

TEST_F(NamedMutexTest, ObjectsOfOneNameShareOwnership) {
  auto a = Open("Orv2LdOleMutex");
  auto b = Open("Orv2LdOleMutex");
  ASSERT_TRUE(a->Wait());
  EXPECT_TRUE(b->Wait(milliseconds(0)));  // the same thread owns it already
  EXPECT_FALSE(OtherThreadGetsName("Orv2LdOleMutex"));
  EXPECT_TRUE(OtherThreadGetsName("AnotherName"));
  // Both objects feed one count: it was 2 after the two waits, this release leaves 1, and the one
  // through b brings it to 0.
  a->Release();
  EXPECT_FALSE(OtherThreadGetsName("Orv2LdOleMutex"));
  b->Release();
  EXPECT_TRUE(OtherThreadGetsName("Orv2LdOleMutex"));
}

TEST_F(NamedMutexTest, InitiallyOwnedIsOwnedOnReturn) {
  auto m = Open("Owned", true);
  EXPECT_FALSE(OtherThreadGetsName("Owned"));
  m->Release();
  EXPECT_TRUE(OtherThreadGetsName("Owned"));
}

TEST_F(NamedMutexTest, ClosingTheLastObjectLetsGo) {
  auto m = Open("Closed", true);
  m.reset();  // still owned when closed
  EXPECT_TRUE(OtherThreadGetsName("Closed"));
}

TEST_F(NamedMutexTest, WaitTimesOutAndWaiterGetsItLater) {
  auto m = Open("Handoff", true);
  // The temporary object lives until the end of the full expression, so it outlasts the wait made
  // through it.
  EXPECT_FALSE(OtherThreadGets([] { return Open("Handoff")->Wait(milliseconds(30)); }));
  std::latch started(1);
  auto waiter = std::async(std::launch::async, [&] {
    auto mine = Open("Handoff");
    started.count_down();
    bool got = mine->Wait();
    mine->Release();
    return got;
  });
  started.wait();
  m->Release();
  EXPECT_TRUE(waiter.get());
}

TEST_F(NamedMutexTest, ExcludesThreadsWithObjectsOfTheirOwn) {
  long counter = 0;
  const int kThreads = 6, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      // With an object for each thread, exclusion can only come from the shared name.
      auto m = Open("Counter");
      for (int i = 0; i < kEach; ++i) {
        // A fatal failure leaves only this lambda, ending this thread's loop; the total then falls
        // short of 6 * 2000 = 12000 as well.
        ASSERT_TRUE(m->Wait());
        ++counter;
        m->Release();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, long{kThreads} * kEach);
}

// Two processes: a forked child works through pipes and reports by exit code.
class Child {
 public:
  explicit Child(const std::function<int(int in, int out)>& body) {
    int down[2], up[2];
    EXPECT_EQ(pipe(down), 0);
    EXPECT_EQ(pipe(up), 0);
    pid_ = fork();
    if (pid_ == 0) {
      // Each side closes the pipe ends it doesn't use. If the child kept its copy of the write
      // end, Hear would never see end of file when the parent closes its own.
      close(down[1]);
      close(up[0]);
      // _exit keeps the child from returning into the test runner and from running exit handlers
      // or flushing buffers copied from the parent.
      _exit(body(down[0], up[1]));
    }
    close(down[0]);
    close(up[1]);
    out_ = down[1];
    in_ = up[0];
  }
  // Closing the write end comes before the wait: a child still blocked in Hear then reads end of
  // file and can finish, where the opposite order could wait forever.
  ~Child() {
    if (out_ >= 0) close(out_);
    close(in_);
    if (pid_ > 0) Exit();
  }
  void Send(char c) { ASSERT_EQ(write(out_, &c, 1), 1); }
  char Receive() {
    char c = 0;
    // End of file gives '?', which no test expects, so a child that gave up early fails the
    // comparison instead of hanging the parent.
    return read(in_, &c, 1) == 1 ? c : '?';
  }
  void Kill() { kill(pid_, SIGKILL); }
  // Waits for the child; its exit code, or -signal.
  int Exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // Clearing the pid keeps the destructor from waiting for the same child twice.
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  static void Tell(int fd, char c) {
    // 90 differs from the 0 and 1 that the bodies return, so a broken pipe can be told from a
    // failed lock.
    if (write(fd, &c, 1) != 1) _exit(90);
  }
  static char Hear(int fd) {
    char c = 0;
    return read(fd, &c, 1) == 1 ? c : 0;
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1, in_ = -1;
};

TEST_F(NamedMutexTest, ProcessWaitsForTheOtherProcess) {
  Child child([](int in, int out) {
    std::unique_ptr<NamedMutex> m;
    // Returning before Tell closes the pipe, so the parent receives '?' instead of 'L'.
    if (!NamedMutex::Create("Shared", false, &m).ok() || !m->Wait()) return 1;
    Child::Tell(out, 'L');
    Child::Hear(in);  // hold until told
    m->Release();
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'L');
  auto m = Open("Shared");
  EXPECT_FALSE(m->Wait(milliseconds(0)));
  EXPECT_FALSE(m->Wait(milliseconds(30)));
  EXPECT_FALSE(OtherThreadGetsName("Shared"));
  std::latch started(1);
  auto waiter = std::async(std::launch::async, [&] {
    started.count_down();
    bool got = m->Wait(kInfinite);
    if (got) m->Release();
    return got;
  });
  started.wait();
  child.Send('R');
  EXPECT_TRUE(waiter.get());
  EXPECT_EQ(child.Exit(), 0);
  // The waiter took and released the mutex on its own thread, so this thread must find it free.
  EXPECT_TRUE(m->Wait(milliseconds(0)));
  m->Release();
}

TEST_F(NamedMutexTest, OtherProcessWaitsForThisOne) {
  auto m = Open("Shared", true);
  // The fork happens while the mutex is owned, so the child starts with a copy of memory in which
  // the parent holds it. Its own wait must fail all the same.
  Child child([](int in, int out) {
    std::unique_ptr<NamedMutex> mine;
    if (!NamedMutex::Create("Shared", false, &mine).ok()) return 1;
    Child::Tell(out, mine->Wait(milliseconds(0)) ? 'Y' : 'N');
    Child::Hear(in);
    Child::Tell(out, mine->Wait(kInfinite) ? 'Y' : 'N');
    mine->Release();
    return 0;
  });
  EXPECT_EQ(child.Receive(), 'N');
  m->Release();
  child.Send('g');
  EXPECT_EQ(child.Receive(), 'Y');
  EXPECT_EQ(child.Exit(), 0);
  EXPECT_TRUE(m->Wait(milliseconds(0)));
  m->Release();
}

TEST_F(NamedMutexTest, AProcessThatDiesLetsGo) {
  Child child([](int in, int out) {
    std::unique_ptr<NamedMutex> m;
    if (!NamedMutex::Create("Shared", false, &m).ok() || !m->Wait()) return 1;
    Child::Tell(out, 'L');
    // No byte is ever sent here: the read only keeps the child alive, and owning, until the kill.
    Child::Hear(in);
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'L');
  auto m = Open("Shared");
  EXPECT_FALSE(m->Wait(milliseconds(0)));
  child.Kill();
  // SIGKILL lets no destructor run in the child, so only the system can drop its file lock.
  // Reaping the child first makes sure it is gone before the unlimited wait below.
  EXPECT_EQ(child.Exit(), -SIGKILL);
  EXPECT_TRUE(m->Wait(kInfinite));
  m->Release();
}

}  // namespace
}  // namespace orv::platform
