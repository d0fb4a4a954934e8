// The Win32 Env and paths on a real volume (run under Wine by the Windows
// build's CTest): the codes each file operation gives, times and sizes, disk
// space, the environment, names that differ in case, and the identity of
// paths on Windows.
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "platform/env_fake.h"
#include "platform/paths.h"
#include "platform/win32/wide.h"
#include "platform/win_files.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Wine's ntdll exports wine_get_version and that of Windows does not, so finding the export is the
// answer. GetModuleHandleW adds no reference to the module, so there is nothing to free.
bool UnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The full path of the running test program as UTF-8. When the system call fails, n is 0 and the
// result is empty, which the caller checks before using it.
std::string OwnProgram() {
  wchar_t buf[MAX_PATH + 1] = {0};
  const DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return Narrow(std::wstring_view(buf, n));
}

// A folder with a few files and folders:
//   Dir/file.txt ("text"), Dir/RO.TXT (read-only, "kept"), Dir/Sub/, Empty/
class Win32EnvTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body. Parents are made before their
  // children, since MakeDir in a missing folder fails with kErrorPathNotFound.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(env_->MakeDir(Path("Dir")).ok());
    ASSERT_TRUE(env_->MakeDir(Path("Dir/Sub")).ok());
    ASSERT_TRUE(env_->MakeDir(Path("Empty")).ok());
    Write(Path("Dir/file.txt"), "text");
    Write(Path("Dir/RO.TXT"), "kept");
    // The bit goes on after the text is written: a read-only file cannot be opened for writing.
    ASSERT_TRUE(env_->SetReadOnly(Path("Dir/RO.TXT"), true).ok());
  }

  // Read-only entries would keep the temporary folder from going.
  void TearDown() override {
    // With an error_code the walk ends at the first error instead of throwing. gtest destroys the
    // fixture, and dir_ with it, after TearDown, so the bits are off by then.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_.fsPath(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      env_->SetReadOnly(it->path().string(), false).IgnoreError();
  }

  std::string Path(const std::string& name) const { return dir_.File(name); }

  // The ASSERTs return from Write alone, so a test that calls it runs on after a failure, though
  // it still counts as failed. Close is checked too, so that an error reported only then is not
  // lost.
  void Write(const std::string& path, const std::string& text, Env::OpenMode mode = Env::OpenMode::kTruncate) {
    std::unique_ptr<WritableFile> file;
    FsResult r = env_->OpenForWrite(path, mode, &file);
    ASSERT_TRUE(r.ok()) << r.ToString();
    ASSERT_TRUE(file->Append(text).ok());
    ASSERT_TRUE(file->Close().ok());
  }

  // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in a
  // function that returns a string.
  std::string Read(const std::string& path) {
    std::string text;
    FsResult r = env_->ReadWholeFile(path, &text);
    EXPECT_TRUE(r.ok()) << r.ToString();
    return text;
  }

  // gtest builds a new fixture for each test, so every test starts with a temporary folder of its
  // own.
  Env* env_ = Env::Default();
  orv::testing::ScopedTempDir dir_{"orv-envw"};
};

