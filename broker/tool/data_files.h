// The primary server's data-file directory as orvbroker's puts and gets use it.
//
// The provider never reads the broker's files. It takes a put's data file from
// the data-file directory of the primary server, by the name after the last
// backslash of the put's FullyQualifiedSource, and it copies a get's files back
// into a folder there. That directory is the provider's "FileOps Directory" (a
// value of its registry key, in the prefix's system.reg) with "xferTemp\" in
// place of the TRAN directory's "TRAN\":
//
//   "FileOps Directory" \\FS1\SYS\FILEOPS\  gives  \\FS1\SYS\FILEOPS\xferTemp\ (the data-file directory)
//
// orvbroker therefore copies a put's local files there first and a get's files
// out from there afterwards, and removes what it placed: the provider leaves
// the data files where they are. A DataFiles object owns what one command
// placed or made in the directory and removes it when it ends, unless told to
// keep it. Every file-system call goes through Env::Current() on the host paths
// of the prefix (platform/paths.h).
#ifndef ORV_BROKER_TOOL_DATA_FILES_H_
#define ORV_BROKER_TOOL_DATA_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "util/status.h"

namespace orv::broker::tool {

// The provider's registry key in the prefix.
inline constexpr const char* kProviderKey = "Software\\Drevik\\ORV2LD Provider";

// The data-file directory in Windows form, ending in "\", from the "FileOps
// Directory" of the provider's key in the prefix's registry. NotFound (saying
// what is missing) when the registry, the key or the value is missing.
Status FindDataFileDirectory(std::string* windowsPath);

// "\\FS1\SYS\FILEOPS\xferTemp\" for "\\FS1\SYS\FILEOPS\" (a missing final
// backslash is added first).
std::string DataFileDirectoryOf(const std::string& fileOpsDirectory);

// The name a get gives the file it fetched from a system: its stem, the
// system's ID as 8 upper-case hexadecimal digits ("0000001A"), as the provider
// names it in the fetch folder.
std::string StemOf(uint32_t systemID);
// The local name of a system's copy: the system's name with "/" and control
// characters as "_", or its stem when the name is empty, "." or "..".
std::string LocalCopyName(const std::string& systemName, uint32_t systemID);

class DataFiles {
 public:
  // `directory`: the data-file directory in Windows form, ending in "\".
  explicit DataFiles(std::string directory) : directory_(std::move(directory)) {}
  // Removes what was placed or made, unless Keep() was called.
  ~DataFiles();
  DataFiles(const DataFiles&) = delete;
  DataFiles& operator=(const DataFiles&) = delete;

  const std::string& directory() const { return directory_; }

  // Copies the local file `local` into the directory (made when missing) as
  // `name`, in the place of a file of that name, and gives its Windows path.
  Status Place(const std::string& local, const std::string& name, std::string* windowsPath);
  // Makes a fresh folder for a get's copies, "GET-<process>-<n>" with the first
  // n that is free, and gives its Windows path (without a final "\": the
  // provider names a system's file FOLDER\0000001A; for a system behind
  // another server it makes the same folder there and moves the file here).
  Status MakeFetchFolder(std::string* windowsPath);
  // Copies the file at Windows path `fetched` to the local file `local`, in the
  // place of a file there; the copy keeps the bytes and the last-write time.
  Status CopyOut(const std::string& fetched, const std::string& local);

  // Removes the files placed and the folders made (with the files in them) and
  // forgets them; the first failure, after trying all of them.
  Status RemoveAll();
  // What was placed and made stays when the object ends.
  void Keep() { keep_ = true; }

 private:
  std::string directory_;
  std::vector<std::string> placed_;   // host paths of the files placed
  std::vector<std::string> folders_;  // host paths of the fetch folders made
  bool keep_ = false;
};

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_DATA_FILES_H_
