// The Win32 backend's hidden windows: message-only system windows, reached with
// WM_COPYDATA from this process and from another one (run under Wine by the
// Windows build's CTest).
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/queue_thread.h"
#include "platform/thread.h"
#include "platform/win32/wide.h"
#include "platform/window.h"

namespace orv::platform {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr char kClass[] = "TestWindowClass";
constexpr char kName[] = "TestWindow";
// A thread message that makes the window's thread wait for the test.
constexpr uint32_t kMsgHold = 0x5000;
// A message of the application's own, posted to the window.
constexpr uint32_t kMsgPosted = WM_USER + 5;
// What the child process of the cross-process tests does.
constexpr char kChildVariable[] = "ORV_WINDOW_TEST_CHILD";

// What the window procedure saw; the procedure answers WM_COPYDATA with the
// data's length + 1000, kMsgPosted with wParam + lParam, anything else through
// DefWindowProc.
struct Seen {
  std::mutex mu;
  std::vector<std::string> data;
  std::vector<uintptr_t> dwData;
  std::vector<uintptr_t> posted;
  ThreadId thread = 0;
  int calls = 0;
};

intptr_t RecordingProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* seen = static_cast<Seen*>(GetWindowUserData(window));
  if (seen && message == kMsgPosted) {
    std::lock_guard<std::mutex> lock(seen->mu);
    seen->posted.push_back(wParam);
    return static_cast<intptr_t>(wParam) + lParam;
  }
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
// wait (taking no messages) until Release(), and then destroy its window when
// `destroyAfterHold`. It records the window each message it takes was posted to.
class WindowThread {
 public:
  explicit WindowThread(Seen* seen) : seen_(seen) {}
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
  }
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
  bool finished() const { return thread_ && thread_->finished(); }
  WindowHandle window() const { return window_; }
  std::vector<uintptr_t> postedTo() {
    std::lock_guard<std::mutex> lock(mu_);
    return postedTo_;
  }

 private:
  void Run(std::promise<Status>* created) {
    Status s = CreateMessageWindow(kClass, kName, seen_, &window_);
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
      if (msg.systemWindow) {
        std::lock_guard<std::mutex> lock(mu_);
        postedTo_.push_back(msg.systemWindow);
      }
      DispatchMessage(msg);
    }
    if (window_) {
      EXPECT_TRUE(DestroyMessageWindow(window_).ok());
    }
  }

  Seen* seen_;
  std::unique_ptr<Thread> thread_;
  WindowHandle window_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  bool holding_ = false, released_ = false;
  std::vector<uintptr_t> postedTo_;
  std::atomic<bool> destroyAfterHold_{false};
};

HWND SystemWindow() { return ::FindWindowExW(HWND_MESSAGE, nullptr, Wide(kClass).c_str(), Wide(kName).c_str()); }

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegisterWindowClass(kClass, &RecordingProc).ok()); }
  void TearDown() override { UnregisterWindowClass(kClass).IgnoreError(); }

  static Status Send(const std::string& data, intptr_t* result, milliseconds timeout = kDefaultSendTimeout) {
    return SendCopyData(kClass, kName, 7, data.data(), data.size(), result, timeout);
  }

  // This test program started again as the child `mode` (kChildVariable).
  static int RunChild(const std::string& mode) {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n == MAX_PATH) return -2;
    ProcessSpec child{Narrow(std::wstring(path, n)),
                      {"--gtest_filter=Win32WindowChild.*"},
                      "",
                      {{kChildVariable, mode}}};
    int exitCode = -1;
    if (!RunProcess(child, &exitCode).ok()) return -3;
    return exitCode;
  }

  Seen seen_;
};

// A sender on another thread gets the procedure's result; the procedure runs
// on the window's own thread with the sender's bytes, zeros and all, and a
// message-only window of the names is what the system finds.
TEST_F(Win32WindowTest, CopyDataReachesTheProcedureOnTheWindowThread) {
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  EXPECT_TRUE(FindMessageWindow(kClass, kName));
  EXPECT_NE(SystemWindow(), nullptr);

  const std::string bytes("alert\0with\0zeros", 16);
  intptr_t result = -1;
  ASSERT_TRUE(Send(bytes, &result).ok());
  EXPECT_EQ(result, 1016);
  ASSERT_TRUE(Send(std::string(), &result).ok());  // no data at all
  EXPECT_EQ(result, 1000);
  const std::string most(64 * 1024, 'm');
  ASSERT_TRUE(Send(most, &result).ok());
  EXPECT_EQ(result, 1000 + 64 * 1024);

  // A sender of another program may send more than the platform carries: the
  // window answers it 0 without calling the procedure.
  const std::string tooMuch(64 * 1024 + 1, 't');
  COPYDATASTRUCT raw{7, static_cast<DWORD>(tooMuch.size()), const_cast<char*>(tooMuch.data())};
  DWORD_PTR reply = 5;
  ASSERT_TRUE(::SendMessageTimeoutW(SystemWindow(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&raw), SMTO_BLOCK,
                                    5000, &reply));
  EXPECT_EQ(reply, 0u);

  std::lock_guard<std::mutex> lock(seen_.mu);
  ASSERT_EQ(seen_.calls, 3);
  EXPECT_EQ(seen_.data[0], bytes);
  EXPECT_EQ(seen_.data[1], "");
  EXPECT_EQ(seen_.data[2], most);
  EXPECT_EQ(seen_.dwData[0], 7u);
  EXPECT_EQ(seen_.thread, w.id());
}

