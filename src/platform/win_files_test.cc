/*
 * Checks the Fs functions and WildcardMatch against a real folder tree on the host, looking at
 * both sides: calls go in with Windows paths, and the results are compared with what
 * std::filesystem and stat see below the prefix. The wildcard tests are plain pattern tables and
 * need no files. The other tests share a fixture that builds a fresh tree under a temporary prefix
 * and installs a FakeEnv as the current Env, so each one may change files freely. The last two
 * tests use that FakeEnv to inject error codes and check which calls report them. The host side is
 * POSIX: permissions, symbolic links and a spawned process are used directly.
 */
#include "platform/win_files.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env_fake.h"
#include "platform/paths.h"
#include "util/testing/scoped_temp_dir.h"

// POSIX leaves it to the program to declare this variable. It is handed to posix_spawn below so
// that the child gets the test's own environment.
extern char** environ;

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// A pattern has to cover the whole name, not just a part of it: "*.TXT" takes "notes.txt" but not
// "notes.txt.bak". Only a trailing ".*" may vanish, so "README.*" takes "readme", while the dot in
// "*.TXT" must be there and "TXT" alone fails. An empty pattern matches the empty name and nothing
// else.
TEST(WildcardMatchTest, WindowsRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"????????.A??", "0000001A.A00", true},
      {"????????.A??", "0000001A.Q00", false},
      {"????????.A??", "1A.A00", false},  // "?" is one character, never none
      {"????????.A??", "0000001A.A0", false},
      {"????????.a??", "0000001a.A00", true},  // case ignored both ways
      {"*.*", "NAME", true},                   // also a name without a dot
      {"*.*", "a.b.c", true},
      {"*.*", ".", true},
      {"*.*", "", true},
      {"README.*", "readme", true},  // a trailing ".*" may match nothing
      {"README.*", "README.TXT", true},
      {"README.*", "README2", false},
      {"*.TXT", "notes.txt", true},
      {"*.TXT", "notes.txt.bak", false},
      {"*.TXT", "TXT", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"", "", true},
      {"", "a", false},
      {"?", "", false},
      {"?", "ab", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*ab", "aab", true},  // the star gives back what the rest needs
      {"**?", "x", true},
      {"*?*", "", false},
      {"[ab]", "a", false},  // no character classes on Windows
      {"[ab]", "[AB]", true},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(WildcardMatchTest, StarsAgainstALongNameTakeLittleTime) {
  // A pattern that backtracks at every star must still end at once.
  const std::string name(4000, 'a');
  // 200 times "a*" gives 400 characters against a name of 4000, so the bound in the header allows
  // at most 1.6 million steps. The first match needs 200 letters and leaves the other 3800 to the
  // stars. With "b" at the end no split can succeed, and a matcher that tried them all would not
  // finish in any useful time.
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "a*";
  EXPECT_TRUE(WildcardMatch(pattern, name));
  EXPECT_FALSE(WildcardMatch(pattern + "b", name));
}

// A prefix with drive C: (a folder) holding:
//   Dir/         b.txt A.TXT c.DAT 0000001A.A00 0000001A.Q00 Sub/ RO.TXT (read-only)
//   Full/        one file
//   Empty/
class WinFilesTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. An ASSERT that fails here keeps the test body from
  // running, so nothing is written below an empty path.
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    // Resolves links in the temporary path, so that prefix_ is an absolute path free of links. The
    // tests build their host paths from it.
    prefix_ = fs::canonical(tmp_.fsPath()).string();
    env_.SetEnv("ORV_PREFIX", prefix_);
    // Drive C: is a real folder here, not a link, and it comes into being with the first
    // create_directories below. No entry is made for Z:, yet some tests reach the host's root
    // folder through it.
    c_ = prefix_ + "/dosdevices/c:";
    fs::create_directories(c_ + "/Dir/Sub");
    fs::create_directories(c_ + "/Full");
    fs::create_directories(c_ + "/Empty");
    // Each file holds its own name ("text of b.txt"), so a later read shows which file's bytes
    // ended up where after a copy, move or replace.
    for (const char* name : {"b.txt", "A.TXT", "c.DAT", "0000001A.A00", "0000001A.Q00", "RO.TXT"})
      Write(c_ + "/Dir/" + name, std::string("text of ") + name);
    Write(c_ + "/Full/one", "1");
    // This has to come after the file is written, since a file without the owner's write bit can't
    // be opened for writing by an ordinary user. The mode becomes 0444, which the Fs functions
    // report as READONLY.
    fs::permissions(c_ + "/Dir/RO.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  // Writes through the host and not through the Fs functions, so the starting state does not
  // depend on the code under test. The stream is a temporary and closes at the end of the
  // statement, so the bytes are with the system when this returns.
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  // Reads through the host, in the exact letter case given. A file that can't be opened gives an
  // empty string, just like an empty file, so use fs::exists where the difference matters.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Keeps the order of the find, so comparing the result with a list checks the sorting as well as
  // the matching.
  static std::vector<std::string> Names(const std::vector<FindData>& found) {
    std::vector<std::string> names;
    for (const FindData& d : found) names.push_back(d.name);
    return names;
  }
  // Compares the stored name exactly, case included. The pointer leads into `found` and is good
  // only until the next find refills that vector; it is null when there is no such entry.
  static const FindData* Entry(const std::vector<FindData>& found, const std::string& name) {
    for (const FindData& d : found)
      if (d.name == name) return &d;
    return nullptr;
  }
  // Takes the time from stat itself, as a second opinion to FsGetLastWriteTime. Seconds and
  // nanoseconds are added before the cast, so only what is finer than a tick of Clock is lost.
  static TimePoint MTime(const std::string& host) {
    struct stat st;
    EXPECT_EQ(::stat(host.c_str(), &st), 0) << host;
    return TimePoint(std::chrono::duration_cast<Clock::duration>(seconds(st.st_mtim.tv_sec) +
                                                                 std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  }

  // The order of these members matters, since they are destroyed in reverse: the FakeEnv is
  // uninstalled first, then destroyed, and the temporary folder goes last. Moving scoped_ above
  // env_ would let it take the address of an object not yet built.
  orv::testing::ScopedTempDir tmp_{"orv-winfiles"};
  FakeEnv env_;
  ScopedCurrentEnv scoped_{&env_};
  std::string prefix_, c_;
};

TEST_F(WinFilesTest, FindMatchesIgnoringCaseAndSortsByName) {
  std::vector<FindData> found;
  ASSERT_EQ(FsFindFiles("C:\\DIR\\*.txt", &found), kErrorSuccess);
  // This order tells a sort without regard to case from a plain byte sort, which would put
  // "RO.TXT" before "b.txt" because capitals come first in ASCII.
  EXPECT_EQ(Names(found), (std::vector<std::string>{"A.TXT", "b.txt", "RO.TXT"}));

  ASSERT_EQ(FsFindFiles("c:\\dir\\*", &found), kErrorSuccess);
  EXPECT_EQ(Names(found), (std::vector<std::string>{".", "..", "0000001A.A00", "0000001A.Q00", "A.TXT", "b.txt",
                                                    "c.DAT", "RO.TXT", "Sub"}));
  // Used only until the next FsFindFiles, which refills `found` and leaves this pointer dangling.
  const FindData* b = Entry(found, "b.txt");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->attributes, kFileAttributeArchive);
  // "text of " is 8 characters and "b.txt" is 5, so the size expected is 13.
  EXPECT_EQ(b->size, std::string("text of b.txt").size());
  EXPECT_EQ(b->lastWrite, MTime(c_ + "/Dir/b.txt"));
  EXPECT_EQ(Entry(found, "RO.TXT")->attributes, kFileAttributeArchive | kFileAttributeReadOnly);
  EXPECT_EQ(Entry(found, "Sub")->attributes, kFileAttributeDirectory);
  EXPECT_EQ(Entry(found, "Sub")->size, 0u);
  EXPECT_EQ(Entry(found, ".")->attributes, kFileAttributeDirectory);
  EXPECT_EQ(Entry(found, "..")->attributes, kFileAttributeDirectory);

  // Forward slashes separate folders too. Eight "?" take "0000001A", and the "A" after the dot
  // rules out "0000001A.Q00".
  ASSERT_EQ(FsFindFiles("C:/Dir/????????.A??", &found), kErrorSuccess);
  EXPECT_EQ(Names(found), (std::vector<std::string>{"0000001A.A00"}));
  ASSERT_EQ(FsFindFiles("C:\\DIR\\B.TXT", &found), kErrorSuccess);  // no wildcard: the one file
  EXPECT_EQ(Names(found), (std::vector<std::string>{"b.txt"}));
  // The root of a drive has no "." or "..".
  ASSERT_EQ(FsFindFiles("C:\\*.*", &found), kErrorSuccess);
  EXPECT_EQ(Names(found), (std::vector<std::string>{"Dir", "Empty", "Full"}));
  // The two ".." steps lead from Dir\Sub back to C:\, so the rule for a drive root applies to the
  // folder reached and not to the text of the pattern: no "." or ".." is listed.
  ASSERT_EQ(FsFindFiles("C:\\Dir\\Sub\\..\\..\\*", &found), kErrorSuccess);
  EXPECT_EQ(Names(found), (std::vector<std::string>{"Dir", "Empty", "Full"}));
  // Any other folder has them, even when empty; "?*" matches them too.
  ASSERT_EQ(FsFindFiles("C:\\Empty\\?*", &found), kErrorSuccess);
  EXPECT_EQ(Names(found), (std::vector<std::string>{".", ".."}));
}

TEST_F(WinFilesTest, FindAnswersTwoForNoMatchAndThreeForNoFolder) {
  struct Case {
    const char* pattern;
    uint32_t code;
  } cases[] = {
      {"C:\\Dir\\*.zip", kErrorFileNotFound},
      {"C:\\Empty\\*.txt", kErrorFileNotFound},
      {"C:\\Dir\\", kErrorFileNotFound},
      {"C:\\Missing\\*", kErrorPathNotFound},
      {"C:\\Missing\\Deeper\\*", kErrorPathNotFound},
      {"C:\\Dir\\b.txt\\*", kErrorPathNotFound},  // a file is no folder
      {"Q:\\*", kErrorPathNotFound},             // no such drive
  };
  // The vector starts with one stale entry, so the check for emptiness shows that a failing find
  // clears it and a caller can't mistake old results for new ones.
  for (const Case& c : cases) {
    std::vector<FindData> found(1);
    EXPECT_EQ(FsFindFiles(c.pattern, &found), c.code) << c.pattern;
    EXPECT_TRUE(found.empty()) << c.pattern;
  }
}

TEST_F(WinFilesTest, LookupsIgnoreCaseAndCreatedNamesKeepTheirs) {
  FindData d;
  ASSERT_EQ(FsGetFileData("c:\\DIR\\a.txt", &d), kErrorSuccess);
  // The name reported is the one stored on the volume, not the spelling asked for.
  EXPECT_EQ(d.name, "A.TXT");
  EXPECT_TRUE(FsFileExists("C:\\dir\\SUB"));
  EXPECT_TRUE(FsDirectoryExists("C:\\dir\\SUB"));
  EXPECT_TRUE(FsFileExists("C:\\dir\\C.dat"));
  EXPECT_FALSE(FsDirectoryExists("C:\\dir\\C.dat"));
  EXPECT_FALSE(FsFileExists("C:\\dir\\nothing"));
  // These two lines show the split between the codes: 2 when the folder is there and only the last
  // name is missing, 3 when a folder on the way is missing.
  EXPECT_EQ(FsGetFileData("C:\\dir\\nothing", &d), kErrorFileNotFound);
  EXPECT_EQ(FsGetFileData("C:\\nowhere\\nothing", &d), kErrorPathNotFound);

  ASSERT_EQ(FsCreateDirectory("C:\\DIR\\NewFolder"), kErrorSuccess);
  EXPECT_TRUE(fs::is_directory(c_ + "/Dir/NewFolder"));
  EXPECT_EQ(FsCreateDirectory("c:\\dir\\newfolder"), kErrorAlreadyExists);

  std::unique_ptr<WritableFile> file;
  ASSERT_EQ(FsCreateForWrite("C:\\DIR\\NewFolder\\Report.Txt", &file), kErrorSuccess);
  // The "\r\n" must come back byte for byte, because the file layer does not translate line ends.
  ASSERT_TRUE(file->Append("line 1\r\n").ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(Read(c_ + "/Dir/NewFolder/Report.Txt"), "line 1\r\n");
  std::string text;
  ASSERT_EQ(FsReadWholeFile("c:\\dir\\newfolder\\REPORT.TXT", &text), kErrorSuccess);
  EXPECT_EQ(text, "line 1\r\n");
  // Creating again truncates the file that is there, whatever case is asked for.
  ASSERT_EQ(FsCreateForWrite("C:\\DIR\\NEWFOLDER\\REPORT.TXT", &file), kErrorSuccess);
  // Nothing is written before the handle is dropped, so the emptiness checked next comes from
  // opening the file, not from a write.
  file.reset();
  EXPECT_EQ(Read(c_ + "/Dir/NewFolder/Report.Txt"), "");
  // On a host that tells letter case apart, creating by the literal name would have left a second
  // file beside Report.Txt.
  EXPECT_FALSE(fs::exists(c_ + "/Dir/NewFolder/REPORT.TXT"));
}

// Every error code the functions promise, each from a call that fails and
// leaves the tree as it was.
TEST_F(WinFilesTest, ErrorCodes) {
  // Makes Sub non-empty, which the "not empty" case needs; with Sub empty that call would succeed
  // and remove the folder. It also gives the folder moves and copies below something to lose.
  ASSERT_EQ(FsCreateDirectory("C:\\Dir\\Sub\\Inner"), kErrorSuccess);
  // The calls differ in function and arguments, so each row wraps its own in a lambda. `what` is
  // printed on failure, since a bare code would not tell which row went wrong.
  struct Case {
    const char* what;
    std::function<uint32_t()> call;
    uint32_t code;
  };
  const std::vector<Case> cases = {
      {"create: exists", [] { return FsCreateDirectory("C:\\DIR\\SUB"); }, kErrorAlreadyExists},
      {"create: a file has the name", [] { return FsCreateDirectory("C:\\Dir\\b.txt"); }, kErrorAlreadyExists},
      {"create: parent missing", [] { return FsCreateDirectory("C:\\Missing\\New"); }, kErrorPathNotFound},
      {"remove dir: missing", [] { return FsRemoveDirectory("C:\\Dir\\Gone"); }, kErrorFileNotFound},
      {"remove dir: parent missing", [] { return FsRemoveDirectory("C:\\Missing\\Gone"); }, kErrorPathNotFound},
      {"remove dir: not empty", [] { return FsRemoveDirectory("C:\\Dir\\Sub"); }, kErrorDirNotEmpty},
      {"remove dir: a file", [] { return FsRemoveDirectory("C:\\Dir\\b.txt"); }, kErrorDirectory},
      {"delete: missing", [] { return FsDeleteFile("C:\\Dir\\gone.txt"); }, kErrorFileNotFound},
      {"delete: folder missing", [] { return FsDeleteFile("C:\\Missing\\gone.txt"); }, kErrorPathNotFound},
      {"delete: a folder", [] { return FsDeleteFile("C:\\Dir\\Sub"); }, kErrorAccessDenied},
      {"delete: read-only", [] { return FsDeleteFile("C:\\Dir\\ro.txt"); }, kErrorAccessDenied},
      {"copy: source missing", [] { return FsCopyFile("C:\\Dir\\gone", "C:\\Dir\\x", false); }, kErrorFileNotFound},
      {"copy: source folder missing", [] { return FsCopyFile("C:\\No\\gone", "C:\\Dir\\x", false); },
       kErrorPathNotFound},
      {"copy: target folder missing", [] { return FsCopyFile("C:\\Dir\\b.txt", "C:\\No\\x", false); },
       kErrorPathNotFound},
      {"copy: target exists", [] { return FsCopyFile("C:\\Dir\\b.txt", "C:\\Dir\\A.txt", true); }, kErrorFileExists},
      {"copy: target read-only", [] { return FsCopyFile("C:\\Dir\\b.txt", "C:\\Dir\\RO.TXT", false); },
       kErrorAccessDenied},
      {"copy: source a folder", [] { return FsCopyFile("C:\\Dir\\Sub", "C:\\Dir\\x", false); }, kErrorAccessDenied},
      {"copy: target a folder", [] { return FsCopyFile("C:\\Dir\\b.txt", "C:\\Dir\\Sub", false); },
       kErrorAccessDenied},
      {"copy: onto itself", [] { return FsCopyFile("C:\\Dir\\b.txt", "C:\\DIR\\B.TXT", false); },
       kErrorSharingViolation},
      {"move: target exists", [] { return FsMoveFile("C:\\Dir\\b.txt", "C:\\Dir\\c.dat"); }, kErrorAlreadyExists},
      {"move: folder onto folder", [] { return FsMoveFile("C:\\Dir\\Sub", "C:\\Full"); }, kErrorAlreadyExists},
      {"move: source missing", [] { return FsMoveFile("C:\\Dir\\gone", "C:\\Dir\\x"); }, kErrorFileNotFound},
      {"move: source folder missing", [] { return FsMoveFile("C:\\No\\gone", "C:\\Dir\\x"); }, kErrorPathNotFound},
      {"move: target folder missing", [] { return FsMoveFile("C:\\Dir\\b.txt", "C:\\No\\x"); }, kErrorPathNotFound},
      {"replace: target read-only", [] { return FsReplaceFile("C:\\Dir\\b.txt", "C:\\Dir\\RO.TXT"); },
       kErrorAccessDenied},
      {"replace: target a folder", [] { return FsReplaceFile("C:\\Dir\\b.txt", "C:\\Dir\\Sub"); }, kErrorAccessDenied},
      {"set time: missing",
       [] { return FsSetLastWriteTime("C:\\Dir\\gone", TimePoint(seconds(1'000'000'000))); }, kErrorFileNotFound},
      {"set time: read-only",
       [] { return FsSetLastWriteTime("C:\\Dir\\RO.TXT", TimePoint(seconds(1'000'000'000))); }, kErrorAccessDenied},
      {"get time: folder missing",
       [] {
         TimePoint t;
         return FsGetLastWriteTime("C:\\No\\x", &t);
       },
       kErrorPathNotFound},
      {"read: missing",
       [] {
         std::string s;
         return FsReadWholeFile("C:\\Dir\\gone", &s);
       },
       kErrorFileNotFound},
      {"read: a folder",
       [] {
         std::string s;
         return FsReadWholeFile("C:\\Dir\\Sub", &s);
       },
       kErrorAccessDenied},
      {"write: a folder",
       [] {
         std::unique_ptr<WritableFile> f;
         return FsCreateForWrite("C:\\Dir\\Sub", &f);
       },
       kErrorAccessDenied},
      {"write: read-only",
       [] {
         std::unique_ptr<WritableFile> f;
         return FsCreateForWrite("C:\\Dir\\RO.TXT", &f);
       },
       kErrorAccessDenied},
      {"write: folder missing",
       [] {
         std::unique_ptr<WritableFile> f;
         return FsCreateForWrite("C:\\No\\new", &f);
       },
       kErrorPathNotFound},
  };
  // All rows run one after another on the same tree, so a call that did change something could
  // upset the rows after it. A new row must fail without side effects as well.
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.what;

  // Nothing changed.
  std::vector<FindData> found;
  // A refused copy or move that still created its target, such as C:\Dir\x, would show up as an
  // extra name in this list.
  ASSERT_EQ(FsFindFiles("C:\\Dir\\*", &found), kErrorSuccess);
  EXPECT_EQ(Names(found), (std::vector<std::string>{".", "..", "0000001A.A00", "0000001A.Q00", "A.TXT", "b.txt",
                                                    "c.DAT", "RO.TXT", "Sub"}));
  for (const char* name : {"b.txt", "A.TXT", "c.DAT", "RO.TXT"})
    EXPECT_EQ(Read(c_ + "/Dir/" + name), std::string("text of ") + name) << name;
  EXPECT_TRUE(fs::is_directory(c_ + "/Dir/Sub/Inner"));
  EXPECT_TRUE(fs::is_directory(c_ + "/Full"));
}

// Every write to /dev/full fails with ENOSPC, which gives a full disk without filling one. Hosts
// without that device skip the test.
TEST_F(WinFilesTest, CopyThatFillsTheDiskLeavesTheDeviceAndNoTarget) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Write(c_ + "/Dir/big", std::string(100000, 'x'));
  EXPECT_EQ(FsCopyFile("C:\\Dir\\big", "Z:\\dev\\full", false), kErrorDiskFull);
  // A failed copy removes its half-written target, but that must not extend to a device node: run
  // as root, such a cleanup would delete the host's /dev/full.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(WinFilesTest, CopyKeepsTheTimeAndReadOnlyBit) {
  // The quarter second is there on purpose: a copy that kept only whole seconds would differ from
  // its source in the MTime comparison below, where the host file system stores fractions.
  const TimePoint t = TimePoint(seconds(981'173'106) + std::chrono::milliseconds(250));  // 2001-02-03
  ASSERT_EQ(FsSetLastWriteTime("C:\\Dir\\b.txt", t), kErrorSuccess);
  ASSERT_EQ(FsCopyFile("C:\\Dir\\B.TXT", "C:\\Full\\Copy.Txt", true), kErrorSuccess);
  EXPECT_EQ(Read(c_ + "/Full/Copy.Txt"), "text of b.txt");
  EXPECT_EQ(MTime(c_ + "/Full/Copy.Txt"), MTime(c_ + "/Dir/b.txt"));
  TimePoint got;
  ASSERT_EQ(FsGetLastWriteTime("C:\\Full\\copy.txt", &got), kErrorSuccess);
  // Rounded down to whole seconds, because a host file system may not keep the fraction. The
  // comparison between source and copy above needs no rounding, as both lie on the same volume.
  EXPECT_EQ(std::chrono::floor<seconds>(got), std::chrono::floor<seconds>(t));

  // Over an existing file: its bytes and time are the source's.
  Write(c_ + "/Full/one", "a much longer text than the source has");
  // The old content is longer than the 13 bytes of the source, so a copy that overwrote without
  // truncating would leave a tail and fail the next check.
  ASSERT_EQ(FsCopyFile("C:\\Dir\\b.txt", "C:\\Full\\ONE", false), kErrorSuccess);
  EXPECT_EQ(Read(c_ + "/Full/one"), "text of b.txt");
  EXPECT_EQ(MTime(c_ + "/Full/one"), MTime(c_ + "/Dir/b.txt"));

  ASSERT_EQ(FsCopyFile("C:\\Dir\\RO.TXT", "C:\\Full\\ro-copy", false), kErrorSuccess);
  FindData d;
  ASSERT_EQ(FsGetFileData("C:\\Full\\ro-copy", &d), kErrorSuccess);
  EXPECT_EQ(d.attributes, kFileAttributeArchive | kFileAttributeReadOnly);
}

TEST_F(WinFilesTest, SetFileAttributesKeepsTheReadOnlyBitOfFiles) {
  FindData d;
  // Hidden, system and archive are not kept; read-only comes and goes.
  ASSERT_EQ(FsSetFileAttributes("c:\\dir\\b.txt", kFileAttributeReadOnly | kFileAttributeHidden |
                                                       kFileAttributeSystem | kFileAttributeArchive),
            kErrorSuccess);
  ASSERT_EQ(FsGetFileData("C:\\Dir\\b.txt", &d), kErrorSuccess);
  EXPECT_EQ(d.attributes, kFileAttributeArchive | kFileAttributeReadOnly);
  EXPECT_EQ(FsDeleteFile("C:\\Dir\\b.txt"), kErrorAccessDenied) << "read-only as Windows sees it";
  ASSERT_EQ(FsSetFileAttributes("C:\\Dir\\b.txt", kFileAttributeReadOnly), kErrorSuccess) << "no change";

  // Leaving READONLY out is what makes the file writable again; the ARCHIVE bit passed here has no
  // effect of its own.
  ASSERT_EQ(FsSetFileAttributes("C:\\Dir\\RO.TXT", kFileAttributeArchive), kErrorSuccess);
  ASSERT_EQ(FsGetFileData("C:\\Dir\\RO.TXT", &d), kErrorSuccess);
  EXPECT_EQ(d.attributes, kFileAttributeArchive);
  // Only the owner's write bit comes back: 0444 becomes 0644, and group and others gain nothing.
  EXPECT_EQ(fs::status(c_ + "/Dir/RO.TXT").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // A folder stays writable: its read-only bit means nothing to writers.
  ASSERT_EQ(FsSetFileAttributes("C:\\Dir\\Sub", kFileAttributeReadOnly), kErrorSuccess);
  ASSERT_EQ(FsGetFileData("C:\\Dir\\Sub", &d), kErrorSuccess);
  EXPECT_EQ(d.attributes, kFileAttributeDirectory);
  // If the bit had been carried over to the host folder's permissions, an ordinary user could not
  // create anything in it.
  EXPECT_EQ(FsCreateDirectory("C:\\Dir\\Sub\\Inner"), kErrorSuccess);

  EXPECT_EQ(FsSetFileAttributes("C:\\Dir\\gone", 0), kErrorFileNotFound);
  EXPECT_EQ(FsSetFileAttributes("C:\\No\\gone", 0), kErrorPathNotFound);
}

TEST_F(WinFilesTest, LastWriteTimeRoundTrips) {
  // The times probe the range: 4102444800 is beyond the signed 32-bit limit of 2147483647, and
  // -86400 lies one day before the epoch, so it needs a signed count.
  struct Case {
    const char* path;
    TimePoint t;
  } cases[] = {
      {"C:\\Dir\\b.txt", TimePoint(seconds(1'234'567'890))},
      {"c:\\DIR\\A.txt", TimePoint(seconds(4'102'444'800))},  // 2100-01-01
      {"C:\\Dir\\Sub", TimePoint(seconds(946'684'800))},      // a folder
      {"C:\\Dir\\c.DAT", TimePoint(seconds(-86'400))},        // before 1970
  };
  for (const Case& c : cases) {
    ASSERT_EQ(FsSetLastWriteTime(c.path, c.t), kErrorSuccess) << c.path;
    TimePoint got;
    ASSERT_EQ(FsGetLastWriteTime(c.path, &got), kErrorSuccess) << c.path;
    // The times set are whole seconds, so rounding down the time read back loses nothing that was
    // asked for.
    EXPECT_EQ(std::chrono::floor<seconds>(got), c.t) << c.path;
  }
  // The contents are untouched by setting the time.
  EXPECT_EQ(Read(c_ + "/Dir/b.txt"), "text of b.txt");
}

// The steps build on each other: the text of b.txt travels from Dir to Full, is renamed, replaces
// A.TXT and ends as New.txt. Reordering them breaks the later checks.
TEST_F(WinFilesTest, MovesBetweenFoldersAndReplaces) {
  ASSERT_EQ(FsMoveFile("C:\\DIR\\B.TXT", "C:\\Full\\Moved.txt"), kErrorSuccess);
  EXPECT_FALSE(fs::exists(c_ + "/Dir/b.txt"));
  EXPECT_EQ(Read(c_ + "/Full/Moved.txt"), "text of b.txt");

  ASSERT_EQ(FsMoveFile("C:\\Dir\\Sub", "C:\\Empty\\Sub2"), kErrorSuccess);  // a folder moves too
  EXPECT_TRUE(fs::is_directory(c_ + "/Empty/Sub2"));

  // Looked up without regard to case, the target already exists, but it is the source itself, so
  // the answer is 0 and not 183.
  ASSERT_EQ(FsMoveFile("C:\\Full\\moved.TXT", "C:\\Full\\MOVED.TXT"), kErrorSuccess);  // only the case changes
  EXPECT_EQ(Read(c_ + "/Full/MOVED.TXT"), "text of b.txt");
  EXPECT_FALSE(fs::exists(c_ + "/Full/Moved.txt"));

  ASSERT_EQ(FsReplaceFile("C:\\Full\\MOVED.TXT", "C:\\Dir\\a.txt"), kErrorSuccess);
  // The target was asked for as "a.txt", but the replaced file keeps its stored name, A.TXT.
  EXPECT_EQ(Read(c_ + "/Dir/A.TXT"), "text of b.txt");
  EXPECT_FALSE(fs::exists(c_ + "/Full/MOVED.TXT"));
  ASSERT_EQ(FsReplaceFile("C:\\Dir\\A.TXT", "C:\\Dir\\New.txt"), kErrorSuccess);  // nothing to replace
  EXPECT_EQ(Read(c_ + "/Dir/New.txt"), "text of b.txt");

  ASSERT_EQ(FsDeleteFile("C:\\DIR\\NEW.TXT"), kErrorSuccess);
  EXPECT_FALSE(fs::exists(c_ + "/Dir/New.txt"));
  // Works only because Sub was empty when it moved; with anything inside, the answer would be 145.
  ASSERT_EQ(FsRemoveDirectory("C:\\empty\\SUB2"), kErrorSuccess);
  EXPECT_FALSE(fs::exists(c_ + "/Empty/Sub2"));
}

// A copy of a program that is running cannot be written: copied over (32),
// opened for writing (32) or given a time (32).
TEST_F(WinFilesTest, RunningProgramIsASharingViolation) {
  ASSERT_EQ(FsCreateDirectory("C:\\Bin"), kErrorSuccess);
  // Runs a copy inside the prefix, so the refused writes below are aimed at the test's own file
  // and not at the host's program. The copy has to stay executable, or the spawn below fails.
  ASSERT_EQ(FsCopyFile("Z:\\bin\\sleep", "C:\\Bin\\Sleeper", true), kErrorSuccess);
  const std::string program = c_ + "/Bin/Sleeper";
  pid_t pid = 0;
  // The argument list takes pointers to writable characters, so these are arrays and not string
  // literals. The null pointer ends the list.
  char arg0[] = "Sleeper";
  // Far longer than the checks take, but it lets the child end by itself if the test process dies
  // before the Reaper runs.
  char arg1[] = "30";
  char* argv[] = {arg0, arg1, nullptr};
  // posix_spawn returns once the program runs.
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  // Ends the child however the test body is left. Waiting after the kill collects the child, so
  // that no zombie stays behind and the program has ended before the fixture deletes the temporary
  // folder.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      ::kill(pid, SIGKILL);
      int status;
      ::waitpid(pid, &status, 0);
    }
  } reaper{pid};

  EXPECT_EQ(FsCopyFile("C:\\Dir\\b.txt", "C:\\bin\\sleeper", false), kErrorSharingViolation);
  std::unique_ptr<WritableFile> file;
  EXPECT_EQ(FsCreateForWrite("C:\\Bin\\Sleeper", &file), kErrorSharingViolation);
  EXPECT_EQ(FsSetLastWriteTime("C:\\Bin\\Sleeper", TimePoint(seconds(1'000'000'000))), kErrorSharingViolation);
  // The refusal must come before any truncation: the program still has the size of the file it was
  // copied from.
  EXPECT_EQ(fs::file_size(program), fs::file_size("/bin/sleep"));
  // Reading it and copying it elsewhere are fine.
  EXPECT_EQ(FsCopyFile("C:\\Bin\\Sleeper", "C:\\Bin\\Second", true), kErrorSuccess);
}

TEST_F(WinFilesTest, LogicalDrivesAndVolumes) {
  const std::string dos = prefix_ + "/dosdevices";
  fs::create_directories(prefix_ + "/elsewhere/ddrive");
  // A drive may be a link to a folder elsewhere, and d: is listed beside the real folders.
  fs::create_directory_symlink(prefix_ + "/elsewhere/ddrive", dos + "/d:");
  fs::create_directories(dos + "/G:");  // a letter in upper case counts too
  fs::create_directories(dos + "/unc/server/Share");
  Write(dos + "/f:", "a file is no drive");
  fs::create_directory_symlink(prefix_ + "/nowhere", dos + "/h:");  // nor a link to nothing
  // The result is in upper case whatever the entry's own case. "unc" is left out, as are the file
  // f: and the dangling link h:. Z: is missing as well, although paths on it work.
  EXPECT_EQ(FsLogicalDrives(), (std::vector<std::string>{"C:\\", "D:\\", "G:\\"}));

  VolumeData v;
  ASSERT_EQ(FsGetVolumeData("c:", &v), kErrorSuccess);
  EXPECT_EQ(v.root, "C:\\");
  EXPECT_EQ(v.name, "C_DRIVE");
  EXPECT_EQ(v.fileSystem, "NTFS");
  EXPECT_EQ(v.characteristics, kFileCasePreservedNames | kFileUnicodeOnDisk);
  EXPECT_GT(v.totalSize, 0u);
  EXPECT_LE(v.freeSpace, v.totalSize);
  EXPECT_GT(v.maxComponentLength, 0u);

  ASSERT_EQ(FsGetVolumeData("D:\\", &v), kErrorSuccess);
  EXPECT_EQ(v.name, "D_DRIVE");
  ASSERT_EQ(FsGetVolumeData("\\\\SERVER\\share\\", &v), kErrorSuccess);
  // The root repeats the spelling of the caller, "share", while the folder is stored as "Share";
  // the label below is put in upper case.
  EXPECT_EQ(v.root, "\\\\SERVER\\share\\");
  EXPECT_EQ(v.name, "SHARE");
  EXPECT_EQ(v.fileSystem, "NWFS");

  EXPECT_EQ(FsGetVolumeData("Q:\\", &v), kErrorPathNotFound);
  // F: exists in dosdevices, but as a file, so it counts as no drive and answers the same as Q:.
  EXPECT_EQ(FsGetVolumeData("F:\\", &v), kErrorPathNotFound);
  EXPECT_EQ(FsGetVolumeData("\\\\server\\noshare\\", &v), kErrorPathNotFound);
  // A server without a share names no volume, so this is a malformed name (123) and not a missing
  // one (3).
  EXPECT_EQ(FsGetVolumeData("\\\\server", &v), kErrorInvalidName);
  EXPECT_EQ(FsGetVolumeData("nothing", &v), kErrorInvalidName);
}

// Each function reaches the OS through the Env: a fault FakeEnv makes shows
// through with its code, and clearing it lets the call succeed again.
TEST_F(WinFilesTest, FakeEnvFaultsShowThroughEveryCall) {
  struct Case {
    FsOp op;
    std::function<uint32_t()> call;
  };
  // The rows share one tree, and their order matters: C:\Full\one is deleted first and put back
  // later by the replace, which the last content check relies on. Swapping the two would leave no
  // such file.
  const std::vector<Case> cases = {
      {FsOp::kFind,
       [] {
         std::vector<FindData> found;
         return FsFindFiles("C:\\Dir\\*", &found);
       }},
      {FsOp::kGetInfo,
       [] {
         FindData d;
         return FsGetFileData("C:\\Dir\\b.txt", &d);
       }},
      {FsOp::kGetInfo,
       [] {
         TimePoint t;
         return FsGetLastWriteTime("C:\\Dir\\b.txt", &t);
       }},
      {FsOp::kCreateDirectory, [] { return FsCreateDirectory("C:\\Dir\\New"); }},
      {FsOp::kRemoveDirectory, [] { return FsRemoveDirectory("C:\\Empty"); }},
      {FsOp::kDelete, [] { return FsDeleteFile("C:\\Full\\one"); }},
      {FsOp::kCopy, [] { return FsCopyFile("C:\\Dir\\b.txt", "C:\\Dir\\copy", true); }},
      {FsOp::kMove, [] { return FsMoveFile("C:\\Dir\\c.DAT", "C:\\Full\\c.DAT"); }},
      {FsOp::kMove, [] { return FsReplaceFile("C:\\Dir\\A.TXT", "C:\\Full\\one"); }},
      {FsOp::kSetTime, [] { return FsSetLastWriteTime("C:\\Dir\\b.txt", TimePoint(seconds(1'000'000'000))); }},
      {FsOp::kOpenForRead,
       [] {
         std::string s;
         return FsReadWholeFile("C:\\Dir\\b.txt", &s);
       }},
      {FsOp::kOpenForWrite,
       [] {
         std::unique_ptr<WritableFile> f;
         return FsCreateForWrite("C:\\Dir\\written", &f);
       }},
      {FsOp::kDiskSpace,
       [] {
         VolumeData v;
         return FsGetVolumeData("C:\\", &v);
       }},
      {FsOp::kSetReadOnly, [] { return FsSetFileAttributes("C:\\Dir\\0000001A.Q00", kFileAttributeReadOnly); }},
  };
  // Not among the codes the header names, so seeing it shows that the injected value came through
  // unchanged and did not stem from a real failure.
  const uint32_t kCode = 1234;
  for (const Case& c : cases) {
    // An empty path makes the rule apply to this operation on any path.
    env_.FailFsCall(c.op, "", kCode);
    EXPECT_EQ(c.call(), kCode) << static_cast<int>(c.op);
    env_.ClearFsFailures();
    // The same call again is the real proof that the first one did nothing: had the folder been
    // created despite the fault, this would answer 183, and a file already moved would be missing.
    EXPECT_EQ(c.call(), kErrorSuccess) << static_cast<int>(c.op);
  }
  // Nothing was done by a call that failed: each succeeded exactly once.
  EXPECT_TRUE(fs::is_directory(c_ + "/Dir/New"));
  EXPECT_FALSE(fs::exists(c_ + "/Empty"));
  EXPECT_EQ(Read(c_ + "/Full/c.DAT"), "text of c.DAT");
  EXPECT_EQ(Read(c_ + "/Full/one"), "text of A.TXT");

  // FsLogicalDrives has no way to return a code, so a failed listing looks like a machine without
  // drives.
  env_.FailFsCall(FsOp::kFind, "", kCode);
  EXPECT_TRUE(FsLogicalDrives().empty());
  env_.FailFsCall(FsOp::kGetInfo, "", kCode);
  // These two answer only yes or no, so any error reads as "not there". A caller that must tell a
  // missing file from a failure needs FsGetFileData.
  EXPECT_FALSE(FsFileExists("C:\\Dir\\b.txt"));
  EXPECT_FALSE(FsDirectoryExists("C:\\Dir"));
}

TEST_F(WinFilesTest, FakeEnvFaultsForOnePath) {
  // A Windows name matches however the call writes it, also before it exists.
  env_.FailFsCall(FsOp::kCopy, "C:\\FULL\\TARGET.TXT", kErrorSharingViolation);
  // The target does not exist yet, and rule and call spell it differently, so the match can depend
  // neither on a file on disk nor on letter case.
  EXPECT_EQ(FsCopyFile("C:\\Dir\\b.txt", "c:\\full\\target.txt", false), kErrorSharingViolation);
  EXPECT_FALSE(fs::exists(c_ + "/Full/target.txt"));
  EXPECT_EQ(FsCopyFile("C:\\Dir\\b.txt", "C:\\Full\\other.txt", false), kErrorSuccess);
  // The source counts as well.
  EXPECT_EQ(FsCopyFile("C:\\Full\\Target.txt", "C:\\Dir\\back", false), kErrorSharingViolation);

  // A path given wins over every path; code 0 takes a rule away.
  env_.FailFsCall(FsOp::kCreateDirectory, "", kErrorAccessDenied);
  // The rule may name a host path as well; the call below reaches it through its Windows name.
  // Both rules now stand: Special answers 112 and every other folder 5.
  env_.FailFsCall(FsOp::kCreateDirectory, c_ + "/Dir/Special", kErrorDiskFull);
  EXPECT_EQ(FsCreateDirectory("C:\\Dir\\Special"), kErrorDiskFull);
  EXPECT_EQ(FsCreateDirectory("C:\\Dir\\Plain"), kErrorAccessDenied);
  // Takes away only the rule for any path. The one for Special stays in force, as the second check
  // below shows.
  env_.FailFsCall(FsOp::kCreateDirectory, "", 0);
  EXPECT_EQ(FsCreateDirectory("C:\\Dir\\Plain"), kErrorSuccess);
  EXPECT_EQ(FsCreateDirectory("C:\\Dir\\Special"), kErrorDiskFull);
  // Drops what is left, including the copy rule from the start of the test, so the copy to
  // Target.txt now goes through.
  env_.ClearFailures();
  EXPECT_EQ(FsCreateDirectory("C:\\Dir\\Special"), kErrorSuccess);
  EXPECT_EQ(FsCopyFile("C:\\Dir\\b.txt", "C:\\Full\\Target.txt", false), kErrorSuccess);
}

}  // namespace
}  // namespace orv::platform
