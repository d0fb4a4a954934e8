#include "alerts/alert_window.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "command/block_memory.h"
#include "diag/trace_testing.h"
#include "platform/env_fake.h"
#include "platform/queue_thread.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::alerts {
namespace {

using std::chrono::milliseconds;

// The record the main thread is to get for `data`: written out by hand.
std::vector<uint8_t> ExpectedRecord(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> r = {0x8C, 0x02, 0x00, 0x00,   // length 652
                            0x01, 0x00, 0x00, 0x00};  // kind 1: Intel AMS
  for (size_t i = 0; i < 640; ++i) r.push_back(i < data.size() ? data[i] : 0);
  r.insert(r.end(), 4, 0);  // spare
  return r;
}

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
  return v;
}

class AlertWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(prefix_.path().empty());
    env_.SetEnv("ORV_PREFIX", prefix_.path());
    platform::EnsureMessageQueue();  // this thread plays the main thread
  }
  void TearDown() override {
    // Records nobody took are freed as the frame frees them.
    platform::DestroyMessageQueue([](const platform::Message& m) {
      if (m.message == kMsgAlertRecord) std::free(reinterpret_cast<void*>(m.lParam));
    });
  }

  Status Send(const std::vector<uint8_t>& data, intptr_t* reply, milliseconds timeout = milliseconds(2000)) {
    return platform::SendCopyData(kAlertWindowClass, kAlertWindowName, 0, data.data(), data.size(), reply, timeout);
  }

  // The next alert record posted to this thread, or empty when none is queued.
  std::vector<uint8_t> TakeRecord() {
    platform::Message m;
    while (platform::PeekMessage(&m)) {
      if (m.message != kMsgAlertRecord) continue;
      EXPECT_EQ(m.wParam, 0u);
      auto* p = reinterpret_cast<uint8_t*>(m.lParam);
      std::vector<uint8_t> bytes(p, p + 652);
      std::free(p);
      return bytes;
    }
    return {};
  }

  orv::testing::ScopedTempDir prefix_{"orv-alert-window"};
  platform::FakeEnv env_;
  platform::ScopedCurrentEnv current_{&env_};
};

// Whatever the hook sends becomes one 652-byte record on the main thread: the
// first 640 bytes of a long alert, a short one zero-filled; the hook gets 1.
TEST_F(AlertWindowTest, AlertBecomesARecordOnTheMainThread) {
  AlertWindowThread thread(platform::CurrentThreadId());
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(platform::FindMessageWindow(kAlertWindowClass, kAlertWindowName));
  for (size_t size : {size_t{640}, size_t{100}, size_t{700}, size_t{1}, size_t{0}}) {
    const std::vector<uint8_t> data = Pattern(size);
    intptr_t reply = -1;
    ASSERT_TRUE(Send(data, &reply).ok()) << size;
    EXPECT_EQ(reply, 1) << size;
    EXPECT_EQ(TakeRecord(), ExpectedRecord(data)) << size;
  }
  EXPECT_TRUE(TakeRecord().empty());
}

// The procedure itself: anything but WM_COPYDATA (or a WM_COPYDATA without its
// structure) goes to the default procedure, posts nothing, answers 0.
TEST_F(AlertWindowTest, OtherMessagesGoToTheDefaultProcedure) {
  AlertWindowThread thread(platform::CurrentThreadId());
  for (uint32_t message : {0x0010u, 0x0400u, 0x3000u}) {
    EXPECT_EQ(AlertWindowThread::WindowProc(0, message, 1, 2), 0) << message;
  }
  EXPECT_EQ(AlertWindowThread::WindowProc(0, platform::WM_COPYDATA, 0, 0), 0);
  EXPECT_TRUE(TakeRecord().empty());
}

