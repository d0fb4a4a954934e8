/*
 * Checks what Env::Default() promises on a real file system, then what the knobs of FakeEnv
 * change. The tests share a fixture that gives each its own temporary folder and helpers to write
 * and read whole files. Results of FakeEnv calls are read back through the default Env, so an
 * armed fault shows only in the call under test. Environment variables and Env::Current() belong
 * to the whole process, so a test that changes them has to undo that before it ends.
 */
#include "platform/env.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env_fake.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using orv::testing::ScopedTempDir;

// GoogleTest builds a fresh fixture for each test, so no test sees files left by another.
class EnvTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on paths built from an
  // empty folder name.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  std::string Path(const std::string& name) const { return dir_.File(name); }

  // A failed ASSERT leaves only this helper, not the test that called it. Close is checked as
  // well, since a write error may surface only then.
  void Write(Env* env, const std::string& path, Env::OpenMode mode, const std::string& text) {
    std::unique_ptr<WritableFile> file;
    ASSERT_TRUE(env->NewWritableFile(path, mode, &file).ok());
    ASSERT_TRUE(file->Append(text).ok());
    ASSERT_TRUE(file->Close().ok());
  }

  // Goes through the default Env, whatever FakeEnv the test has set up. The check is an EXPECT
  // because ASSERT needs a function that returns void.
  std::string Read(const std::string& path) {
    std::string text;
    Status s = Env::Default()->ReadFileToString(path, &text);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return text;
  }

  ScopedTempDir dir_{"orv-env"};
};

TEST_F(EnvTest, TruncateReplacesAndAppendExtends) {
  Env* env = Env::Default();
  const std::string path = Path("f.txt");
  Write(env, path, Env::OpenMode::kAppend, "first run\n");  // append creates a missing file
  Write(env, path, Env::OpenMode::kAppend, "more\n");
  EXPECT_EQ(Read(path), "first run\nmore\n");
  // One byte in place of 15: anything left of the longer text would show.
  Write(env, path, Env::OpenMode::kTruncate, "x");
  EXPECT_EQ(Read(path), "x");
  Write(env, path, Env::OpenMode::kAppend, "yz");
  EXPECT_EQ(Read(path), "xyz");
}

TEST_F(EnvTest, WrittenTextIsVisibleBeforeClose) {
  std::unique_ptr<WritableFile> file;
  ASSERT_TRUE(Env::Default()->NewWritableFile(Path("live"), Env::OpenMode::kTruncate, &file).ok());
  ASSERT_TRUE(file->Append("line 1\n").ok());
  ASSERT_TRUE(file->Flush().ok());
  // The writer is still open here. After Flush the text must be in the file, where a second open
  // finds it, and not only in a buffer of the writing object.
  EXPECT_EQ(Read(Path("live")), "line 1\n");
}

