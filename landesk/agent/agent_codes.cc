/*
 * Translates Win32 error codes, file attributes and volume flags into the agent's own codes and
 * bits, and its attribute bits back into Win32 ones. The functions keep no state and depend only
 * on their arguments. Each kind of operation has its own error switch because the same Win32 error
 * can need a different code: a path not found is kPathNotFound when adding a directory but
 * kDirectoryMissing when deleting one. Errors without a case become kGeneralFailure, and flags
 * without a counterpart are dropped.
 */
#include "landesk/agent/agent_codes.h"

#include "platform/win_files.h"

namespace orv::agent {

namespace p = platform;

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the name is folded, so the suffix must be given in upper case. For "setup.exe" and ".EXE"
// the comparison starts at index 9 - 4 = 5.
bool EndsWithIgnoringCase(const std::string& name, const char* suffix) {
  const std::string s(suffix);
  if (name.size() < s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (Upper(name[name.size() - s.size() + i]) != s[i]) return false;
  return true;
}

// GetVolumeInformation flags.
constexpr uint32_t kWinCaseSensitiveSearch = 0x00000001;
constexpr uint32_t kWinCasePreservedNames = 0x00000002;
constexpr uint32_t kWinUnicodeOnDisk = 0x00000004;
constexpr uint32_t kWinVolumeIsCompressed = 0x00008000;
constexpr uint32_t kWinReadOnlyVolume = 0x00080000;

}  // namespace

uint32_t AddDirectoryCode(uint32_t win32) {
  switch (win32) {
    case p::kErrorSuccess: return kSuccess;
    case p::kErrorAlreadyExists:
    case p::kErrorFileExists: return kDirectoryExists;
    case p::kErrorPathNotFound: return kPathNotFound;
    case p::kErrorAccessDenied: return kAccessDenied;
    default: return kGeneralFailure;
  }
}

uint32_t DeleteDirectoryCode(uint32_t win32) {
  switch (win32) {
    case p::kErrorSuccess: return kSuccess;
    case p::kErrorFileNotFound:
    case p::kErrorPathNotFound:
    case p::kErrorDirectory: return kDirectoryMissing;
    case p::kErrorDirNotEmpty: return kDirectoryNotEmpty;
    case p::kErrorAccessDenied: return kAccessDenied;
    default: return kGeneralFailure;
  }
}

// The caller says whether the file is read-only, as access denied alone does not tell; the flag
// changes no other result.
uint32_t FileCode(uint32_t win32, bool readOnly) {
  switch (win32) {
    case p::kErrorSuccess: return kSuccess;
    case p::kErrorFileNotFound: return kFileMissing;
    case p::kErrorPathNotFound: return kPathNotFound;
    case p::kErrorAccessDenied: return readOnly ? kFileReadOnly : kAccessDenied;
    default: return kGeneralFailure;
  }
}

uint32_t QueryCode(uint32_t win32) {
  switch (win32) {
    case p::kErrorSuccess: return kSuccess;
    case p::kErrorFileNotFound: return kFileMissing;
    case p::kErrorPathNotFound: return kPathNotFound;
    case p::kErrorAccessDenied: return kAccessDenied;
    default: return kGeneralFailure;
  }
}

// Read is set for everything and archive for every non-folder, whatever the Win32 archive bit
// says. A hidden, read-only "run.bat" gets read, execute, archive and hidden, but not write; a
// folder named "X.EXE" gets no execute bit.
uint32_t OrvAttributes(uint32_t win32, const std::string& name) {
  const bool folder = (win32 & p::kFileAttributeDirectory) != 0;
  uint32_t bits = kAttrRead;
  if (!(win32 & p::kFileAttributeReadOnly)) bits |= kAttrWrite;
  if (!folder) {
    for (const char* ext : {".EXE", ".COM", ".BAT", ".CMD"})
      if (EndsWithIgnoringCase(name, ext)) bits |= kAttrExecute;
    bits |= kAttrArchive;
  } else {
    bits |= kAttrDirectory;
  }
  if (win32 & p::kFileAttributeHidden) bits |= kAttrHidden;
  if (win32 & p::kFileAttributeSystem) bits |= kAttrSystem;
  return bits;
}

// Not an exact inverse of OrvAttributes: execute and directory bits are ignored. Read-only needs
// read set and write clear, so a value of 0 does not make a file read-only.
uint32_t Win32Attributes(uint32_t orv) {
  uint32_t bits = 0;
  if ((orv & kAttrRead) && !(orv & kAttrWrite)) bits |= p::kFileAttributeReadOnly;
  if (orv & kAttrHidden) bits |= p::kFileAttributeHidden;
  if (orv & kAttrSystem) bits |= p::kFileAttributeSystem;
  if (orv & kAttrArchive) bits |= p::kFileAttributeArchive;
  return bits;
}

// The network bit comes from the caller, not from the volume flags. Flags 0x00080003 on a local
// drive give case-sensitive, case-preserving and read-only.
uint32_t OrvCharacteristics(uint32_t win32, bool networkDrive) {
  uint32_t bits = 0;
  if (win32 & kWinCaseSensitiveSearch) bits |= kVolCaseSensitive;
  if (win32 & kWinCasePreservedNames) bits |= kVolCasePreserving;
  if (win32 & kWinUnicodeOnDisk) bits |= kVolUnicode;
  if (win32 & kWinVolumeIsCompressed) bits |= kVolCompressed;
  if (win32 & kWinReadOnlyVolume) bits |= kVolReadOnly;
  if (networkDrive) bits |= kVolNetworkDrive;
  return bits;
}

}  // namespace orv::agent