// Several threads sending at once each get their own reply.
TEST_F(Win32WindowTest, ConcurrentSendersEachGetTheirReply) {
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

// Sending from the window's own thread calls the procedure directly: no loop
// runs, and the send does not wait for one.
TEST_F(Win32WindowTest, SendFromTheWindowThreadCallsTheProcedure) {
  WindowHandle window = 0;
  ASSERT_TRUE(CreateMessageWindow(kClass, kName, &seen_, &window).ok());
  intptr_t result = 0;
  ASSERT_TRUE(Send("abc", &result, milliseconds(200)).ok());
  EXPECT_EQ(result, 1003);
  EXPECT_EQ(seen_.thread, CurrentThreadId());
  EXPECT_EQ(GetWindowUserData(window), &seen_);
  ASSERT_TRUE(DestroyMessageWindow(window).ok());
  EXPECT_EQ(GetWindowUserData(window), nullptr);
  EXPECT_EQ(DestroyMessageWindow(window).code(), Status::kNotFound);
  EXPECT_FALSE(FindMessageWindow(kClass, kName));
  DestroyMessageQueue();
}

TEST_F(Win32WindowTest, ClassesAndWindowsFollowTheRegistrationRules) {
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
  // A second window of the same names, on another thread or on this one, is
  // refused, though the system itself would make it.
  WindowThread second(&seen_);
  EXPECT_EQ(second.Start().code(), Status::kRefused);
  EXPECT_EQ(CreateMessageWindow(kClass, kName, nullptr, &window).code(), Status::kRefused);
  EXPECT_EQ(window, 0u);
  // Another window name of the class is another window.
  WindowHandle other = 0;
  ASSERT_TRUE(CreateMessageWindow(kClass, "OtherWindow", nullptr, &other).ok());
  EXPECT_NE(other, w.window());
  EXPECT_TRUE(DestroyMessageWindow(other).ok());
  EXPECT_TRUE(FindMessageWindow(kClass, kName));

  w.Stop();
  EXPECT_FALSE(FindMessageWindow(kClass, kName));
  EXPECT_TRUE(UnregisterWindowClass(kClass).ok());
  EXPECT_TRUE(RegisterWindowClass(kClass, &RecordingProc).ok());
  DestroyMessageQueue();
}

// A sender that names no window finds none at once, whatever the reason; one
// that asks for too much is refused before it looks.
TEST_F(Win32WindowTest, MissingWindowIsNotFound) {
  {
    WindowThread gone(&seen_);
    ASSERT_TRUE(gone.Start().ok());
  }
  struct Case {
    const char* what;
    std::string className, windowName;
    size_t size;
    Status::Code code;
  } cases[] = {
      {"a window that is gone", kClass, kName, 1, Status::kNotFound},
      {"a class never registered", "NoSuchClass", kName, 1, Status::kNotFound},
      {"a window never made", kClass, "NoSuchWindow", 1, Status::kNotFound},
      {"no class name", "", kName, 1, Status::kInvalidArgument},
      {"no window name", kClass, "", 1, Status::kInvalidArgument},
      {"more than one message carries", kClass, kName, 64 * 1024 + 1, Status::kInvalidArgument},
  };
  const std::string data(64 * 1024 + 1, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(FindMessageWindow(c.className, c.windowName));
    intptr_t result = 5;
    const auto start = SteadyClock::now();
    EXPECT_EQ(SendCopyData(c.className, c.windowName, 0, data.data(), c.size, &result).code(), c.code);
    EXPECT_LT(SteadyClock::now() - start, milliseconds(1000));
    EXPECT_EQ(result, 0);
  }
}

// A window whose thread takes no messages answers late: the sender gives up at
// its time-out, and the window answers the next sender once its thread pumps
// again.
TEST_F(Win32WindowTest, WindowThatDoesNotPumpTimesOut) {
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  w.Hold(/*destroyAfterHold=*/false);
  intptr_t result = 3;
  const auto start = SteadyClock::now();
  EXPECT_EQ(Send("late", &result, milliseconds(100)).code(), Status::kTimedOut);
  EXPECT_LT(SteadyClock::now() - start, milliseconds(2000));
  EXPECT_EQ(result, 0);
  w.Release();
  ASSERT_TRUE(Send("now", &result).ok());
  EXPECT_EQ(result, 1003);
}

// A window destroyed while a sender waits for it never holds the sender to its
// time-out, and no procedure runs for that message.
TEST_F(Win32WindowTest, WindowDestroyedWhileASenderWaits) {
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  w.Hold(/*destroyAfterHold=*/true);
  intptr_t result = 3;
  Status pending;
  const auto start = SteadyClock::now();
  std::thread sender([&] { pending = Send("pending", &result, milliseconds(4000)); });
  ::Sleep(100);  // the message waits for the window's thread
  w.Release();
  sender.join();
  EXPECT_LT(SteadyClock::now() - start, milliseconds(3000));
  // Wine answers the sender "access denied" when the window goes; a system
  // that answers 0 for it instead is as good.
  EXPECT_TRUE(pending.code() == Status::kUnavailable || (pending.ok() && result == 0)) << pending.ToString();
  EXPECT_EQ(result, 0);
  w.Stop();
  EXPECT_EQ(Send("after", &result).code(), Status::kNotFound);
  std::lock_guard<std::mutex> lock(seen_.mu);
  EXPECT_EQ(seen_.calls, 0);
}

// A message posted to the window comes out of GetMessage with its system
// window and reaches the procedure through DispatchMessage; WM_QUIT ends the
// loop, after which the thread destroys its window.
TEST_F(Win32WindowTest, PostedMessagesAreDispatchedAndQuitEndsTheLoop) {
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  const HWND hwnd = SystemWindow();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(::PostMessageW(hwnd, kMsgPosted, 11, 22));
  ASSERT_TRUE(PostThreadMessage(w.id(), 0x2000, 0, 0));  // a thread message: no window
  // A sent message would overtake the posts (the system delivers it first):
  // the test waits until the procedure has had the posted one.
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard<std::mutex> lock(seen_.mu);
      if (!seen_.posted.empty()) break;
    }
    ::Sleep(1);
  }
  EXPECT_EQ(w.postedTo(), std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(hwnd)});
  {
    std::lock_guard<std::mutex> lock(seen_.mu);
    EXPECT_EQ(seen_.posted, std::vector<uintptr_t>{11});
  }

  ASSERT_TRUE(PostThreadMessage(w.id(), WM_QUIT, 0, 0));
  for (int i = 0; i < 2000 && !w.finished(); ++i) ::Sleep(1);
  EXPECT_TRUE(w.finished());
  EXPECT_FALSE(FindMessageWindow(kClass, kName));
  EXPECT_EQ(::IsWindow(hwnd), FALSE);
}

