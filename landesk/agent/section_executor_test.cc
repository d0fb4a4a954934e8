// The section executor on a managed system in a temporary prefix: every
// fixture of testdata/ (command file, tree, answer byte for byte, what holds
// afterwards), then what the fixtures do not show: several sections in one
// file, waits, relative paths, the platform's failures, the query's and
// execution's corners, and the copies of put and get (time stamps,
// attributes, failures that leave the target as it was, a file of megabytes).
#include "landesk/agent/section_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "landesk/agent/agent_test_util.h"
#include "platform/clock.h"
#include "platform/env_fake.h"
#include "platform/paths.h"

namespace orv::agent {
namespace {

namespace p = platform;
using testing::ReadText;
using testing::TestSystem;

// The macro has to be defined when this file is compiled. Each folder directly below this one is a
// fixture case.
const std::string kTestdata = ORV_AGENT_TESTDATA_DIR;

// The same disk on every machine, so that file-system answers can be fixtures.
class FixedDiskEnv : public p::FakeEnv {
 public:
  // The fake is asked first, so a failure set with FailFsCall still comes through. Only the
  // numbers of a successful answer are replaced.
  p::FsResult GetDiskSpace(const std::string& path, p::DiskSpace* out) override {
    p::FsResult r = p::FakeEnv::GetDiskSpace(path, out);
    if (!r.ok()) return r;
    // These three values reappear in the expected volume lines, so a change here changes those
    // lines and the fixtures that list drives.
    out->totalBytes = 1073741824;
    out->freeBytes = 536870912;
    out->maxNameLength = 255;
    return r;
  }
};

// The executor with its waits recorded instead of waited.
class ExecutorTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no section is carried out
  // without a prefix.
  void SetUp() override { ASSERT_FALSE(system_.prefix().empty()); }

  // Takes the whole path from text to answer: the text is read into sections, they are executed in
  // order, and their blocks come back as one string.
  std::string Run(const std::string& commandFile) {
    ExecutorHooks hooks;
    // The wait is noted in whole seconds and returns at once. Capturing `this` is enough because
    // the hook is used only during the call below.
    hooks.sleep = [this](std::chrono::seconds d) { slept_.push_back(d.count()); };
    return ExecuteCommandFile(commandFile, hooks);
  }

  // The order of these members matters: useEnv_ holds a pointer to env_, and members are built
  // from top to bottom and destroyed in reverse, so the pointer stays valid as long as useEnv_
  // lives.
  FixedDiskEnv env_;
  p::ScopedCurrentEnv useEnv_{&env_};
  TestSystem system_;
  std::vector<long> slept_;
};

// With an error code the directory iterator does not throw: a folder that cannot be opened gives
// an empty list, which TheFixturesAreThere turns into a failure.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kTestdata, ec))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order; sorting keeps the order of the cases the same on each
  // machine.
  std::sort(names.begin(), names.end());
  return names;
}

class FixtureTest : public ExecutorTest, public ::testing::WithParamInterface<std::string> {};

// One case is four files: tree.txt is built first, 0000001A.Q00 is executed on it, and the answer
// is compared with 0000001A.A00 before after.txt is checked against what the run left behind.
TEST_P(FixtureTest, AnswerAsWrittenInTheFixture) {
  const std::string dir = kTestdata + "/" + GetParam();
  const std::string expected = ReadText(dir + "/0000001A.A00");
  // An empty expected text would match an executor that answers nothing, so the case stops here.
  ASSERT_FALSE(expected.empty()) << dir;
  // Make and Check report trouble as text, so an empty string means success and anything else is
  // shown in the failure message.
  ASSERT_EQ(system_.Make(ReadText(dir + "/tree.txt")), "");
  EXPECT_EQ(Run(ReadText(dir + "/0000001A.Q00")), expected);
  EXPECT_EQ(system_.Check(ReadText(dir + "/after.txt")), "");
}

// The folder name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Testdata, FixtureTest, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(FixtureCasesTest, TheFixturesAreThere) {
  // A wrong folder would make the suite above empty, and so pass.
  const std::vector<std::string> names = CaseNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "query_folder"), names.end()) << kTestdata;
}

