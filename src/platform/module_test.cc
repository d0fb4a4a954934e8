/*
 * Tests the POSIX module backend with small libraries built for the purpose, loaded from the build
 * tree or copied into a temporary folder. The test libraries append a line to a log file when
 * their entry point runs, and the tests compare that log with the expected attach and detach
 * calls, while IsLoaded asks the host's loader whether a library is really in memory. The fixture
 * must point ORV_TESTLIB_LOG at a fresh file and make a fake environment with its own prefix
 * current before a library is loaded. The program also exports string and ordinal tables, so that
 * it can serve as a module itself.
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env_fake.h"
#include "platform/export.h"
#include "platform/thread.h"
#include "util/testing/scoped_temp_dir.h"

// The test program's own string table: LoadString with a null module reads it.
ORV_EXPORT_TABLE const OrvStringResource OrvStringResources[] = {{5, "from the program"}, {0, nullptr}};
// The test program's own ordinal table, written by hand: ordinal 1 lists a
// symbol the program does not export, which no table generated from a
// module-definition file can (the Windows linker would refuse it).
ORV_EXPORT_TABLE const OrvOrdinalEntry OrvOrdinals[] = {{1, "NoSuchExportOfTheProgram"}, {0, nullptr}};

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

// Its address stands for the test program wherever ModuleOfAddress needs something inside it.
int FunctionOfTheProgram() { return 7; }

// ORV_BUILD_DIR, read at run time, goes before the folder compiled in as ORV_TESTLIBS_DIR, so a
// build tree that has been moved can still be tested.
std::string TestLibDir() {
  const char* build = ::getenv("ORV_BUILD_DIR");
  return build != nullptr ? std::string(build) + "/testlibs" : std::string(ORV_TESTLIBS_DIR);
}

std::string TestLib(const std::string& file) { return TestLibDir() + "/" + file; }

// RTLD_NOLOAD returns a handle only for a library that is already in memory, but that handle
// counts as a reference. Without the dlclose the check itself would keep the library loaded and
// later checks for an unload would fail.
bool IsLoaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return false;
  dlclose(h);
  return true;
}

// The log lines hold the handle as text, so the expected lines are built with the same text form.
// Take it before or after the unload alike: only the pointer's value is used.
std::string HandleText(void* h) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%p", h);
  return buf;
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    prefix_ = dir_.File("prefix");
    fs::create_directories(prefix_ + "/dosdevices");
    // The prefix is set in the fake environment, where the path mapping looks for it, whereas the
    // log's name goes into the process's real environment below.
    env_.SetEnv("ORV_PREFIX", prefix_);
    scoped_ = std::make_unique<ScopedCurrentEnv>(&env_);
    log_ = dir_.File("events.log");
    ::setenv("ORV_TESTLIB_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("ORV_TESTLIB_LOG");
    scoped_.reset();
  }

  // A log that was never written cannot be opened, and the result is then an empty list. Tests
  // rely on this to show that no entry point ran.
  std::vector<std::string> Events() const {
    std::vector<std::string> lines;
    std::ifstream f(log_);
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  }

  // A folder of this test holding copies of testlib_plain.so under `names`.
  std::string FolderWithCopies(const std::string& folder, const std::vector<std::string>& names) {
    const std::string path = dir_.File(folder);
    fs::create_directories(path);
    // Real copies, not links: the tests compare canonical paths to see which name was chosen, and
    // links would all resolve to the same file.
    for (const std::string& n : names) fs::copy_file(TestLib("testlib_plain.so"), path + "/" + n);
    return path;
  }

  FakeEnv env_;
  // Declared after env_, so it is destroyed first even if TearDown does not reset it; it holds a
  // pointer to env_.
  std::unique_ptr<ScopedCurrentEnv> scoped_;
  orv::testing::ScopedTempDir dir_{"orv-module"};
  std::string prefix_, log_;
};

TEST_F(ModuleTest, AttachesOnLoadAndDetachesOnFreeWithItsOwnHandle) {
  const std::string path = TestLib("testlib_accept.so");
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(path, &h).ok());
  ASSERT_NE(h, nullptr);
  // The entry point must have received the very handle that LoadLibrary returned, and just once.
  EXPECT_EQ(Events(), std::vector<std::string>({"accept attach " + HandleText(h)}));
  EXPECT_TRUE(IsLoaded(path));

  FreeLibrary(h);
  EXPECT_EQ(Events(), std::vector<std::string>({"accept attach " + HandleText(h), "accept detach " + HandleText(h)}));
  EXPECT_FALSE(IsLoaded(path));
}

TEST_F(ModuleTest, RefusedLoadUnloadsWithoutDetachAndKeepsNoCount) {
  const std::string path = TestLib("testlib_refuse.so");
  // Starts as a non-null value so that the check below proves a failed load clears it.
  ModuleHandle h = reinterpret_cast<ModuleHandle>(1);
  Status s = LoadLibrary(path, &h);
  EXPECT_EQ(s.code(), Status::kRefused) << s.ToString();
  EXPECT_EQ(h, nullptr);
  EXPECT_FALSE(IsLoaded(path));
  EXPECT_EQ(Events(), std::vector<std::string>({"refuse attach"}));

  // A second try asks the entry point again: no reference was left behind.
  EXPECT_EQ(LoadLibrary(path, &h).code(), Status::kRefused);
  EXPECT_EQ(Events(), std::vector<std::string>({"refuse attach", "refuse attach"}));
  EXPECT_FALSE(IsLoaded(path));
}

// A library whose thread lives from attach to detach, as the provider's main
// thread does: it takes messages once loaded and is joined by the unload.
TEST_F(ModuleTest, LibraryThreadRunsFromLoadToUnload) {
  const std::string path = TestLib("testlib_thread.so");
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(path, &h).ok()) << path;
  auto post = reinterpret_cast<int (*)()>(GetProcAddress(h, "TestlibThreadPost"));
  auto messages = reinterpret_cast<int (*)()>(GetProcAddress(h, "TestlibThreadMessages"));
  ASSERT_NE(post, nullptr);
  ASSERT_NE(messages, nullptr);
  // The load waits half a second for the thread's queue, which a loaded machine
  // may not give it: the post is offered until the queue takes it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Both loops share one deadline, so the test waits about five seconds at most. The first loop
  // ends with the first post the queue accepts, which is why exactly one message is expected
  // afterwards.
  while (!post() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  while (messages() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(messages(), 1);
  FreeLibrary(h);
  EXPECT_FALSE(IsLoaded(path));
}

// The second load only raises the count: it returns the same handle and logs no second attach. The
// first free lowers the count from 2 to 1 and must leave the exports usable; only the second one
// detaches and unloads.
TEST_F(ModuleTest, CountsReferencesLikeWindows) {
  const std::string path = TestLib("testlib_accept.so");
  ModuleHandle first = nullptr, second = nullptr;
  ASSERT_TRUE(LoadLibrary(path, &first).ok());
  ASSERT_TRUE(LoadLibrary(path, &second).ok());
  EXPECT_EQ(first, second);
  EXPECT_EQ(Events().size(), 1u);

  FreeLibrary(first);
  EXPECT_EQ(Events().size(), 1u) << "detached while a reference is left";
  EXPECT_TRUE(IsLoaded(path));
  ASSERT_NE(GetProcAddress(second, "TestlibAcceptFirst"), nullptr);

  FreeLibrary(second);
  EXPECT_EQ(Events(),
            std::vector<std::string>({"accept attach " + HandleText(first), "accept detach " + HandleText(first)}));
  EXPECT_FALSE(IsLoaded(path));
  FreeLibrary(second);  // no longer counted: ignored
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(ModuleTest, PlainLibraryLoadsWithoutEntryPoint) {
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(TestLib("testlib_plain.so"), &h).ok());
  auto fn = reinterpret_cast<int (*)()>(GetProcAddress(h, "TestlibPlainFunction"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 42);
  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  FreeLibrary(h);
  EXPECT_FALSE(IsLoaded(TestLib("testlib_plain.so")));
  EXPECT_TRUE(Events().empty());
}

// testlib_dependent has no entry point of its own; the DllMain and tables that
// dlsym finds through it belong to testlib_accept.
TEST_F(ModuleTest, ExportsOfADependencyAreNotTheLibrarysOwn) {
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(TestLib("testlib_dependent.so"), &h).ok());
  // dlsym on a handle also searches the library's dependencies, so finding a symbol does not prove
  // that the library itself exports it. This line makes sure the trap is really set before the
  // checks below.
  ASSERT_NE(dlsym(h, "DllMain"), nullptr);  // what a bare dlsym would have taken
  EXPECT_TRUE(Events().empty()) << "the dependency's entry point was called";
  EXPECT_EQ(GetProcAddress(h, "TestlibAcceptFirst"), nullptr);
  // Ordinal 1 and string 1 both exist in testlib_accept, so an answer here would have come from
  // the dependency's tables.
  EXPECT_EQ(GetProcAddress(h, 1u), nullptr);
  char buf[32];
  EXPECT_EQ(LoadString(h, 1, buf, sizeof buf), 0);
  auto fn = reinterpret_cast<int (*)()>(GetProcAddress(h, "TestlibDependentFunction"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 11);
  FreeLibrary(h);
  EXPECT_TRUE(Events().empty());
}

TEST_F(ModuleTest, FindsExportsByOrdinal) {
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(TestLib("testlib_accept.so"), &h).ok());
  auto first = reinterpret_cast<int (*)()>(GetProcAddress(h, 1u));
  auto second = reinterpret_cast<int (*)()>(GetProcAddress(h, 2u));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first(), 1);
  EXPECT_EQ(second(), 2);
  EXPECT_EQ(reinterpret_cast<void*>(first), GetProcAddress(h, "TestlibAcceptFirst"));
  EXPECT_EQ(GetProcAddress(h, 3u), nullptr);
  EXPECT_EQ(GetProcAddress(h, 9u), nullptr);
  // The table's end mark has ordinal 0, which must not be taken for an entry. The suffix matters
  // too: a plain 0 is also a null const char*, and the call would be ambiguous between the two
  // overloads.
  EXPECT_EQ(GetProcAddress(h, 0u), nullptr);
  FreeLibrary(h);

  ASSERT_TRUE(LoadLibrary(TestLib("testlib_plain.so"), &h).ok());
  EXPECT_EQ(GetProcAddress(h, 1u), nullptr);  // no table
  FreeLibrary(h);

  // Listed, but the symbol is missing.
  const ModuleHandle self = ModuleOfAddress(reinterpret_cast<const void*>(&FunctionOfTheProgram));
  ASSERT_NE(self, nullptr);
  // Shows that the program's table can be found, so the null for ordinal 1 below comes from the
  // missing symbol and not from a missing table.
  ASSERT_NE(GetProcAddress(self, "OrvOrdinals"), nullptr);
  EXPECT_EQ(GetProcAddress(self, 1u), nullptr);
}

// The size counts the NUL, the returned length does not: "Hello, world" has 12 bytes and needs 13,
// and a size of 5 leaves "Hell". In UTF-8 "Grüße" takes 7 bytes, because ü and ß are two each. A
// size of 5 holds "Grü" (4 bytes) and the NUL; a size of 4 has room for 3 bytes, which would split
// the ü, so only the 2 bytes of "Gr" are copied.
TEST_F(ModuleTest, LoadStringCopiesWhatFitsWithItsNul) {
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(TestLib("testlib_accept.so"), &h).ok());
  struct Case {
    ModuleHandle module;
    uint32_t id;
    size_t size;
    const char* text;
    int length;
  };
  const Case cases[] = {
      {h, 1, 64, "Hello, world", 12},
      {h, 1, 13, "Hello, world", 12},  // exactly room for the NUL
      {h, 1, 12, "Hello, worl", 11},
      {h, 1, 5, "Hell", 4},
      {h, 1, 1, "", 0},
      {h, 2000, 64, "Copyright line", 14},
      {h, 3, 64, "Two\nlines, a \\ and \"quotes\"", 27},  // the escapes of testlib_accept.rc
      {h, 4, 64, "Grüße", 7},
      {h, 4, 5, "Grü", 4},
      {h, 4, 4, "Gr", 2},  // never half of "ü"
      {h, 99, 64, "", 0},
      {nullptr, 5, 64, "from the program", 16},
      {nullptr, 1, 64, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " size " + std::to_string(c.size));
    char buf[80];
    // The fill makes stray writes visible, and it also shows that an absent string still writes a
    // NUL, since "" is expected there. The buffer must stay larger than the largest size in the
    // table (64), because the byte at index size is read below.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(LoadString(c.module, c.id, buf, c.size), c.length);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(buf[c.size], 'x') << "wrote past the buffer";
  }
  // With a size of 0 there is no room even for the NUL, so nothing may be written.
  char untouched = 'x';
  EXPECT_EQ(LoadString(h, 1, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'x');
  FreeLibrary(h);
}

TEST_F(ModuleTest, ModuleOfAddressIsTheLoadedHandleAndTakesNoReference) {
  const std::string path = TestLib("testlib_accept.so");
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(path, &h).ok());
  void* fn = GetProcAddress(h, "TestlibAcceptFirst");
  EXPECT_EQ(ModuleOfAddress(fn), h);
  // An address in the library's data must lead to the same handle as one in its code.
  EXPECT_EQ(ModuleOfAddress(GetProcAddress(h, "OrvStringResources")), h);
  // A single free has to be enough to unload: the two ModuleOfAddress calls above must not have
  // added a reference.
  FreeLibrary(h);
  EXPECT_FALSE(IsLoaded(path)) << "ModuleOfAddress kept the library loaded";

  ModuleHandle self = ModuleOfAddress(reinterpret_cast<const void*>(&FunctionOfTheProgram));
  ASSERT_NE(self, nullptr);
  char buf[32];
  EXPECT_EQ(LoadString(self, 5, buf, sizeof buf), 16);
  EXPECT_EQ(GetModuleHostPath(self), fs::canonical("/proc/self/exe").string());
  FreeLibrary(self);  // not counted by the loader: nothing happens
  EXPECT_EQ(ModuleOfAddress(nullptr), nullptr);
}

TEST_F(ModuleTest, ModuleFileNameIsTheWindowsNameOfTheRealFile) {
  // Resolved first, because the host path is reported with symbolic links followed and the build
  // folder may be reached through one.
  const std::string path = fs::canonical(TestLib("testlib_accept.so")).string();
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(path, &h).ok());
  EXPECT_EQ(GetModuleHostPath(h), path);
  // The prefix has no drive links in this test, so the file can only be named from the host's
  // root, which is drive Z:.
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  EXPECT_EQ(GetModuleFileName(h), windows);
  FreeLibrary(h);
  const ModuleHandle self = ModuleOfAddress(reinterpret_cast<const void*>(&FunctionOfTheProgram));
  // A null module and the program's own handle must name the same file.
  EXPECT_EQ(GetModuleFileName(nullptr), GetModuleFileName(self));
}

TEST_F(ModuleTest, DllNamesTrySoThenLibSoThenTheNameEachIgnoringCase) {
  struct Case {
    std::vector<std::string> files;
    std::string asked;
    std::string chosen;  // empty: not found
  };
  const Case cases[] = {
      {{"Foo.so"}, "Foo.dll", "Foo.so"},
      {{"libFoo.so"}, "Foo.dll", "libFoo.so"},
      {{"Foo.so", "libFoo.so", "Foo.dll"}, "Foo.dll", "Foo.so"},
      {{"libFoo.so", "Foo.dll"}, "Foo.dll", "libFoo.so"},
      {{"Foo.dll"}, "Foo.dll", "Foo.dll"},
      {{"foo.so"}, "FOO.DLL", "foo.so"},
      {{"LIBFOO.SO", "FOO.DLL"}, "Foo.Dll", "LIBFOO.SO"},  // a case-blind match beats a later form
      {{"Foo.so"}, "Foo.so", "Foo.so"},
      {{"foo.SO"}, "Foo.so", "foo.SO"},
      {{"libFoo.so"}, "Foo.so", ""},  // only ".dll" names get the other forms
      {{"Foo.dll.so"}, "Foo.dll.so", "Foo.dll.so"},
      {{}, "Foo.dll", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked + " case " + std::to_string(n));
    // Each case gets a folder of its own, so files left by an earlier case cannot be picked up.
    const std::string folder = FolderWithCopies("names" + std::to_string(n++), c.files);
    ModuleHandle h = nullptr;
    Status s = LoadLibrary(folder + "/" + c.asked, &h);
    if (c.chosen.empty()) {
      EXPECT_EQ(s.code(), Status::kNotFound) << s.ToString();
      continue;
    }
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(GetModuleHostPath(h), fs::canonical(folder + "/" + c.chosen).string());
    FreeLibrary(h);
  }
}

TEST_F(ModuleTest, WindowsNamesAreMappedThroughThePrefix) {
  const std::string folder = FolderWithCopies("drive-c/Orv", {"LdHook.so"});
  // This link is what makes drive C: exist: the loader follows it to the drive-c folder, then
  // matches ORV to Orv and ldhook.DLL to LdHook.so, ignoring case.
  fs::create_directory_symlink(dir_.File("drive-c"), prefix_ + "/dosdevices/c:");
  ModuleHandle h = nullptr;
  Status s = LoadLibrary("C:\\ORV\\ldhook.DLL", &h);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(GetModuleHostPath(h), fs::canonical(folder + "/LdHook.so").string());
  // The name is built back from the file that was found: it has the real spelling and the real .so
  // ending, not the text that was asked for, and C: because the file lies below that link's
  // target.
  EXPECT_EQ(GetModuleFileName(h), "C:\\Orv\\LdHook.so");
  FreeLibrary(h);

  // Z: is the host's root.
  const std::string real = fs::canonical(folder + "/LdHook.so").string();
  std::string windows = "Z:" + real;
  for (char& c : windows)
    if (c == '/') c = '\\';
  ASSERT_TRUE(LoadLibrary(windows, &h).ok());
  EXPECT_EQ(GetModuleHostPath(h), real);
  FreeLibrary(h);

  EXPECT_EQ(LoadLibrary("C:\\Orv\\Missing.dll", &h).code(), Status::kNotFound);
  // The same folder and file as on C:, but no link for D: exists in the prefix.
  EXPECT_EQ(LoadLibrary("D:\\Orv\\LdHook.dll", &h).code(), Status::kNotFound);
}

// A bare name is looked up beside the library that calls LoadLibrary, so the calls have to go
// through testlib_loader; made directly from here, the caller would be the test program.
TEST_F(ModuleTest, BareNamesAreLookedUpBesideTheCallingLibrary) {
  ModuleHandle loader = nullptr;
  ASSERT_TRUE(LoadLibrary(TestLib("testlib_loader.so"), &loader).ok());
  auto load = reinterpret_cast<int (*)(const char*, void**)>(GetProcAddress(loader, "TestlibLoaderLoad"));
  auto release = reinterpret_cast<void (*)(void*)>(GetProcAddress(loader, "TestlibLoaderFree"));
  ASSERT_NE(load, nullptr);
  ASSERT_NE(release, nullptr);

  void* h = nullptr;
  // The upper-case name still finds testlib_plain.so, through the .so form and the search that
  // ignores case.
  ASSERT_EQ(load("TESTLIB_PLAIN.dll", &h), Status::kOk);
  EXPECT_EQ(GetModuleHostPath(h), fs::canonical(TestLib("testlib_plain.so")).string());
  release(h);
  EXPECT_FALSE(IsLoaded(TestLib("testlib_plain.so")));

  // Not beside the calling library: the host's own search, here the C library.
  ASSERT_EQ(load("libc.so.6", &h), Status::kOk);
  EXPECT_NE(GetProcAddress(h, "strlen"), nullptr);
  release(h);
  EXPECT_EQ(load("orv_no_such_library.dll", &h), Status::kNotFound);
  // Freed last, because load and release point into this library.
  FreeLibrary(loader);
}

TEST_F(ModuleTest, FailuresToLoad) {
  ModuleHandle h = reinterpret_cast<ModuleHandle>(1);
  EXPECT_EQ(LoadLibrary(dir_.File("missing/x.dll"), &h).code(), Status::kNotFound);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(LoadLibrary(dir_.File("x.so"), &h).code(), Status::kNotFound);
  EXPECT_EQ(LoadLibrary("orv_no_such_library.dll", &h).code(), Status::kNotFound);
  EXPECT_EQ(LoadLibrary("", &h).code(), Status::kInvalidArgument);

  std::ofstream(dir_.File("notalib.so")) << "not a shared object\n";
  // Asked for as .dll, so the name is first turned into notalib.so, which exists but is no
  // library. That must be told apart from a missing file, or a caller would look for the wrong
  // cause.
  Status s = LoadLibrary(dir_.File("notalib.dll"), &h);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.code(), Status::kNotFound) << "the file is there: " << s.ToString();
  EXPECT_EQ(h, nullptr);
}

}  // namespace
}  // namespace orv::platform
