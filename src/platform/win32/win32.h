// <windows.h> for the Win32 backend. The platform's interface uses the Win32
// names (GetMessage, PostThreadMessage, LoadLibrary, WM_QUIT, REG_SZ ...) for its own
// functions and constants, which <windows.h> defines as macros; they are
// undefined here, so every backend file includes this before any platform
// header and calls the system's functions by their explicit names
// (::GetMessageA, ::LoadLibraryW).
#ifndef ORV_PLATFORM_WIN32_WIN32_H_
#define ORV_PLATFORM_WIN32_WIN32_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef GetMessage
#undef PeekMessage
#undef PostThreadMessage
#undef DispatchMessage
#undef DefWindowProc
#undef LoadLibrary
#undef GetModuleFileName
#undef LoadString
#undef DLL_PROCESS_ATTACH
#undef DLL_PROCESS_DETACH
#undef WM_QUIT
#undef WM_COPYDATA
#undef REG_SZ
#undef REG_BINARY
#undef REG_DWORD

#endif  // ORV_PLATFORM_WIN32_WIN32_H_
