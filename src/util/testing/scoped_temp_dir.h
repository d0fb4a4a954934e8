// ScopedTempDir: a fresh folder of one test (or one fixture, or one benchmark),
// removed with everything inside when the object goes.
//
//   orv::testing::ScopedTempDir dir("orv-trace");
//   ASSERT_FALSE(dir.path().empty());
//   WriteSomething(dir.File("trace.log"));
//
// The folder is made under the system's temporary folder (TMPDIR, else /tmp; TMP
// or TEMP on Windows) as "<prefix>-XXXXXX": the prefix says which test made it,
// the six random characters a name no other folder there has. Making a folder
// fails when the name exists, in whatever process made it, so the folder is one
// no other test program running at the same time (ctest -j) holds; a taken name
// is followed by another. The prefix is a plain name, without '/'.
//
// When the folder cannot be made, path() is empty: a test ASSERTs on that before
// it writes anything (File() of an empty folder would name a file in "/").
//
// With ORV_KEEP_TEMP=1 in the environment the folder is left in place at
// destruction and named on standard error, to look at what a failing test wrote.
// Release() leaves the folder in place for good and hands its path to the caller.
//
// Header only and free of GoogleTest, so that every test, fixture library and
// benchmark of the tree can use it (util is linked by every layer).
#ifndef ORV_UTIL_TESTING_SCOPED_TEMP_DIR_H_
#define ORV_UTIL_TESTING_SCOPED_TEMP_DIR_H_

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace orv::testing {

class ScopedTempDir {
 public:
  explicit ScopedTempDir(std::string_view prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = std::string(prefix) + "-";
      for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
      const std::filesystem::path candidate = base / name;
      if (std::filesystem::create_directory(candidate, ec)) {
        std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
        fsPath_ = candidate;
        path_ = candidate.generic_string();
        return;
      }
      if (ec) return;  // not a name taken: the folder cannot be made there
    }
  }
  ~ScopedTempDir() { Remove(); }

  ScopedTempDir(ScopedTempDir&& other) noexcept
      : path_(std::exchange(other.path_, std::string())), fsPath_(std::exchange(other.fsPath_, {})) {}
  ScopedTempDir& operator=(ScopedTempDir&& other) noexcept {
    if (this != &other) {
      Remove();
      path_ = std::exchange(other.path_, std::string());
      fsPath_ = std::exchange(other.fsPath_, {});
    }
    return *this;
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // The folder; empty when it could not be made (or was released).
  const std::string& path() const { return path_; }
  const std::filesystem::path& fsPath() const { return fsPath_; }

  // `name` (a file or a relative path) inside the folder.
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Leaves the folder in place from now on; answers its path. path() is empty
  // afterwards.
  std::string Release() {
    fsPath_.clear();
    return std::exchange(path_, std::string());
  }

  // Whether ORV_KEEP_TEMP asks for temporary folders to be kept.
  static bool KeepRequested() {
    const char* keep = ::getenv("ORV_KEEP_TEMP");
    return keep != nullptr && std::strcmp(keep, "1") == 0;
  }

 private:
  void Remove() {
    if (path_.empty()) return;
    if (KeepRequested()) {
      std::fprintf(stderr, "temporary folder kept: %s\n", path_.c_str());
    } else {
      std::error_code ec;
      std::filesystem::remove_all(fsPath_, ec);
    }
    path_.clear();
    fsPath_.clear();
  }

  std::string path_;
  std::filesystem::path fsPath_;
};

}  // namespace orv::testing

#endif  // ORV_UTIL_TESTING_SCOPED_TEMP_DIR_H_
