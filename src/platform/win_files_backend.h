// What the drives and volumes of win_files.h take from the host, one
// implementation per backend: the prefix's dosdevices on POSIX
// (posix/win_files_posix.cc), the system's own drives on Windows
// (win32/win_files_win32.cc). Internal to the platform.
#ifndef ORV_PLATFORM_WIN_FILES_BACKEND_H_
#define ORV_PLATFORM_WIN_FILES_BACKEND_H_

#include <string>
#include <vector>

#include "platform/win_files.h"

namespace orv::platform {

// The drive letters there are, in letter order, as "C:\" roots.
std::vector<std::string> LogicalDriveRoots();

// Fills the label, file system and characteristics of the volume whose root
// `v->root` is ("C:\" or "\\SERVER\SHARE\"), as far as the host tells them;
// whether the volume exists and its sizes are asked of the Env afterwards.
void DescribeVolume(VolumeData* v);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_WIN_FILES_BACKEND_H_
