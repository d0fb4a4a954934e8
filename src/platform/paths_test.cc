/*
 * Checks the mapping between Windows names and host paths, in both directions, on real folders and
 * links. The fixture builds a prefix in a temporary folder and names it in a fake environment,
 * which some tests then change to see the mapping follow. Most tests are tables whose expected
 * values are put together from the fixture's paths. The tree is built anew for each test, so a
 * test may add or rename folders freely.
 */
#include "platform/paths.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/env_fake.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

// Gives the tail of a Z: name: "/tmp/a" becomes "\tmp\a", and "Z:" in front completes it.
std::string Backslashed(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A prefix with real folders:
//   dosdevices/c:                      a folder with Dir/Sub/File.TXT
//   dosdevices/d:  -> elsewhere/ddrive with Data/x.bin
//   dosdevices/e:  -> elsewhere        (d:'s folder lies inside it)
//   dosdevices/unc/server1/share/dir/f.txt
//   dosdevices/unc/server1/linked -> elsewhere/shared
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    // Links in the temporary path are resolved up front, so that expected strings also match
    // results whose links have been followed.
    base_ = fs::canonical(tmp_.fsPath()).string();
    prefix_ = base_ + "/prefix";
    dos_ = prefix_ + "/dosdevices";
    elsewhere_ = base_ + "/elsewhere";
    env_.SetEnv("ORV_PREFIX", prefix_);

    fs::create_directories(dos_ + "/c:/Dir/Sub");
    Touch(dos_ + "/c:/Dir/Sub/File.TXT");
    fs::create_directories(elsewhere_ + "/ddrive/Data");
    Touch(elsewhere_ + "/ddrive/Data/x.bin");
    fs::create_directory_symlink(elsewhere_ + "/ddrive", dos_ + "/d:");
    fs::create_directory_symlink(elsewhere_, dos_ + "/e:");
    fs::create_directories(dos_ + "/unc/server1/share/dir");
    Touch(dos_ + "/unc/server1/share/dir/f.txt");
    fs::create_directories(elsewhere_ + "/shared");
    fs::create_directory_symlink(elsewhere_ + "/shared", dos_ + "/unc/server1/linked");
  }

  // The parent folder must exist already: the stream doesn't create it, and a failed open would go
  // unnoticed here.
  static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

  orv::testing::ScopedTempDir tmp_{"orv-paths"};
  // Declared before scoped_, which is given its address: members are built in this order and
  // destroyed in reverse, so the fake outlives its use.
  FakeEnv env_;
  ScopedCurrentEnv scoped_{&env_};
  std::string base_, prefix_, dos_, elsewhere_;
};

TEST_F(PathsTest, PrefixComesFromTheEnvironmentOrHome) {
  EXPECT_EQ(PrefixDir(), prefix_);
  // Trailing slashes are dropped, so paths built on the prefix hold no doubled separator.
  env_.SetEnv("ORV_PREFIX", prefix_ + "//");
  EXPECT_EQ(PrefixDir(), prefix_);
  env_.UnsetEnv("ORV_PREFIX");
  env_.SetEnv("HOME", "/home/someone");
  EXPECT_EQ(PrefixDir(), "/home/someone/.orv2ld");
  // A variable that is set but empty counts as not set and falls back to the home folder.
  env_.SetEnv("ORV_PREFIX", "");
  EXPECT_EQ(PrefixDir(), "/home/someone/.orv2ld");
}

TEST_F(PathsTest, RunDirIsCreatedWithTheWholePrefix) {
  // Not even the parent "new" exists, so one call has to create three levels: new, prefix and run.
  const std::string fresh = base_ + "/new/prefix";
  env_.SetEnv("ORV_PREFIX", fresh);
  EXPECT_EQ(RunDir(), fresh + "/run");
  EXPECT_TRUE(fs::is_directory(fresh + "/run"));
  EXPECT_EQ(RunDir(), fresh + "/run");  // already there
}