TEST_F(ExecutorTest, SectionsInOrderUnknownOnesAndWaitsWithoutBlocks) {
  // Six sections give four blocks, since the unknown keyword and the delay write none. The two
  // failed copies do not stop the run: the last section still finds and removes the folder the
  // first one made.
  const std::string answer = Run(
      "@ADD_DIR@\r\nC:\\A\r\n@END@\r\n"
      "@BOGUS@\r\nC:\\A\r\n@END@\r\n"
      "@DELAY@\r\n5\r\n@END@\r\n"
      "@PUT_FILE@\r\n\\\\FS1\\SYS\\FILEOPS\\FILES\\X.BIN\r\nC:\\X.BIN\r\n32\r\n2026-01-15T10:00:00.000+0000\r\n@END@\r\n"
      "@GET_FILE@\r\nC:\\X.BIN\r\n\\\\FS1\\SYS\\X.BIN\r\n@END@\r\n"
      "@DELETE_DIR@\r\nC:\\A\r\n@END@\r\n");
  EXPECT_EQ(answer,
            "@RC@\r\n0\r\n@END@\r\n"
            "@RC@\r\n21\r\n@END@\r\n"                                 // no data file
            "@RC@\r\n21,0,                            \r\n@END@\r\n"  // no source
            "@RC@\r\n0\r\n@END@\r\n");
  EXPECT_EQ(slept_, std::vector<long>{5});
  EXPECT_FALSE(p::FsFileExists("C:\\A")) << "added, then deleted";
}

TEST_F(ExecutorTest, DelaySeconds) {
  // 900 is cut to kMaxDelaySeconds. "-3" and "5s" are refused because the whole text must read as
  // an unsigned number, and a comment line or a section without lines gives no value. In these
  // cases, and for 0, the hook is not called at all.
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
    // The list grows with each run, so it is emptied before the next case.
    slept_.clear();
    // A delay has no block even when its value cannot be used, so the answer is empty in each
    // case.
    EXPECT_EQ(Run(std::string("@DELAY@\r\n") + c.value + "@END@\r\n"), "") << c.value;
    EXPECT_EQ(slept_, c.slept) << c.value;
  }
}

TEST(ResolveSystemPathTest, PathsAreTakenFromTheCurrentFolder) {
  // A path that begins with a separator keeps only the root of the current folder: "C:" or "D:"
  // for a drive, and "\\FS1\SYS" for a server, where the scan stops at the second separator after
  // the leading two. The given separator is kept, so "/DATA" becomes "C:/DATA". A plain name is
  // joined with a backslash only when the folder does not end in one.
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
  // The code 5 is Win32's access denied. Each of the four sections below meets it in a different
  // platform call, and each must answer 24.
  env_.FailFsCall(p::FsOp::kCreateDirectory, "", 5);
  env_.FailFsCall(p::FsOp::kRemoveDirectory, "", 5);
  // On access denied the delete reads the file's attributes to choose between 24 and 45. A.TXT is
  // writable, so the choice falls on 24.
  env_.FailFsCall(p::FsOp::kDelete, "", 5);
  env_.FailFsCall(p::FsOp::kFind, "", 5);
  EXPECT_EQ(Run("@ADD_DIR@\r\nC:\\DATA\\NEW\r\n@END@\r\n"
                "@DELETE_DIR@\r\nC:\\DATA\\OLD\r\n@END@\r\n"
                "@FILE_DELETE@\r\nC:\\DATA\\A.TXT\r\n@END@\r\n"
                "@INFO_QUERY@\r\nC:\\DATA\r\n@END@\r\n"),
            "@RC@\r\n24\r\n@END@\r\n@RC@\r\n24\r\n@END@\r\n@RC@\r\n24\r\n@END@\r\n@RC@\r\n24\r\n@END@\r\n")
      << "access denied on a file that is not read-only is 24, not 45";
  // This takes over from the 5 set above for the same call. 112 has no Orv code of its own here
  // and ends as the general 2.
  env_.FailFsCall(p::FsOp::kCreateDirectory, "", 112);
  EXPECT_EQ(Run("@ADD_DIR@\r\nC:\\DATA\\NEW\r\n@END@\r\n"), "@RC@\r\n2\r\n@END@\r\n") << "anything else";
}

