// The prefix: a folder that plays the Windows machine the provider runs on.
//
//   $ORV_PREFIX (default ~/.orv2ld)
//     system.reg              the registry (registry.h)
//     dosdevices/c:/...       drive C:, a folder or a link; any letter likewise
//     dosdevices/unc/SERVER/SHARE/...   \\SERVER\SHARE\...
//     run/                    named mutexes and window sockets
//
// The Unix root is drive Z:. Windows names are mapped component by component; a
// component that does not exist with its exact name is looked up without regard
// to letter case. Going the other way, a host path inside a drive folder of the
// prefix gets that drive's letter, any other gets Z:.
//
// On Windows the names are the host's own and the prefix is only the
// provider's folder: %ORV_PREFIX%, or else "orv2ld" in %LOCALAPPDATA% (the
// temporary folder when that is not set), holding run\. ToHostPath,
// ToHostPathIn and ToWindowsPath are the identity but for "/", which becomes
// "\"; the volume itself ignores letter case, and FindEntryIgnoringCase asks
// it (FindFirstFile) before it lists the folder.
#ifndef ORV_PLATFORM_PATHS_H_
#define ORV_PLATFORM_PATHS_H_

#include <string>

namespace orv::platform {

// $ORV_PREFIX, or ~/.orv2ld (on Windows %LOCALAPPDATA%\orv2ld); a full path
// without a trailing separator.
std::string PrefixDir();
// "$ORV_PREFIX/run" ("<prefix>\run" on Windows), created when missing.
std::string RunDir();

// True for "X:\..." and "\\server\share..." names.
bool IsWindowsPath(const std::string& name);
// The host path of a Windows path ("C:\\Dir\\f.txt", "\\\\SRV\\share\\f"); a host
// path is returned unchanged. Separators may be "\" or "/".
std::string ToHostPath(const std::string& windowsPath);
// The same mapping inside another prefix: a managed system that is a prefix of
// its own, or a program path of one as a console finds it. ToHostPath is
// ToHostPathIn(PrefixDir(), windowsPath).
std::string ToHostPathIn(const std::string& prefix, const std::string& windowsPath);
// The Windows name of an absolute host path.
std::string ToWindowsPath(const std::string& hostPath);
// Whether drive `letter` (A to Z, either case) is one of this machine's own: on
// POSIX any drive of the prefix but Z:, which is the host's root and so no
// drive of the machine the prefix plays; on Windows any drive the system has
// (GetDriveType knows its root).
bool IsOwnDrive(char letter);

// The name of the entry of host folder `dir` that is `name` exactly or, when
// there is none, that differs from it only in ASCII letter case (the smallest in
// byte order when several do); empty when there is none.
std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PATHS_H_