// The child's parts of the tests below; they run only when a parent starts
// them. "send": sends "from child" and fails unless the window answers 1010.
// "create": a window of the parent's names in this process must be refused.
TEST(Win32WindowChild, Run) {
  const char* mode = std::getenv(kChildVariable);
  if (!mode) GTEST_SKIP() << "run by the cross-process window tests";
  if (std::string(mode) == "send") {
    const std::string data = "from child";
    intptr_t result = 0;
    ASSERT_TRUE(SendCopyData(kClass, kName, 0, data.data(), data.size(), &result).ok());
    EXPECT_EQ(result, 1010);
  } else if (std::string(mode) == "create") {
    ASSERT_TRUE(RegisterWindowClass(kClass, &RecordingProc).ok());
    WindowHandle window = 0;
    EXPECT_EQ(CreateMessageWindow(kClass, kName, nullptr, &window).code(), Status::kRefused);
    EXPECT_TRUE(UnregisterWindowClass(kClass).ok());
  } else {
    FAIL() << "unknown child mode " << mode;
  }
}

TEST_F(Win32WindowTest, SenderInAnotherProcess) {
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  EXPECT_EQ(RunChild("send"), 0);
  std::lock_guard<std::mutex> lock(seen_.mu);
  ASSERT_EQ(seen_.calls, 1);
  EXPECT_EQ(seen_.data[0], "from child");
}

TEST_F(Win32WindowTest, SecondWindowInAnotherProcessIsRefused) {
  WindowThread w(&seen_);
  ASSERT_TRUE(w.Start().ok());
  EXPECT_EQ(RunChild("create"), 0);
  intptr_t result = 0;
  ASSERT_TRUE(Send("still ours", &result).ok());
  EXPECT_EQ(result, 1010);
}

}  // namespace
}  // namespace orv::platform