TEST_F(Win32EnvTest, FailuresGiveTheCodesEnvPromises) {
  // The call is kept as a lambda so that it runs in the loop below and not while the table is
  // built. The lambdas capture the locals below by reference, so those must outlive the table.
  struct Case {
    const char* what;
    std::function<FsResult()> call;
    uint32_t code;
  };
  std::string text;
  std::unique_ptr<WritableFile> file;
  std::vector<FileInfo> entries;
  FileInfo info;
  DiskSpace space;
  // 2001-02-03 04:05:06 UTC, a time clearly different from that of the files just written.
  const TimePoint t = TimePoint(seconds(981'173'106));
  // Each row must fail and change nothing, so the rows can share one set of files. Where the last
  // name is missing the code is kErrorFileNotFound ("Dir/none"); where a folder before it is
  // missing it is kErrorPathNotFound ("None/f"). With failIfExists, a target that exists is
  // reported as kErrorFileExists before its kind matters: copying onto the folder Empty gives that
  // code with the flag and kErrorAccessDenied without it.
  const std::vector<Case> cases = {
      {"read a missing file", [&] { return env_->ReadWholeFile(Path("Dir/none"), &text); }, kErrorFileNotFound},
      {"read in a missing folder", [&] { return env_->ReadWholeFile(Path("None/f"), &text); }, kErrorPathNotFound},
      {"read a folder", [&] { return env_->ReadWholeFile(Path("Dir"), &text); }, kErrorAccessDenied},
      {"info of a missing file", [&] { return env_->GetFileInfo(Path("Dir/none"), &info); }, kErrorFileNotFound},
      {"info in a missing folder", [&] { return env_->GetFileInfo(Path("None/f"), &info); }, kErrorPathNotFound},
      {"write a folder", [&] { return env_->OpenForWrite(Path("Dir"), Env::OpenMode::kTruncate, &file); },
       kErrorAccessDenied},
      {"append to a folder", [&] { return env_->OpenForWrite(Path("Dir"), Env::OpenMode::kAppend, &file); },
       kErrorAccessDenied},
      {"write a read-only file",
       [&] { return env_->OpenForWrite(Path("Dir/RO.TXT"), Env::OpenMode::kTruncate, &file); }, kErrorAccessDenied},
      {"append to a read-only file",
       [&] { return env_->OpenForWrite(Path("Dir/RO.TXT"), Env::OpenMode::kAppend, &file); }, kErrorAccessDenied},
      {"write in a missing folder",
       [&] { return env_->OpenForWrite(Path("None/f"), Env::OpenMode::kTruncate, &file); }, kErrorPathNotFound},
      {"list a file", [&] { return env_->ListDir(Path("Dir/file.txt"), &entries); }, kErrorDirectory},
      {"list a missing folder", [&] { return env_->ListDir(Path("None"), &entries); }, kErrorFileNotFound},
      {"list in a missing folder", [&] { return env_->ListDir(Path("None/Sub"), &entries); }, kErrorPathNotFound},
      {"make an existing folder", [&] { return env_->MakeDir(Path("Dir")); }, kErrorAlreadyExists},
      {"make a folder over a file", [&] { return env_->MakeDir(Path("Dir/file.txt")); }, kErrorAlreadyExists},
      {"make in a missing folder", [&] { return env_->MakeDir(Path("None/Sub")); }, kErrorPathNotFound},
      {"remove a full folder", [&] { return env_->RemoveDir(Path("Dir")); }, kErrorDirNotEmpty},
      {"remove a file as a folder", [&] { return env_->RemoveDir(Path("Dir/file.txt")); }, kErrorDirectory},
      {"remove a missing folder", [&] { return env_->RemoveDir(Path("None")); }, kErrorFileNotFound},
      {"erase a folder", [&] { return env_->EraseFile(Path("Empty")); }, kErrorAccessDenied},
      {"erase a missing file", [&] { return env_->EraseFile(Path("Dir/none")); }, kErrorFileNotFound},
      {"erase in a missing folder", [&] { return env_->EraseFile(Path("None/f")); }, kErrorPathNotFound},
      {"copy onto an existing file, failIfExists",
       [&] { return env_->CopyFileTo(Path("Dir/file.txt"), Path("Dir/RO.TXT"), true); }, kErrorFileExists},
      {"copy onto itself, failIfExists",
       [&] { return env_->CopyFileTo(Path("Dir/file.txt"), Path("Dir/file.txt"), true); }, kErrorFileExists},
      {"copy onto itself", [&] { return env_->CopyFileTo(Path("Dir/file.txt"), Path("Dir/FILE.TXT"), false); },
       kErrorSharingViolation},
      {"copy a folder", [&] { return env_->CopyFileTo(Path("Dir"), Path("Copy"), false); }, kErrorAccessDenied},
      {"copy onto a folder", [&] { return env_->CopyFileTo(Path("Dir/file.txt"), Path("Empty"), false); },
       kErrorAccessDenied},
      {"copy onto a folder, failIfExists",
       [&] { return env_->CopyFileTo(Path("Dir/file.txt"), Path("Empty"), true); }, kErrorFileExists},
      {"copy a missing file", [&] { return env_->CopyFileTo(Path("Dir/none"), Path("Copy"), false); },
       kErrorFileNotFound},
      {"copy onto a read-only file",
       [&] { return env_->CopyFileTo(Path("Dir/file.txt"), Path("Dir/RO.TXT"), false); }, kErrorAccessDenied},
      {"move over an existing name", [&] { return env_->MoveEntry(Path("Dir/file.txt"), Path("Dir/RO.TXT"), false); },
       kErrorAlreadyExists},
      {"move a folder over an existing one", [&] { return env_->MoveEntry(Path("Empty"), Path("Dir"), false); },
       kErrorAlreadyExists},
      {"move a missing file", [&] { return env_->MoveEntry(Path("Dir/none"), Path("Dir/new"), false); },
       kErrorFileNotFound},
      {"move into a missing folder", [&] { return env_->MoveEntry(Path("Dir/file.txt"), Path("None/f"), false); },
       kErrorPathNotFound},
      {"replace a folder", [&] { return env_->MoveEntry(Path("Dir/file.txt"), Path("Empty"), true); },
       kErrorAccessDenied},
      {"set the time of a read-only file", [&] { return env_->SetWriteTime(Path("Dir/RO.TXT"), t); },
       kErrorAccessDenied},
      {"set the time of a missing file", [&] { return env_->SetWriteTime(Path("Dir/none"), t); }, kErrorFileNotFound},
      {"make a missing file read-only", [&] { return env_->SetReadOnly(Path("Dir/none"), true); },
       kErrorFileNotFound},
      {"disk space of a missing folder", [&] { return env_->GetDiskSpace(Path("None"), &space); },
       kErrorFileNotFound},
  };
  for (const Case& c : cases) {
    FsResult r = c.call();
    EXPECT_EQ(r.code(), c.code) << c.what << ": " << r.ToString();
    // A call that succeeded against expectation was already reported by the check above. For a
    // failure, the message must hold the path of the temporary folder, so a reader can tell which
    // entry it was about.
    if (!r.ok()) {
      EXPECT_NE(r.message().find(dir_.path()), std::string::npos) << c.what << ": " << r.ToString();
    }
  }
  // Nothing a failed call touched has changed.
  EXPECT_EQ(Read(Path("Dir/file.txt")), "text");
  EXPECT_EQ(Read(Path("Dir/RO.TXT")), "kept");
  EXPECT_TRUE(env_->IsDirectory(Path("Empty")));
  EXPECT_FALSE(env_->FileExists(Path("Copy")));
  ASSERT_TRUE(env_->ListDir(Path("Dir"), &entries).ok());
  // Still file.txt, RO.TXT and Sub: no failed move, copy or folder creation left a new entry
  // behind.
  EXPECT_EQ(entries.size(), 3u);
}

