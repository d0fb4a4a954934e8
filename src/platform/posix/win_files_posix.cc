// The drives and volumes of win_files.h over the prefix: a drive is a folder
// (or a link to one) dosdevices/<x>: of the prefix, a share a folder
// dosdevices/unc/<server>/<share>. A drive's label is "<X>_DRIVE" and its file
// system "NTFS"; a share's label is its name in upper case and its file system
// "NWFS"; both keep the case of names and store them in Unicode.

#include <set>

#include "platform/env.h"
#include "platform/paths.h"
#include "platform/win_files_backend.h"

namespace orv::platform {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::vector<std::string> LogicalDriveRoots() {
  std::vector<FileInfo> entries;
  std::set<char> letters;
  if (Env::Current()->ListDir(PrefixDir() + "/dosdevices", &entries).ok()) {
    for (const FileInfo& e : entries)
      if (e.isDirectory && e.name.size() == 2 && IsLetter(e.name[0]) && e.name[1] == ':') letters.insert(Upper(e.name[0]));
  }
  std::vector<std::string> roots;
  for (char letter : letters) roots.push_back(std::string(1, letter) + ":\\");
  return roots;
}

void DescribeVolume(VolumeData* v) {
  if (v->root.size() >= 2 && v->root[1] == ':') {
    v->name = std::string(1, Upper(v->root[0])) + "_DRIVE";
    v->fileSystem = "NTFS";
  } else {
    // "\\SERVER\SHARE\": the share is the last name.
    std::string share = v->root.substr(0, v->root.size() - 1);
    share = share.substr(share.rfind('\\') + 1);
    v->name.clear();
    for (char c : share) v->name.push_back(Upper(c));
    v->fileSystem = "NWFS";
  }
  v->characteristics = kFileCasePreservedNames | kFileUnicodeOnDisk;
}

}  // namespace orv::platform
