// Helpers for the record manager's tests: a temporary directory removed with its
// contents at the end of the test.
#ifndef ORV_LANDESK_RECORDMGR_TEST_UTIL_H_
#define ORV_LANDESK_RECORDMGR_TEST_UTIL_H_

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace orv::recordmgr::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-recordmgr-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace orv::recordmgr::testing

#endif  // ORV_LANDESK_RECORDMGR_TEST_UTIL_H_
