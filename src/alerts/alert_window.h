// The alert window thread: the thread on which the hidden window
// "OrvLDMSProvider" of class "OrvProcessWindow" receives alerts from the alert
// hook and posts them to the provider main thread as message 0x3000.
//
// Started by the provider context with a 32 KB stack; stopped (quit message and
// join) when the context is destroyed, so the library can be unloaded.
#ifndef ORV_ALERTS_ALERT_WINDOW_H_
#define ORV_ALERTS_ALERT_WINDOW_H_

#include <memory>

#include "platform/thread.h"

namespace orv::alerts {

inline constexpr size_t kAlertThreadStackSize = 32768;

class AlertWindowThread {
 public:
  // Starts the thread; false when it could not be started.
  bool Start();
  // Ends the thread's message loop and waits for it.
  ~AlertWindowThread();

 private:
  void Run();
  std::unique_ptr<platform::Thread> thread_;
};

}  // namespace orv::alerts

#endif  // ORV_ALERTS_ALERT_WINDOW_H_
