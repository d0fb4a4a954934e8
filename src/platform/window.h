// Hidden windows: message-only windows, as a Windows program makes them to be
// reached by other programs, and the sending side that reaches them.
//
// A window class is registered by name with its window procedure; a window of
// that class is made on the calling thread, which then runs its message loop:
//
//   while (GetMessage(&msg)) DispatchMessage(msg);
//
// Messages sent to the window are delivered to its procedure on that thread,
// from inside DispatchMessage, and the sender gets the procedure's result; a
// WM_QUIT posted to the thread ends the loop as for any thread (thread.h). The
// window is destroyed on its own thread.
//
// Senders name a window by class and window name. A window is reachable from
// any library of the process and from any other process of the same user;
// WM_COPYDATA is the message that carries data across.
//
// POSIX backend: each window listens on a Unix stream socket in the prefix's
// run folder, "<class>.<window>.sock" ("/" in a name becomes "_"), made for the
// owner only; a connection carries one request and gets one reply
// (protocol/window_request.h). A server thread of the window accepts and reads
// the request, and hands it to the window's thread through its message queue. A
// peer of another user is closed without a reply. "<class>.<window>.sock.lock",
// held (flock) while the window lives, makes a second live window of the same
// names fail and lets a socket left by a dead process be replaced.
//
// Win32 backend: the system's own message-only windows (CreateWindowExW with
// HWND_MESSAGE as parent, of a class registered under the module that holds
// the platform), found with FindWindowExW(HWND_MESSAGE, ...) and reached with
// SendMessageTimeoutW(WM_COPYDATA, SMTO_BLOCK | SMTO_ABORTIFHUNG), the system
// carrying the bytes across processes. The system delivers a sent message to
// the procedure while the window's thread waits in GetMessage or PeekMessage;
// DispatchMessage delivers the messages posted to a window (Message's
// systemWindow). The procedure is given WM_COPYDATA and the application's own
// messages (WM_USER up to 0xBFFF); the system's other messages go to its own
// default procedure; a WM_COPYDATA of more than protocol's kMaxDataLength
// bytes (from a sender of another program) is answered 0 without it. A window
// is made under a named mutex of its two names once FindWindowExW has found
// none, so a second window of the same names fails here too (Windows itself
// allows it). Windows are reachable from the user's
// desktop as the system has it: ScopedWindowAcceptedUser changes nothing. A
// sender whose message is still waiting when the window is destroyed gets
// Unavailable (Wine answers it "access denied"), or Ok with 0 where the system
// answers the message itself.
//
// Ownership: the platform owns each window between CreateMessageWindow and
// DestroyMessageWindow; the procedure's user data stays the caller's.
#ifndef ORV_PLATFORM_WINDOW_H_
#define ORV_PLATFORM_WINDOW_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/thread.h"
#include "util/status.h"

namespace orv::platform {

// A window of this process; 0 is no window. Handles are never reused.
using WindowHandle = uintptr_t;

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// What WM_COPYDATA's lParam points at while the procedure runs.
struct CopyDataStruct {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  const void* lpData = nullptr;
};

// The thread message that brings sent messages to a window's thread; it is
// DispatchMessage's to handle (other code passes it on or ignores it).
inline constexpr uint32_t kMsgWindowRequest = 0xC0A1;

// How long a sender waits for the reply unless told otherwise.
inline constexpr std::chrono::milliseconds kDefaultSendTimeout{5000};

// Registers a class of this process. InvalidArgument for an empty name or no
// procedure; Refused when a class of that name is registered already.
Status RegisterWindowClass(const std::string& className, WindowProc proc);
// NotFound when no such class is registered; Refused while windows of it live.
Status UnregisterWindowClass(const std::string& className);

// Makes a hidden window of a registered class on the calling thread (whose
// message queue it makes too). `userData` is handed back by GetWindowUserData.
// NotFound when the class is not registered; Refused when a live window of the
// same names exists (in any process); IoError when the socket cannot be made.
Status CreateMessageWindow(const std::string& className, const std::string& windowName, void* userData,
                           WindowHandle* out);
// Destroys a window of the calling thread: it stops taking messages, a sender
// whose request it has not answered gets no reply, and its socket goes.
// NotFound for a handle that is not a window of this thread.
Status DestroyMessageWindow(WindowHandle window);
// The user data of a live window of this process; null otherwise.
void* GetWindowUserData(WindowHandle window);

// Delivers a thread message: kMsgWindowRequest runs the procedure of the window
// it names for the messages sent to it; any other message is left alone.
void DispatchMessage(const Message& msg);
// The default window procedure: 0 for every message.
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// True when a window of these names takes connections now.
bool FindMessageWindow(const std::string& className, const std::string& windowName);

// Whether the prefix (ORV_PREFIX) decides which windows a sender reaches: true
// on POSIX, where each prefix's run folder holds the windows of one machine;
// false on Windows, where every program of the desktop reaches them.
bool WindowsFollowThePrefix();

// Sends WM_COPYDATA with `size` bytes at `data` to the window of these names
// and waits for its procedure's result, at most `timeout`. From the window's
// own thread the procedure is called directly. NotFound when there is no such
// window; Unavailable when the window closed the request without a reply (it
// was destroyed meanwhile, or refused the sender); TimedOut when no reply came
// in time; InvalidArgument for more than protocol's kMaxDataLength bytes.
Status SendCopyData(const std::string& className, const std::string& windowName, uintptr_t dwData,
                    const void* data, size_t size, intptr_t* result,
                    std::chrono::milliseconds timeout = kDefaultSendTimeout);

// The user a window accepts senders of is the process's own. While an object
// of this class lives, windows created meanwhile accept `uid` instead, so that
// a test can show a sender of another user refused.
class ScopedWindowAcceptedUser {
 public:
  explicit ScopedWindowAcceptedUser(uint32_t uid);
  ~ScopedWindowAcceptedUser();
  ScopedWindowAcceptedUser(const ScopedWindowAcceptedUser&) = delete;
  ScopedWindowAcceptedUser& operator=(const ScopedWindowAcceptedUser&) = delete;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_WINDOW_H_