TEST_F(Win32EnvTest, ListDirDescribesEachEntryWithoutDots) {
  std::vector<FileInfo> entries;
  ASSERT_TRUE(env_->ListDir(Path("Dir"), &entries).ok());
  // Sorting makes the test independent of the order ListDir gives. The comparison is by bytes, so
  // capitals come before small letters: RO.TXT, Sub, file.txt.
  std::sort(entries.begin(), entries.end(), [](const FileInfo& a, const FileInfo& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "RO.TXT");
  EXPECT_TRUE(entries[0].readOnly);
  EXPECT_FALSE(entries[0].isDirectory);
  EXPECT_EQ(entries[0].size, 4u);
  EXPECT_EQ(entries[1].name, "Sub");
  EXPECT_TRUE(entries[1].isDirectory);
  // A folder's size is given as 0, whatever it holds.
  EXPECT_EQ(entries[1].size, 0u);
  EXPECT_EQ(entries[2].name, "file.txt");
  EXPECT_FALSE(entries[2].readOnly);

  // The vector still holds the three entries from above, so this also shows that ListDir replaces
  // the old content. An empty folder is a success with no entries, not an error.
  FsResult r = env_->ListDir(Path("Empty"), &entries);
  EXPECT_TRUE(r.ok()) << r.ToString();
  EXPECT_TRUE(entries.empty());
  // A trailing separator names the same folder.
  ASSERT_TRUE(env_->ListDir(Path("Dir") + "\\", &entries).ok());
  EXPECT_EQ(entries.size(), 3u);
}

TEST_F(Win32EnvTest, WritesAppendsAndNamesBeyondAscii) {
  // Letters outside ASCII from two scripts and a dash: the name has to survive the way from UTF-8
  // to UTF-16 and back unchanged.
  const std::string path = Path("Dir/Grüße – データ.txt");
  Write(path, "first run\n", Env::OpenMode::kAppend);  // append creates a missing file
  Write(path, "more\n", Env::OpenMode::kAppend);
  EXPECT_EQ(Read(path), "first run\nmore\n");
  // The default mode truncates, so none of the 15 bytes written before may remain after the single
  // new one.
  Write(path, "x");
  EXPECT_EQ(Read(path), "x");
  std::vector<FileInfo> entries;
  ASSERT_TRUE(env_->ListDir(Path("Dir"), &entries).ok());
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                          [](const FileInfo& e) { return e.name == "Grüße – データ.txt"; }));
  FileInfo info;
  ASSERT_TRUE(env_->GetFileInfo(path, &info).ok());
  // The name is the last part of the path alone, without the folder.
  EXPECT_EQ(info.name, "Grüße – データ.txt");

  // A file open for appending is read by others as it grows.
  std::unique_ptr<WritableFile> file;
  // The file holds "x" at this point. The Read below opens it a second time while this handle is
  // still open, so the writer must share reading, and Flush must have made "yz" visible to others.
  ASSERT_TRUE(env_->OpenForWrite(path, Env::OpenMode::kAppend, &file).ok());
  ASSERT_TRUE(file->Append("yz").ok());
  ASSERT_TRUE(file->Flush().ok());
  EXPECT_EQ(Read(path), "xyz");
  ASSERT_TRUE(file->Close().ok());
  // Writing after Close must come back as an error status.
  EXPECT_FALSE(file->Append("late").ok());
}

// Threads appending lines through one shared file or a file each: every line
// arrives whole, and each thread's lines in its order.
class Win32ConcurrentAppendTest : public Win32EnvTest, public ::testing::WithParamInterface<bool> {};

