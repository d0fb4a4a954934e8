// The one place a Win32 error code becomes an FsResult: every file-system call
// of the Win32 Env reports its failure through here, with the code as
// GetLastError gave it (or as the backend decided it, where Windows answers
// differently from what env.h promises) and the system's text for the code.
#ifndef ORV_PLATFORM_WIN32_FS_ERRORS_WIN32_H_
#define ORV_PLATFORM_WIN32_FS_ERRORS_WIN32_H_

#include <cstdint>
#include <string>

#include "platform/fs_result.h"

namespace orv::platform::win32 {

// The system's text for Win32 code `code` (FormatMessage), without the line
// end; "Win32 error N" when the system has none.
std::string Win32ErrorText(uint32_t code);

// The failure `code` of a call on `path`: the message names the path and the
// system's text. `code` must not be 0.
FsResult FsError(uint32_t code, const std::string& path);

// FsError with the calling thread's GetLastError (31 when it says 0, which a
// failed call should never leave).
FsResult LastFsError(const std::string& path);

}  // namespace orv::platform::win32

#endif  // ORV_PLATFORM_WIN32_FS_ERRORS_WIN32_H_