TEST_F(ExecutorTest, QueryCorners) {
  ASSERT_EQ(system_.Make("dir C:\\DATA\ndir C:\\DATA\\EMPTY\nfile C:\\DATA\\A.TXT 3\n"), "");
  // A trailing backslash asks for a folder, so a file named that way is 22, as is a missing
  // folder. A pattern is 22 when its folder is missing but 21 when the folder is there and nothing
  // matches. An empty folder is a success without lines. The relative path is taken from C:\, and
  // the comment line leaves no path, which is 50.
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
  // The number after the script is the exit status it ends with. PLAIN.EXE is an ordinary file of
  // 10 bytes, there to be found but not started.
  ASSERT_EQ(system_.Make("dir C:\\TOOLS\nscript C:\\TOOLS\\EXIT5.EXE 5\ndir C:\\TOOLS\\SUB.EXE\n"
                         "file C:\\TOOLS\\PLAIN.EXE 10\n"),
            "");
  // The 0 after 23 is only a filler, as no program ran. SUB.EXE is turned away before any start by
  // the folder check, while PLAIN.EXE passes the checks on its path and fails in RunProcess.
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
  // The name of the new folder is added straight to this path, which therefore has to end in a
  // slash.
  const std::string host = ::testing::TempDir();
  // OnThisSystem turns a path on a foreign drive into an empty one, in either case of the letter.
  // Most sections answer that with 50, but an execution has its own codes: 22 for the working
  // directory, which is looked at first, and 23 for the program.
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
  // This looks at the host directly, not through the prefix, because the folder would have been
  // made there.
  EXPECT_FALSE(std::filesystem::exists(host + "orv-agent-x"));
}

TEST_F(ExecutorTest, FileSystemsOfEveryDriveInLetterOrder) {
  std::error_code ec;
  // A directory named "d:" under dosdevices is enough to give the prefix a second drive. The unc
  // tree beside it must not show up as one.
  std::filesystem::create_directories(system_.prefix() + "/dosdevices/d:", ec);
  std::filesystem::create_directories(system_.prefix() + "/dosdevices/unc/fs1/sys", ec);
  // The two sizes and the 255 come from FixedDiskEnv, so the line is the same whatever disk the
  // test runs on.
  const std::string c = "C:\\,\\,C_DRIVE,1073741824,536870912,255,6,NTFS\r\n";
  const std::string d = "D:\\,\\,D_DRIVE,1073741824,536870912,255,6,NTFS\r\n";
  EXPECT_EQ(Run("@GET_FILE_INFO@\r\n@END@\r\n"), "@RC@\r\n0\r\n" + c + d + "@END@\r\n")
      << "file servers are no drives";
  env_.FailFsCall(p::FsOp::kDiskSpace, "C:\\", 5);
  EXPECT_EQ(Run("@GET_FILE_INFO@\r\n@END@\r\n"), "@RC@\r\n0\r\n" + d + "@END@\r\n")
      << "a drive that cannot be read is left out";
}

// Put and get between drive C: and the file server FS1: the data files lie in
// \\FS1\SYS\FILEOPS\xferTemp, the targets of puts in C:\APPS, those of gets in
// \\FS1\DATA.
class CopyTest : public ExecutorTest {
 protected:
  // It ends in a backslash so that a file name can be added directly.
  static constexpr const char* kTemp = "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\";

  // The base class goes first because it checks the prefix in which the shares and folders are
  // then made.
  void SetUp() override {
    ExecutorTest::SetUp();
    ASSERT_EQ(system_.Make("share \\\\FS1\\SYS\ndir \\\\FS1\\SYS\\FILEOPS\ndir \\\\FS1\\SYS\\FILEOPS\\xferTemp\n"
                           "share \\\\FS1\\DATA\ndir C:\\APPS\n"),
              "");
  }

