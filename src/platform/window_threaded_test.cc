#include "platform/window.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/queue_thread.h"
#include "platform/testdata/scoped_prefix.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr char kClass[] = "TestWindowClass";
constexpr char kName[] = "TestWindow";
// A thread message that makes the window's thread wait for the test.
constexpr uint32_t kMsgHold = 0x5000;

// What the window procedure saw; the procedure answers WM_COPYDATA with the
// data's length + 1000 and anything else through DefWindowProc.
struct Seen {
  std::mutex mu;
  std::vector<std::string> data;
  std::vector<uintptr_t> dwData;
  ThreadId thread = 0;
  int calls = 0;
};

intptr_t RecordingProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* seen = static_cast<Seen*>(GetWindowUserData(window));
  if (!seen || message != WM_COPYDATA) return DefWindowProc(window, message, wParam, lParam);
  const auto* cds = reinterpret_cast<const CopyDataStruct*>(lParam);
  std::lock_guard<std::mutex> lock(seen->mu);
  seen->data.emplace_back(static_cast<const char*>(cds->lpData), cds->cbData);
  seen->dwData.push_back(cds->dwData);
  seen->thread = CurrentThreadId();
  ++seen->calls;
  return static_cast<intptr_t>(cds->cbData) + 1000;
}

// A thread that owns one window and runs its message loop; kMsgHold makes it
// wait until Release(), and then destroy its window when `destroyAfterHold`.
class WindowThread {
 public:
  explicit WindowThread(Seen* seen, std::string name = kName) : seen_(seen), name_(std::move(name)) {}
  ~WindowThread() { Stop(); }

  Status Start() {
    std::promise<Status> created;
    auto result = created.get_future();
    Status s = StartThreadWithQueue(0, [this, &created] { Run(&created); }, &thread_);
    if (!s.ok()) return s;
    return result.get();
  }
  void Stop() {
    Release();
    QuitAndJoin(thread_.get());
    thread_.reset();
  }
  // Makes the thread wait (with its window alive) until Release().
  void Hold(bool destroyAfterHold) {
    destroyAfterHold_ = destroyAfterHold;
    ASSERT_TRUE(PostThreadMessage(thread_->id(), kMsgHold, 0, 0));
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return holding_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    cv_.notify_all();
  }
  ThreadId id() const { return thread_->id(); }
  WindowHandle window() const { return window_; }

 private:
  void Run(std::promise<Status>* created) {
    Status s = CreateMessageWindow(kClass, name_, seen_, &window_);
    const bool ok = s.ok();
    created->set_value(std::move(s));
    if (!ok) return;
    Message msg;
    while (GetMessage(&msg)) {
      if (msg.message == kMsgHold) {
        std::unique_lock<std::mutex> lock(mu_);
        holding_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return released_; });
        if (destroyAfterHold_ && window_) {
          lock.unlock();
          EXPECT_TRUE(DestroyMessageWindow(window_).ok());
          window_ = 0;
        }
        continue;
      }
      DispatchMessage(msg);
    }
    if (window_) {
      EXPECT_TRUE(DestroyMessageWindow(window_).ok());
    }
  }

  Seen* seen_;
  std::string name_;
  std::unique_ptr<Thread> thread_;
  WindowHandle window_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  bool holding_ = false, released_ = false;
  std::atomic<bool> destroyAfterHold_{false};
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(prefix_.dir().empty());
    ASSERT_TRUE(RegisterWindowClass(kClass, &RecordingProc).ok());
  }
  void TearDown() override { UnregisterWindowClass(kClass).IgnoreError(); }

  std::string SocketPath() const { return prefix_.dir() + "/run/" + kClass + "." + kName + ".sock"; }

  Status Send(const std::string& data, intptr_t* result, milliseconds timeout = kDefaultSendTimeout) {
    return SendCopyData(kClass, kName, 7, data.data(), data.size(), result, timeout);
  }

  testing::ScopedPrefix prefix_;
  Seen seen_;
};

