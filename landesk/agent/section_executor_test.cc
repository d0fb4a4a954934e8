// The section executor on a managed system in a temporary prefix: every
// fixture of testdata/ (command file, tree, answer byte for byte, what holds
// afterwards), then what the fixtures do not show: several sections in one
// file, waits, relative paths, the platform's failures and the query's and
// execution's corners.
#include "landesk/agent/section_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "landesk/agent/agent_test_util.h"
#include "platform/env_fake.h"
#include "platform/paths.h"

namespace orv::agent {
namespace {

namespace p = platform;
using testing::ReadText;
using testing::TestSystem;

const std::string kTestdata = ORV_AGENT_TESTDATA_DIR;

// The same disk on every machine, so that file-system answers can be fixtures.
class FixedDiskEnv : public p::FakeEnv {
 public:
  p::FsResult GetDiskSpace(const std::string& path, p::DiskSpace* out) override {
    p::FsResult r = p::FakeEnv::GetDiskSpace(path, out);
    if (!r.ok()) return r;
    out->totalBytes = 1073741824;
    out->freeBytes = 536870912;
    out->maxNameLength = 255;
    return r;
  }
};

// The executor with its waits recorded instead of waited.
class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(system_.prefix().empty()); }

  std::string Run(const std::string& commandFile) {
    ExecutorHooks hooks;
    hooks.sleep = [this](std::chrono::seconds d) { slept_.push_back(d.count()); };
    return ExecuteCommandFile(commandFile, hooks);
  }

  FixedDiskEnv env_;
  p::ScopedCurrentEnv useEnv_{&env_};
  TestSystem system_;
  std::vector<long> slept_;
};

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kTestdata, ec))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FixtureTest : public ExecutorTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(FixtureTest, AnswerAsWrittenInTheFixture) {
  const std::string dir = kTestdata + "/" + GetParam();
  const std::string expected = ReadText(dir + "/0000001A.A00");
  ASSERT_FALSE(expected.empty()) << dir;
  ASSERT_EQ(system_.Make(ReadText(dir + "/tree.txt")), "");
  EXPECT_EQ(Run(ReadText(dir + "/0000001A.Q00")), expected);
  EXPECT_EQ(system_.Check(ReadText(dir + "/after.txt")), "");
}

INSTANTIATE_TEST_SUITE_P(Testdata, FixtureTest, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(FixtureCasesTest, TheFixturesAreThere) {
  // A wrong folder would make the suite above empty, and so pass.
  const std::vector<std::string> names = CaseNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "query_folder"), names.end()) << kTestdata;
}

TEST_F(ExecutorTest, SectionsInOrderUnknownOnesAndWaitsWithoutBlocks) {
  const std::string answer = Run(
      "@ADD_DIR@\r\nC:\\A\r\n@END@\r\n"
      "@BOGUS@\r\nC:\\A\r\n@END@\r\n"
      "@DELAY@\r\n5\r\n@END@\r\n"
      "@PUT_FILE@\r\n\\\\FS1\\SYS\\FILEOPS\\FILES\\X.BIN\r\nC:\\X.BIN\r\n32\r\n2026-01-15T10:00:00.000+0000\r\n@END@\r\n"
      "@GET_FILE@\r\nC:\\X.BIN\r\n\\\\FS1\\SYS\\X.BIN\r\n@END@\r\n"
      "@DELETE_DIR@\r\nC:\\A\r\n@END@\r\n");
  EXPECT_EQ(answer,
            "@RC@\r\n0\r\n@END@\r\n"
            "@RC@\r\n2\r\n@END@\r\n"
            "@RC@\r\n2,0,                            \r\n@END@\r\n"
            "@RC@\r\n0\r\n@END@\r\n");
  EXPECT_EQ(slept_, std::vector<long>{5});
  EXPECT_FALSE(p::FsFileExists("C:\\A")) << "added, then deleted";
}

TEST_F(ExecutorTest, DelaySeconds) {
  struct Case {
    const char* value;
    std::vector<long> slept;
  } cases[] = {{"1\r\n", {1}},
               {"600\r\n", {600}},
               {"900\r\n", {600}},
               {"0\r\n", {}},
               {"-3\r\n", {}},
               {"5s\r\n", {}},
               {"; no value\r\n", {}},
               {"", {}}};
  for (const Case& c : cases) {
    slept_.clear();
    EXPECT_EQ(Run(std::string("@DELAY@\r\n") + c.value + "@END@\r\n"), "") << c.value;
    EXPECT_EQ(slept_, c.slept) << c.value;
  }
}

