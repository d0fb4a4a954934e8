/*
 * Exercises the life of a thread (start, stack, join, detach, held start) and then the message
 * queue that belongs to it. Promises, latches and atomics fix the order of steps between the test
 * and its threads, so that a post made before a queue exists or after it is gone has one right
 * answer. Tests that use the queue of the test's own thread destroy it at the end, since what was
 * left in it would reach the next test.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/queue_thread.h"

namespace orv::platform {
namespace {

// Reports a failed start through EXPECT, because gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::unique_ptr<Thread> StartOrDie(size_t stack, std::function<void()> body) {
  std::unique_ptr<Thread> t;
  Status s = Thread::Start(stack, std::move(body), &t);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return t;
}

// Measures the calling thread, so it has to run inside the body under test. It gives 0 when the
// attributes cannot be read, which then fails the comparison with the default.
size_t StackOfThisThread() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

// The size pthreads gives a thread that asks for none; the test takes it from the host instead of
// assuming a number.
size_t DefaultStack() {
  pthread_attr_t attr;
  size_t size = 0;
  pthread_getattr_default_np(&attr);
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

TEST(ThreadTest, IdIsTheHostThreadId) {
  std::promise<ThreadId> inside;
  std::promise<pid_t> host;
  auto t = StartOrDie(0, [&] {
    inside.set_value(CurrentThreadId());
    host.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
  });
  // Waits until the body has run far enough to report its id.
  ThreadId id = inside.get_future().get();
  EXPECT_EQ(t->id(), id);
  EXPECT_EQ(static_cast<pid_t>(id), host.get_future().get());
  EXPECT_NE(id, CurrentThreadId());
  EXPECT_EQ(CurrentThreadId(), static_cast<ThreadId>(syscall(SYS_gettid)));
  t->Join();
  t->Join();  // a second join does nothing
}

TEST(ThreadTest, StackIsNeverBelowTheDefault) {
  const size_t def = DefaultStack();
  ASSERT_GT(def, 0u);
  struct Case {
    size_t asked, atLeast;
  } cases[] = {
      {0, def},
      {32768, def},  // the 32 KB threads of the provider get the default
      {65536, def},
      {def + 4 * 1024 * 1024 + 1, def + 4 * 1024 * 1024 + 1},  // more is honoured
  };
  for (const Case& c : cases) {
    std::promise<size_t> got;
    auto t = StartOrDie(c.asked, [&] { got.set_value(StackOfThisThread()); });
    EXPECT_GE(got.get_future().get(), c.atLeast) << "asked " << c.asked;
  }
}

TEST(ThreadTest, StartWithoutBodyFails) {
  std::unique_ptr<Thread> t;
  // An empty function is refused with a status, and no Thread object is handed out.
  EXPECT_EQ(Thread::Start(0, nullptr, &t).code(), Status::kInvalidArgument);
  EXPECT_EQ(t, nullptr);
}

TEST(ThreadTest, AnExceptionEndsOnlyTheThread) {
  // An exception that leaves the body of a plain std::thread ends the whole process, so merely
  // getting past the Join is the proof here.
  auto t = StartOrDie(0, [] { throw std::runtime_error("boom"); });
  t->Join();
  SUCCEED();
}

TEST(ThreadTest, DestructorJoinsAndDetachLetsGo) {
  std::atomic<bool> ran{false};
  // The reset destroys the Thread at once; only a destructor that joins makes the next check hold
  // without any wait.
  StartOrDie(0, [&] { ran = true; }).reset();
  EXPECT_TRUE(ran);

  std::promise<void> done;
  auto t = StartOrDie(0, [&] { done.set_value(); });
  t->Detach();
  t.reset();
  // With the thread detached, nothing joins it, so the promise is the only sign that the body ran.
  done.get_future().wait();
}

// A held thread runs nothing until it is released; one never released is
// discarded without running its body, by Join, QuitAndJoin or the destructor.
TEST(ThreadTest, AHeldThreadRunsOnlyOnceReleased) {
  std::atomic<int> ran{0};
  std::unique_ptr<Thread> t;
  ASSERT_TRUE(Thread::StartHeld(0, [&] { ++ran; }, &t).ok());
  EXPECT_TRUE(t->held());
  // The id is known before the thread has run anything, so it can be stored or compared while the
  // thread is held.
  EXPECT_NE(t->id(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ran.load(), 0);
  t->Release();
  EXPECT_FALSE(t->held());
  t->Join();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_TRUE(t->finished());

  // Detach belongs here too: on a held thread it discards the body instead of letting it run.
  const std::function<void(Thread*)> ends[] = {[](Thread* n) { n->Join(); }, [](Thread* n) { QuitAndJoin(n); },
                                                [](Thread* n) { n->Detach(); }};
  for (const auto& end : ends) {
    std::unique_ptr<Thread> never;
    ASSERT_TRUE(Thread::StartHeld(0, [&] { ++ran; }, &never).ok());
    end(never.get());
    EXPECT_FALSE(never->held());
  }
  {
    // The inner scope ends the thread through its destructor, the fourth way to discard it.
    std::unique_ptr<Thread> never;
    ASSERT_TRUE(Thread::StartHeld(0, [&] { ++ran; }, &never).ok());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a detached one would have run by now
  // The 1 comes from the released thread at the top; any of the four discarded ones running would
  // raise it.
  EXPECT_EQ(ran.load(), 1) << "a discarded thread never runs its body";
}

// A held queue thread has no queue; its release waits until it has one, and
// does nothing the second time.
TEST(MessageQueueTest, AReleasedHeldThreadHasItsQueue) {
  std::atomic<int> got{0};
  std::unique_ptr<Thread> t;
  std::function<void()> release;
  ASSERT_TRUE(StartHeldThreadWithQueue(
                  0,
                  [&] {
                    Message m;
                    while (GetMessage(&m)) ++got;
                  },
                  &t, &release)
                  .ok());
  EXPECT_FALSE(PostThreadMessage(t->id(), 0x2000, 0, 0)) << "held: no queue yet";
  release();
  // No wait is needed before this post, because the release returns only once the queue exists.
  EXPECT_TRUE(PostThreadMessage(t->id(), 0x2000, 0, 0));
  release();
  // The quit lands behind the posted message, so the body counts that one first; GetMessage
  // returns false for the quit, which is not counted.
  QuitAndJoin(t.get());
  EXPECT_EQ(got.load(), 1);
}

// The release of a held queue thread with a start-up waits until the start-up
// has run on that thread, before the body; a post made then waits in the queue.
TEST(MessageQueueTest, AReleaseWaitsForTheStartUp) {
  std::atomic<bool> startedUp{false};
  std::atomic<bool> startUpBeforeBody{false};
  std::atomic<ThreadId> startUpThread{0};
  std::unique_ptr<Thread> t;
  std::function<void()> release;
  ASSERT_TRUE(StartHeldThreadWithQueue(
                  0,
                  [&] {
                    startUpBeforeBody = startedUp.load();
                    Message m;
                    while (GetMessage(&m)) {
                    }
                  },
                  &t, &release,
                  [&] {
                    // The delay exposes a release that does not wait: it would return with
                    // startedUp still false.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    startUpThread = CurrentThreadId();
                    startedUp = true;
                  })
                  .ok());
  EXPECT_FALSE(startedUp.load());
  release();
  EXPECT_TRUE(startedUp.load()) << "the release returned before the start-up had run";
  EXPECT_EQ(startUpThread.load(), t->id()) << "the start-up runs on the new thread";
  EXPECT_TRUE(PostThreadMessage(t->id(), 0x2000, 0, 0));
  QuitAndJoin(t.get());
  // Read only after the join, when the body has surely stored its value.
  EXPECT_TRUE(startUpBeforeBody.load());
}

// The two promises hold the thread short of its queue during the first post and let the second go
// only once the queue is there.
TEST(MessageQueueTest, PostFailsUntilTheThreadHasAQueue) {
  std::promise<void> noQueueChecked;
  std::promise<void> queueMade;
  std::promise<Message> received;
  auto t = StartOrDie(0, [&] {
    noQueueChecked.get_future().wait();
    EnsureMessageQueue();
    queueMade.set_value();
    Message m;
    GetMessage(&m);
    received.set_value(m);
    DestroyMessageQueue();
  });
  EXPECT_FALSE(PostThreadMessage(t->id(), 0x2000, 0, 1));
  noQueueChecked.set_value();
  queueMade.get_future().wait();
  // Distinct values, one of them negative, show that both parameters arrive unmixed and with their
  // sign.
  EXPECT_TRUE(PostThreadMessage(t->id(), 0x2000, 7, -9));
  Message m = received.get_future().get();
  EXPECT_EQ(m.message, 0x2000u);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, -9);
  t->Join();
  EXPECT_FALSE(PostThreadMessage(t->id(), 0x2000, 0, 0));
  EXPECT_FALSE(PostThreadMessage(0, 0x2000, 0, 0));
}

TEST(MessageQueueTest, GetMessageEndsOnQuitAndKeepsOrder) {
  EnsureMessageQueue();
  const ThreadId self = CurrentThreadId();
  for (intptr_t i = 0; i < 5; ++i) ASSERT_TRUE(PostThreadMessage(self, 0x3000, 0, i));
  ASSERT_TRUE(PostThreadMessage(self, WM_QUIT, 0, 0));
  // Posted behind the quit to show that the quit has no special place: messages come out in the
  // order they went in.
  ASSERT_TRUE(PostThreadMessage(self, 0x2000, 0, 99));
  Message m;
  std::vector<intptr_t> got;
  while (GetMessage(&m)) got.push_back(m.lParam);
  EXPECT_EQ(got, (std::vector<intptr_t>{0, 1, 2, 3, 4}));
  // GetMessage fills in the message even when it returns false.
  EXPECT_EQ(m.message, WM_QUIT);
  ASSERT_TRUE(PeekMessage(&m));  // what came after the quit is still there
  EXPECT_EQ(m.lParam, 99);
  EXPECT_FALSE(PeekMessage(&m));
  DestroyMessageQueue();
}

TEST(MessageQueueTest, PeekMakesTheQueueAndNeverWaits) {
  auto t = StartOrDie(0, [] {
    Message m;
    EXPECT_FALSE(PeekMessage(&m));
    // The post succeeds without EnsureMessageQueue, since the failed peek before it has already
    // made the queue.
    EXPECT_TRUE(PostThreadMessage(CurrentThreadId(), WM_QUIT, 1, 2));
    // Unlike GetMessage, PeekMessage returns true for a quit; false means only that nothing was
    // there.
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_FALSE(PeekMessage(&m));
  });
}

TEST(MessageQueueTest, DestroyHandsBackWhatIsLeft) {
  EnsureMessageQueue();
  const ThreadId self = CurrentThreadId();
  for (intptr_t i = 1; i <= 3; ++i) ASSERT_TRUE(PostThreadMessage(self, 0x2000, 0, i));
  std::vector<intptr_t> leftover;
  DestroyMessageQueue([&](const Message& m) { leftover.push_back(m.lParam); });
  EXPECT_EQ(leftover, (std::vector<intptr_t>{1, 2, 3}));
  EXPECT_FALSE(PostThreadMessage(self, 0x2000, 0, 4));
  DestroyMessageQueue();  // no queue: nothing happens
  // A new queue starts empty.
  Message m;
  // This peek makes the new queue, and neither the three handed-back messages nor the refused
  // fourth may turn up in it.
  EXPECT_FALSE(PeekMessage(&m));
  DestroyMessageQueue();
}

TEST(MessageQueueTest, QueueEndsWithItsThread) {
  // The body leaves its queue undestroyed on purpose, so the end of the thread has to remove it.
  auto t = StartOrDie(0, [] { EnsureMessageQueue(); });
  t->Join();
  EXPECT_FALSE(PostThreadMessage(t->id(), 0x2000, 0, 0));
}

// Eight posters, one consumer: every message arrives once, each poster's in order.
TEST(MessageQueueTest, ManyPostersKeepTheirOrder) {
  const int kPosters = 8, kEach = 20000;
  std::latch ready(1);
  // Plain variables suffice: only the consumer touches them until Join, and the test reads them
  // afterwards.
  std::vector<int> count(kPosters, 0);
  bool inOrder = true;
  auto consumer = StartOrDie(0, [&] {
    EnsureMessageQueue();
    ready.count_down();
    Message m;
    while (GetMessage(&m)) {
      int poster = static_cast<int>(m.wParam);
      // The count so far is also the next number due: after 0, 1 and 2 from a poster it is 3, so a
      // 4 arriving then means one was lost or overtaken.
      if (m.lParam != count[poster]) inOrder = false;
      ++count[poster];
    }
    DestroyMessageQueue();
  });
  // Posts made before the queue exists would fail and be counted as failures.
  ready.wait();
  std::vector<std::thread> posters;
  std::atomic<int> failures{0};
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i)
        if (!PostThreadMessage(consumer->id(), 0x2000, static_cast<uintptr_t>(p), i)) ++failures;
    });
  for (auto& t : posters) t.join();
  // Sent after all posters are joined, so the quit comes last and the consumer has taken all
  // 160000 messages before it stops.
  ASSERT_TRUE(PostThreadMessage(consumer->id(), WM_QUIT, 0, 0));
  consumer->Join();
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(inOrder);
  for (int p = 0; p < kPosters; ++p) EXPECT_EQ(count[p], kEach) << "poster " << p;
}

// A message is either delivered, handed back at destruction, or its post fails:
// never accepted and then lost.
TEST(MessageQueueTest, NoMessageIsLostWhenTheQueueGoesAway) {
  const int kPosters = 4;
  std::latch ready(1);
  std::atomic<bool> stop{false};
  std::atomic<long> accepted{0};
  long received = 0, handedBack = 0;
  auto consumer = StartOrDie(0, [&] {
    EnsureMessageQueue();
    ready.count_down();
    Message m;
    // Stops after a fixed number, with no quit, so that the queue is destroyed while the posters
    // are still at work.
    for (int i = 0; i < 5000; ++i) {
      GetMessage(&m);
      ++received;
    }
    DestroyMessageQueue([&](const Message&) { ++handedBack; });
    // Set only after the destruction, which keeps posts racing against it until it is over.
    stop = true;
  });
  ready.wait();
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&] {
      while (!stop)
        if (PostThreadMessage(consumer->id(), 0x2000, 0, 0)) ++accepted;
    });
  consumer->Join();
  for (auto& t : posters) t.join();
  // For example, 5300 accepted posts must be 5000 received and 300 handed back. Both sides are
  // final, as the consumer and the posters are joined.
  EXPECT_EQ(accepted.load(), received + handedBack);
}

// QuitAndJoin reaches a thread that makes its queue only later (its start was
// not waited for to the end), and one that has ended already.
TEST(MessageQueueTest, QuitAndJoinReachesAThreadThatHasNoQueueYet) {
  std::promise<void> checked;
  std::atomic<bool> quitSeen{false};
  auto late = StartOrDie(0, [&] {
    checked.get_future().wait();
    // Gives QuitAndJoin time to start while there is still no queue to post the quit to.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Message m;
    while (GetMessage(&m)) {
    }
    quitSeen = true;
    DestroyMessageQueue();
  });
  EXPECT_FALSE(PostThreadMessage(late->id(), WM_QUIT, 0, 0)) << "no queue yet";
  EXPECT_FALSE(late->finished());
  // Runs on a thread of its own so that this one can limit its wait to ten seconds.
  auto stopped = std::async(std::launch::async, [&] {
    checked.set_value();
    QuitAndJoin(late.get());
  });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "QuitAndJoin hangs";
  EXPECT_TRUE(quitSeen);
  EXPECT_TRUE(late->finished());

  // This thread never makes a queue, so no quit can be delivered; QuitAndJoin has to notice that
  // it has finished.
  auto ended = StartOrDie(0, [] {});
  while (!ended->finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  QuitAndJoin(ended.get());  // no queue ever, gone already: returns at once
}

}  // namespace
}  // namespace orv::platform
