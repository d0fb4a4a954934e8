// Test helpers for tests that need a prefix or the build's libraries.
//
// ScopedPrefix: a fresh, empty ORV_PREFIX folder for one test. It points the
// environment variable ORV_PREFIX at a new temporary folder (a ScopedTempDir
// named "orv-prefix-..."), lets the test write the registry file there, and on
// destruction restores the variable and removes the folder (kept with
// ORV_KEEP_TEMP=1). Set it up before starting threads that read the prefix.
//
// BuildDir() and SourceDir(): the build and source folders, from ORV_BUILD_DIR
// and ORV_SOURCE_DIR as CTest sets them, or else found from the running test
// program: the nearest folder above it holding CMakeCache.txt, and the source
// folder that cache names.
#ifndef ORV_PLATFORM_TESTDATA_SCOPED_PREFIX_H_
#define ORV_PLATFORM_TESTDATA_SCOPED_PREFIX_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "platform/process_environment.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::platform::testing {

class ScopedPrefix {
 public:
  ScopedPrefix() {
    if (const char* old = ::getenv("ORV_PREFIX")) old_ = old;
    SetEnvironmentValue("ORV_PREFIX", dir_.path());
  }
  ~ScopedPrefix() {
    if (old_) SetEnvironmentValue("ORV_PREFIX", *old_);
    else RemoveEnvironmentValue("ORV_PREFIX");
  }
  ScopedPrefix(const ScopedPrefix&) = delete;
  ScopedPrefix& operator=(const ScopedPrefix&) = delete;

  // Empty when the folder could not be made.
  const std::string& dir() const { return dir_.path(); }

  // Writes "system.reg": the REGEDIT4 header, a blank line, then `body`.
  bool WriteRegistry(const std::string& body) const {
    if (dir_.path().empty()) return false;
    std::ofstream f(dir_.File("system.reg"), std::ios::binary | std::ios::trunc);
    f << "REGEDIT4\n\n" << body;
    return static_cast<bool>(f);
  }

 private:
  orv::testing::ScopedTempDir dir_{"orv-prefix"};
  std::optional<std::string> old_;
};

// `text` as the inside of a REGEDIT4 string value: "\" and '"' escaped.
inline std::string RegEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// The REGEDIT4 sections that register `progId` as `clsid`, served by `library`
// (a Windows or host path, written as it is given).
inline std::string RegisterServer(const std::string& progId, const std::string& clsid, const std::string& library) {
  return "[HKEY_CLASSES_ROOT\\" + progId + "\\CLSID]\n@=\"" + clsid + "\"\n\n" +
         "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32]\n@=\"" + RegEscape(library) + "\"\n\n";
}

inline std::string BuildDir() {
  if (const char* dir = ::getenv("ORV_BUILD_DIR")) return dir;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  for (p = p.parent_path(); !ec && !p.empty(); p = p.parent_path()) {
    if (std::filesystem::exists(p / "CMakeCache.txt", ec)) return p.string();
    if (p == p.root_path()) break;
  }
  return ".";
}

inline std::string SourceDir() {
  if (const char* dir = ::getenv("ORV_SOURCE_DIR")) return dir;
  std::ifstream cache(BuildDir() + "/CMakeCache.txt");
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(cache, line);)
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  return ".";
}

}  // namespace orv::platform::testing

#endif  // ORV_PLATFORM_TESTDATA_SCOPED_PREFIX_H_
