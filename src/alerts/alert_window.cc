#include "alerts/alert_window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "command/block_memory.h"
#include "diag/trace.h"
#include "platform/queue_thread.h"
#include "protocol/layout.h"

namespace orv::alerts {

namespace rec = protocol::layout::alert_record;

// What a post to a thread without a message queue fails with, as Windows
// reports it (ERROR_INVALID_THREAD_ID): the only way the post fails here.
constexpr unsigned long kErrorInvalidThreadId = 1444;

// How long Start waits for the window to be made.
constexpr std::chrono::milliseconds kWindowWait{2000};

bool AlertWindowThread::Start() {
  std::future<void> windowMade = windowStep_.get_future();
  if (!platform::StartThreadWithQueue(kAlertThreadStackSize, [this] { Run(); }, &thread_).ok()) return false;
  // A hook that sends right after initialisation finds the window.
  windowMade.wait_for(kWindowWait);
  return true;
}

void AlertWindowThread::Run() {
  if (!platform::RegisterWindowClass(kAlertWindowClass, &AlertWindowThread::WindowProc).ok()) {
    ORV_TRACE(0x1, 0x800, "\nRegister window class %s failed", kAlertWindowClass);
    windowStep_.set_value();
    platform::DestroyMessageQueue();
    return;
  }
  platform::WindowHandle window = 0;
  if (!platform::CreateMessageWindow(kAlertWindowClass, kAlertWindowName, this,
                                     &window)
           .ok()) {
    ORV_TRACE(0x1, 0x800, "\nCreate %s window failed", kAlertWindowName);
    windowStep_.set_value();
    platform::UnregisterWindowClass(kAlertWindowClass).IgnoreError();  // registered just above
    platform::DestroyMessageQueue();
    return;
  }
  windowStep_.set_value();
  platform::Message msg;
  while (platform::GetMessage(&msg)) platform::DispatchMessage(msg);
  // The window goes before the thread: a hook that sends from now on finds none.
  platform::DestroyMessageWindow(window).IgnoreError();        // ours, on this thread
  platform::UnregisterWindowClass(kAlertWindowClass).IgnoreError();  // no window of it is left
  platform::DestroyMessageQueue();
}

AlertWindowThread::~AlertWindowThread() { platform::QuitAndJoin(thread_.get()); }

intptr_t AlertWindowThread::WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam) {
  auto* self = static_cast<const AlertWindowThread*>(platform::GetWindowUserData(window));
  if (message != platform::WM_COPYDATA || !self || lParam == 0)
    return platform::DefWindowProc(window, message, wParam, lParam);
  return self->PostAlert(*reinterpret_cast<const platform::CopyDataStruct*>(lParam));
}

intptr_t AlertWindowThread::PostAlert(const platform::CopyDataStruct& data) const {
  void* record = command::AllocateBlock(rec::kSize);
  if (!record) return 0;
  const protocol::MutableByteView view(record, rec::kSize);
  std::memset(record, 0, rec::kSize);
  rec::kLength.Put(view, rec::kSize);
  rec::kKind.Put(view, rec::kKindIntelAms);
  // A short alert is copied as far as it goes (the rest stays zero), a long one
  // only as far as the alert data reaches.
  const size_t n = data.lpData ? std::min<size_t>(data.cbData, rec::kAlertDataSize) : 0;
  if (n > 0) std::memcpy(view.data() + rec::kAlertData, data.lpData, n);
  if (!platform::PostThreadMessage(mainThread_, kMsgAlertRecord, 0, reinterpret_cast<intptr_t>(record))) {
    ORV_TRACE(0x1, 0x800, "\nPosting the main thread with alert failed. Error Code = %lx",
              kErrorInvalidThreadId);
    std::free(record);
    return 0;
  }
  return 1;
}

}  // namespace orv::alerts
