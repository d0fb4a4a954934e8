#include "alerts/alert_window.h"

#include "platform/queue_thread.h"

namespace orv::alerts {

bool AlertWindowThread::Start() {
  return platform::StartThreadWithQueue(kAlertThreadStackSize, [this] { Run(); }, &thread_).ok();
}

void AlertWindowThread::Run() {
  platform::Message msg;
  while (platform::GetMessage(&msg)) {
    // The hidden window and its alert messages are served here.
  }
  platform::DestroyMessageQueue();
}

AlertWindowThread::~AlertWindowThread() { platform::QuitAndJoin(thread_.get()); }

}  // namespace orv::alerts
