// The path rules of file transactions: the server-relative form of the
// provider's file-operations directories, the data-file directory beside the
// TRAN directory, a path moved onto another server, and the file stem of a
// system. Pure text functions of Windows paths; nothing here touches a file.
#ifndef ORV_FILEOPS_TRAN_PATHS_H_
#define ORV_FILEOPS_TRAN_PATHS_H_

#include <cstdint>
#include <string>

namespace orv::fileops {

// Makes a local or UNC path server-relative: "\\FS1\SYS\FILEOPS\BIN\" gives
// "\SYS\FILEOPS\BIN\" and server "FS1"; "F:\FILEOPS\BIN\" gives "\FILEOPS\BIN\"
// and no server. The result always begins with a backslash.
std::string MakeWorkerPath(const std::string& path, std::string* serverName);

// The "xferTemp" directory beside a TRAN directory: "\SYS\FILEOPS\TRAN\" gives
// "\SYS\FILEOPS\xferTemp\"; a path with no directory above gives "\xferTemp\".
std::string DataFilePath(const std::string& tranPath);

// The same path on server `serverName`: "\\FS1\VOL\DIR\F.TXT", "VOL\DIR\F.TXT" and
// "\VOL\DIR\F.TXT" all give "\\FS2\VOL\DIR\F.TXT" for FS2.
std::string MakeServerPath(const std::string& path, const std::string& serverName);

// The file stem of a system: its ID as 8 upper-case hexadecimal digits.
std::string StemOf(uint32_t systemId);

// Names compare as Windows compares them: without regard to ASCII letter case.
// Server names and the file names of a TRAN directory both go this way.
bool EqualIgnoringCase(const std::string& a, const std::string& b);
inline bool SameServerName(const std::string& a, const std::string& b) { return EqualIgnoringCase(a, b); }

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_TRAN_PATHS_H_