  // Writes on the host side, past the platform layer. The stream is a temporary, so the file is
  // flushed and closed before the next statement reads it or sets its time; binary mode keeps CR,
  // LF and NUL as given.
  static void WriteBytes(const std::string& windowsPath, const std::string& bytes) {
    std::ofstream(p::ToHostPath(windowsPath), std::ios::binary | std::ios::trunc) << bytes;
  }
  // Read past the platform, which the copies are not allowed to do whole.
  static std::string ReadBytes(const std::string& windowsPath) {
    std::ifstream in(p::ToHostPath(windowsPath), std::ios::binary);
    // Stream buffer iterators hand over each byte, where formatted reading would skip white space.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // EXPECT is used because GoogleTest's ASSERT macros return without a value and so cannot stand
  // in a function that returns one. After a failure the returned data means nothing, but the test
  // has already failed.
  static p::FindData Data(const std::string& windowsPath) {
    p::FindData d;
    EXPECT_EQ(p::FsGetFileData(windowsPath, &d), p::kErrorSuccess) << windowsPath;
    return d;
  }
  static bool ReadOnly(const std::string& windowsPath) {
    return (Data(windowsPath).attributes & p::kFileAttributeReadOnly) != 0;
  }
  static p::TimePoint Utc(const char* text) {
    p::TimePoint t;
    EXPECT_TRUE(testing::ParseUtc(text, &t)) << text;
    return t;
  }
  // The part files a copy to `target` may have used.
  static std::vector<std::string> PartsLeft(const std::string& target) {
    // Every part name is the target with ".~" and a number added, so one pattern finds them all. A
    // find that does not succeed, as when nothing matches, leaves the list empty. The names come
    // back without their folder.
    std::vector<p::FindData> found;
    std::vector<std::string> names;
    if (p::FsFindFiles(target + ".~*", &found) == p::kErrorSuccess)
      for (const p::FindData& d : found) names.push_back(d.name);
    return names;
  }

  // The values stand in the order in which Put reads them by index: data file, target, attributes,
  // time stamp.
  static std::string PutSection(const std::string& data, const std::string& target, const std::string& attributes,
                                const std::string& stamp) {
    return "@PUT_FILE@\r\n" + data + "\r\n" + target + "\r\n" + attributes + "\r\n" + stamp + "\r\n@END@\r\n";
  }
  static std::string Code(uint32_t code) { return "@RC@\r\n" + std::to_string(code) + "\r\n@END@\r\n"; }
  // The answer to a get that failed: length 0 and 28 blanks, the width of a date-time string, so
  // the line keeps its three fields.
  static std::string NoGet(uint32_t code) {
    return "@RC@\r\n" + std::to_string(code) + ",0," + std::string(28, ' ') + "\r\n@END@\r\n";
  }
};

TEST_F(CopyTest, PutsAnsweredInOrderAroundADelay) {
  WriteBytes(std::string(kTemp) + "ONE.BIN", "one");
  // The length is given because a plain C string would end at the NUL: three letters, CR, LF, NUL
  // and 0xFF make 7.
  const std::string two("two\r\n\x00\xff", 7);  // bytes as they are, a NUL too
  WriteBytes(std::string(kTemp) + "TWO.BIN", two);
  // The put in the middle has no data file and answers 21, yet the one after it is still carried
  // out. Its attributes are 33, which lack the write bit that 35 has, so TWO.BIN ends read-only
  // and ONE.BIN does not.
  const std::string answer =
      Run(PutSection(std::string(kTemp) + "ONE.BIN", "C:\\APPS\\ONE.BIN", "35", "2026-03-01T08:30:00.000+0000") +
          "@DELAY@\r\n2\r\n@END@\r\n" +
          PutSection(std::string(kTemp) + "GONE.BIN", "C:\\APPS\\GONE.BIN", "35", "2026-03-01T08:30:00.000+0000") +
          PutSection(std::string(kTemp) + "TWO.BIN", "C:\\APPS\\TWO.BIN", "33", "2026-03-02T09:00:00.000+0000"));
  EXPECT_EQ(answer, Code(0) + Code(21) + Code(0));
  EXPECT_EQ(slept_, std::vector<long>{2});
  EXPECT_EQ(ReadBytes("C:\\APPS\\ONE.BIN"), "one");
  EXPECT_EQ(ReadBytes("C:\\APPS\\TWO.BIN"), two);
  EXPECT_FALSE(p::FsFileExists("C:\\APPS\\GONE.BIN"));
  EXPECT_FALSE(ReadOnly("C:\\APPS\\ONE.BIN"));
  EXPECT_TRUE(ReadOnly("C:\\APPS\\TWO.BIN"));
  // The time is set while the part is still writable and the read-only bit comes after it, so a
  // read-only copy has its stamp too.
  EXPECT_EQ(Data("C:\\APPS\\TWO.BIN").lastWrite, Utc("2026-03-02T09:00:00"));
}

TEST_F(CopyTest, PutGivesTheTimeStampAndAttributes) {
  // The data file's time differs from the stamp, so the time found on the copy shows which of the
  // two was used.
  const p::TimePoint dataTime = Utc("2025-06-01T12:00:00");
  const p::TimePoint stamp = Utc("2026-03-01T08:30:00");
  // The attribute bits add up: 33 is 1 + 32, read without write, and makes the copy read-only; 35
  // is 1 + 2 + 32 and leaves it writable. With -1 all 32 bits are set, write among them. The stamp
  // 09:30 +0100 is the same moment as 08:30 UTC.
  struct Case {
    const char* attributes;
    const char* stamp;  // nullptr: the section ends before it
    bool dataReadOnly;
    bool readOnly;
    p::TimePoint time;
  } cases[] = {
      {"33", "2026-03-01T08:30:00.000+0000", false, true, stamp},   // read, archive
      {"35", "2026-03-01T08:30:00.000+0000", false, false, stamp},  // read, write, archive
      {"1", "2026-03-01T08:30:00.000+0000", true, true, stamp},     // read alone
      {"35", "2026-03-01T08:30:00.000+0000", true, false, stamp},   // a read-only data file gets its time
      {"-1", "2026-03-01T08:30:00.000+0000", false, false, stamp},  // every bit: write too
      {"0", "2026-03-01T08:30:00.250+0000", true, false, stamp + std::chrono::milliseconds(250)},
      {"33", "2026-03-01T09:30:00.000+0100", false, true, stamp},   // written an hour east
      {"read-only", "2026-03-01T08:30:00.000+0000", true, false, stamp},  // not a number: 0
      {"", "2026-03-01T08:30:00.000+0000", false, false, stamp},
      {"33", "2026-02-30T08:30:00.000+0000", false, true, dataTime},  // no such day: the data file's time
      {"33", "                            ", false, true, dataTime},
      {"35", "; no time stamp", false, false, dataTime},
      {"35", nullptr, true, false, dataTime},
  };
  const std::string data = std::string(kTemp) + "DATA.BIN";
  const std::string target = "C:\\APPS\\DATA.BIN";
  for (const Case& c : cases) {
    const std::string what = std::string(c.attributes) + " " + (c.stamp ? c.stamp : "(no time stamp)");
    WriteBytes(data, "payload");
    // The time is set after the bytes, because writing them changes it, and before the read-only
    // bit, because a read-only file takes no time.
    ASSERT_EQ(p::FsSetLastWriteTime(data, dataTime), p::kErrorSuccess);
    ASSERT_EQ(p::FsSetFileAttributes(data, c.dataReadOnly ? p::kFileAttributeReadOnly : 0), p::kErrorSuccess);
    std::string section = "@PUT_FILE@\r\n" + data + "\r\n" + target + "\r\n" + c.attributes + "\r\n";
    // Without this line the section has three values, and reading the fourth gives an absent one,
    // just as a comment line does.
    if (c.stamp) section += std::string(c.stamp) + "\r\n";
    EXPECT_EQ(Run(section + "@END@\r\n"), Code(0)) << what;
    EXPECT_EQ(ReadBytes(target), "payload") << what;
    EXPECT_EQ(ReadOnly(target), c.readOnly) << what;
    EXPECT_EQ(Data(target).lastWrite, c.time) << what;
    EXPECT_EQ(PartsLeft(target), std::vector<std::string>{}) << what;
    // The next case overwrites the target; the data file is written again.
    ASSERT_EQ(p::FsSetFileAttributes(target, 0), p::kErrorSuccess);
    ASSERT_EQ(p::FsSetFileAttributes(data, 0), p::kErrorSuccess);
  }
}

TEST_F(CopyTest, PutRefusalsLeaveTheTargetAsItWas) {
  ASSERT_EQ(system_.Make("dir C:\\APPS\\SUB\n"
                         "text C:\\APPS\\LOCKED.TXT locked\n"
                         "text C:\\APPS\\OLD.TXT old\n"
                         "dir \\\\FS1\\SYS\\FILEOPS\\xferTemp\\FOLDER\n"),
            "");
  ASSERT_EQ(p::FsSetFileAttributes("C:\\APPS\\LOCKED.TXT", p::kFileAttributeReadOnly), p::kErrorSuccess);
  WriteBytes(std::string(kTemp) + "DATA.BIN", "new bytes");
  const std::string data = std::string(kTemp) + "DATA.BIN";
  const std::string stamp = "2026-03-01T08:30:00.000+0000";
  // The order of the checks decides the code. A path that is absent, empty or on a foreign drive
  // is 50 before any file is looked at. Then comes the source, 21 when missing or a folder, and
  // only then the target: 24 for a folder, 45 for a read-only file, 50 when its folder is missing.
  // The last case sends one empty value line, so it has no paths.
  struct Case {
    std::string values;
    uint32_t code;
  } cases[] = {
      {std::string(kTemp) + "GONE.BIN\r\nC:\\APPS\\OLD.TXT\r\n35\r\n" + stamp, 21},
      {"\\\\FS1\\SYS\\NOPE\\GONE.BIN\r\nC:\\APPS\\OLD.TXT\r\n35\r\n" + stamp, 21},  // the source's folder too
      {std::string(kTemp) + "FOLDER\r\nC:\\APPS\\OLD.TXT\r\n35\r\n" + stamp, 21},
      {data + "\r\nC:\\NOPE\\NEW.TXT\r\n35\r\n" + stamp, 50},
      {data + "\r\n\\\\FS1\\NOPE\\NEW.TXT\r\n35\r\n" + stamp, 50},
      {data + "\r\nC:\\APPS\\LOCKED.TXT\r\n35\r\n" + stamp, 45},
      {data + "\r\nc:\\apps\\locked.txt\r\n35\r\n" + stamp, 45},
      {data + "\r\nC:\\APPS\\SUB\r\n35\r\n" + stamp, 24},
      {"; Broker error. Missing source path string.\r\nC:\\APPS\\OLD.TXT\r\n35\r\n" + stamp, 50},
      {data + "\r\n; Broker error. Missing target path string.\r\n35\r\n" + stamp, 50},
      {data + "\r\nZ:\\tmp\\orv-put-target\r\n35\r\n" + stamp, 50},
      {"Z:\\etc\\hostname\r\nC:\\APPS\\OLD.TXT\r\n35\r\n" + stamp, 50},
      {"", 50},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run("@PUT_FILE@\r\n" + c.values + "\r\n@END@\r\n"), Code(c.code)) << c.values;
  // The "text" lines of the tree end the content with a line feed, hence the "\n" in both
  // comparisons.
  EXPECT_EQ(ReadBytes("C:\\APPS\\LOCKED.TXT"), "locked\n");
  EXPECT_TRUE(ReadOnly("C:\\APPS\\LOCKED.TXT"));
  EXPECT_EQ(ReadBytes("C:\\APPS\\OLD.TXT"), "old\n");
  EXPECT_TRUE(p::FsDirectoryExists("C:\\APPS\\SUB"));
  EXPECT_FALSE(p::FsFileExists("C:\\NOPE")) << "no folder is made";
  // Z: would lead to the host's root, so the host's own /tmp is where a wrongly accepted target
  // would appear.
  EXPECT_FALSE(std::filesystem::exists("/tmp/orv-put-target"));
  for (const char* target : {"C:\\APPS\\OLD.TXT", "C:\\APPS\\LOCKED.TXT", "C:\\APPS\\SUB"})
    EXPECT_EQ(PartsLeft(target), std::vector<std::string>{}) << target;
}

// A copy that fails at any step after it began leaves neither a part file nor
// a changed target.
TEST_F(CopyTest, FailuresHalfWayLeaveTheTargetAsItWas) {
  const std::string data = std::string(kTemp) + "DATA.BIN";
  const std::string target = "C:\\APPS\\DATA.BIN";
  // The size is well above the 100000 bytes after which the disk is full, so that fault comes when
  // part of the copy has been written.
  WriteBytes(data, std::string(300000, 'n'));
  // The faults follow the steps of a put: copying the bytes, setting the time, setting the
  // attributes, replacing the target. A refusal with 5 gives 24. The last fault is not an access
  // refusal, so the target's read-only bit is not even asked for and the answer is 2.
  struct Case {
    const char* what;
    std::function<void()> fault;
    uint32_t code;
  } cases[] = {
      {"the disk fills up", [this] { env_.SetDiskFullAfter(100000); }, 2},
      {"the time is refused", [this] { env_.FailFsCall(p::FsOp::kSetTime, "", 5); }, 24},
      {"the attributes are refused", [this] { env_.FailFsCall(p::FsOp::kSetReadOnly, "", 5); }, 24},
      {"the part cannot take the target's place", [this] { env_.FailFsCall(p::FsOp::kMove, "", 32); }, 2},
  };
  for (const Case& c : cases) {
    WriteBytes(target, "the old target");
    // A time far from both the data file's and the stamp's shows that the target was not touched,
    // even where its bytes would look right.
    ASSERT_EQ(p::FsSetLastWriteTime(target, Utc("2020-01-01T00:00:00")), p::kErrorSuccess);
    c.fault();
    EXPECT_EQ(Run(PutSection(data, target, "33", "2026-03-01T08:30:00.000+0000")), Code(c.code)) << c.what;
    // The faults have to go before the checks, which use the platform themselves, and before the
    // next round sets the target's time again.
    env_.ClearFailures();
    env_.ClearDiskFull();
    EXPECT_EQ(ReadBytes(target), "the old target") << c.what;
    EXPECT_EQ(Data(target).lastWrite, Utc("2020-01-01T00:00:00")) << c.what;
    EXPECT_FALSE(ReadOnly(target)) << c.what;
    EXPECT_EQ(PartsLeft(target), std::vector<std::string>{}) << c.what;
  }
}

TEST_F(CopyTest, PartNamesInUseArePassedOver) {
  // Parts another copy holds, or an agent that died left, one read-only.
  WriteBytes("C:\\APPS\\DATA.BIN.~0", "someone else's");
  ASSERT_EQ(p::FsSetFileAttributes("C:\\APPS\\DATA.BIN.~0", p::kFileAttributeReadOnly), p::kErrorSuccess);
  WriteBytes("C:\\APPS\\DATA.BIN.~1", "someone else's");
  WriteBytes(std::string(kTemp) + "DATA.BIN", "new");
  EXPECT_EQ(Run(PutSection(std::string(kTemp) + "DATA.BIN", "C:\\APPS\\DATA.BIN", "35",
                           "2026-03-01T08:30:00.000+0000")),
            Code(0));
  EXPECT_EQ(ReadBytes("C:\\APPS\\DATA.BIN"), "new");
  // Only the two foreign parts are left: ".~2" is gone because it was moved into the target's
  // place.
  EXPECT_EQ(PartsLeft("C:\\APPS\\DATA.BIN"), (std::vector<std::string>{"DATA.BIN.~0", "DATA.BIN.~1"}));
  EXPECT_EQ(ReadBytes("C:\\APPS\\DATA.BIN.~0"), "someone else's");

  // Every part name taken: nothing is copied.
  for (int n = 2; n < 16; ++n) WriteBytes("C:\\APPS\\DATA.BIN.~" + std::to_string(n), "taken");
  // Different bytes from the first put, so the last check can tell that the target was not
  // replaced when all 16 names were taken.
  WriteBytes(std::string(kTemp) + "DATA.BIN", "newer");
  EXPECT_EQ(Run(PutSection(std::string(kTemp) + "DATA.BIN", "C:\\APPS\\DATA.BIN", "35",
                           "2026-03-01T08:30:00.000+0000")),
            Code(2));
  EXPECT_EQ(ReadBytes("C:\\APPS\\DATA.BIN"), "new");
}

TEST_F(CopyTest, GetAnswersTheCopysLengthAndTime) {
  WriteBytes("C:\\APPS\\REPORT.TXT", "report of 17 byte");
  // The 125 milliseconds must come through both in the copy's own time and in the answer's time
  // stamp.
  ASSERT_EQ(p::FsSetLastWriteTime("C:\\APPS\\REPORT.TXT", Utc("2026-01-14T08:30:00") + std::chrono::milliseconds(125)),
            p::kErrorSuccess);
  ASSERT_EQ(p::FsSetFileAttributes("C:\\APPS\\REPORT.TXT", p::kFileAttributeReadOnly), p::kErrorSuccess);
  // The same command is run twice. A copy that had kept the source's read-only bit would make the
  // second run answer 45.
  const std::string get = "@GET_FILE@\r\nC:\\APPS\\REPORT.TXT\r\n\\\\FS1\\DATA\\0000001A\r\n@END@\r\n";
  const std::string answer = "@RC@\r\n0,17,2026-01-14T08:30:00.125+0000\r\n@END@\r\n";
  EXPECT_EQ(Run(get), answer);
  EXPECT_EQ(ReadBytes("\\\\FS1\\DATA\\0000001A"), "report of 17 byte");
  EXPECT_EQ(Data("\\\\FS1\\DATA\\0000001A").lastWrite, Data("C:\\APPS\\REPORT.TXT").lastWrite);
  EXPECT_FALSE(ReadOnly("\\\\FS1\\DATA\\0000001A")) << "the server's copy of a read-only file is writable";
  EXPECT_EQ(Run(get), answer) << "so the next get replaces it";

  // Relative to C:\, and the time in the system's own zone.
  ::setenv("TZ", "EST5EDT", 1);
  ::tzset();
  // In January this zone is five hours behind UTC, so 08:30 is written as 03:30 with -0500: the
  // same moment, another text. The zone is set back afterwards because other expected answers are
  // written with +0000.
  EXPECT_EQ(Run("@GET_FILE@\r\nAPPS\\REPORT.TXT\r\n\\\\FS1\\DATA\\0000001A\r\n@END@\r\n"),
            "@RC@\r\n0,17,2026-01-14T03:30:00.125-0500\r\n@END@\r\n");
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
}

TEST_F(CopyTest, GetFailures) {
  ASSERT_EQ(system_.Make("text C:\\APPS\\A.TXT a\ndir C:\\APPS\\SUB\ndir \\\\FS1\\DATA\\FOLDER\n"
                         "text \\\\FS1\\DATA\\LOCKED locked\n"),
            "");
  ASSERT_EQ(p::FsSetFileAttributes("\\\\FS1\\DATA\\LOCKED", p::kFileAttributeReadOnly), p::kErrorSuccess);
  // The codes follow the same checks as a put, with the source now on the managed system and the
  // target on the server. In the last case the section ends after the source, so the target is
  // absent and the answer is 50.
  struct Case {
    const char* values;
    uint32_t code;
  } cases[] = {
      {"C:\\APPS\\GONE.TXT\r\n\\\\FS1\\DATA\\0000001A", 21},
      {"C:\\NOPE\\GONE.TXT\r\n\\\\FS1\\DATA\\0000001A", 21},
      {"C:\\APPS\\SUB\r\n\\\\FS1\\DATA\\0000001A", 21},  // a folder is no file to fetch
      {"C:\\APPS\\A.TXT\r\n\\\\FS1\\NOPE\\0000001A", 50},
      {"C:\\APPS\\A.TXT\r\n\\\\FS1\\DATA\\NOPE\\0000001A", 50},
      {"C:\\APPS\\A.TXT\r\n\\\\FS1\\DATA\\FOLDER", 24},
      {"C:\\APPS\\A.TXT\r\n\\\\FS1\\DATA\\LOCKED", 45},
      {"; Broker error. Source path string is missing.\r\n\\\\FS1\\DATA\\0000001A", 50},
      {"C:\\APPS\\A.TXT\r\n; Broker error. Target path string is missing.", 50},
      {"Z:\\etc\\hostname\r\n\\\\FS1\\DATA\\0000001A", 50},
      {"C:\\APPS\\A.TXT", 50},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(std::string("@GET_FILE@\r\n") + c.values + "\r\n@END@\r\n"), NoGet(c.code)) << c.values;
  // None of the refused gets may create the server's file, not even an empty one.
  EXPECT_FALSE(p::FsFileExists("\\\\FS1\\DATA\\0000001A"));
  EXPECT_EQ(ReadBytes("\\\\FS1\\DATA\\LOCKED"), "locked\n");
  EXPECT_EQ(PartsLeft("\\\\FS1\\DATA\\LOCKED"), std::vector<std::string>{});
}

// Files of megabytes go through in pieces: no step reads a whole file (every
// ReadWholeFile fails here), and every byte arrives.
TEST_F(CopyTest, AFileOfMegabytesIsStreamed) {
  // 5242880 + 12345 is 5255225, the length the get must answer. It is no multiple of 64 KB, so the
  // last piece is a short one.
  std::string bytes(5 * 1024 * 1024 + 12345, '\0');
  // The pattern shifts from one 64 KB block to the next and no two blocks of this file are alike,
  // so a piece that was lost, repeated or swapped would show in the comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 65536) % 251);
  WriteBytes(std::string(kTemp) + "BIG.BIN", bytes);
  // Set after the data file is written and left in place through both copies. WriteBytes and
  // ReadBytes go past the platform and are not affected.
  env_.FailFsCall(p::FsOp::kOpenForRead, "", 5);

  EXPECT_EQ(Run(PutSection(std::string(kTemp) + "BIG.BIN", "C:\\APPS\\BIG.BIN", "35", "2026-03-01T08:30:00.000+0000")),
            Code(0));
  // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of both strings.
  EXPECT_TRUE(ReadBytes("C:\\APPS\\BIG.BIN") == bytes) << "the put's copy differs";
  // The time is the one the put gave its copy, carried on by the get.
  EXPECT_EQ(Run("@GET_FILE@\r\nC:\\APPS\\BIG.BIN\r\n\\\\FS1\\DATA\\0000001A\r\n@END@\r\n"),
            "@RC@\r\n0,5255225,2026-03-01T08:30:00.000+0000\r\n@END@\r\n");
  EXPECT_TRUE(ReadBytes("\\\\FS1\\DATA\\0000001A") == bytes) << "the get's copy differs";
  std::string whole;
  // Without this check the test would also pass if the fault had no effect, and would then say
  // nothing about how the copies read their files.
  EXPECT_EQ(p::FsReadWholeFile("C:\\APPS\\BIG.BIN", &whole), 5u) << "the fault is in place";
}

}  // namespace
}  // namespace orv::agent
