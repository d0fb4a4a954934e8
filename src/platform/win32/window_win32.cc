// Hidden windows on Win32 (see window.h for the design): the system's own
// message-only windows. A class is registered with RegisterClassExW under this
// module's instance and one system window procedure, which hands WM_COPYDATA
// and the application's own messages (WM_USER up to the registered ones) to the
// class's procedure and everything else to the system's DefWindowProcW. A
// window is CreateWindowExW with HWND_MESSAGE as its parent; senders find it
// with FindWindowExW(HWND_MESSAGE, ...) and reach it with SendMessageTimeoutW,
// the system carrying WM_COPYDATA's bytes across processes.
//
// Windows itself allows two windows of the same names; the platform does not.
// A window is therefore made under a named mutex of its two names, after
// FindWindowExW has found none, so two makers (in any processes) never both
// succeed.
//
// Process-wide state: the registered classes and the live windows, under one
// mutex. A window's state lives until DestroyMessageWindow has destroyed its
// system window on the window's own thread, the only thread its procedure
// runs on; the system window keeps a pointer to it (GWLP_USERDATA).

#include "platform/win32/win32.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/thread.h"
#include "platform/win32/wide.h"
#include "platform/window.h"
#include "protocol/window_request.h"
#include "util/no_destructor.h"

namespace orv::platform {

namespace {

// The first message number of the system's registered messages
// (RegisterWindowMessage); below it from WM_USER on are the application's own.
constexpr UINT kFirstRegisteredMessage = 0xC000;

// Named mutex names are limited to MAX_PATH characters. A longer pair of names
// is cut short: two pairs sharing a mutex only wait for each other.
constexpr size_t kMaxMutexName = 200;

struct WindowState {
  WindowHandle handle = 0;
  HWND hwnd = nullptr;
  std::string className;
  WindowProc proc = nullptr;
  void* userData = nullptr;
  ThreadId thread = 0;
};

struct Registry {
  std::mutex mu;
  std::map<std::string, WindowProc> classes;
  std::map<WindowHandle, std::shared_ptr<WindowState>> windows;
  WindowHandle nextHandle = 1;
};

NoDestructor<Registry> g_registry;

bool ValidName(const std::string& name) { return !name.empty() && name.find('\0') == std::string::npos; }

std::string SystemError(const std::string& what, DWORD error) {
  return what + " failed (error " + std::to_string(error) + ")";
}

// The instance of the module this code is linked into (the executable or the
// DLL): each library's copy of the platform registers its classes under its own.
// Asked once, at the first class registered: the question takes the loader's
// lock, which a window thread ending during its library's detach cannot get.
HINSTANCE ThisModule() {
  static const char anchor = 0;
  static const HINSTANCE module = [] {
    HMODULE m = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&anchor), &m);
    return m;
  }();
  return module;
}

LRESULT CALLBACK SystemWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* w = reinterpret_cast<WindowState*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  const bool own = message >= WM_USER && message < kFirstRegisteredMessage;
  if (!w || (message != WM_COPYDATA && !own)) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  CopyDataStruct cds;
  intptr_t arg = static_cast<intptr_t>(lParam);
  if (message == WM_COPYDATA) {
    if (lParam == 0) return 0;
    const auto* sent = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // More than a sender of this platform sends: not the procedure's to see,
    // as the POSIX backend drops such a request.
    if (sent->cbData > protocol::window_request::kMaxDataLength) return 0;
    cds.dwData = static_cast<uintptr_t>(sent->dwData);
    cds.cbData = static_cast<uint32_t>(sent->cbData);
    cds.lpData = sent->cbData > 0 ? sent->lpData : nullptr;
    arg = reinterpret_cast<intptr_t>(&cds);
  }
  try {
    return static_cast<LRESULT>(w->proc(w->handle, message, static_cast<uintptr_t>(wParam), arg));
  } catch (...) {
    // An exception may not cross the system's frames: the sender gets 0.
    return 0;
  }
}

