// The alert window thread: the thread on which the hidden window
// "OrvLDMSProvider" of class "OrvProcessWindow" receives alerts from the alert
// hook (WM_COPYDATA, the AMS alert's bytes) and posts each, as an alert record
// (protocol::layout::alert_record), to the provider main thread as message
// 0x3000; the main thread frees the record.
//
// Started by the provider context with a 32 KB stack; stopped (quit message and
// join) when the context is destroyed. The thread destroys its window before it
// ends, so no message reaches the window once the object is gone, and the
// library can be unloaded.
#ifndef ORV_ALERTS_ALERT_WINDOW_H_
#define ORV_ALERTS_ALERT_WINDOW_H_

#include <cstdint>
#include <future>
#include <memory>

#include "platform/thread.h"
#include "platform/window.h"

namespace orv::alerts {

inline constexpr size_t kAlertThreadStackSize = 32768;
inline constexpr char kAlertWindowClass[] = "OrvProcessWindow";
inline constexpr char kAlertWindowName[] = "OrvLDMSProvider";
// The thread message that carries an alert record to the main thread.
inline constexpr uint32_t kMsgAlertRecord = 0x3000;

class AlertWindowThread {
 public:
  // Alert records go to the message queue of thread `mainThread`.
  explicit AlertWindowThread(platform::ThreadId mainThread) : mainThread_(mainThread) {}
  // Starts the thread and waits (a short while at most) until it has made its
  // window or given up; false when the thread could not be started.
  bool Start();
  // Ends the thread's message loop and waits for it.
  ~AlertWindowThread();
  AlertWindowThread(const AlertWindowThread&) = delete;
  AlertWindowThread& operator=(const AlertWindowThread&) = delete;

  // The window's procedure. WM_COPYDATA: the record is made and posted, and the
  // answer is 1, or 0 when it could not be made or posted. Any other message
  // goes to the default procedure. The window's user data is the object.
  static intptr_t WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

 private:
  void Run();
  intptr_t PostAlert(const platform::CopyDataStruct& data) const;

  const platform::ThreadId mainThread_;
  std::promise<void> windowStep_;  // set once the window is made or given up
  std::unique_ptr<platform::Thread> thread_;
};

}  // namespace orv::alerts

#endif  // ORV_ALERTS_ALERT_WINDOW_H_