// A sender on another thread gets the procedure's result, the procedure runs
// on the window's own thread with the sender's bytes, and the socket is the
// owner's alone.
TEST_F(WindowTest, CopyDataReachesTheProcedureOnTheWindowThread) {
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  EXPECT_TRUE(FindMessageWindow(kClass, kName));

  struct stat st{};
  ASSERT_EQ(::stat(SocketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string bytes("alert\0with\0zeros", 16);
  intptr_t result = -1;
  ASSERT_TRUE(Send(bytes, &result).ok());
  EXPECT_EQ(result, 1016);
  ASSERT_TRUE(Send(std::string(), &result).ok());  // no data at all
  EXPECT_EQ(result, 1000);

  std::lock_guard<std::mutex> lock(seen_.mu);
  ASSERT_EQ(seen_.calls, 2);
  EXPECT_EQ(seen_.data[0], bytes);
  EXPECT_EQ(seen_.data[1], "");
  EXPECT_EQ(seen_.dwData[0], 7u);
  EXPECT_EQ(seen_.thread, w.id());
}

// Several threads sending at once each get their own reply.
TEST_F(WindowTest, ConcurrentSendersEachGetTheirReply) {
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  std::vector<std::thread> senders;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        intptr_t result = 0;
        const std::string data(static_cast<size_t>(t * 10 + i), 'x');
        if (!Send(data, &result).ok() || result != static_cast<intptr_t>(data.size()) + 1000) ++wrong;
      }
    });
  }
  for (auto& s : senders) s.join();
  EXPECT_EQ(wrong.load(), 0);
  std::lock_guard<std::mutex> lock(seen_.mu);
  EXPECT_EQ(seen_.calls, 40);
}

// Sending from the window's own thread calls the procedure directly (through
// the socket it would wait for itself).
TEST_F(WindowTest, SendFromTheWindowThreadCallsTheProcedure) {
  WindowHandle window = 0;
  ASSERT_TRUE(CreateMessageWindow(kClass, kName, &seen_, &window).ok());
  intptr_t result = 0;
  ASSERT_TRUE(Send("abc", &result, milliseconds(200)).ok());
  EXPECT_EQ(result, 1003);
  EXPECT_EQ(seen_.thread, CurrentThreadId());
  EXPECT_EQ(GetWindowUserData(window), &seen_);
  ASSERT_TRUE(DestroyMessageWindow(window).ok());
  EXPECT_EQ(GetWindowUserData(window), nullptr);
  DestroyMessageQueue();
}

TEST_F(WindowTest, ClassesAndWindowsFollowTheRegistrationRules) {
  EXPECT_EQ(RegisterWindowClass(kClass, &RecordingProc).code(), Status::kRefused);
  EXPECT_EQ(RegisterWindowClass("", &RecordingProc).code(), Status::kInvalidArgument);
  EXPECT_EQ(RegisterWindowClass("NoProc", nullptr).code(), Status::kInvalidArgument);
  EXPECT_EQ(UnregisterWindowClass("NeverRegistered").code(), Status::kNotFound);

  WindowHandle window = 0;
  EXPECT_EQ(CreateMessageWindow("NeverRegistered", kName, nullptr, &window).code(), Status::kNotFound);
  EXPECT_EQ(CreateMessageWindow(kClass, "", nullptr, &window).code(), Status::kInvalidArgument);
  EXPECT_EQ(window, 0u);

  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  EXPECT_EQ(UnregisterWindowClass(kClass).code(), Status::kRefused);
  // Only the window's own thread destroys it.
  EXPECT_EQ(DestroyMessageWindow(w.window()).code(), Status::kNotFound);
  // A second live window of the same names, here or in another thread, is refused.
  WindowThread second(&seen_);
  EXPECT_EQ(second.Start().code(), Status::kRefused);
  EXPECT_TRUE(FindMessageWindow(kClass, kName));
  w.Stop();
  EXPECT_TRUE(UnregisterWindowClass(kClass).ok());
  EXPECT_TRUE(RegisterWindowClass(kClass, &RecordingProc).ok());
}

// After the window is destroyed its socket is gone and a sender finds no
// window, at once; so does a sender in a prefix without a run folder.
TEST_F(WindowTest, GoneWindowIsNoWindow) {
  {
    WindowThread w(&seen_);
    ASSERT_TRUE(w.Start().ok());
  }
  EXPECT_FALSE(fs::exists(SocketPath()));
  EXPECT_FALSE(FindMessageWindow(kClass, kName));
  intptr_t result = 5;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send("x", &result).code(), Status::kNotFound);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
  EXPECT_EQ(result, 0);

  ::setenv("ORV_PREFIX", (prefix_.dir() + "/elsewhere").c_str(), 1);
  EXPECT_EQ(Send("x", &result).code(), Status::kNotFound);
  ::setenv("ORV_PREFIX", prefix_.dir().c_str(), 1);
  EXPECT_EQ(Send(std::string(70000, 'x'), &result).code(), Status::kInvalidArgument);
}