// With the parameter true all threads append through one WritableFile, which must then keep its
// calls apart itself. With false each thread has its own handle to the same file, and the appends
// must not overwrite each other.
TEST_P(Win32ConcurrentAppendTest, AppendsStayWhole) {
  const bool shared = GetParam();
  const std::string path = Path("mixed.log");
  const int kThreads = 4, kLines = 200;
  std::unique_ptr<WritableFile> common;
  // Opened in both variants: it creates the file before a thread appends to it. With a file for
  // each thread nothing is written through this one.
  ASSERT_TRUE(env_->NewWritableFile(path, Env::OpenMode::kTruncate, &common).ok());
  // The text follows from t and i alone, so the check below can build each expected line again.
  // The filler is one letter per thread and holds no line break, so '\n' only ever ends a line.
  auto line = [](int t, int i) {
    // Lengths from a few bytes up to 6 KB, beyond one page.
    return std::to_string(t) + ":" + std::to_string(i) + ":" + std::string((i * 37 + t * 101) % 6000, 'a' + t) +
           "\n";
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t. The rest is
    // captured by reference, which holds because the threads are joined before those locals go.
    threads.emplace_back([&, t] {
      std::unique_ptr<WritableFile> own;
      WritableFile* file = common.get();
      if (!shared) {
        // A failed ASSERT in here leaves only this thread's lambda; the other threads keep
        // writing.
        ASSERT_TRUE(env_->NewWritableFile(path, Env::OpenMode::kAppend, &own).ok());
        file = own.get();
      }
      // One line is one Append call: the call is the unit that must arrive in one piece.
      for (int i = 0; i < kLines; ++i) ASSERT_TRUE(file->Append(line(t, i)).ok());
    });
  }
  // All threads must be done before the shared file is closed and the result is read.
  for (auto& th : threads) th.join();
  ASSERT_TRUE(common->Close().ok());

  const std::string text = Read(path);
  // For each thread, the number of the line expected from it next.
  std::vector<int> next(kThreads, 0);
  size_t pos = 0;
  int lines = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    // Text after the last line break would be a line cut short.
    ASSERT_NE(end, std::string::npos);
    const std::string got = text.substr(pos, end - pos + 1);
    // stoi reads the digits up to the first colon, so "2:17:ccc" gives 2. A piece that does not
    // begin with a number makes it throw, which also fails the test.
    const int t = std::stoi(got);
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    // One comparison checks both wholeness and order. When two lines of thread 2 have been seen,
    // next[2] is 2 and the only text accepted is "2:2:", then 2 * 37 + 2 * 101 = 276 times 'c',
    // then the line break.
    ASSERT_EQ(got, line(t, next[t])) << "line " << lines;
    ++next[t];
    ++lines;
    pos = end + 1;
  }
  // 4 threads with 200 lines each make 800, so no line was lost.
  EXPECT_EQ(lines, kThreads * kLines);
}

// Runs the test twice, with the parameter false and then true.
INSTANTIATE_TEST_SUITE_P(SharedOrOwnFile, Win32ConcurrentAppendTest, ::testing::Bool());

