// errno to Win32: the table of the POSIX backend.
//
// A Windows program tells "no such file" (2) from "no such folder" (3) and
// "not a folder" (267) from both, where POSIX has ENOENT and ENOTDIR; those two
// look at the path again to decide. Everything else is one row of the table;
// an errno the table does not name is a general failure (31).

#include "platform/posix/fs_errors_posix.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/env.h"
#include "platform/win_files.h"

namespace orv::platform::posix {

namespace {

struct Row {
  int error;
  uint32_t code;
};

constexpr Row kTable[] = {
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied},  // a folder opened as a file
    {ETXTBSY, kErrorSharingViolation},
    {EBUSY, kErrorSharingViolation},
    {EEXIST, kErrorAlreadyExists},
    {ENOSPC, kErrorDiskFull},
    {EDQUOT, kErrorDiskFull},
    {EFBIG, kErrorDiskFull},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {EXDEV, kErrorNotSameDevice},
    {EROFS, kErrorWriteProtect},
    {EINVAL, kErrorInvalidParameter},
    {ENAMETOOLONG, kErrorFilenameTooLong},
    {ELOOP, kErrorCantResolveName},
    {EMFILE, kErrorTooManyOpenFiles},
    {ENFILE, kErrorTooManyOpenFiles},
    {ENOMEM, kErrorNotEnoughMemory},
    {EIO, kErrorIoDevice},
};

// The folder that holds `path` ("/" for "/x", "." for a bare name).
std::string ParentOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

uint32_t Win32ErrorOf(int error, const std::string& path) {
  if (error == ENOENT) return !path.empty() && IsFolder(ParentOf(path)) ? kErrorFileNotFound : kErrorPathNotFound;
  if (error == ENOTDIR) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? kErrorDirectory : kErrorPathNotFound;
  }
  for (const Row& row : kTable)
    if (row.error == error) return row.code;
  return kErrorGenFailure;
}

FsResult FsError(int error, const std::string& path, uint32_t code) {
  if (code == 0) code = Win32ErrorOf(error, path);
  return FsResult::Error(code, path + ": " + Env::Default()->ErrorText(error));
}

}  // namespace orv::platform::posix
