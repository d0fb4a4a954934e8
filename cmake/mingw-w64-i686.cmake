# Cross build for 32-bit Windows (the original's architecture) with Debian's
# MinGW-w64 compilers. This machine cannot run 32-bit code: the build is compiled
# and linked only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ORV_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