TEST_F(Win32EnvTest, SizesAndTimesRoundTrip) {
  // 3,145,745 bytes: large, and with 17 bytes over a round size, so that a last partial block
  // would be missed if reading or writing dropped it.
  const std::string big(3 * 1024 * 1024 + 17, 'b');
  Write(Path("big"), big);
  FileInfo info;
  ASSERT_TRUE(env_->GetFileInfo(Path("big"), &info).ok());
  EXPECT_EQ(info.size, big.size());
  EXPECT_EQ(info.name, "big");
  EXPECT_EQ(Read(Path("big")), big);

  // FILETIMEs keep 100 ns.
  const TimePoint times[] = {
      TimePoint(seconds(981'173'106) + std::chrono::nanoseconds(250'123'400)),  // 2001-02-03
      TimePoint(seconds(4'102'444'800)),                                         // 2100-01-01
      TimePoint(seconds(0)),
  };
  // The fraction of the first time is 2,501,234 units of 100 ns exactly, so nothing is rounded and
  // the times can be compared for equality. The last one is the epoch itself, which must not be
  // taken for "no time".
  for (const TimePoint t : times) {
    // A file and a folder: SetWriteTime has to work on both.
    for (const char* name : {"big", "Dir/Sub"}) {
      FsResult r = env_->SetWriteTime(Path(name), t);
      ASSERT_TRUE(r.ok()) << name << ": " << r.ToString();
      ASSERT_TRUE(env_->GetFileInfo(Path(name), &info).ok());
      EXPECT_EQ(info.lastWrite, t) << name << " at " << t.time_since_epoch().count();
    }
  }
  // The listing must agree with GetFileInfo. The loop above set times[2] last, so that is the time
  // expected here.
  std::vector<FileInfo> entries;
  ASSERT_TRUE(env_->ListDir(dir_.path(), &entries).ok());
  const auto it = std::find_if(entries.begin(), entries.end(), [](const FileInfo& e) { return e.name == "big"; });
  ASSERT_NE(it, entries.end());
  EXPECT_EQ(it->size, big.size());
  EXPECT_EQ(it->lastWrite, times[2]);

  // A new file is written now.
  const TimePoint before = std::chrono::floor<seconds>(env_->Now());
  Write(Path("new"), "n");
  ASSERT_TRUE(env_->GetFileInfo(Path("new"), &info).ok());
  // The lower bound was rounded down to a whole second, so a file time a little behind the clock
  // still passes: taken at 10.7 s the bound is 10.0 s, and a stamp of 10.6 s is accepted. The
  // check below allows two seconds the other way.
  EXPECT_GE(info.lastWrite, before);
  EXPECT_LE(info.lastWrite, env_->Now() + seconds(2));
}

TEST_F(Win32EnvTest, EraseRemovesReadOnlyFilesAndRemoveDirEmptyFolders) {
  // EraseFile removes the file in spite of its read-only bit, unlike FsDeleteFile, which answers
  // kErrorAccessDenied for the same file.
  ASSERT_TRUE(env_->EraseFile(Path("Dir/RO.TXT")).ok());
  EXPECT_FALSE(env_->FileExists(Path("Dir/RO.TXT")));
  ASSERT_TRUE(env_->RemoveDir(Path("Empty")).ok());
  // FileExists is true for folders as well, so false means that nothing of this name is left.
  EXPECT_FALSE(env_->FileExists(Path("Empty")));
  // Making the folder again shows that the name is free as soon as RemoveDir returns.
  ASSERT_TRUE(env_->MakeDir(Path("Empty")).ok());
  EXPECT_TRUE(env_->IsDirectory(Path("Empty")));
}

TEST_F(Win32EnvTest, CopyKeepsBytesTimeAndReadOnlyBit) {
  const TimePoint t = TimePoint(seconds(981'173'106) + milliseconds(250));
  // The order matters: SetWriteTime is refused on a read-only file, so the bit comes off first and
  // goes back on after the time is set.
  ASSERT_TRUE(env_->SetReadOnly(Path("Dir/RO.TXT"), false).ok());
  ASSERT_TRUE(env_->SetWriteTime(Path("Dir/RO.TXT"), t).ok());
  ASSERT_TRUE(env_->SetReadOnly(Path("Dir/RO.TXT"), true).ok());
  // failIfExists is no obstacle here, as the target does not exist yet.
  FsResult r = env_->CopyFileTo(Path("Dir/RO.TXT"), Path("Empty/copy"), true);
  ASSERT_TRUE(r.ok()) << r.ToString();
  FileInfo info;
  ASSERT_TRUE(env_->GetFileInfo(Path("Empty/copy"), &info).ok());
  EXPECT_EQ(Read(Path("Empty/copy")), "kept");
  EXPECT_TRUE(info.readOnly);
  EXPECT_EQ(info.lastWrite, t);

  // Without failIfExists a writable target is replaced.
  Write(Path("Empty/other"), "a longer old text");
  // The old text has 17 bytes and the new one 4, so a copy that did not cut the target would leave
  // a tail to be seen.
  r = env_->CopyFileTo(Path("Dir/file.txt"), Path("Empty/other"), false);
  ASSERT_TRUE(r.ok()) << r.ToString();
  EXPECT_EQ(Read(Path("Empty/other")), "text");
}

TEST_F(Win32EnvTest, MovesRenameReplaceAndCrossFolders) {
  // Changes the folder and the name in one move.
  ASSERT_TRUE(env_->MoveEntry(Path("Dir/file.txt"), Path("Empty/MOVED.TXT"), false).ok());
  EXPECT_FALSE(env_->FileExists(Path("Dir/file.txt")));
  EXPECT_EQ(Read(Path("Empty/MOVED.TXT")), "text");
  // Replacing an existing file, and a folder moved with what it holds.
  Write(Path("Empty/other"), "other");
  // With the last argument true the existing target gives way; with false the same move would fail
  // with kErrorAlreadyExists.
  ASSERT_TRUE(env_->MoveEntry(Path("Empty/other"), Path("Empty/MOVED.TXT"), true).ok());
  EXPECT_EQ(Read(Path("Empty/MOVED.TXT")), "other");
  ASSERT_TRUE(env_->MoveEntry(Path("Empty"), Path("Dir/Sub/Inner"), false).ok());
  EXPECT_EQ(Read(Path("Dir/Sub/Inner/MOVED.TXT")), "other");
}

TEST_F(Win32EnvTest, MoveThatChangesOnlyTheCaseRenames) {
  // Replacing is not allowed here, yet the new name already finds the file itself. That must not
  // count as a target in the way.
  ASSERT_TRUE(env_->MoveEntry(Path("Dir/file.txt"), Path("Dir/FILE.TXT"), false).ok());
  FileInfo info;
  ASSERT_TRUE(env_->GetFileInfo(Path("Dir/file.txt"), &info).ok());
  std::vector<FileInfo> entries;
  ASSERT_TRUE(env_->ListDir(Path("Dir"), &entries).ok());
  // GetFileInfo finds the file under either spelling, so only the name in the listing shows
  // whether the rename took place.
  const bool renamed =
      std::any_of(entries.begin(), entries.end(), [](const FileInfo& e) { return e.name == "FILE.TXT"; });
  // Skips only if the name really stayed as it was; where Wine does rename, the checks below run
  // as on Windows.
  if (!renamed && UnderWine())
    GTEST_SKIP() << "under Wine a move onto the same name in other letter case leaves the name as it was";
  EXPECT_TRUE(renamed);
  EXPECT_EQ(Read(Path("Dir/FILE.TXT")), "text");
}

TEST_F(Win32EnvTest, SetReadOnlyTogglesTheAttribute) {
  FileInfo info;
  ASSERT_TRUE(env_->SetReadOnly(Path("Dir/RO.TXT"), false).ok());
  ASSERT_TRUE(env_->GetFileInfo(Path("Dir/RO.TXT"), &info).ok());
  EXPECT_FALSE(info.readOnly);
  // Asks Windows directly, so that a mistake shared by SetReadOnly and GetFileInfo cannot hide. A
  // failed query has all bits set and fails this check too.
  EXPECT_EQ(::GetFileAttributesW(Wide(Path("Dir/RO.TXT")).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  // Writing to the file shows that the bit is off in effect, not just in what is reported.
  Write(Path("Dir/RO.TXT"), "writable again");
  ASSERT_TRUE(env_->SetReadOnly(Path("Dir/RO.TXT"), true).ok());
  ASSERT_TRUE(env_->SetReadOnly(Path("Dir/RO.TXT"), true).ok()) << "twice changes nothing";
  EXPECT_NE(::GetFileAttributesW(Wide(Path("Dir/RO.TXT")).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  ASSERT_TRUE(env_->GetFileInfo(Path("Dir/RO.TXT"), &info).ok());
  EXPECT_TRUE(info.readOnly);
}

TEST_F(Win32EnvTest, RunningProgramIsASharingViolation) {
  // Windows keeps the file of a running program from being opened for writing, so the test program
  // serves as its own locked file.
  const std::string program = OwnProgram();
  ASSERT_FALSE(program.empty());
  FileInfo before;
  ASSERT_TRUE(env_->GetFileInfo(program, &before).ok());
  std::unique_ptr<WritableFile> file;
  // Both calls are chosen to do no harm if they succeed: append mode leaves the program's bytes
  // alone, and the time set is the one the file already has.
  FsResult open = env_->OpenForWrite(program, Env::OpenMode::kAppend, &file);
  FsResult time = env_->SetWriteTime(program, before.lastWrite);
  if (UnderWine() && open.ok()) GTEST_SKIP() << "a running program may be opened for writing under Wine";
  EXPECT_EQ(open.code(), kErrorSharingViolation) << open.ToString();
  EXPECT_EQ(time.code(), kErrorSharingViolation) << time.ToString();
}

TEST_F(Win32EnvTest, DiskSpaceOfTheVolume) {
  DiskSpace folder, file;
  FsResult r = env_->GetDiskSpace(dir_.path(), &folder);
  ASSERT_TRUE(r.ok()) << r.ToString();
  EXPECT_GT(folder.totalBytes, 0u);
  // Equality is allowed, for a volume with nothing on it.
  EXPECT_LE(folder.freeBytes, folder.totalBytes);
  EXPECT_EQ(folder.maxNameLength, 255u);
  // The path of a file is accepted as well and answers for the volume it lies on. Only the totals
  // are compared, as the free space can change between the two calls.
  r = env_->GetDiskSpace(Path("Dir/file.txt"), &file);
  ASSERT_TRUE(r.ok()) << r.ToString();
  EXPECT_EQ(file.totalBytes, folder.totalBytes);
}

TEST_F(Win32EnvTest, StatusCallsKeepTheirKinds) {
  std::unique_ptr<WritableFile> file;
  // The Status calls report kinds, not Win32 codes: a missing file or a missing parent folder is
  // kNotFound, while a folder where a file was expected, or a name already taken, is kIoError.
  Status s = env_->NewWritableFile(Path("None/f"), Env::OpenMode::kAppend, &file);
  EXPECT_EQ(s.code(), Status::kNotFound) << s.ToString();
  EXPECT_NE(s.message().find(Path("None/f")), std::string::npos) << s.ToString();
  // Starts with text in it, to show that a failed read empties the string and leaves no old
  // content behind.
  std::string text = "stale";
  EXPECT_EQ(env_->ReadFileToString(Path("missing"), &text).code(), Status::kNotFound);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(env_->ReadFileToString(Path("Dir"), &text).code(), Status::kIoError);
  EXPECT_EQ(env_->NewWritableFile(Path("Dir"), Env::OpenMode::kAppend, &file).code(), Status::kIoError);
  EXPECT_EQ(env_->CreateDir(Path("Dir")).code(), Status::kIoError);
  // "a" does not exist, so CreateDir does not make the missing parent on the way.
  EXPECT_EQ(env_->CreateDir(Path("a/b")).code(), Status::kNotFound);
  // RenameFile replaces, RemoveFile removes a read-only file too (as unlink).
  ASSERT_TRUE(env_->RenameFile(Path("Dir/file.txt"), Path("Dir/renamed")).ok());
  Write(Path("Dir/other"), "other");
  // The name is taken by the first rename, so this one has to replace the file.
  ASSERT_TRUE(env_->RenameFile(Path("Dir/other"), Path("Dir/renamed")).ok());
  EXPECT_EQ(Read(Path("Dir/renamed")), "other");
  EXPECT_EQ(env_->RenameFile(Path("missing"), Path("Dir/renamed")).code(), Status::kNotFound);
  EXPECT_TRUE(env_->RemoveFile(Path("Dir/RO.TXT")).ok());
  // The second removal finds nothing, which shows that the first one did remove the file.
  EXPECT_EQ(env_->RemoveFile(Path("Dir/RO.TXT")).code(), Status::kNotFound);
  EXPECT_EQ(env_->RemoveFile(Path("Dir")).code(), Status::kIoError);
  EXPECT_TRUE(env_->FileExists(Path("Dir")));
  EXPECT_FALSE(env_->FileExists(Path("Dir/RO.TXT")));
}

// The Windows file system of win_files.h on the host's own names.
TEST_F(Win32EnvTest, WinFilesOnTheHostsNames) {
  const std::string dir = ToWindowsPath(Path("Dir"));
  std::vector<FindData> found;
  ASSERT_EQ(FsFindFiles(dir + "\\*", &found), kErrorSuccess);
  std::vector<std::string> names;
  for (const FindData& d : found) names.push_back(d.name);
  // The names are compared without sorting, so FsFindFiles must give this order itself: the two
  // dot entries first, then the names without regard to case, with file.txt before RO.TXT. The
  // indexes below rely on it.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "file.txt", "RO.TXT", "Sub"}));
  EXPECT_EQ(found[3].attributes, kFileAttributeArchive | kFileAttributeReadOnly);
  EXPECT_EQ(found[4].attributes, kFileAttributeDirectory);
  // A pattern that matches nothing in an existing folder and a folder that is missing must give
  // different codes.
  EXPECT_EQ(FsFindFiles(dir + "\\*.none", &found), kErrorFileNotFound);
  EXPECT_EQ(FsFindFiles(dir + "\\None\\*", &found), kErrorPathNotFound);
  // Here the read-only bit stops the deletion. The small letters in the name show that it is found
  // whatever its case.
  EXPECT_EQ(FsDeleteFile(dir + "\\ro.txt"), kErrorAccessDenied);
  EXPECT_EQ(FsCopyFile(dir + "\\FILE.TXT", dir + "\\Sub\\copy.txt", true), kErrorSuccess);
  EXPECT_EQ(Read(Path("Dir/Sub/copy.txt")), "text");
}

TEST(Win32VolumeTest, DrivesAndVolumesAreTheSystems) {
  const std::vector<std::string> drives = FsLogicalDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_NE(std::find(drives.begin(), drives.end(), "C:\\"), drives.end());
  VolumeData v;
  // A small letter without a backslash is enough; the root comes back in its full form, "C:\\".
  ASSERT_EQ(FsGetVolumeData("c:", &v), kErrorSuccess);
  EXPECT_EQ(v.root, "C:\\");
  EXPECT_FALSE(v.fileSystem.empty());
  EXPECT_GT(v.totalSize, 0u);
  EXPECT_LE(v.freeSpace, v.totalSize);
  EXPECT_EQ(v.maxComponentLength, 255u);
  EXPECT_NE(v.characteristics & kFileCasePreservedNames, 0u);

  // A letter the system has no drive for.
  std::string missing;
  // Looks from Y down to D for the first letter without a drive: where only C: and Z: exist, that
  // is Y. If all of them are taken, missing stays empty and the ASSERT below ends the test.
  for (char letter = 'Y'; letter > 'C' && missing.empty(); --letter)
    if (std::find(drives.begin(), drives.end(), std::string(1, letter) + ":\\") == drives.end())
      missing = std::string(1, letter) + ":\\";
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(FsGetVolumeData(missing, &v), kErrorPathNotFound) << missing;
  // This is no drive at all, so the code differs from that of a well-formed root without a drive.
  EXPECT_EQ(FsGetVolumeData("nothing", &v), kErrorInvalidName);
}

TEST(Win32EnvProcessTest, EnvironmentClockAndErrorText) {
  Env* env = Env::Default();
  const std::string name = "ORV_ENV_WIN32_TEST_VARIABLE";
  // A null value deletes the variable. If it was not set, Windows may report
  // ERROR_ENVVAR_NOT_FOUND, which is just as good a start.
  ASSERT_TRUE(::SetEnvironmentVariableW(Wide(name).c_str(), nullptr) || ::GetLastError() == ERROR_ENVVAR_NOT_FOUND);
  EXPECT_EQ(env->GetEnv(name), std::nullopt);
  // A variable that is set but empty must be told apart from one that is not set: an empty string
  // here, nullopt above.
  ASSERT_TRUE(::SetEnvironmentVariableW(Wide(name).c_str(), L""));
  EXPECT_EQ(env->GetEnv(name), std::optional<std::string>(""));
  // More than 300 characters, with '=' and letters outside ASCII, so that a cut at a small buffer,
  // a split at '=' or a wrong conversion would show.
  const std::string value = "a value=with equals, Grüße " + std::string(300, 'x');
  ASSERT_TRUE(::SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str()));
  EXPECT_EQ(env->GetEnv(name), std::optional<std::string>(value));
  ::SetEnvironmentVariableW(Wide(name).c_str(), nullptr);

  // Now() is held between two readings of Clock, so it must use the same clock and epoch.
  const auto before = Clock::now();
  const TimePoint now = env->Now();
  EXPECT_GE(now, before);
  EXPECT_LE(now, Clock::now());

  EXPECT_EQ(env->ErrorText(ENOENT), "No such file or directory");
}

// The path functions take their variables from fake_, which current_ puts in place, while the
// folders are made on the real disk. fake_ is declared before current_ and is therefore destroyed
// after it.
class Win32PathsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  orv::testing::ScopedTempDir dir_{"orv-pathsw"};
  FakeEnv fake_;
  ScopedCurrentEnv current_{&fake_};
};

TEST_F(Win32PathsTest, WindowsNamesAreTheHostsOwn) {
  // Only the direction of the slashes may change: the case of the letters, a ".." and a relative
  // name all stay as they are.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\Dir\\f.txt", "C:\\Dir\\f.txt"},
      {"C:/Dir/Sub/f.txt", "C:\\Dir\\Sub\\f.txt"},
      {"\\\\SRV\\share\\f", "\\\\SRV\\share\\f"},
      {"//SRV/share/f", "\\\\SRV\\share\\f"},
      {"c:\\MiXeD\\..\\Case", "c:\\MiXeD\\..\\Case"},
      {"relative/name", "relative\\name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHostPath(c.in), c.out) << c.in;
    // On Windows a path is already the host's own, so the prefix passed here must leave no trace
    // in the result.
    EXPECT_EQ(ToHostPathIn("D:\\another\\prefix", c.in), c.out) << c.in;
    EXPECT_EQ(ToWindowsPath(c.in), c.out) << c.in;
  }
  EXPECT_TRUE(IsWindowsPath("C:\\x"));
  EXPECT_TRUE(IsWindowsPath("\\\\srv\\share"));
  EXPECT_FALSE(IsWindowsPath("relative\\x"));
}

// Every drive the system has is the machine's own (under Wine also Z:, the
// host's root: a prefix's drives are Wine's to set); a letter without a drive is not.
TEST_F(Win32PathsTest, OwnDrivesAreTheSystemsDrives) {
  const DWORD drives = GetLogicalDrives();
  // Bit 0 stands for A:, so C: is bit 2. The shift binds tighter than &, so this reads drives &
  // (1u << 2).
  ASSERT_NE(drives & 1u << ('C' - 'A'), 0u) << "no drive C:";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const bool has = (drives & 1u << (letter - 'A')) != 0;
    EXPECT_EQ(IsOwnDrive(letter), has) << letter;
    // The same letter in lower case must give the same answer: for 'C' the offset 2 leads to 'c'.
    EXPECT_EQ(IsOwnDrive(static_cast<char>(letter - 'A' + 'a')), has) << letter;
  }
  EXPECT_FALSE(IsOwnDrive('1'));
  EXPECT_FALSE(IsOwnDrive('\0'));
}

TEST_F(Win32PathsTest, PrefixAndRunFolder) {
  const std::string prefix = ToWindowsPath(dir_.File("new/prefix"));
  // Given with slashes and one at the end; PrefixDir must return it with backslashes and without
  // the last separator.
  fake_.SetEnv("ORV_PREFIX", dir_.File("new/prefix/"));
  EXPECT_EQ(PrefixDir(), prefix);
  // PrefixDir only works out the name. It is RunDir that makes the folder, including the missing
  // parents "new" and "prefix".
  EXPECT_FALSE(Env::Default()->IsDirectory(prefix));
  EXPECT_EQ(RunDir(), prefix + "\\run");
  EXPECT_TRUE(Env::Default()->IsDirectory(prefix + "\\run"));
  EXPECT_EQ(RunDir(), prefix + "\\run") << "there already";

  // ORV_PREFIX has to go first, so that the fallback to a folder below LOCALAPPDATA is what gets
  // tested.
  fake_.UnsetEnv("ORV_PREFIX");
  fake_.SetEnv("LOCALAPPDATA", dir_.File("Local"));
  EXPECT_EQ(PrefixDir(), ToWindowsPath(dir_.File("Local")) + "\\orv2ld");
}

TEST_F(Win32PathsTest, FindEntryIgnoringCaseGivesTheStoredName) {
  ASSERT_TRUE(Env::Default()->MakeDir(dir_.File("Folder")).ok());
  std::unique_ptr<WritableFile> file;
  ASSERT_TRUE(Env::Default()->OpenForWrite(dir_.File("Folder/Report.Txt"), Env::OpenMode::kTruncate, &file).ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(FindEntryIgnoringCase(dir_.File("Folder"), "Report.Txt"), "Report.Txt");
  EXPECT_EQ(FindEntryIgnoringCase(dir_.File("Folder"), "REPORT.TXT"), "Report.Txt");
  EXPECT_EQ(FindEntryIgnoringCase(dir_.path(), "folder"), "Folder");
  // The folder itself may also be given in another case and with a separator at the end.
  EXPECT_EQ(FindEntryIgnoringCase(dir_.File("folder/"), "report.txt"), "Report.Txt");
  EXPECT_EQ(FindEntryIgnoringCase(dir_.File("Folder"), "none"), "");
  // Taken as a pattern, "*.txt" would find Report.Txt, so a name with a wildcard must be turned
  // away rather than passed to a search.
  EXPECT_EQ(FindEntryIgnoringCase(dir_.File("Folder"), "*.txt"), "") << "a wildcard is no name";
  EXPECT_EQ(FindEntryIgnoringCase(dir_.File("None"), "x"), "");
}

}  // namespace
}  // namespace orv::platform