TEST_F(EnvTest, LargeAndBinaryTextRoundTrips) {
  // The extra 17 bytes leave a partial block at the end for any power-of-two block size above 16.
  std::string text(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes and takes each value from 0 to 250, NUL and newline among
  // them. As 251 is odd, it does not line up with blocks of a power of two, so a block lost or
  // swapped with its neighbour changes the text.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 131 % 251);
  Write(Env::Default(), Path("big"), Env::OpenMode::kTruncate, text);
  EXPECT_EQ(Read(Path("big")), text);
}

TEST_F(EnvTest, AppendAfterCloseFails) {
  std::unique_ptr<WritableFile> file;
  ASSERT_TRUE(Env::Default()->NewWritableFile(Path("c"), Env::OpenMode::kTruncate, &file).ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(file->Append("late").code(), Status::kIoError);
  EXPECT_TRUE(file->Close().ok());  // closing twice is harmless
}

TEST_F(EnvTest, OpenAndReadErrorsNameThePath) {
  Env* env = Env::Default();
  std::unique_ptr<WritableFile> file;
  // Append mode creates a missing file but not the missing folders above it.
  const std::string inMissingDir = Path("no/such/dir/f.txt");
  Status s = env->NewWritableFile(inMissingDir, Env::OpenMode::kAppend, &file);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(file, nullptr);
  EXPECT_NE(s.message().find(inMissingDir), std::string::npos) << s.ToString();
  EXPECT_NE(s.message().find("No such file or directory"), std::string::npos) << s.ToString();

  // Starts filled to show that a failed read empties the output instead of leaving old text.
  std::string text = "stale";
  EXPECT_EQ(env->ReadFileToString(Path("missing"), &text).code(), Status::kNotFound);
  EXPECT_EQ(text, "");
  // A directory opens but cannot be read as a file.
  EXPECT_EQ(env->ReadFileToString(dir_.path(), &text).code(), Status::kIoError);
  // A directory cannot be opened for writing.
  EXPECT_EQ(env->NewWritableFile(dir_.path(), Env::OpenMode::kAppend, &file).code(), Status::kIoError);
}

TEST_F(EnvTest, FileExistsIsDirectoryAndCreateDir) {
  Env* env = Env::Default();
  Write(env, Path("file"), Env::OpenMode::kTruncate, "");
  ASSERT_TRUE(env->CreateDir(Path("sub")).ok());

  // IsDirectory must be false both for a plain file and for a missing name, so the table has one
  // of each.
  struct Case {
    std::string path;
    bool exists, isDir;
  } cases[] = {
      {Path("file"), true, false},
      {Path("sub"), true, true},
      {Path("missing"), false, false},
      {dir_.path(), true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env->FileExists(c.path), c.exists) << c.path;
    EXPECT_EQ(env->IsDirectory(c.path), c.isDir) << c.path;
  }

  EXPECT_EQ(env->CreateDir(Path("sub")).code(), Status::kIoError);  // already there
  EXPECT_EQ(env->CreateDir(Path("file")).code(), Status::kIoError);
  // A missing parent has its own code, so a caller can tell it from a name already taken.
  EXPECT_EQ(env->CreateDir(Path("a/b")).code(), Status::kNotFound);  // parent missing
}

TEST_F(EnvTest, RenameReplacesTheTargetAndRemoveDeletes) {
  Env* env = Env::Default();
  Write(env, Path("old"), Env::OpenMode::kTruncate, "old text");
  Write(env, Path("new"), Env::OpenMode::kTruncate, "new text");
  ASSERT_TRUE(env->RenameFile(Path("new"), Path("old")).ok());
  EXPECT_EQ(Read(Path("old")), "new text");
  EXPECT_FALSE(env->FileExists(Path("new")));

  // A rename whose source is missing must leave the existing target as it was.
  EXPECT_EQ(env->RenameFile(Path("missing"), Path("old")).code(), Status::kNotFound);
  EXPECT_EQ(Read(Path("old")), "new text");

  ASSERT_TRUE(env->RemoveFile(Path("old")).ok());
  EXPECT_FALSE(env->FileExists(Path("old")));
  Status s = env->RemoveFile(Path("old"));
  EXPECT_EQ(s.code(), Status::kNotFound);
  EXPECT_NE(s.ToString().find(Path("old")), std::string::npos) << s.ToString();
}

TEST_F(EnvTest, GetEnvTellsEmptyFromAbsent) {
  Env* env = Env::Default();
  const std::string name = "ORV_ENV_TEST_VARIABLE";
  // The process may have inherited the variable, so the absent case starts by removing it.
  unsetenv(name.c_str());
  EXPECT_EQ(env->GetEnv(name), std::nullopt);
  setenv(name.c_str(), "", 1);
  EXPECT_EQ(env->GetEnv(name), std::optional<std::string>(""));
  setenv(name.c_str(), "a value=with equals", 1);
  EXPECT_EQ(env->GetEnv(name), std::optional<std::string>("a value=with equals"));
  // setenv changed the whole process; later tests must not see the value.
  unsetenv(name.c_str());
}

TEST_F(EnvTest, ErrorTextIsTheSystemText) {
  Env* env = Env::Default();
  EXPECT_EQ(env->ErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(env->ErrorText(EACCES), "Permission denied");
  // Far above the errno values in use. The answer must still be some text, as error messages are
  // built from it.
  EXPECT_FALSE(env->ErrorText(987654).empty());
}

TEST_F(EnvTest, NowIsTheSystemClock) {
  // Two direct readings bracket the one under test, so no tolerance is needed. The bounds are
  // inclusive because neighbouring readings can be equal.
  auto before = Clock::now();
  auto now = Env::Default()->Now();
  auto after = Clock::now();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

// Whole appends of several threads never mix, whether they share one file object
// or each opened the file for appending.
class ConcurrentAppendTest : public EnvTest, public ::testing::WithParamInterface<bool> {};

// Eight threads write 400 lines each to one file; afterwards the text is cut at the newlines, and
// each line is rebuilt and compared. The parameter is true for one shared object and false for one
// object per thread.
TEST_P(ConcurrentAppendTest, AppendsStayWhole) {
  const bool shared = GetParam();
  const std::string path = Path("mixed.log");
  const int kThreads = 8, kLines = 400;
  std::unique_ptr<WritableFile> common;
  // Creates the file empty before a thread starts. When each thread opens its own, this object
  // stays open but writes nothing.
  ASSERT_TRUE(Env::Default()->NewWritableFile(path, Env::OpenMode::kTruncate, &common).ok());

  // A line depends only on t and i, so the check can rebuild it. For t = 1 and i = 2 it is "1:2:",
  // then (74 + 101) % 6000 = 175 times 'b', then a newline: 180 characters. Each thread has its
  // own letter, so text from another thread stands out.
  auto line = [](int t, int i) {
    // Lengths from a few bytes up to 6 KB, beyond one page.
    return std::to_string(t) + ":" + std::to_string(i) + ":" + std::string((i * 37 + t * 101) % 6000, 'a' + t) +
           "\n";
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while threads run. The rest is captured
    // by reference and stays alive until the joins below.
    threads.emplace_back([&, t] {
      std::unique_ptr<WritableFile> own;
      WritableFile* file = common.get();
      if (!shared) {
        // A failed ASSERT in here ends only this thread's work; the lines it did not write then
        // show up in the final count. The open must append, or the threads would write over each
        // other.
        ASSERT_TRUE(Env::Default()->NewWritableFile(path, Env::OpenMode::kAppend, &own).ok());
        file = own.get();
      }
      for (int i = 0; i < kLines; ++i) ASSERT_TRUE(file->Append(line(t, i)).ok());
    });
  }
  // The writers must all be done before the file is closed and read.
  for (auto& th : threads) th.join();
  ASSERT_TRUE(common->Close().ok());

  std::string text = Read(path);
  // next[t] is the index of the line expected next from thread t. Threads may interleave in any
  // order, but the lines of one thread must appear in the order it wrote them.
  std::vector<int> next(kThreads, 0);
  size_t pos = 0;
  int lines = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    std::string got = text.substr(pos, end - pos + 1);
    // stoi stops at the first colon, so "3:17:" gives thread 3. The range is checked before t
    // becomes an index into next.
    int t = std::stoi(got);
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    ASSERT_EQ(got, line(t, next[t])) << "line " << lines;
    ++next[t];
    ++lines;
    pos = end + 1;
  }
  // The loop accepts a file that ends early at a line boundary; only the total of 8 * 400 = 3200
  // shows lines lost at the end.
  EXPECT_EQ(lines, kThreads * kLines);
}

// Bool() runs the test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(SharedOrOwnFile, ConcurrentAppendTest, ::testing::Bool());

TEST_F(EnvTest, CurrentIsDefaultUntilAnotherIsInstalled) {
  EXPECT_EQ(Env::Current(), Env::Default());
  FakeEnv fake;
  Env::SetCurrent(&fake);
  EXPECT_EQ(Env::Current(), &fake);
  // A null pointer brings the default Env back.
  Env::SetCurrent(nullptr);
  EXPECT_EQ(Env::Current(), Env::Default());
  {
    ScopedCurrentEnv scoped(&fake);
    EXPECT_EQ(Env::Current(), &fake);
    // Declared before the scope that installs it, so it is still alive when that scope puts the
    // outer Env back.
    FakeEnv inner;
    {
      ScopedCurrentEnv nested(&inner);
      EXPECT_EQ(Env::Current(), &inner);
    }
    EXPECT_EQ(Env::Current(), &fake);
  }
  EXPECT_EQ(Env::Current(), Env::Default());
}

// The file-system calls with Win32 codes (the codes of each are tested through
// win_files_test.cc; these are what the backend itself promises).

TEST_F(EnvTest, ListDirDescribesEveryEntry) {
  Env* env = Env::Default();
  Write(env, Path("file"), Env::OpenMode::kTruncate, "12345");
  ASSERT_TRUE(env->CreateDir(Path("sub")).ok());
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  fs::create_symlink(Path("sub"), Path("to-sub"));
  // With owner_read alone there is no write bit left, which the entry must report as readOnly.
  fs::permissions(Path("file"), fs::perms::owner_read);

  std::vector<FileInfo> entries;
  ASSERT_TRUE(env->ListDir(dir_.path(), &entries).ok());
  // The order of a directory listing is not fixed, so the entries are sorted to match the table by
  // index.
  std::sort(entries.begin(), entries.end(), [](const FileInfo& a, const FileInfo& b) { return a.name < b.name; });
  // A link to a folder counts as a folder, so a link is followed when it leads somewhere. Folders
  // are reported with size 0.
  struct Expected {
    const char* name;
    bool isDirectory, readOnly;
    uint64_t size;
  } expected[] = {
      {"dangling", false, false, 0},  // a link to nothing is still an entry
      {"file", false, true, 5},
      {"sub", true, false, 0},
      {"to-sub", true, false, 0},
  };
  // The exact count also shows that "." and ".." are not listed. It is an ASSERT because the loop
  // uses the same index for both arrays.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].name);
    EXPECT_EQ(entries[i].isDirectory, expected[i].isDirectory) << expected[i].name;
    EXPECT_EQ(entries[i].readOnly, expected[i].readOnly) << expected[i].name;
    EXPECT_EQ(entries[i].size, expected[i].size) << expected[i].name;
  }
  FileInfo info;
  ASSERT_TRUE(env->GetFileInfo(Path("file"), &info).ok());
  EXPECT_EQ(info.name, "file");
  // Index 1 is "file" after the sort; the listing and the single query must agree on its time.
  EXPECT_EQ(info.lastWrite, entries[1].lastWrite);
  // A trailing slash must neither become part of the name nor leave it empty.
  ASSERT_TRUE(env->GetFileInfo(Path("sub") + "/", &info).ok());
  EXPECT_EQ(info.name, "sub");
  ASSERT_TRUE(env->GetFileInfo(Path("dangling"), &info).ok());
  EXPECT_FALSE(info.isDirectory);

  // The codes tell a plain file (267) from a missing last component (2) and a missing folder above
  // it (3). The vector held four entries before these calls, so the emptiness check shows that a
  // failure clears it.
  EXPECT_EQ(env->ListDir(Path("file"), &entries).code(), 267u);
  EXPECT_EQ(env->ListDir(Path("missing"), &entries).code(), 2u);
  EXPECT_EQ(env->ListDir(Path("missing/deeper"), &entries).code(), 3u);
  EXPECT_TRUE(entries.empty());
}

TEST_F(EnvTest, MoveEntryReplacesOnlyWhenAsked) {
  Env* env = Env::Default();
  Write(env, Path("a"), Env::OpenMode::kTruncate, "a");
  Write(env, Path("b"), Env::OpenMode::kTruncate, "b");
  ASSERT_TRUE(env->CreateDir(Path("sub")).ok());

  // Refused because the target exists; both files must keep their text.
  FsResult r = env->MoveEntry(Path("a"), Path("b"), /*replaceExisting=*/false);
  EXPECT_EQ(r.code(), 183u);
  EXPECT_NE(r.message().find(Path("b")), std::string::npos) << r.ToString();
  EXPECT_EQ(Read(Path("a")), "a");
  EXPECT_EQ(Read(Path("b")), "b");
  ASSERT_TRUE(env->MoveEntry(Path("a"), Path("b"), /*replaceExisting=*/true).ok());
  EXPECT_EQ(Read(Path("b")), "a");
  EXPECT_FALSE(fs::exists(Path("a")));
  ASSERT_TRUE(env->MoveEntry(Path("b"), Path("sub/b"), false).ok());  // into another folder
  EXPECT_EQ(Read(Path("sub/b")), "a");
  // sub/b is a plain file, so the target has no folder to go into. That decides the code here,
  // although the target also lies inside the source, the case the next call shows alone with 87.
  EXPECT_EQ(env->MoveEntry(Path("sub"), Path("sub/b/inner"), false).code(), 3u);
  EXPECT_EQ(env->MoveEntry(Path("sub"), Path("sub/inner"), false).code(), 87u);  // into itself
}

TEST_F(EnvTest, CopyFileToKeepsBitsAndTime) {
  Env* env = Env::Default();
  Write(env, Path("prog"), Env::OpenMode::kTruncate, std::string(200000, 'p'));
  // The odd nanoseconds reveal a step on the way that rounds the time to a coarser unit.
  const TimePoint t = TimePoint(std::chrono::seconds(1'500'000'000) + std::chrono::nanoseconds(123456789));
  // Comes after the write, which would otherwise change the time again.
  ASSERT_TRUE(env->SetWriteTime(Path("prog"), t).ok());
  fs::permissions(Path("prog"), fs::perms::owner_read | fs::perms::owner_exec);

  ASSERT_TRUE(env->CopyFileTo(Path("prog"), Path("copy"), true).ok());
  EXPECT_EQ(Read(Path("copy")), std::string(200000, 'p'));
  EXPECT_EQ(fs::status(Path("copy")).permissions(), fs::perms::owner_read | fs::perms::owner_exec);
  FileInfo info;
  ASSERT_TRUE(env->GetFileInfo(Path("copy"), &info).ok());
  EXPECT_EQ(info.lastWrite, t);
  // The same call now meets its own earlier result. A copy onto an existing file gives 80, where a
  // move gives 183.
  EXPECT_EQ(env->CopyFileTo(Path("prog"), Path("copy"), true).code(), 80u);
}

TEST_F(EnvTest, SetReadOnlyTakesEveryWriteBitAndGivesBackTheOwners) {
  Env* env = Env::Default();
  Write(env, Path("prog"), Env::OpenMode::kTruncate, "p");
  // In octal these bits are 0765. Setting read-only makes them 0545, and taking it back makes them
  // 0745: the owner's write bit returns, the group's stays off.
  const fs::perms all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_write |
                        fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(Path("prog"), all);

  ASSERT_TRUE(env->SetReadOnly(Path("prog"), true).ok());
  EXPECT_EQ(fs::status(Path("prog")).permissions(),
            fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::others_read |
                fs::perms::others_exec);
  FileInfo info;
  ASSERT_TRUE(env->GetFileInfo(Path("prog"), &info).ok());
  EXPECT_TRUE(info.readOnly);

  ASSERT_TRUE(env->SetReadOnly(Path("prog"), false).ok());
  EXPECT_EQ(fs::status(Path("prog")).permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read | fs::perms::others_exec)
      << "the owner writes again; group and others do not get back what they had";
  ASSERT_TRUE(env->GetFileInfo(Path("prog"), &info).ok());
  EXPECT_FALSE(info.readOnly);

  // As with listing, 2 means that only the name is missing and 3 that its folder is.
  EXPECT_EQ(env->SetReadOnly(Path("gone"), true).code(), 2u);
  EXPECT_EQ(env->SetReadOnly(Path("no/gone"), true).code(), 3u);
}

// FakeEnv's knobs.

TEST_F(EnvTest, FakeFailsOpensOfChosenPathsOnly) {
  FakeEnv env;
  Write(Env::Default(), Path("locked"), Env::OpenMode::kTruncate, "secret");
  env.FailOpen(Path("locked"));

  std::unique_ptr<WritableFile> file;
  EXPECT_EQ(env.NewWritableFile(Path("locked"), Env::OpenMode::kAppend, &file).code(), Status::kIoError);
  EXPECT_EQ(file, nullptr);
  std::string text;
  EXPECT_EQ(env.ReadFileToString(Path("locked"), &text).code(), Status::kIoError);
  EXPECT_EQ(text, "");
  // FakeEnv does not override FileExists, so the knob has no say in it.
  EXPECT_TRUE(env.FileExists(Path("locked")));
  EXPECT_EQ(Read(Path("locked")), "secret");  // untouched

  Write(&env, Path("other"), Env::OpenMode::kTruncate, "fine");
  EXPECT_EQ(Read(Path("other")), "fine");
  // The source is an ordinary path; the locked target alone makes the rename fail.
  EXPECT_EQ(env.RenameFile(Path("other"), Path("locked")).code(), Status::kIoError);
  EXPECT_EQ(Read(Path("locked")), "secret");

  env.ClearFailures();
  EXPECT_TRUE(env.ReadFileToString(Path("locked"), &text).ok());
  EXPECT_EQ(text, "secret");
}

TEST_F(EnvTest, FakeFailsEveryOpenWhenAsked) {
  FakeEnv env;
  Write(Env::Default(), Path("old"), Env::OpenMode::kTruncate, "old");
  Write(Env::Default(), Path("from"), Env::OpenMode::kTruncate, "from");
  env.FailEveryOpen();

  // An existing file, a missing one and one in a missing folder all give the same error, because
  // the knob is checked before the target Env is asked.
  for (const std::string& path : {Path("old"), Path("new"), Path("sub/deeper")}) {
    std::unique_ptr<WritableFile> file;
    Status s = env.NewWritableFile(path, Env::OpenMode::kAppend, &file);
    EXPECT_EQ(s.code(), Status::kIoError) << path;
    EXPECT_NE(s.message().find(path), std::string::npos) << s.ToString();
    EXPECT_EQ(file, nullptr);
    std::string text = "stale";
    EXPECT_EQ(env.ReadFileToString(path, &text).code(), Status::kIoError) << path;
    EXPECT_EQ(text, "");
  }
  EXPECT_FALSE(fs::exists(Path("new"))) << "a refused open creates nothing";
  EXPECT_EQ(env.RenameFile(Path("from"), Path("old")).code(), Status::kIoError);
  EXPECT_EQ(Read(Path("old")), "old");
  EXPECT_EQ(Read(Path("from")), "from");
  EXPECT_TRUE(env.FileExists(Path("old")));  // only opening is refused

  env.ClearFailures();
  Write(&env, Path("new"), Env::OpenMode::kTruncate, "fine");
  EXPECT_EQ(Read(Path("new")), "fine");
  EXPECT_TRUE(env.RenameFile(Path("from"), Path("old")).ok());
  EXPECT_EQ(Read(Path("old")), "from");
}

TEST_F(EnvTest, FakeDiskFillsUpAcrossFiles) {
  FakeEnv env;
  env.SetDiskFullAfter(10);
  std::unique_ptr<WritableFile> a, b;
  ASSERT_TRUE(env.NewWritableFile(Path("a"), Env::OpenMode::kTruncate, &a).ok());
  ASSERT_TRUE(env.NewWritableFile(Path("b"), Env::OpenMode::kTruncate, &b).ok());
  // 5 + 3 bytes leave 2 of the 10, whichever file takes them. The third append offers 4, so "9a"
  // is written and "bc" is refused.
  EXPECT_TRUE(a->Append("12345").ok());
  EXPECT_TRUE(b->Append("678").ok());
  Status s = a->Append("9abc");  // two bytes still fit
  EXPECT_EQ(s.code(), Status::kIoError);
  EXPECT_NE(s.message().find("No space left on device"), std::string::npos) << s.ToString();
  EXPECT_EQ(b->Append("z").code(), Status::kIoError);
  // Refused bytes are not counted, so the total stops at the limit.
  EXPECT_EQ(env.BytesWritten(), 10u);
  EXPECT_EQ(Read(Path("a")), "123459a");
  EXPECT_EQ(Read(Path("b")), "678");

  env.ClearDiskFull();
  // Lifting the limit lets a file that was refused before go on without being opened again.
  EXPECT_TRUE(b->Append("!").ok());
  EXPECT_EQ(Read(Path("b")), "678!");
}

TEST_F(EnvTest, FakeDiskFullAtZeroRefusesEveryByte) {
  FakeEnv env;
  env.SetDiskFullAfter(0);
  std::unique_ptr<WritableFile> f;
  // Opening takes no bytes from the count, so it succeeds even with no room at all.
  ASSERT_TRUE(env.NewWritableFile(Path("z"), Env::OpenMode::kTruncate, &f).ok());
  EXPECT_FALSE(f->Append("x").ok());
  // Asks for 0 bytes and is granted 0, which is not short, so the call is passed on to the real
  // file.
  EXPECT_TRUE(f->Append("").ok());
  EXPECT_EQ(Read(Path("z")), "");
}

TEST_F(EnvTest, FakeClock) {
  FakeEnv env;
  const TimePoint t0 = Clock::time_point(std::chrono::seconds(1'700'000'000));
  env.SetFixedTime(t0);
  EXPECT_EQ(env.Now(), t0);
  // A time is fixed, so this moves that time and not the offset; nothing of it remains after
  // ClearFixedTime.
  env.AdvanceTime(std::chrono::milliseconds(1500));
  EXPECT_EQ(env.Now(), t0 + std::chrono::milliseconds(1500));
  env.ClearFixedTime();

  // The same bracket as for the system clock, with both bounds moved by the 48 hours.
  env.SetClockOffset(std::chrono::hours(-48));
  auto before = Clock::now();
  auto now = env.Now();
  auto after = Clock::now();
  EXPECT_LE(before - std::chrono::hours(48), now);
  EXPECT_LE(now, after - std::chrono::hours(48));
}

TEST_F(EnvTest, FakeEnvironmentOverrides) {
  const std::string name = "ORV_FAKE_ENV_TEST";
  setenv(name.c_str(), "real", 1);
  FakeEnv env;
  EXPECT_EQ(env.GetEnv(name), std::optional<std::string>("real"));
  env.SetEnv(name, "fake");
  env.SetEnv("ORV_ONLY_IN_FAKE", "1");
  EXPECT_EQ(env.GetEnv(name), std::optional<std::string>("fake"));
  EXPECT_EQ(env.GetEnv("ORV_ONLY_IN_FAKE"), std::optional<std::string>("1"));
  EXPECT_EQ(getenv("ORV_ONLY_IN_FAKE"), nullptr);  // the process is untouched
  // Replaces the value set above: a name has one override, and the last call on it counts.
  env.UnsetEnv(name);
  EXPECT_EQ(env.GetEnv(name), std::nullopt);
  // Dropping the overrides uncovers the real value, which the process had all along.
  env.ClearEnvOverrides();
  EXPECT_EQ(env.GetEnv(name), std::optional<std::string>("real"));
  unsetenv(name.c_str());
}

TEST_F(EnvTest, FakeHidesAFamilyOfVariables) {
  struct Variable {
    const char* name;
    const char* real;
  } variables[] = {{"ORV_FAMILY_TEST_A", "a"},
                   {"ORV_FAMILY_TEST_B", "b"},
                   {"ORV_FAMILY_TEST_C", "c"},
                   {"ORV_FAMILY_TESTX", "x"}};  // does not begin with the family's prefix
  // The real values are set first, so a nullopt for one of these names can only come from hiding.
  for (const Variable& v : variables) setenv(v.name, v.real, 1);
  FakeEnv env;
  env.SetEnv("ORV_FAMILY_TEST_C", "set before");
  // The final underscore matters: ORV_FAMILY_TESTX differs from the prefix only in its last
  // character and stays visible.
  env.UnsetEnvWithPrefix("ORV_FAMILY_TEST_");
  env.SetEnv("ORV_FAMILY_TEST_A", "set after");
  env.SetEnv("ORV_FAMILY_TEST_NEW", "new");

  struct Case {
    const char* name;
    std::optional<std::string> seen;
  } cases[] = {
      {"ORV_FAMILY_TEST_A", "set after"},   // a name given a value wins, whenever it was given
      {"ORV_FAMILY_TEST_B", std::nullopt},  // hidden although the process has it
      {"ORV_FAMILY_TEST_C", "set before"},
      {"ORV_FAMILY_TEST_NEW", "new"},
      {"ORV_FAMILY_TEST_ABSENT", std::nullopt},
      {"ORV_FAMILY_TESTX", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(env.GetEnv(c.name), c.seen) << c.name;
  EXPECT_EQ(getenv("ORV_FAMILY_TEST_B"), std::string("b"));  // the process is untouched

  // One call must drop both kinds of override, the single names and the prefix.
  env.ClearEnvOverrides();
  for (const Variable& v : variables) {
    EXPECT_EQ(env.GetEnv(v.name), std::optional<std::string>(v.real)) << v.name;
    unsetenv(v.name);
  }
}

TEST_F(EnvTest, FakeOpenFailuresReachTheCodedCalls) {
  FakeEnv env;
  Write(Env::Default(), Path("locked"), Env::OpenMode::kTruncate, "secret");
  Write(Env::Default(), Path("other"), Env::OpenMode::kTruncate, "other");
  env.FailOpen(Path("locked"));
  std::unique_ptr<WritableFile> file;
  std::string text = "stale";
  // Truncating would empty the file if the call got through; the text read back below shows that
  // it did not.
  EXPECT_EQ(env.OpenForWrite(Path("locked"), Env::OpenMode::kTruncate, &file).code(), 5u);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(env.ReadWholeFile(Path("locked"), &text).code(), 5u);
  EXPECT_EQ(text, "");
  EXPECT_EQ(env.MoveEntry(Path("other"), Path("locked"), true).code(), 5u);
  EXPECT_EQ(Read(Path("locked")), "secret");
  EXPECT_TRUE(env.ReadWholeFile(Path("other"), &text).ok());

  // Comes on top of the FailOpen rule, not in place of it, so ClearFailures has to undo both.
  env.FailEveryOpen();
  EXPECT_EQ(env.ReadWholeFile(Path("other"), &text).code(), 5u);
  env.ClearFailures();
  EXPECT_TRUE(env.ReadWholeFile(Path("locked"), &text).ok());
  EXPECT_EQ(text, "secret");
}

TEST_F(EnvTest, FakeFsCallFailuresByHostPath) {
  FakeEnv env;
  Write(Env::Default(), Path("a"), Env::OpenMode::kTruncate, "a");
  env.FailFsCall(FsOp::kMove, Path("target"), 32);
  EXPECT_EQ(env.MoveEntry(Path("a"), Path("target"), false).code(), 32u);
  // Removed so that the next failure can only come from the rule on the source.
  env.FailFsCall(FsOp::kMove, Path("target"), 0);
  env.FailFsCall(FsOp::kMove, Path("a"), 5);  // the source matches as well
  FsResult r = env.MoveEntry(Path("a"), Path("target"), false);
  EXPECT_EQ(r.code(), 5u);
  EXPECT_FALSE(r.message().empty());
  EXPECT_TRUE(fs::exists(Path("a")));
  // Another call on the same path is not touched; host paths compare exactly.
  EXPECT_TRUE(env.CopyFileTo(Path("a"), Path("target"), true).ok());
  env.FailFsCall(FsOp::kDelete, Path("TARGET"), 5);
  // Erasing also clears the way for the move at the end, which does not replace an existing
  // target.
  EXPECT_TRUE(env.EraseFile(Path("target")).ok());

  env.FailFsCall(FsOp::kFind, "", 21);
  // Starts with one entry to show that an injected failure empties the list, as a real one does.
  std::vector<FileInfo> entries(1);
  EXPECT_EQ(env.ListDir(dir_.path(), &entries).code(), 21u);
  EXPECT_TRUE(entries.empty());
  // Has to drop the kMove rule on the source as well, or the last move would fail with 5.
  env.ClearFsFailures();
  EXPECT_TRUE(env.ListDir(dir_.path(), &entries).ok());
  EXPECT_TRUE(env.MoveEntry(Path("a"), Path("target"), false).ok());
}

TEST_F(EnvTest, FakeDiskFullRefusesACopyThatDoesNotFit) {
  FakeEnv env;
  Write(Env::Default(), Path("six"), Env::OpenMode::kTruncate, "123456");
  env.SetDiskFullAfter(10);
  // Takes 6 of the 10 bytes. The second copy needs 6 and finds 4, so it is refused as a whole,
  // unlike an append, which writes the part that fits.
  ASSERT_TRUE(env.CopyFileTo(Path("six"), Path("first"), false).ok());
  EXPECT_EQ(env.BytesWritten(), 6u);
  EXPECT_EQ(env.CopyFileTo(Path("six"), Path("second"), false).code(), 112u);
  EXPECT_FALSE(fs::exists(Path("second")));
  EXPECT_EQ(env.BytesWritten(), 6u);
  std::unique_ptr<WritableFile> file;  // the coded open counts against the same disk
  ASSERT_TRUE(env.OpenForWrite(Path("third"), Env::OpenMode::kTruncate, &file).ok());
  // Fills exactly the 4 bytes that the first copy left; the next single byte is refused.
  EXPECT_TRUE(file->Append("1234").ok());
  EXPECT_FALSE(file->Append("5").ok());
  env.ClearDiskFull();
  EXPECT_TRUE(env.CopyFileTo(Path("six"), Path("second"), false).ok());
}

TEST_F(EnvTest, FakeWrapsAnotherFake) {
  // Declared first so that it outlives the outer Env, which points to it.
  FakeEnv inner;
  inner.SetEnv("ORV_LAYER", "inner");
  inner.FailOpen(Path("x"));
  FakeEnv outer(&inner);
  // The outer Env has no override or rule of its own, so the value comes from the inner one;
  // below, the inner one's failure likewise reaches the caller through the outer.
  EXPECT_EQ(outer.GetEnv("ORV_LAYER"), std::optional<std::string>("inner"));
  std::unique_ptr<WritableFile> f;
  EXPECT_FALSE(outer.NewWritableFile(Path("x"), Env::OpenMode::kTruncate, &f).ok());
}

}  // namespace
}  // namespace orv::platform
