// The Orv return codes an agent answers with, and how the Win32 codes of the
// file calls (platform/win_files.h) become them, one mapping per operation: the
// same Win32 code means different things to different operations (a missing
// path is "Path not found" to a directory add but "Directory does not exist"
// to a directory delete). Anything a mapping does not name is 2, "General
// Failure".
//
// The attribute and characteristic bits of a query or a file-system answer are
// the Orv bits, not the Win32 ones; the conversions are here too.
#ifndef ORV_LANDESK_AGENT_AGENT_CODES_H_
#define ORV_LANDESK_AGENT_AGENT_CODES_H_

#include <cstdint>
#include <string>

namespace orv::agent {

inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kGeneralFailure = 2;
inline constexpr uint32_t kDirectoryExists = 20;     // "Directory already exists"
inline constexpr uint32_t kFileMissing = 21;         // "File does not exist"
inline constexpr uint32_t kDirectoryMissing = 22;    // "Directory does not exist"
inline constexpr uint32_t kUnknownExecutable = 23;   // "Unknown executable"
inline constexpr uint32_t kAccessDenied = 24;        // "Access denied"
inline constexpr uint32_t kFileReadOnly = 45;        // "File is read only"
inline constexpr uint32_t kDirectoryNotEmpty = 47;   // "Directory is not empty"
inline constexpr uint32_t kPathNotFound = 50;        // "Path not found"

// Orv file attribute bits (a query's entries, a put's attributes).
inline constexpr uint32_t kAttrRead = 0x01;
inline constexpr uint32_t kAttrWrite = 0x02;
inline constexpr uint32_t kAttrExecute = 0x04;
inline constexpr uint32_t kAttrHidden = 0x08;
inline constexpr uint32_t kAttrSystem = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
inline constexpr uint32_t kAttrDirectory = 0x40;

// Orv volume characteristic bits (a file-system information answer).
inline constexpr uint32_t kVolCaseSensitive = 0x01;
inline constexpr uint32_t kVolCasePreserving = 0x02;
inline constexpr uint32_t kVolUnicode = 0x04;
inline constexpr uint32_t kVolCompressed = 0x08;
inline constexpr uint32_t kVolNetworkDrive = 0x10;
inline constexpr uint32_t kVolReadOnly = 0x40;

// CreateDirectory: 183 → 20, 3 → 50, 5 → 24.
uint32_t AddDirectoryCode(uint32_t win32);
// RemoveDirectory: 2, 3 and 267 (a file of that name) → 22, 145 → 47, 5 → 24.
uint32_t DeleteDirectoryCode(uint32_t win32);
// A file deleted, or written by a put or a get (DeleteFile, CopyFile,
// MoveFileEx): 2 → 21, 3 → 50, 5 → 45 when the file is read-only, else 24.
uint32_t FileCode(uint32_t win32, bool readOnly);
// A query of one named file or folder: 2 → 21, 3 → 50, 5 → 24.
uint32_t QueryCode(uint32_t win32);

// The Orv attributes of an entry with Win32 attributes `win32` and name `name`:
// read always; write unless read-only; execute for a file whose name ends in
// .EXE, .COM, .BAT or .CMD (any case); hidden, system; archive for every file;
// directory for a folder.
uint32_t OrvAttributes(uint32_t win32, const std::string& name);
// The Win32 attributes a put gives a file with Orv attributes `orv`, the
// inverse of OrvAttributes where Win32 has the bit: read-only for read without
// write (write, or neither, leaves the file writable); hidden, system and
// archive as they are. Execute (a matter of the name) and directory (a put
// makes files) have no Win32 attribute and are ignored.
uint32_t Win32Attributes(uint32_t orv);
// The Orv characteristics of a volume whose GetVolumeInformation flags are
// `win32`, plus the network bit for a drive that is a file server's share.
uint32_t OrvCharacteristics(uint32_t win32, bool networkDrive);

}  // namespace orv::agent

#endif  // ORV_LANDESK_AGENT_AGENT_CODES_H_
