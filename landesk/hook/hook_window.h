// The names the alert hook and its raisers share: the hook's own hidden window,
// through which an alert "raised on the machine" reaches it, and the provider's
// window it hands each alert to.
//
// A raiser sends the alert's bytes to the hook's window as WM_COPYDATA; the
// hook passes them on, as 640 bytes (a shorter alert zero-filled, a longer one
// cut), to the provider's window and answers the raiser with the provider's
// answer: 1 accepted, 0 not accepted or no provider window.
#ifndef ORV_LANDESK_HOOK_HOOK_WINDOW_H_
#define ORV_LANDESK_HOOK_HOOK_WINDOW_H_

#include <chrono>

namespace orv::hook {

inline constexpr char kHookWindowClass[] = "LdHook";
inline constexpr char kHookWindowName[] = "AMS";
inline constexpr char kProviderWindowClass[] = "OrvProcessWindow";
inline constexpr char kProviderWindowName[] = "OrvLDMSProvider";
// How long the hook waits for the provider's answer.
inline constexpr std::chrono::milliseconds kForwardTimeout{5000};

}  // namespace orv::hook

#endif  // ORV_LANDESK_HOOK_HOOK_WINDOW_H_
