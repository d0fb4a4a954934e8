# Cross build for 32-bit Windows, the form a broker loads, with Debian's
# MinGW-w64 compilers. Its programs run under Wine's 32-bit loader (wine32:i386)
# where the machine runs 32-bit code (docs/windows.md).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ORV_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
# The exports use the Windows API's calling convention (util/calling_convention.h),
# whose names 32-bit Windows decorates (_orv_Receive@4): every DLL exports the
# plain names at the ordinals its .def gives, and no decorated copy beside them.
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,--kill-at -Wl,--enable-stdcall-fixup")
