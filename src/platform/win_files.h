// The file system as a Windows program sees it, over the prefix (paths.h).
//
// Every function takes Windows paths ("C:\DIR\F.TXT", "\\FS1\SYS\FILEOPS\TRAN\")
// and answers the Win32 error code the matching Win32 call would leave in
// GetLastError: 0 on success, else one of the codes below. Names are looked up
// without regard to letter case where the exact name is missing, as on a
// Windows volume; a name that is created keeps the case it was given.
//
// The functions carry an "Fs" prefix so that they never meet the macros of the
// Windows headers (CreateDirectory, CopyFile ...) in a Win32 build.
//
// Everything goes through Env::Current(), so a test that installs a FakeEnv can
// make any of these calls fail with the code of its choice (env_fake.h); each
// function names the Env calls it makes (FsOp in env_fake.h).
//
// A read-only file is one whose owner may not write it; Windows refuses to
// delete, replace, write, copy onto or set the time of one (5), and so do these
// functions, whoever runs them.
#ifndef ORV_PLATFORM_WIN_FILES_H_
#define ORV_PLATFORM_WIN_FILES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace orv::platform {

// Win32 error codes used by this system.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorNoMoreFiles = 18;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorHandleDiskFull = 39;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorInvalidName = 123;
inline constexpr uint32_t kErrorDirNotEmpty = 145;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorDirectory = 267;
inline constexpr uint32_t kErrorBadExeFormat = 193;
// The rest of what the POSIX backend's errno table answers
// (posix/fs_errors_posix.cc).
inline constexpr uint32_t kErrorTooManyOpenFiles = 4;   // EMFILE, ENFILE
inline constexpr uint32_t kErrorNotEnoughMemory = 8;    // ENOMEM
inline constexpr uint32_t kErrorNotSameDevice = 17;     // EXDEV: a move across file systems
inline constexpr uint32_t kErrorWriteProtect = 19;      // EROFS
inline constexpr uint32_t kErrorGenFailure = 31;        // any errno the table does not name
inline constexpr uint32_t kErrorInvalidParameter = 87;  // EINVAL (a folder moved into itself)
inline constexpr uint32_t kErrorFilenameTooLong = 206;  // ENAMETOOLONG
inline constexpr uint32_t kErrorCantResolveName = 1921; // ELOOP
inline constexpr uint32_t kErrorIoDevice = 1117;        // EIO

// File attribute bits as FindFirstFile reports them.
inline constexpr uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr uint32_t kFileAttributeHidden = 0x02;
inline constexpr uint32_t kFileAttributeSystem = 0x04;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeArchive = 0x20;

// Volume characteristics as GetVolumeInformation reports them.
inline constexpr uint32_t kFileCasePreservedNames = 0x2;
inline constexpr uint32_t kFileUnicodeOnDisk = 0x4;

// One entry a find reports.
struct FindData {
  std::string name;  // the entry's own name, as stored
  // DIRECTORY for a folder, ARCHIVE for a file, READONLY added for a read-only
  // entry; never HIDDEN or SYSTEM.
  uint32_t attributes = 0;
  uint64_t size = 0;
  TimePoint lastWrite;
};

// True when `name` matches the Windows wildcard `pattern` ("?" one character,
// "*" any run), without regard to ASCII letter case. "*.*" matches every name,
// also one without a dot; "????????.A??" matches "0000001A.A00" but not
// "1A.A00". Likewise any trailing ".*" may match nothing ("README.*" matches
// "README"). Time at most the product of the two lengths.
bool WildcardMatch(const std::string& pattern, const std::string& name);

// The entries of the folder of `pattern` whose names match its last component
// (FindFirstFile/FindNextFile), "." and ".." included when they match (every
// folder has them but a drive or share root), sorted by name: "." and ".."
// first, then ignoring ASCII case, as NTFS lists them. 2 when nothing matches
// (or the last component is empty), 3 when the folder does not exist or is a
// file. Env calls: ListDir of the folder, GetFileInfo for "." and "..".
uint32_t FsFindFiles(const std::string& pattern, std::vector<FindData>* out);

// Attributes, size and time of one file or folder: 2 or 3 when missing.
uint32_t FsGetFileData(const std::string& path, FindData* out);
bool FsFileExists(const std::string& path);      // a file or a folder
bool FsDirectoryExists(const std::string& path);  // a folder

