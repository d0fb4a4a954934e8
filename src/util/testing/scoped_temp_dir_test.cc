/*
 * Tests the life of a temporary folder: how it is made and named, and whether it is removed, kept,
 * moved to another object or released. ScopedVariable sets the environment the folder class reads,
 * and Populate gives the removal something to work on. The environment belongs to the whole
 * process, so a variable is changed only within a block, and is declared before the folder that
 * depends on it. Folders that outlive their object are removed by the test itself.
 */
#include "util/testing/scoped_temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or removes it, for nullopt) for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Restores the state found at construction, which includes removing a variable that was not set
  // then.
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly after a later change.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Not owned: the name must outlive the object, as the string literals used here do.
  const char* name_;
  // nullopt means the variable was not set, which differs from set but empty.
  std::optional<std::string> old_;
};

// Fills `dir` with a file, a nested folder and a link to `outside` (which the
// removal must not follow).
void Populate(const std::string& dir, const fs::path& outside) {
  // The stream is a temporary, so the file is written and closed by the end of the statement.
  std::ofstream(dir + "/a.txt") << "a";
  fs::create_directories(dir + "/sub/deeper");
  std::ofstream(dir + "/sub/deeper/b.txt") << "b";
  fs::create_directory_symlink(outside, dir + "/link");
}

TEST(ScopedTempDirTest, MakesAFreshEmptyFolderPerObjectNamedByThePrefix) {
  ScopedTempDir a("orv-tempdir-test");
  ScopedTempDir b("orv-tempdir-test");
  ASSERT_FALSE(a.path().empty());
  ASSERT_FALSE(b.path().empty());
  EXPECT_NE(a.path(), b.path());
  // Pointers, because a list of the objects themselves would need the deleted copy constructor.
  for (const ScopedTempDir* d : {&a, &b}) {
    EXPECT_TRUE(fs::is_directory(d->path()));
    EXPECT_TRUE(fs::is_empty(d->path()));
    EXPECT_EQ(d->fsPath(), fs::path(d->path()));
    // Compares the folders on disk, not their spelling: a trailing slash or a link in TMPDIR would
    // make equal folders differ as text.
    EXPECT_TRUE(fs::equivalent(d->fsPath().parent_path(), fs::temp_directory_path())) << d->path();
    const std::string name = d->fsPath().filename().string();
    EXPECT_EQ(name.size(), std::string("orv-tempdir-test-XXXXXX").size()) << name;
    EXPECT_EQ(name.rfind("orv-tempdir-test-", 0), 0u) << name;
  }
  EXPECT_EQ(a.File("x.log"), a.path() + "/x.log");
  EXPECT_EQ(a.File("sub/x.log"), a.path() + "/sub/x.log");
}

TEST(ScopedTempDirTest, FollowsTmpdirAndReportsAFolderItCannotMakeByAnEmptyPath) {
  ScopedTempDir base("orv-tempdir-base");
  ASSERT_FALSE(base.path().empty());
  {
    // base is declared outside the block, so it still exists while inside is removed, and is
    // removed last.
    ScopedVariable tmpdir("TMPDIR", base.path());
    ScopedTempDir inside("inner");
    ASSERT_FALSE(inside.path().empty());
    EXPECT_TRUE(fs::equivalent(inside.fsPath().parent_path(), base.fsPath())) << inside.path();
  }
  {
    // temp_directory_path reports an error for a folder that does not exist, so the constructor
    // returns early and both paths stay empty.
    ScopedVariable tmpdir("TMPDIR", base.File("missing"));
    ScopedTempDir nowhere("inner");
    EXPECT_EQ(nowhere.path(), "");
    EXPECT_TRUE(nowhere.fsPath().empty());
  }
  // The constructor must not create the missing parent on its own.
  EXPECT_FALSE(fs::exists(base.File("missing")));
}

// What becomes of a populated folder at destruction, by ORV_KEEP_TEMP.
struct KeepCase {
  std::optional<std::string> keepTemp;  // nullopt: not set
  bool kept;
};

class ScopedTempDirKeepTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(ScopedTempDirKeepTest, RemovesEverythingInsideUnlessAskedToKeepIt) {
  const KeepCase& c = GetParam();
  // Made outside the block with the changed variable, so its own removal does not follow the
  // case's ORV_KEEP_TEMP.
  ScopedTempDir outside("orv-tempdir-outside");
  ASSERT_FALSE(outside.path().empty());
  std::ofstream(outside.File("survivor.txt")) << "kept";

  // Copied out of the block, since dir is gone when the checks run.
  std::string path;
  ::testing::internal::CaptureStderr();
  {
    // Must come before dir: locals are destroyed in reverse order, and dir's destructor reads
    // ORV_KEEP_TEMP.
    ScopedVariable keep("ORV_KEEP_TEMP", c.keepTemp);
    ScopedTempDir dir("orv-tempdir-keep");
    path = dir.path();
    ASSERT_FALSE(path.empty());
    Populate(path, outside.fsPath());
  }
  const std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(fs::exists(path), c.kept);
  EXPECT_TRUE(fs::exists(outside.File("survivor.txt"))) << "a link inside was followed";
  if (c.kept) {
    EXPECT_EQ(said, "temporary folder kept: " + path + "\n");
    EXPECT_TRUE(fs::exists(path + "/sub/deeper/b.txt"));
    std::error_code ec;
    // Nothing else removes a kept folder, so the test does it once the checks are done.
    fs::remove_all(path, ec);
  } else {
    EXPECT_EQ(said, "");
  }
}

// Unset and empty are separate cases, and "10" shows that the whole value is compared, not just
// its first character.
INSTANTIATE_TEST_SUITE_P(Values, ScopedTempDirKeepTest,
                         ::testing::Values(KeepCase{std::nullopt, false},  //
                                           KeepCase{"1", true},            //
                                           KeepCase{"0", false},           //
                                           KeepCase{"", false},            //
                                           KeepCase{"yes", false},         // only "1" keeps
                                           KeepCase{"10", false}));

TEST(ScopedTempDirTest, AMoveHandsTheFolderOnAndAnAssignmentRemovesTheOldOne) {
  ScopedTempDir first("orv-tempdir-move");
  ASSERT_FALSE(first.path().empty());
  const std::string firstPath = first.path();
  std::ofstream(first.File("f.txt")) << "f";

  ScopedTempDir moved(std::move(first));
  EXPECT_EQ(first.path(), "");  // the moved-from object owns nothing
  EXPECT_TRUE(first.fsPath().empty());
  EXPECT_EQ(moved.path(), firstPath);
  { ScopedTempDir gone(std::move(moved)); }
  // gone took the folder from moved and was destroyed at its closing brace; moved is empty by then
  // and removes nothing later.
  EXPECT_FALSE(fs::exists(firstPath)) << "the last owner removes the folder";

  ScopedTempDir target("orv-tempdir-move");
  ScopedTempDir source("orv-tempdir-move");
  ASSERT_FALSE(target.path().empty());
  ASSERT_FALSE(source.path().empty());
  // Both paths are saved first, because the assignment replaces target's and empties source's.
  const std::string targetPath = target.path();
  const std::string sourcePath = source.path();
  target = std::move(source);
  EXPECT_FALSE(fs::exists(targetPath)) << "the folder owned before the assignment is removed";
  EXPECT_EQ(target.path(), sourcePath);
  EXPECT_TRUE(fs::is_directory(sourcePath));
  EXPECT_EQ(source.path(), "");
}

TEST(ScopedTempDirTest, ReleaseLeavesTheFolderToTheCaller) {
  std::string released;
  {
    ScopedTempDir dir("orv-tempdir-release");
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.path();
    // Release empties the object's path, so the destructor at the end of the block finds nothing
    // to remove.
    released = dir.Release();
    EXPECT_EQ(released, path);
    EXPECT_EQ(dir.path(), "");
  }
  // Checked after the block, when the destructor has already run.
  EXPECT_TRUE(fs::is_directory(released));
  std::error_code ec;
  fs::remove_all(released, ec);
}

}  // namespace
}  // namespace orv::testing
