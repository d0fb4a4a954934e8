#include "broker/tool/data_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/process.h"
#include "platform/testdata/scoped_prefix.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::broker::tool {
namespace {

namespace fs = std::filesystem;

const char kKey[] = "[HKEY_LOCAL_MACHINE\\Software\\Drevik\\ORV2LD Provider]\n";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(DataFileDirectoryTest, IsTheFileOpsDirectorysXferTemp) {
  platform::testing::ScopedPrefix prefix;
  ASSERT_FALSE(prefix.dir().empty());
  const struct {
    const char* registry;
    const char* directory;  // nullptr: not found
  } cases[] = {
      {"\"FileOps Directory\"=\"\\\\\\\\FS1\\\\SYS\\\\FILEOPS\\\\\"\n", "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\"},
      {"\"FileOps Directory\"=\"C:\\\\Orv2Ld\\\\FileOps\"\n", "C:\\Orv2Ld\\FileOps\\xferTemp\\"},
      {"\"FileOps Directory\"=dword:00000001\n", nullptr},
      {"\"FileOps Directory\"=\"\"\n", nullptr},
      {"\"Database Directory\"=\"C:\\\\DB\\\\\"\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.registry);
    ASSERT_TRUE(prefix.WriteRegistry(std::string(kKey) + c.registry));
    std::string dir;
    const Status s = FindDataFileDirectory(&dir);
    if (c.directory) {
      EXPECT_TRUE(s.ok()) << s.ToString();
      EXPECT_EQ(dir, c.directory);
    } else {
      EXPECT_EQ(s.code(), Status::kNotFound);
      EXPECT_NE(s.message().find("FileOps Directory"), std::string::npos) << s.message();
    }
  }
  // No provider key at all, and no registry.
  ASSERT_TRUE(prefix.WriteRegistry("[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"X\"=\"Y\"\n"));
  std::string dir;
  EXPECT_EQ(FindDataFileDirectory(&dir).code(), Status::kNotFound);
  fs::remove(prefix.dir() + "/system.reg");
  EXPECT_EQ(FindDataFileDirectory(&dir).code(), Status::kNotFound);
}

TEST(LocalCopyNameTest, IsTheSystemsNameOrItsStem) {
  EXPECT_EQ(StemOf(0x1A), "0000001A");
  EXPECT_EQ(StemOf(0xFFFFFFFF), "FFFFFFFF");
  const struct {
    const char* name;
    uint32_t id;
    const char* local;
  } cases[] = {{"ADMIN-PC", 2, "ADMIN-PC"}, {"", 0x1A, "0000001A"},     {".", 3, "00000003"},
               {"..", 4, "00000004"},       {"A/B", 5, "A_B"},           {"PC\n7", 7, "PC_7"},
               {"PC 7", 7, "PC 7"}};
  for (const auto& c : cases) EXPECT_EQ(LocalCopyName(c.name, c.id), c.local) << c.name;
}

// A prefix whose primary server has its file-operations directory, and a
// folder of local files beside it.
class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(prefix_.dir().empty());
    ASSERT_FALSE(local_.path().empty());
    fs::create_directories(fileOps_);
  }
  std::string Local(const std::string& name, const std::string& text) {
    Write(local_.File(name), text);
    return local_.File(name);
  }

  platform::testing::ScopedPrefix prefix_;
  orv::testing::ScopedTempDir local_{"orv-local"};
  const std::string fileOps_ = prefix_.dir() + "/dosdevices/unc/fs1/sys/FILEOPS";
  const std::string xfer_ = fileOps_ + "/xferTemp";
  const std::string dir_ = "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\";
};

TEST_F(DataFilesTest, PlacedFilesGoByTheirNamesAndAreRemovedAtTheEnd) {
  const std::string a = Local("a.txt", "alpha\n");
  const std::string b = Local("b.txt", "beta\n");
  ::chmod(b.c_str(), 0444);
  // A leftover of an earlier put, read-only, gives way to the new file.
  Write(xfer_ + "/B.TXT", "old");
  ::chmod((xfer_ + "/B.TXT").c_str(), 0444);
  {
    DataFiles data(dir_);
    std::string placed;
    ASSERT_TRUE(data.Place(a, "a.txt", &placed).ok());
    EXPECT_EQ(placed, dir_ + "a.txt");
    EXPECT_EQ(Read(xfer_ + "/a.txt"), "alpha\n");
    // Names are found as Windows finds them: B.TXT is the b.txt placed now.
    const Status s = data.Place(b, "b.txt", &placed);
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(Read(xfer_ + "/B.TXT") + Read(xfer_ + "/b.txt"), "beta\n");
    // Writable, though the local file is not: the provider's copies of it on
    // other servers must be removable.
    EXPECT_NE(fs::status(xfer_ + "/B.TXT").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(data.RemoveAll().ok(), true);
    EXPECT_FALSE(fs::exists(xfer_ + "/a.txt"));
    EXPECT_TRUE(fs::is_empty(xfer_));
    // The directory stays: the provider uses it too.
    ASSERT_TRUE(data.Place(a, "a.txt", &placed).ok());
  }
  EXPECT_FALSE(fs::exists(xfer_ + "/a.txt"));  // the end of the object removed it

  {
    DataFiles kept(dir_);
    std::string placed;
    ASSERT_TRUE(kept.Place(a, "a.txt", &placed).ok());
    kept.Keep();
  }
  EXPECT_EQ(Read(xfer_ + "/a.txt"), "alpha\n");
}

TEST_F(DataFilesTest, PlacingFailsWithTheReason) {
  DataFiles data(dir_);
  std::string placed;
  Status s = data.Place(local_.File("missing.txt"), "missing.txt", &placed);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("missing.txt"), std::string::npos) << s.message();

  // Without the file-operations directory there is no data-file directory to make.
  DataFiles elsewhere("\\\\FS9\\SYS\\FILEOPS\\xferTemp\\");
  s = elsewhere.Place(Local("a.txt", "a"), "a.txt", &placed);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("cannot make the data-file directory \\\\FS9\\SYS\\FILEOPS\\xferTemp\\"),
            std::string::npos)
      << s.message();
}

