/*
 * Pins down how errno becomes a Win32 code, first through Win32ErrorOf alone and then through
 * FsError, which adds the message. Errnos with a fixed code are tried on a made-up path, while
 * ENOENT and ENOTDIR need real entries, built in a temporary folder.
 */
#include "platform/posix/fs_errors_posix.h"

#include <errno.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/win_files.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::platform::posix {
namespace {

namespace fs = std::filesystem;

TEST(FsErrorsTest, ErrnoTable) {
  // None of these is ENOENT or ENOTDIR, so the path is never looked at. EPROTO has no row in the
  // table and exercises the fallback.
  struct Case {
    int error;
    uint32_t code;
  } cases[] = {
      {EACCES, kErrorAccessDenied},       {EPERM, kErrorAccessDenied},      {EISDIR, kErrorAccessDenied},
      {ETXTBSY, kErrorSharingViolation},  {EBUSY, kErrorSharingViolation},  {EEXIST, kErrorAlreadyExists},
      {ENOSPC, kErrorDiskFull},           {EDQUOT, kErrorDiskFull},         {ENOTEMPTY, kErrorDirNotEmpty},
      {EXDEV, kErrorNotSameDevice},       {EROFS, kErrorWriteProtect},      {EINVAL, kErrorInvalidParameter},
      {ENAMETOOLONG, kErrorFilenameTooLong}, {ELOOP, kErrorCantResolveName}, {EMFILE, kErrorTooManyOpenFiles},
      {ENOMEM, kErrorNotEnoughMemory},    {EIO, kErrorIoDevice},            {EPROTO, kErrorGenFailure},
  };
  for (const Case& c : cases) EXPECT_EQ(Win32ErrorOf(c.error, "/whatever"), c.code) << c.error;
}

// ENOENT and ENOTDIR are decided by the path as it is.
TEST(FsErrorsTest, MissingNamesLookAtThePath) {
  orv::testing::ScopedTempDir dir("orv-fserrors");
  ASSERT_FALSE(dir.path().empty());
  fs::create_directory(dir.File("folder"));
  // The temporary stream closes at the end of the statement, so the file exists before any case
  // runs; "gone" is never created.
  std::ofstream(dir.File("file")) << "x";
  // "folder/missing/" gives 2 because ParentOf drops the trailing slash and finds "folder". The
  // empty path is tested before ParentOf, which would answer "." and turn the 3 into a 2.
  struct Case {
    int error;
    std::string path;
    uint32_t code;
  } cases[] = {
      {ENOENT, dir.File("folder/missing"), kErrorFileNotFound},
      {ENOENT, dir.File("folder/missing/"), kErrorFileNotFound},
      {ENOENT, dir.File("gone/missing"), kErrorPathNotFound},
      {ENOENT, dir.File("file/missing"), kErrorPathNotFound},  // a file holds nothing
      {ENOENT, "", kErrorPathNotFound},
      {ENOTDIR, dir.File("file"), kErrorDirectory},  // a folder was asked for
      {ENOTDIR, dir.File("file/x"), kErrorPathNotFound},
      {ENOTDIR, dir.File("file/x/y"), kErrorPathNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(Win32ErrorOf(c.error, c.path), c.code) << c.error << " " << c.path;
}

TEST(FsErrorsTest, ResultNamesThePathAndTheSystemText) {
  FsResult r = FsError(ENOSPC, "/some/file");
  EXPECT_EQ(r.code(), kErrorDiskFull);
  EXPECT_EQ(r.message(), "/some/file: No space left on device");
  EXPECT_EQ(r.ToString(), "Win32 error 112: /some/file: No space left on device");
  EXPECT_EQ(r.ToStatus().code(), Status::kIoError);
  r = FsError(EEXIST, "/some/file", kErrorFileExists);  // the caller's code wins
  EXPECT_EQ(r.code(), kErrorFileExists);
  // The parent folder is missing, so the code is 3, not 2, and must still become kNotFound.
  EXPECT_EQ(FsError(ENOENT, "/no/such/folder/file").ToStatus().code(), Status::kNotFound);
  EXPECT_TRUE(FsResult::Ok().ToStatus().ok());
}

}  // namespace
}  // namespace orv::platform::posix