// Owns the named mutex of a pair of window names while it lives.
class NamesLock {
 public:
  NamesLock(const std::string& className, const std::string& windowName) {
    std::wstring name = Wide("orv.window." + className + "." + windowName);
    std::replace(name.begin(), name.end(), L'\\', L'_');  // "\" would name a namespace
    if (name.size() > kMaxMutexName) name.resize(kMaxMutexName);
    handle_ = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (!handle_) {
      error_ = ::GetLastError();
      return;
    }
    // An abandoned mutex (its owner ended while making a window) is ours as well.
    const DWORD r = ::WaitForSingleObject(handle_, INFINITE);
    owned_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    if (!owned_) error_ = ::GetLastError();
  }
  ~NamesLock() {
    if (owned_) ::ReleaseMutex(handle_);
    if (handle_) ::CloseHandle(handle_);
  }
  NamesLock(const NamesLock&) = delete;
  NamesLock& operator=(const NamesLock&) = delete;

  bool owned() const { return owned_; }
  DWORD error() const { return error_; }

 private:
  HANDLE handle_ = nullptr;
  bool owned_ = false;
  DWORD error_ = 0;
};

HWND FindSystemWindow(const std::string& className, const std::string& windowName) {
  return ::FindWindowExW(HWND_MESSAGE, nullptr, Wide(className).c_str(), Wide(windowName).c_str());
}

void Forget(WindowHandle handle) {
  Registry& r = *g_registry;
  std::lock_guard<std::mutex> lock(r.mu);
  r.windows.erase(handle);
}

}  // namespace

Status RegisterWindowClass(const std::string& className, WindowProc proc) {
  if (!ValidName(className) || !proc) return Status::InvalidArgument("a window class needs a name and a procedure");
  Registry& r = *g_registry;
  std::lock_guard<std::mutex> lock(r.mu);
  if (r.classes.count(className)) return Status::Refused("window class " + className + " exists");
  const std::wstring name = Wide(className);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &SystemWindowProc;
  wc.hInstance = ThisModule();
  wc.lpszClassName = name.c_str();
  if (!::RegisterClassExW(&wc)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_CLASS_ALREADY_EXISTS) return Status::Refused("window class " + className + " exists");
    return Status::IoError(SystemError("RegisterClassEx " + className, error));
  }
  r.classes.emplace(className, proc);
  return Status::Ok();
}

Status UnregisterWindowClass(const std::string& className) {
  Registry& r = *g_registry;
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.classes.find(className);
  if (it == r.classes.end()) return Status::NotFound("window class " + className);
  for (const auto& [handle, w] : r.windows)
    if (w->className == className) return Status::Refused("windows of class " + className + " live");
  if (!::UnregisterClassW(Wide(className).c_str(), ThisModule()))
    return Status::IoError(SystemError("UnregisterClass " + className, ::GetLastError()));
  r.classes.erase(it);
  return Status::Ok();
}

Status CreateMessageWindow(const std::string& className, const std::string& windowName, void* userData,
                           WindowHandle* out) {
  *out = 0;
  if (!ValidName(className) || !ValidName(windowName)) return Status::InvalidArgument("a window needs two names");
  auto w = std::make_shared<WindowState>();
  w->className = className;
  w->userData = userData;
  w->thread = CurrentThreadId();
  {
    // Known from here on, so that its class is not unregistered meanwhile.
    Registry& r = *g_registry;
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.classes.find(className);
    if (it == r.classes.end()) return Status::NotFound("window class " + className + " is not registered");
    w->proc = it->second;
    w->handle = r.nextHandle++;
    r.windows[w->handle] = w;
  }
  const std::string names = className + "." + windowName;
  NamesLock lock(className, windowName);
  if (!lock.owned()) {
    Forget(w->handle);
    return Status::IoError(SystemError("the mutex of window " + names, lock.error()));
  }
  if (FindSystemWindow(className, windowName)) {
    Forget(w->handle);
    return Status::Refused("a window " + names + " exists");
  }
  EnsureMessageQueue();
  w->hwnd = ::CreateWindowExW(0, Wide(className).c_str(), Wide(windowName).c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                              nullptr, ThisModule(), w.get());
  if (!w->hwnd) {
    const DWORD error = ::GetLastError();
    Forget(w->handle);
    return Status::IoError(SystemError("CreateWindowEx " + names, error));
  }
  *out = w->handle;
  return Status::Ok();
}

