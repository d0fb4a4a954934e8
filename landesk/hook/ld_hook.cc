// The alert hook library "LdHook.dll" (libLdHook.so): LdHookStart starts the
// hook's thread, which makes the hook's hidden window (hook_window.h) and hands
// every alert raised through it to the provider's window; LdHookStop ends the
// thread, which destroys the window first. One hook per library load.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>

#include "landesk/hook/ams_alert.h"
#include "landesk/hook/hook_window.h"
#include "platform/export.h"
#include "platform/queue_thread.h"
#include "platform/window.h"
#include "util/no_destructor.h"

namespace {

using namespace orv;

intptr_t HookWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message != platform::WM_COPYDATA || lParam == 0) return platform::DefWindowProc(window, message, wParam, lParam);
  const auto* cds = reinterpret_cast<const platform::CopyDataStruct*>(lParam);
  uint8_t alert[hook::kAmsAlertSize] = {};
  if (cds->lpData) std::memcpy(alert, cds->lpData, std::min<size_t>(cds->cbData, sizeof alert));
  intptr_t reply = 0;
  if (!platform::SendCopyData(hook::kProviderWindowClass, hook::kProviderWindowName, 0, alert, sizeof alert, &reply,
                              hook::kForwardTimeout)
           .ok())
    return 0;  // no provider window, or it did not answer
  return reply;
}

// Makes the window, tells the starter how that went, and serves the window
// until the quit message.
void HookThread(std::promise<bool>* made) {
  bool ok = platform::RegisterWindowClass(hook::kHookWindowClass, &HookWindowProc).ok();
  platform::WindowHandle window = 0;
  if (ok && !platform::CreateMessageWindow(hook::kHookWindowClass, hook::kHookWindowName, nullptr, &window).ok()) {
    platform::UnregisterWindowClass(hook::kHookWindowClass).IgnoreError();  // registered just above
    ok = false;
  }
  made->set_value(ok);  // `made` is gone after this
  if (!ok) return;
  platform::Message msg;
  while (platform::GetMessage(&msg)) platform::DispatchMessage(msg);
  platform::DestroyMessageWindow(window).IgnoreError();                // ours, on this thread
  platform::UnregisterWindowClass(hook::kHookWindowClass).IgnoreError();  // its window is gone
  platform::DestroyMessageQueue();
}

struct HookState {
  std::mutex mu;
  std::unique_ptr<platform::Thread> thread;
};

HookState& State() {
  static orv::NoDestructor<HookState> state;
  return *state;
}

}  // namespace

// Starts the hook; `directory` (the provider's folder) is not needed here.
// 1 when the hook runs (also when it ran already), 0 when its window could not
// be made (another hook of this prefix runs, say).
ORV_EXPORT int ORV_WINAPI LdHookStart(const char* directory) {
  HookState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.thread) return 1;
  std::promise<bool> made;
  std::future<bool> result = made.get_future();
  if (!platform::StartThreadWithQueue(0, [&made] { HookThread(&made); }, &s.thread).ok()) return 0;
  if (!result.get()) {
    platform::QuitAndJoin(s.thread.get());
    s.thread.reset();
    return 0;
  }
  return 1;
}

// Stops the hook: its window is gone when this returns. 1 always.
ORV_EXPORT int ORV_WINAPI LdHookStop() {
  HookState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  platform::QuitAndJoin(s.thread.get());
  s.thread.reset();
  return 1;
}