// A socket file left by a process that died is replaced by the new window.
TEST_F(WindowTest, StaleSocketIsReplaced) {
  fs::create_directories(prefix_.dir() + "/run");
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, SocketPath().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);  // the file stays, nobody listens
  }
  intptr_t result = 0;
  EXPECT_EQ(Send("x", &result).code(), Status::kNotFound);
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  ASSERT_TRUE(Send("xy", &result).ok());
  EXPECT_EQ(result, 1002);
}

// A sender of another user is closed without a reply and never reaches the
// procedure. (The window here is told to accept only another user.)
TEST_F(WindowTest, SenderOfAnotherUserIsRefused) {
  std::unique_ptr<WindowThread> w;
  {
    ScopedWindowAcceptedUser other(static_cast<uint32_t>(::geteuid()) + 1);
    w = std::make_unique<WindowThread>(&seen_);
    ASSERT_TRUE(w->Start().ok());
  }
  intptr_t result = 9;
  EXPECT_EQ(Send("secret", &result, milliseconds(2000)).code(), Status::kUnavailable);
  EXPECT_EQ(result, 0);
  w->Stop();
  std::lock_guard<std::mutex> lock(seen_.mu);
  EXPECT_EQ(seen_.calls, 0);
}

// A window whose thread is busy answers late: the sender gives up at its
// time-out; a window destroyed while a request waits closes it without a reply,
// and the sender learns that at once instead of at its time-out.
TEST_F(WindowTest, BusyOrDestroyedWindowNeverHoldsTheSender) {
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  w.Hold(/*destroyAfterHold=*/true);
  intptr_t result = 3;
  EXPECT_EQ(Send("late", &result, milliseconds(100)).code(), Status::kTimedOut);

  Status late;
  auto start = std::chrono::steady_clock::now();
  std::thread sender([&] { late = Send("pending", &result, milliseconds(4000)); });
  std::this_thread::sleep_for(milliseconds(100));  // the request waits in the window's queue
  w.Release();
  sender.join();
  EXPECT_EQ(late.code(), Status::kUnavailable);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(3000));
  EXPECT_EQ(result, 0);
  w.Stop();  // the window thread has finished destroying its window
  EXPECT_FALSE(fs::exists(SocketPath()));
  EXPECT_EQ(Send("after", &result).code(), Status::kNotFound);
  std::lock_guard<std::mutex> lock(seen_.mu);
  EXPECT_EQ(seen_.calls, 0);
}

// A prefix whose run folder path is too long for a socket address still works.
TEST_F(WindowTest, LongPrefixPath) {
  const std::string deep = prefix_.dir() + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
  fs::create_directories(deep);
  ::setenv("ORV_PREFIX", deep.c_str(), 1);
  {
    WindowThread w(&seen_);
    ASSERT_TRUE(w.Start().ok());
    intptr_t result = 0;
    ASSERT_TRUE(Send("long", &result).ok());
    EXPECT_EQ(result, 1004);
  }
  EXPECT_FALSE(fs::exists(deep + "/run/" + kClass + "." + kName + ".sock"));
  ::setenv("ORV_PREFIX", prefix_.dir().c_str(), 1);
}

// The child's part of SenderInAnotherProcess: sends "from child" and fails
// unless the window answers 1010. Runs only when the parent starts it.
TEST(WindowChild, SendFromChild) {
  if (!::getenv("ORV_WINDOW_TEST_CHILD")) GTEST_SKIP() << "run by SenderInAnotherProcess";
  const std::string data = "from child";
  intptr_t result = 0;
  ASSERT_TRUE(SendCopyData(kClass, kName, 0, data.data(), data.size(), &result).ok());
  EXPECT_EQ(result, 1010);
}

TEST_F(WindowTest, SenderInAnotherProcess) {
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  int exitCode = -1;
  ProcessSpec program{fs::read_symlink("/proc/self/exe").string(),
                   {"--gtest_filter=WindowChild.SendFromChild"},
                   "",
                   {{"ORV_WINDOW_TEST_CHILD", "1"}, {"ORV_PREFIX", prefix_.dir()}}};
  ASSERT_TRUE(RunProcess(program, &exitCode).ok());
  EXPECT_EQ(exitCode, 0);
  std::lock_guard<std::mutex> lock(seen_.mu);
  ASSERT_EQ(seen_.calls, 1);
  EXPECT_EQ(seen_.data[0], "from child");
}

}  // namespace
}  // namespace orv::platform
