// The drives and volumes of win_files.h on Windows: the system's own drives
// (GetLogicalDrives) and what GetVolumeInformation tells of a volume: its
// label, its file system and its flags, all of them (FILE_CASE_PRESERVED_NAMES
// and FILE_UNICODE_ON_DISK are the bits win_files.h names).

#include "platform/win32/win32.h"

#include "platform/win32/wide.h"
#include "platform/win_files_backend.h"

namespace orv::platform {

std::vector<std::string> LogicalDriveRoots() {
  const DWORD drives = ::GetLogicalDrives();
  std::vector<std::string> roots;
  for (int i = 0; i < 26; ++i)
    if (drives & (1u << i)) roots.push_back(std::string(1, static_cast<char>('A' + i)) + ":\\");
  return roots;
}

void DescribeVolume(VolumeData* v) {
  wchar_t label[MAX_PATH + 1] = {0};
  wchar_t fileSystem[MAX_PATH + 1] = {0};
  DWORD maxName = 0, flags = 0;
  if (!::GetVolumeInformationW(Wide(v->root).c_str(), label, MAX_PATH + 1, nullptr, &maxName, &flags, fileSystem,
                               MAX_PATH + 1))
    return;  // a volume that is not there is found out by the caller
  v->name = Narrow(label);
  v->fileSystem = Narrow(fileSystem);
  v->characteristics = flags;
}

}  // namespace orv::platform