// No record can be made, or the main thread has no queue: the hook gets 0 and
// the record is not kept (the post failure is traced with Windows's code).
TEST_F(AlertWindowTest, AlertThatCannotBePostedIsAnsweredZero) {
  intptr_t reply = -1;
  {
    AlertWindowThread thread(platform::CurrentThreadId());
    ASSERT_TRUE(thread.Start());
    command::ScopedBlockAllocationFailure noMemory(0);
    ASSERT_TRUE(Send(Pattern(640), &reply).ok());
    EXPECT_EQ(reply, 0);
  }
  EXPECT_TRUE(TakeRecord().empty());

  std::unique_ptr<platform::Thread> gone;
  ASSERT_TRUE(platform::Thread::Start(0, [] {}, &gone).ok());
  gone->Join();
  diag::testing::TraceCapture capture(&env_, "0x1", "0x800");
  {
    AlertWindowThread thread(gone->id());
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(Send(Pattern(640), &reply).ok());
    EXPECT_EQ(reply, 0);
  }
  const std::string trace = capture.Stop();
  EXPECT_NE(trace.find("\nPosting the main thread with alert failed. Error Code = 5a4"), std::string::npos) << trace;
}

// The window cannot be had: the thread says which step failed and ends; the
// class is free again for the next start.
TEST_F(AlertWindowTest, WindowThatCannotBeMadeIsTraced) {
  diag::testing::TraceCapture capture(&env_, "0x1", "0x800");
  ASSERT_TRUE(platform::RegisterWindowClass(kAlertWindowClass, &platform::DefWindowProc).ok());
  {
    AlertWindowThread thread(platform::CurrentThreadId());
    EXPECT_TRUE(thread.Start());
  }
  ASSERT_TRUE(platform::UnregisterWindowClass(kAlertWindowClass).ok());
  // The run folder is a file: no socket can be made there.
  std::ofstream(prefix_.File("run")) << "not a folder";
  {
    AlertWindowThread thread(platform::CurrentThreadId());
    EXPECT_TRUE(thread.Start());
  }
  const std::string trace = capture.Stop();
  EXPECT_NE(trace.find("\nRegister window class OrvProcessWindow failed"), std::string::npos) << trace;
  EXPECT_NE(trace.find("\nCreate OrvLDMSProvider window failed"), std::string::npos) << trace;
  EXPECT_FALSE(platform::FindMessageWindow(kAlertWindowClass, kAlertWindowName));
  EXPECT_TRUE(platform::RegisterWindowClass(kAlertWindowClass, &platform::DefWindowProc).ok());
  EXPECT_TRUE(platform::UnregisterWindowClass(kAlertWindowClass).ok());
}

// The provider unloads while the hook keeps sending: every send ends with 1,
// 0 or no reply, none hangs, and once the thread is gone there is no window.
TEST_F(AlertWindowTest, HookSendingWhileTheThreadEnds) {
  auto thread = std::make_unique<AlertWindowThread>(platform::CurrentThreadId());
  ASSERT_TRUE(thread->Start());
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, unexpected{0};
  std::thread hook([&] {
    const std::vector<uint8_t> data = Pattern(640);
    while (!stop.load()) {
      intptr_t reply = -1;
      const Status s =
          platform::SendCopyData(kAlertWindowClass, kAlertWindowName, 0, data.data(), data.size(), &reply,
                                 milliseconds(1000));
      if (s.ok() && reply == 1) ++answered;
      else if (s.ok() ? reply != 0 : (s.code() != Status::kNotFound && s.code() != Status::kUnavailable)) ++unexpected;
    }
  });
  while (answered.load() < 5) std::this_thread::sleep_for(milliseconds(1));
  thread.reset();
  EXPECT_FALSE(platform::FindMessageWindow(kAlertWindowClass, kAlertWindowName));
  stop = true;
  hook.join();
  EXPECT_EQ(unexpected.load(), 0);
  int records = 0;
  while (!TakeRecord().empty()) ++records;
  EXPECT_EQ(records, answered.load());
}

}  // namespace
}  // namespace orv::alerts