TEST_F(DataFilesTest, FetchFoldersAreFreshAndGoWithWhatWasFetched) {
  const std::string stem = "GET-" + std::to_string(platform::CurrentProcessId()) + "-";
  // A folder of this process's name from before is not taken again.
  fs::create_directories(xfer_ + "/" + stem + "1");
  std::string first, second;
  {
    DataFiles data(dir_);
    ASSERT_TRUE(data.MakeFetchFolder(&first).ok());
    ASSERT_TRUE(data.MakeFetchFolder(&second).ok());
    EXPECT_EQ(first, dir_ + stem + "2");
    EXPECT_EQ(second, dir_ + stem + "3");

    // What the provider fetched, copied out with its bytes and its time.
    Write(xfer_ + "/" + stem + "2/0000001A", "fetched\n");
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(xfer_ + "/" + stem + "2/0000001A", stamp);
    const std::string out = local_.File("PC-7");
    Write(out, "an older copy");
    ASSERT_TRUE(data.CopyOut(first + "\\0000001A", out).ok());
    EXPECT_EQ(Read(out), "fetched\n");
    EXPECT_EQ(fs::last_write_time(out), stamp);

    const Status s = data.CopyOut(first + "\\00000002", local_.File("none"));
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("00000002"), std::string::npos) << s.message();
    EXPECT_FALSE(fs::exists(local_.File("none")));

    EXPECT_TRUE(data.RemoveAll().ok());
    EXPECT_FALSE(fs::exists(xfer_ + "/" + stem + "2"));
    EXPECT_FALSE(fs::exists(xfer_ + "/" + stem + "3"));
  }
  EXPECT_TRUE(fs::exists(xfer_ + "/" + stem + "1"));  // not this object's
}

}  // namespace
}  // namespace orv::broker::tool
