// Test helpers of the alert hook: a stand-in for the provider's alert window
// (on a thread of the test program, with the test program's own copy of the
// platform) and the loaded hook library.
#ifndef ORV_LANDESK_HOOK_HOOK_TESTING_H_
#define ORV_LANDESK_HOOK_HOOK_TESTING_H_

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "landesk/hook/hook_window.h"
#include "platform/module.h"
#include "platform/queue_thread.h"
#include "platform/window.h"

namespace orv::hook::testing {

// The window "OrvLDMSProvider": keeps what it is sent and answers `reply`.
class FakeProviderWindow {
 public:
  explicit FakeProviderWindow(intptr_t reply = 1) : reply_(reply) {}
  ~FakeProviderWindow() {
    platform::QuitAndJoin(thread_.get());
    platform::UnregisterWindowClass(kProviderWindowClass).IgnoreError();  // registered by Start
  }
  bool Start() {
    if (!platform::RegisterWindowClass(kProviderWindowClass, &Proc).ok()) return false;
    std::promise<bool> made;
    auto result = made.get_future();
    if (!platform::StartThreadWithQueue(0, [this, &made] { Run(&made); }, &thread_).ok()) return false;
    return result.get();
  }
  std::vector<std::string> received() {
    std::lock_guard<std::mutex> lock(mu_);
    return received_;
  }

 private:
  static intptr_t Proc(platform::WindowHandle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* self = static_cast<FakeProviderWindow*>(platform::GetWindowUserData(w));
    if (message != platform::WM_COPYDATA) return platform::DefWindowProc(w, message, wParam, lParam);
    const auto* cds = reinterpret_cast<const platform::CopyDataStruct*>(lParam);
    std::lock_guard<std::mutex> lock(self->mu_);
    self->received_.emplace_back(static_cast<const char*>(cds->lpData), cds->cbData);
    return self->reply_;
  }
  void Run(std::promise<bool>* made) {
    platform::WindowHandle window = 0;
    const bool ok = platform::CreateMessageWindow(kProviderWindowClass, kProviderWindowName, this, &window).ok();
    made->set_value(ok);
    if (!ok) return;
    platform::Message msg;
    while (platform::GetMessage(&msg)) platform::DispatchMessage(msg);
    platform::DestroyMessageWindow(window).IgnoreError();  // ours, on this thread
  }

  const intptr_t reply_;
  std::unique_ptr<platform::Thread> thread_;
  std::mutex mu_;
  std::vector<std::string> received_;
};

// The built hook library, loaded; unloaded (after LdHookStop) at the end.
class LoadedHook {
 public:
  LoadedHook() {
    if (!platform::LoadLibrary(ORV_HOOK_LIB, &module_).ok()) return;
    start_ = reinterpret_cast<StartFn>(platform::GetProcAddress(module_, "LdHookStart"));
    stop_ = reinterpret_cast<StopFn>(platform::GetProcAddress(module_, "LdHookStop"));
  }
  ~LoadedHook() {
    if (stop_) stop_();
    if (module_) platform::FreeLibrary(module_);
  }
  bool loaded() const { return start_ && stop_; }
  int Start() { return start_("C:\\Orv2Ld\\"); }
  int Stop() { return stop_(); }

 private:
  // The entries as the provider calls them: the Windows API's convention.
  using StartFn = int(ORV_WINAPI*)(const char* directory);
  using StopFn = int(ORV_WINAPI*)();
  platform::ModuleHandle module_ = nullptr;
  StartFn start_ = nullptr;
  StopFn stop_ = nullptr;
};

}  // namespace orv::hook::testing

#endif  // ORV_LANDESK_HOOK_HOOK_TESTING_H_
