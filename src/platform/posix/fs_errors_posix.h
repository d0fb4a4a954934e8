// The one place errno becomes a Win32 error code: every file-system call of the
// POSIX Env reports its failure through here. Exposed for tests.
#ifndef ORV_PLATFORM_POSIX_FS_ERRORS_POSIX_H_
#define ORV_PLATFORM_POSIX_FS_ERRORS_POSIX_H_

#include <cstdint>
#include <string>

#include "platform/fs_result.h"

namespace orv::platform::posix {

// The Win32 code of `error` met by a call on `path`. Two codes depend on the
// path as it is now: ENOENT is 2 when the folder that should hold `path`
// exists and 3 when it does not; ENOTDIR is 267 when `path` itself is a file
// (a folder was asked for) and 3 when a folder on the way is a file.
uint32_t Win32ErrorOf(int error, const std::string& path);

// The failure of a call on `path` with `error`, coded by Win32ErrorOf unless
// `code` is given; the message names the path and the system's text.
FsResult FsError(int error, const std::string& path, uint32_t code = 0);

}  // namespace orv::platform::posix

#endif  // ORV_PLATFORM_POSIX_FS_ERRORS_POSIX_H_