// CreateDirectory: 0; 183 when it exists; 3 when its parent is missing; 5.
// (MakeDir)
uint32_t FsCreateDirectory(const std::string& path);
// RemoveDirectory: 0; 2 or 3 when missing; 145 when not empty; 267 on a file.
// (RemoveDir)
uint32_t FsRemoveDirectory(const std::string& path);
// DeleteFile: 0; 2 or 3 when missing; 5 on a folder or a read-only file.
// (GetFileInfo, EraseFile)
uint32_t FsDeleteFile(const std::string& path);
// CopyFile: 0; 2 or 3 when the source is missing; 80 when `failIfExists` and the
// target exists; 32 when the target is a program that is running or the source
// itself; 5 when either is a folder or the target is read-only; 112.
// The copy keeps the source's last-write time and read-only bit, as CopyFile
// does; a copy that fails half way leaves no target. (GetFileInfo, CopyFileTo)
uint32_t FsCopyFile(const std::string& from, const std::string& to, bool failIfExists);
// MoveFile of a file or folder (also between folders of one volume; 17 across
// volumes): 0; 2 or 3; 183 when `to` exists. A move to the same name in other
// letter case renames it. (MoveEntry)
uint32_t FsMoveFile(const std::string& from, const std::string& to);
// MoveFileEx with MOVEFILE_REPLACE_EXISTING: `to` is replaced in one step; 5
// when `to` is a folder or read-only. (GetFileInfo, MoveEntry)
uint32_t FsReplaceFile(const std::string& from, const std::string& to);

// Last-write time of a file (GetFileTime), and setting it on an existing file
// opened for writing (SetFileTime): 0 or the code; setting it on a read-only
// file is 5, on a running program 32. Kept to the nanosecond where the host
// file system keeps it. (GetFileInfo, SetWriteTime)
uint32_t FsGetLastWriteTime(const std::string& path, TimePoint* out);
uint32_t FsSetLastWriteTime(const std::string& path, TimePoint lastWrite);

// SetFileAttributes with the FindData bits: 0; 2 or 3 when missing. Of the bits
// this file system keeps READONLY alone, on files: a file becomes read-only with
// it and writable without it. HIDDEN, SYSTEM and ARCHIVE are not kept (a find
// reports every file ARCHIVE and none hidden or system), and a folder's
// read-only bit, which on Windows does not keep anyone from writing into it, is
// not kept either: the folder is left as it is. (GetFileInfo, SetReadOnly)
uint32_t FsSetFileAttributes(const std::string& path, uint32_t attributes);

// The whole of a file (opened for reading, others may write): 0 or the code; 5
// on a folder. (ReadWholeFile)
uint32_t FsReadWholeFile(const std::string& path, std::string* out);
// Creates or truncates a file for writing (others may read): 0 or the code; 5
// on a folder or a read-only file, 32 on a running program. The bytes go out
// as given: text mode's line ends are the caller's. (GetFileInfo, OpenForWrite)
uint32_t FsCreateForWrite(const std::string& path, std::unique_ptr<WritableFile>* out);

// A volume as GetVolumeInformation and GetDiskFreeSpaceEx see it. Over the
// prefix the label, file system and characteristics are made up as below; on
// Windows they are the volume's own.
struct VolumeData {
  std::string root;        // "C:\", "\\SERVER\SHARE\"
  std::string name;        // the volume label: "C_DRIVE" for drive C:, a share's name in upper case
  std::string fileSystem;  // "NTFS" on a local drive, "NWFS" on a network share
  uint64_t totalSize = 0;  // of the host file system that holds the drive's folder
  uint64_t freeSpace = 0;  // free to the caller
  uint32_t maxComponentLength = 255;
  uint32_t characteristics = 0;  // kFileCasePreservedNames | kFileUnicodeOnDisk
};
// The drive letters of the prefix (dosdevices/x: folders or links to folders,
// "unc" aside), in letter order, as "C:\" roots (ListDir of dosdevices); on
// Windows the system's drives (GetLogicalDrives).
std::vector<std::string> FsLogicalDrives();
// The volume of `root` ("C:\", "C:", "\\SERVER\SHARE\"; anything after the
// drive or share is ignored): 0; 3 when the prefix has no such drive or share;
// 123 for a name that is neither. (GetFileInfo, GetDiskSpace)
uint32_t FsGetVolumeData(const std::string& root, VolumeData* out);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_WIN_FILES_H_