TEST(ResolveSystemPathTest, PathsAreTakenFromTheCurrentFolder) {
  struct Case {
    std::optional<std::string> value;
    const char* current;
    const char* path;
  } cases[] = {
      {"C:\\DATA\\X", "C:\\", "C:\\DATA\\X"},
      {"\\\\FS1\\SYS\\X", "C:\\", "\\\\FS1\\SYS\\X"},
      {"DATA\\X", "C:\\", "C:\\DATA\\X"},
      {"\\DATA", "C:\\", "C:\\DATA"},
      {"/DATA", "C:\\", "C:/DATA"},
      {"T.EXE", "D:\\WORK", "D:\\WORK\\T.EXE"},
      {"\\BIN\\T.EXE", "D:\\WORK\\", "D:\\BIN\\T.EXE"},
      {"\\X", "\\\\FS1\\SYS\\BIN\\", "\\\\FS1\\SYS\\X"},
      {"", "C:\\", ""},
      {std::nullopt, "C:\\", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveSystemPath(c.value, c.current), c.path) << c.value.value_or("(absent)") << " in " << c.current;
}

TEST_F(ExecutorTest, PlatformFailuresBecomeOrvCodes) {
  ASSERT_EQ(system_.Make("dir C:\\DATA\nfile C:\\DATA\\A.TXT 1\ndir C:\\DATA\\OLD\n"), "");
  env_.FailFsCall(p::FsOp::kCreateDirectory, "", 5);
  env_.FailFsCall(p::FsOp::kRemoveDirectory, "", 5);
  env_.FailFsCall(p::FsOp::kDelete, "", 5);
  env_.FailFsCall(p::FsOp::kFind, "", 5);
  EXPECT_EQ(Run("@ADD_DIR@\r\nC:\\DATA\\NEW\r\n@END@\r\n"
                "@DELETE_DIR@\r\nC:\\DATA\\OLD\r\n@END@\r\n"
                "@FILE_DELETE@\r\nC:\\DATA\\A.TXT\r\n@END@\r\n"
                "@INFO_QUERY@\r\nC:\\DATA\r\n@END@\r\n"),
            "@RC@\r\n24\r\n@END@\r\n@RC@\r\n24\r\n@END@\r\n@RC@\r\n24\r\n@END@\r\n@RC@\r\n24\r\n@END@\r\n")
      << "access denied on a file that is not read-only is 24, not 45";
  env_.FailFsCall(p::FsOp::kCreateDirectory, "", 112);
  EXPECT_EQ(Run("@ADD_DIR@\r\nC:\\DATA\\NEW\r\n@END@\r\n"), "@RC@\r\n2\r\n@END@\r\n") << "anything else";
}

TEST_F(ExecutorTest, QueryCorners) {
  ASSERT_EQ(system_.Make("dir C:\\DATA\ndir C:\\DATA\\EMPTY\nfile C:\\DATA\\A.TXT 3\n"), "");
  struct Case {
    const char* path;
    const char* answer;
  } cases[] = {
      {"C:\\DATA\\EMPTY", "@RC@\r\n0\r\n@END@\r\n"},
      {"C:\\DATA\\EMPTY\\", "@RC@\r\n0\r\n@END@\r\n"},
      {"C:\\DATA\\A.TXT\\", "@RC@\r\n22\r\n@END@\r\n"},
      {"C:\\NOPE\\", "@RC@\r\n22\r\n@END@\r\n"},
      {"C:\\NOPE\\*.*", "@RC@\r\n22\r\n@END@\r\n"},
      {"C:\\DATA\\*.DOC", "@RC@\r\n21\r\n@END@\r\n"},
      {"C:\\DATA\\?.TXT", "@RC@\r\n0\r\n35,3,2026-01-15T10:00:00.000+0000,A.TXT\r\n@END@\r\n"},
      {"DATA\\A.TXT", "@RC@\r\n0\r\n35,3,2026-01-15T10:00:00.000+0000,A.TXT\r\n@END@\r\n"},
      {"; Broker error. Directory path string is missing.", "@RC@\r\n50\r\n@END@\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(std::string("@INFO_QUERY@\r\n") + c.path + "\r\n@END@\r\n"), c.answer) << c.path;
}

TEST_F(ExecutorTest, ExecutionCorners) {
  ASSERT_EQ(system_.Make("dir C:\\TOOLS\nscript C:\\TOOLS\\EXIT5.EXE 5\ndir C:\\TOOLS\\SUB.EXE\n"
                         "file C:\\TOOLS\\PLAIN.EXE 10\n"),
            "");
  struct Case {
    const char* values;
    const char* answer;
  } cases[] = {
      {"C:\\TOOLS\r\nEXIT5.EXE\r\n", "@RC@\r\n0,5\r\n@END@\r\n"},         // from the working directory
      {"C:\\TOOLS\r\nexit5.exe\r\n", "@RC@\r\n0,5\r\n@END@\r\n"},         // any case
      {"C:\\TOOLS\r\nC:\\TOOLS\\SUB.EXE\r\n", "@RC@\r\n23,0\r\n@END@\r\n"},  // a folder
      {"C:\\TOOLS\r\nC:\\TOOLS\\PLAIN.EXE\r\n", "@RC@\r\n23,0\r\n@END@\r\n"},  // cannot be executed
      {"C:\\TOOLS\r\n; Broker error. Application string is missing.\r\n", "@RC@\r\n23,0\r\n@END@\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(std::string("@REMOTE@\r\n") + c.values + "@END@\r\n"), c.answer) << c.values;
}

TEST_F(ExecutorTest, NothingOutsideTheSystemsOwnDrives) {
  // Drive Z: of a prefix is the host's root: not a drive of the managed system.
  ASSERT_EQ(system_.Make("dir C:\\TOOLS\nscript C:\\TOOLS\\EXIT5.EXE 5\n"), "");
  const std::string host = ::testing::TempDir();
  struct Case {
    std::string section;
    const char* answer;
  } cases[] = {
      {"@ADD_DIR@\r\nZ:" + host + "orv-agent-x\r\n", "@RC@\r\n50\r\n@END@\r\n"},
      {"@INFO_QUERY@\r\nZ:\\\r\n", "@RC@\r\n50\r\n@END@\r\n"},
      {"@FILE_DELETE@\r\nZ:\\etc\\hostname\r\n", "@RC@\r\n50\r\n@END@\r\n"},
      {"@DELETE_DIR@\r\nz:\\tmp\r\n", "@RC@\r\n50\r\n@END@\r\n"},
      {"@REMOTE@\r\nC:\\TOOLS\r\nZ:\\bin\\true\r\n", "@RC@\r\n23,0\r\n@END@\r\n"},
      {"@REMOTE@\r\nZ:\\tmp\r\nC:\\TOOLS\\EXIT5.EXE\r\n", "@RC@\r\n22,0\r\n@END@\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.section + "@END@\r\n"), c.answer) << c.section;
  EXPECT_FALSE(std::filesystem::exists(host + "orv-agent-x"));
}

TEST_F(ExecutorTest, FileSystemsOfEveryDriveInLetterOrder) {
  std::error_code ec;
  std::filesystem::create_directories(system_.prefix() + "/dosdevices/d:", ec);
  std::filesystem::create_directories(system_.prefix() + "/dosdevices/unc/fs1/sys", ec);
  const std::string c = "C:\\,\\,C_DRIVE,1073741824,536870912,255,6,NTFS\r\n";
  const std::string d = "D:\\,\\,D_DRIVE,1073741824,536870912,255,6,NTFS\r\n";
  EXPECT_EQ(Run("@GET_FILE_INFO@\r\n@END@\r\n"), "@RC@\r\n0\r\n" + c + d + "@END@\r\n")
      << "file servers are no drives";
  env_.FailFsCall(p::FsOp::kDiskSpace, "C:\\", 5);
  EXPECT_EQ(Run("@GET_FILE_INFO@\r\n@END@\r\n"), "@RC@\r\n0\r\n" + d + "@END@\r\n")
      << "a drive that cannot be read is left out";
}

}  // namespace
}  // namespace orv::agent