TEST_F(PathsTest, RecognisesWindowsNames) {
  // A drive name needs a letter and a colon, with nothing required after them. The other form must
  // begin with a backslash, while its second separator may be either kind, so "\/srv/share" counts
  // and "\x" doesn't.
  const struct {
    const char* name;
    bool windows;
  } cases[] = {
      {"C:\\x", true}, {"c:/x", true},       {"C:", true},         {"\\\\srv\\share", true}, {"\\/srv/share", true},
      {"/opt/x", false}, {"relative\\x", false}, {"\\x", false}, {"1:\\x", false},         {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWindowsPath(c.name), c.windows) << c.name;
}

TEST_F(PathsTest, MapsWindowsNamesToHostPaths) {
  const std::string c = dos_ + "/c:";
  const std::string unc = dos_ + "/unc";
  // The first folder of the temporary path ("tmp"), which a Z: case spells in capitals.
  const std::string tmpFirst = std::next(fs::path(base_).begin())->string();
  // Existing components take the spelling on disk, while missing ones keep their own, as in
  // "Missing/NEW.txt"; only a missing drive, server or share is put in lower case. Surplus ".."
  // stops at the root: "C:\Dir\..\..\..\Dir" is back at the drive after the first, and a UNC name
  // can't climb above its share. Links aren't resolved, so D: names stay under "dosdevices/d:".
  const struct {
    std::string windows;
    std::string host;
  } cases[] = {
      {"C:\\Dir\\Sub\\File.TXT", c + "/Dir/Sub/File.TXT"},
      {"c:\\dir\\SUB\\file.txt", c + "/Dir/Sub/File.TXT"},
      {"C:/Dir/Sub/File.TXT", c + "/Dir/Sub/File.TXT"},
      {"C:\\Dir\\\\Sub\\", c + "/Dir/Sub"},
      {"C:\\DIR\\Missing\\NEW.txt", c + "/Dir/Missing/NEW.txt"},
      {"C:\\.\\Dir\\.\\Sub\\..\\Sub", c + "/Dir/Sub"},
      {"C:\\Dir\\..\\..\\..\\Dir", c + "/Dir"},
      {"C:\\", c},
      {"C:", c},
      {"C:Dir", c + "/Dir"},
      {"D:\\DATA\\X.BIN", dos_ + "/d:/Data/x.bin"},
      {"F:\\Any\\Thing", dos_ + "/f:/Any/Thing"},
      {"\\\\SERVER1\\Share\\DIR\\F.TXT", unc + "/server1/share/dir/f.txt"},
      {"\\\\Server1\\LINKED\\Sub", unc + "/server1/linked/Sub"},
      {"\\\\NewServer\\NewShare\\Sub\\File", unc + "/newserver/newshare/Sub/File"},
      {"\\\\server1\\share\\..\\..\\dir", unc + "/server1/share/dir"},
      {"\\\\server1", unc + "/server1"},
      {"Z:\\", "/"},
      {"Z:\\..", "/"},
      {"z:/" + Upper(tmpFirst), "/" + tmpFirst},
      {"Z:" + Backslashed(base_) + "\\PREFIX\\DosDevices\\C:\\dir", c + "/Dir"},
      {"/already/a/host/path", "/already/a/host/path"},
      {"relative\\name", "relative\\name"},
  };
  for (const auto& tc : cases) EXPECT_EQ(ToHostPath(tc.windows), tc.host) << tc.windows;
}

// Every drive of the prefix is the machine's own, whether its folder is there
// or not; Z: is the host's root and no drive of the machine.
TEST_F(PathsTest, OwnDrivesAreThePrefixsButZ) {
  for (char letter : {'C', 'c', 'd', 'E', 'F', 'y'}) EXPECT_TRUE(IsOwnDrive(letter)) << letter;
  // Besides Z: in either case, characters that aren't letters must be turned down, the NUL
  // character included.
  for (char letter : {'Z', 'z', '1', ':', '\0'}) EXPECT_FALSE(IsOwnDrive(letter)) << letter;
  env_.SetEnv("ORV_PREFIX", prefix_ + "//");
  EXPECT_TRUE(IsOwnDrive('C')) << "the prefix named with a trailing slash";
}

// A managed system is a prefix of its own: its names map inside it, found
// ignoring case there, whatever ORV_PREFIX says.
TEST_F(PathsTest, MapsInsideAnotherPrefix) {
  const std::string other = base_ + "/systems/WS01";
  const std::string odos = other + "/dosdevices";
  fs::create_directories(odos + "/c:/Program Files/Agent");
  fs::create_directories(odos + "/unc/fs1/sys");
  // ORV_PREFIX still names the fixture's prefix, so a lookup in the wrong one would show. "D:\x"
  // must give the plain "d:" folder of the other prefix, although only the fixture's has a D:
  // drive.
  const struct {
    std::string windows;
    std::string host;
  } cases[] = {
      {"C:\\PROGRAM FILES\\agent\\Agent.exe", odos + "/c:/Program Files/Agent/Agent.exe"},
      {"c:\\program files\\..\\Dir", odos + "/c:/Dir"},  // not C:\Dir of ORV_PREFIX
      {"\\\\FS1\\SYS\\Tran", odos + "/unc/fs1/sys/Tran"},
      {"D:\\x", odos + "/d:/x"},
      {"Z:\\usr", "/usr"},
      {"/a/host/path", "/a/host/path"},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(ToHostPathIn(other, tc.windows), tc.host) << tc.windows;
    // Trailing slashes on the prefix must not reach the result.
    EXPECT_EQ(ToHostPathIn(other + "//", tc.windows), tc.host) << tc.windows;
  }
  // ToHostPath is the same mapping in ORV_PREFIX.
  EXPECT_EQ(ToHostPathIn(prefix_, "c:\\dir\\SUB\\file.txt"), ToHostPath("c:\\dir\\SUB\\file.txt"));
}

TEST_F(PathsTest, CaseBlindLookupTakesTheSmallestNameWhenSeveralMatch) {
  // The three names differ only in case, so this needs a host file system that tells them apart.
  fs::create_directories(dos_ + "/c:/ab");
  fs::create_directories(dos_ + "/c:/AB");
  fs::create_directories(dos_ + "/c:/aB");
  // "Ab" has no exact match. Capitals come before small letters in byte order, so of "AB", "aB"
  // and "ab" the first is taken.
  EXPECT_EQ(ToHostPath("C:\\Ab"), dos_ + "/c:/AB");
  EXPECT_EQ(ToHostPath("C:\\ab"), dos_ + "/c:/ab");  // the exact name first
  EXPECT_EQ(FindEntryIgnoringCase(dos_ + "/c:", "AB"), "AB");
  EXPECT_EQ(FindEntryIgnoringCase(dos_ + "/c:", "Ab"), "AB");
  EXPECT_EQ(FindEntryIgnoringCase(dos_ + "/c:", "nothing"), "");
  // A folder that can't be listed gives the same empty answer as a name without a match.
  EXPECT_EQ(FindEntryIgnoringCase(dos_ + "/nowhere", "x"), "");
}

TEST_F(PathsTest, DriveFolderIsFoundIgnoringCase) {
  fs::rename(dos_ + "/c:", dos_ + "/C:");
  // The result carries the drive folder's spelling on disk, "C:", not the letter case of the
  // request.
  EXPECT_EQ(ToHostPath("c:\\dir"), dos_ + "/C:/Dir");
  EXPECT_EQ(ToWindowsPath(dos_ + "/C:/Dir"), "C:\\Dir");
}

TEST_F(PathsTest, MapsHostPathsToWindowsNames) {
  // A host path may lie in several drive folders at once: elsewhere/ddrive/Data is inside E: and
  // also inside D:, whose folder is deeper, while elsewhere/other is left to E:. The same rule
  // gives elsewhere/shared to the linked share. A drive's root keeps its backslash, "C:\", but a
  // share's root has none. Parts that don't exist yet, such as "new/file", are carried over as
  // they stand.
  const struct {
    std::string host;
    std::string windows;
  } cases[] = {
      {dos_ + "/c:/Dir/Sub/File.TXT", "C:\\Dir\\Sub\\File.TXT"},
      {dos_ + "/c:", "C:\\"},
      {dos_ + "/c:/", "C:\\"},
      {dos_ + "/c:/Dir/../Dir/./new", "C:\\Dir\\new"},
      {dos_ + "/d:/Data/x.bin", "D:\\Data\\x.bin"},
      // Through the links: the deepest drive folder wins.
      {elsewhere_ + "/ddrive/Data/x.bin", "D:\\Data\\x.bin"},
      {elsewhere_ + "/ddrive/Data/new/file", "D:\\Data\\new\\file"},
      {elsewhere_ + "/other", "E:\\other"},
      {elsewhere_, "E:\\"},
      {dos_ + "/unc/server1/share/dir/f.txt", "\\\\server1\\share\\dir\\f.txt"},
      {dos_ + "/unc/server1/share", "\\\\server1\\share"},
      {elsewhere_ + "/shared/a/b", "\\\\server1\\linked\\a\\b"},
      {"/usr/bin/env", "Z:\\usr\\bin\\env"},
      {"/", "Z:\\"},
      {base_ + "/outside", "Z:" + Backslashed(base_) + "\\outside"},
  };
  for (const auto& tc : cases) EXPECT_EQ(ToWindowsPath(tc.host), tc.windows) << tc.host;
}

TEST_F(PathsTest, NamesSurviveTheRoundTrip) {
  // These names already use the spelling on disk. "C:\dir" would come back as "C:\Dir", so a name
  // in another letter case doesn't belong in this list.
  for (const std::string windows : {"C:\\Dir\\Sub\\File.TXT", "D:\\Data\\x.bin", "\\\\server1\\share\\dir\\f.txt",
                                    "\\\\server1\\linked\\new", "Z:\\usr\\bin"}) {
    EXPECT_EQ(ToWindowsPath(ToHostPath(windows)), windows);
  }
}

}  // namespace
}  // namespace orv::platform
