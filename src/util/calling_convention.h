// ORV_WINAPI: the calling convention of the Windows API, for every function
// that Windows code calls or that calls Windows code across a library's edge:
// the exports of the provider and of the stand-ins' libraries, the broker's
// callback, the alert hook's entries, the record manager's entry, the loader's
// entry point. On 32-bit Windows it is __stdcall (the callee pops its
// arguments: a one-argument function returns with `ret $4`); on x86-64 Windows
// and on POSIX there is one convention and it is empty.
//
// A function type that crosses a library's edge names it in both places, the
// definition and the pointer the caller uses:
//   ORV_EXPORT uint32_t ORV_WINAPI orv_Receive(void* block);
//   typedef uint32_t(ORV_WINAPI* OrvReceiveFn)(void* block);
#ifndef ORV_UTIL_CALLING_CONVENTION_H_
#define ORV_UTIL_CALLING_CONVENTION_H_

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define ORV_WINAPI __stdcall
#else
#define ORV_WINAPI
#endif

#endif  // ORV_UTIL_CALLING_CONVENTION_H_