Status DestroyMessageWindow(WindowHandle window) {
  std::shared_ptr<WindowState> w;
  {
    Registry& r = *g_registry;
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.windows.find(window);
    if (it == r.windows.end() || it->second->thread != CurrentThreadId() || !it->second->hwnd)
      return Status::NotFound("no window of this thread");
    w = it->second;
  }
  // The procedure may still run (WM_DESTROY) until DestroyWindow returns; the
  // window stays known until then.
  const HWND hwnd = w->hwnd;
  w->hwnd = nullptr;
  const bool destroyed = ::DestroyWindow(hwnd) != 0;
  const DWORD error = ::GetLastError();
  Forget(window);
  if (!destroyed) return Status::IoError(SystemError("DestroyWindow", error));
  return Status::Ok();
}

void* GetWindowUserData(WindowHandle window) {
  Registry& r = *g_registry;
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.windows.find(window);
  return it == r.windows.end() ? nullptr : it->second->userData;
}

void DispatchMessage(const Message& msg) {
  // Messages sent to a window are delivered by the system while its thread
  // waits in GetMessage or PeekMessage; here go the ones posted to a window.
  if (msg.systemWindow == 0) return;
  MSG m{};
  m.hwnd = reinterpret_cast<HWND>(msg.systemWindow);
  m.message = msg.message;
  m.wParam = static_cast<WPARAM>(msg.wParam);
  m.lParam = static_cast<LPARAM>(msg.lParam);
  ::DispatchMessageW(&m);
}

intptr_t DefWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

bool WindowsFollowThePrefix() { return false; }  // the desktop holds the windows

bool FindMessageWindow(const std::string& className, const std::string& windowName) {
  if (!ValidName(className) || !ValidName(windowName)) return false;
  return FindSystemWindow(className, windowName) != nullptr;
}

Status SendCopyData(const std::string& className, const std::string& windowName, uintptr_t dwData,
                    const void* data, size_t size, intptr_t* result, std::chrono::milliseconds timeout) {
  *result = 0;
  if (size > protocol::window_request::kMaxDataLength) return Status::InvalidArgument("too much data for one message");
  if (size > 0 && !data) return Status::InvalidArgument("no data");
  if (!ValidName(className) || !ValidName(windowName)) return Status::InvalidArgument("a window needs two names");
  const std::string names = className + "." + windowName;
  const HWND hwnd = FindSystemWindow(className, windowName);
  if (!hwnd) return Status::NotFound("no window " + names);
  COPYDATASTRUCT cds{};
  cds.dwData = static_cast<ULONG_PTR>(dwData);
  cds.cbData = static_cast<DWORD>(size);
  cds.lpData = size > 0 ? const_cast<void*>(data) : nullptr;
  // At least 1 ms (0 would be no wait at all), short of INFINITE.
  const auto ms = std::clamp<int64_t>(timeout.count(), 1, std::numeric_limits<UINT>::max() - 1);
  DWORD_PTR reply = 0;
  // SMTO_BLOCK: the sender's own windows take no messages while it waits, as a
  // sender never runs a procedure in the middle of a send. SMTO_ABORTIFHUNG: a
  // window whose thread has not taken messages for seconds is not waited for.
  ::SetLastError(ERROR_SUCCESS);
  if (::SendMessageTimeoutW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                            static_cast<UINT>(ms), &reply)) {
    *result = static_cast<intptr_t>(reply);
    return Status::Ok();
  }
  const DWORD error = ::GetLastError();
  // A window destroyed while the message waited for it (the system answers
  // access denied or an invalid handle), or one that refuses this sender (a
  // process of higher integrity), closed it without a reply.
  if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_WINDOW_HANDLE || !::IsWindow(hwnd))
    return Status::Unavailable("window " + names + " closed without a reply");
  if (error == ERROR_TIMEOUT || error == ERROR_SUCCESS) return Status::TimedOut("no reply from window " + names);
  return Status::IoError(SystemError("SendMessageTimeout to " + names, error));
}

// Windows are reachable from the processes of the user's desktop, as the
// system has it: there is no accepted user to change.
ScopedWindowAcceptedUser::ScopedWindowAcceptedUser(uint32_t) {}
ScopedWindowAcceptedUser::~ScopedWindowAcceptedUser() = default;

}  // namespace orv::platform
