// The Win32 loader (win32/module_win32.cc) on the test libraries built as DLLs,
// their ordinals from testdata/*.def and their strings from testdata/*.rc (run
// under Wine by the Windows build's CTest).
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "platform/module.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

int FunctionOfTheProgram() { return 7; }

// A path of the build (a host path when it comes from CTest) in Windows form.
std::string WindowsForm(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string TestLib(const std::string& file) {
  const char* build = std::getenv("ORV_BUILD_DIR");
  const std::string dir = build != nullptr ? std::string(build) + "/testlibs" : std::string(ORV_TESTLIBS_DIR);
  return WindowsForm(dir + "/" + file);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

std::string HandleText(void* h) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%p", h);
  return buf;
}

// Whether a module of that file is loaded in this process.
bool IsLoaded(const std::string& path) {
  HMODULE module = nullptr;
  const std::wstring wide(path.begin(), path.end());
  return ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, wide.c_str(), &module) != 0;
}

class ModuleWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    log_ = WindowsForm(dir_.File("events.log"));
    ASSERT_EQ(::_putenv_s("ORV_TESTLIB_LOG", log_.c_str()), 0);
  }
  void TearDown() override { ::_putenv_s("ORV_TESTLIB_LOG", ""); }

  std::vector<std::string> Events() const {
    std::vector<std::string> lines;
    std::ifstream f(log_);
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  }

  orv::testing::ScopedTempDir dir_{"orv-module"};
  std::string log_;
};

TEST_F(ModuleWin32Test, AttachesOnLoadCountsReferencesAndDetachesOnTheLastFree) {
  const std::string path = TestLib("testlib_accept.dll");
  ModuleHandle first = nullptr, second = nullptr;
  ASSERT_TRUE(LoadLibrary(path, &first).ok()) << path;
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(LoadLibrary(path, &second).ok());
  EXPECT_EQ(first, second);
  EXPECT_EQ(Events(), std::vector<std::string>({"accept attach " + HandleText(first)}));

  FreeLibrary(first);
  EXPECT_TRUE(IsLoaded(path)) << "unloaded while a reference is left";
  EXPECT_EQ(Events().size(), 1u);
  FreeLibrary(second);
  EXPECT_FALSE(IsLoaded(path));
  EXPECT_EQ(Events(),
            std::vector<std::string>({"accept attach " + HandleText(first), "accept detach " + HandleText(first)}));
}

// While one thread detaches a library (holding the loader lock on Windows), the
// others' FreeLibrary leaves their library loaded instead of waiting for that
// lock; the detaching thread's own goes on as usual.
TEST_F(ModuleWin32Test, FreeLibraryOfAnotherThreadDuringADetachLeavesTheLibrary) {
  const std::string path = TestLib("testlib_accept.dll");
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(path, &h).ok()) << path;
  {
    DetachScope detaching;
    EXPECT_FALSE(InAnotherThreadsDetach()) << "the detaching thread's own";
    std::async(std::launch::async, [&] {
      EXPECT_TRUE(InAnotherThreadsDetach());
      FreeLibrary(h);
    }).get();
    EXPECT_TRUE(IsLoaded(path)) << "freed during another thread's detach";
  }
  EXPECT_FALSE(InAnotherThreadsDetach());
  FreeLibrary(h);  // the reference the other thread left
  EXPECT_FALSE(IsLoaded(path));
}

// The system's own contract: a refused attach is followed by a detach before the
// library is unloaded, and nothing of it stays loaded.
TEST_F(ModuleWin32Test, EntryPointAnsweringZeroRefusesTheLoad) {
  const std::string path = TestLib("testlib_refuse.dll");
  ModuleHandle h = reinterpret_cast<ModuleHandle>(1);
  Status s = LoadLibrary(path, &h);
  EXPECT_EQ(s.code(), Status::kRefused) << s.ToString();
  EXPECT_EQ(h, nullptr);
  EXPECT_FALSE(IsLoaded(path));
  EXPECT_EQ(Events(), std::vector<std::string>({"refuse attach", "refuse detach"}));
  EXPECT_EQ(LoadLibrary(path, &h).code(), Status::kRefused) << "a second try asks the entry point again";
  EXPECT_EQ(Events().size(), 4u);
}

// A library whose thread lives from attach to detach, as the provider's main
// thread does: the thread starts only once the load has left the loader lock,
// and the unload's join must not wait for the thread's exit, which needs that
// lock (a wait on the thread's handle would never end).
TEST_F(ModuleWin32Test, LibraryThreadStartsAfterTheLoadAndIsJoinedAtTheUnload) {
  const std::string path = TestLib("testlib_thread.dll");
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(path, &h).ok()) << path;
  auto post = reinterpret_cast<int (*)()>(GetProcAddress(h, "TestlibThreadPost"));
  auto messages = reinterpret_cast<int (*)()>(GetProcAddress(h, "TestlibThreadMessages"));
  ASSERT_NE(post, nullptr);
  ASSERT_NE(messages, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!post() && std::chrono::steady_clock::now() < deadline)
    ::Sleep(1);
  while (messages() == 0 && std::chrono::steady_clock::now() < deadline) ::Sleep(1);
  EXPECT_EQ(messages(), 1);

  auto unload = std::async(std::launch::async, [h] { FreeLibrary(h); });
  if (unload.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the unload did not come back: the detach waits for the thread's exit";
    std::fflush(stdout);
    // The loader lock stays held, and an orderly exit would wait for it too.
    ::TerminateProcess(::GetCurrentProcess(), 1);
  }
  EXPECT_FALSE(IsLoaded(path));
}

TEST_F(ModuleWin32Test, ExportsByNameAndByTheOrdinalsOfTheDefinitionFile) {
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(TestLib("testlib_accept.dll"), &h).ok());
  auto first = reinterpret_cast<int (*)()>(GetProcAddress(h, 1u));
  auto second = reinterpret_cast<int (*)()>(GetProcAddress(h, 2u));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first(), 1);
  EXPECT_EQ(second(), 2);
  EXPECT_EQ(reinterpret_cast<void*>(first), GetProcAddress(h, "TestlibAcceptFirst"));
  EXPECT_EQ(reinterpret_cast<void*>(second), GetProcAddress(h, "TestlibAcceptSecond"));
  EXPECT_NE(GetProcAddress(h, "TestlibAcceptState"), nullptr);
  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetProcAddress(h, "OrvOrdinals"), nullptr) << "the POSIX table is not in a Windows library";
  EXPECT_EQ(GetProcAddress(h, 99u), nullptr);
  EXPECT_EQ(GetProcAddress(h, 0u), nullptr);
  EXPECT_EQ(GetProcAddress(h, 0x10001u), nullptr) << "not an ordinal: must not be read as a name";
  EXPECT_EQ(GetProcAddress(nullptr, "TestlibAcceptFirst"), nullptr);
  FreeLibrary(h);
}

TEST_F(ModuleWin32Test, LoadStringReadsTheResourceScriptsTableAsUtf8) {
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(TestLib("testlib_accept.dll"), &h).ok());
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
      {h, 1, 12, "Hello, worl", 11},   // longer than the buffer
      {h, 1, 5, "Hell", 4},
      {h, 1, 1, "", 0},
      {h, 2000, 64, "Copyright line", 14},
      {h, 3, 64, "Two\nlines, a \\ and \"quotes\"", 27},  // the escapes of testlib_accept.rc
      {h, 4, 64, "Grüße", 7},
      {h, 4, 5, "Grü", 4},
      {h, 4, 4, "Gr", 2},  // never half of "ü"
      {h, 99, 64, "", 0},
      {h, 0x10001, 64, "", 0},  // not a string id: not string 1
      {nullptr, 1, 64, "", 0},  // the program has no string table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " size " + std::to_string(c.size));
    char buf[80];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(LoadString(c.module, c.id, buf, c.size), c.length);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(buf[c.size], 'x') << "wrote past the buffer";
  }
  char untouched = 'x';
  EXPECT_EQ(LoadString(h, 1, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'x');
  FreeLibrary(h);
}

TEST_F(ModuleWin32Test, ModuleOfAddressIsTheLoadedHandleAndTakesNoReference) {
  const std::string path = TestLib("testlib_accept.dll");
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(path, &h).ok());
  EXPECT_EQ(ModuleOfAddress(GetProcAddress(h, "TestlibAcceptFirst")), h);
  EXPECT_EQ(ModuleOfAddress(GetProcAddress(h, 2u)), h);
  FreeLibrary(h);
  EXPECT_FALSE(IsLoaded(path)) << "ModuleOfAddress kept the library loaded";

  const ModuleHandle self = ModuleOfAddress(reinterpret_cast<const void*>(&FunctionOfTheProgram));
  EXPECT_EQ(self, static_cast<ModuleHandle>(::GetModuleHandleW(nullptr)));
  EXPECT_EQ(ModuleOfAddress(nullptr), nullptr);
}

TEST_F(ModuleWin32Test, ModuleFileNameIsTheWindowsName) {
  const std::string path = TestLib("testlib_accept.dll");
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary(path, &h).ok());
  EXPECT_EQ(Lower(GetModuleFileName(h)), Lower(path));
  EXPECT_EQ(GetModuleHostPath(h), GetModuleFileName(h));
  FreeLibrary(h);

  const std::string program = GetModuleFileName(nullptr);
  EXPECT_EQ(program, GetModuleFileName(ModuleOfAddress(reinterpret_cast<const void*>(&FunctionOfTheProgram))));
  EXPECT_NE(Lower(program).find("platform_module_win32_test.exe"), std::string::npos) << program;
  EXPECT_EQ(program.substr(1, 2), ":\\") << program;
}

// A library given by path finds its dependencies beside it; its dependency's
// exports are not its own.
TEST_F(ModuleWin32Test, DependenciesAreFoundBesideTheLibrary) {
  ModuleHandle h = nullptr;
  Status s = LoadLibrary(TestLib("testlib_dependent.dll"), &h);
  ASSERT_TRUE(s.ok()) << s.ToString();
  auto fn = reinterpret_cast<int (*)()>(GetProcAddress(h, "TestlibDependentFunction"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 11);
  EXPECT_EQ(GetProcAddress(h, "TestlibAcceptFirst"), nullptr);
  char buf[32];
  EXPECT_EQ(LoadString(h, 1, buf, sizeof buf), 0);
  FreeLibrary(h);
  EXPECT_FALSE(IsLoaded(TestLib("testlib_accept.dll")));
}

TEST_F(ModuleWin32Test, BareNamesGoThroughTheSystemsSearch) {
  ModuleHandle h = nullptr;
  ASSERT_TRUE(LoadLibrary("KERNEL32.dll", &h).ok());
  EXPECT_NE(GetProcAddress(h, "GetTickCount"), nullptr);
  FreeLibrary(h);
  EXPECT_EQ(LoadLibrary("orv_no_such_library.dll", &h).code(), Status::kNotFound);
}

TEST_F(ModuleWin32Test, FailuresToLoad) {
  ModuleHandle h = reinterpret_cast<ModuleHandle>(1);
  EXPECT_EQ(LoadLibrary(WindowsForm(dir_.File("missing/x.dll")), &h).code(), Status::kNotFound);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(LoadLibrary(WindowsForm(dir_.File("x.dll")), &h).code(), Status::kNotFound);
  EXPECT_EQ(LoadLibrary("", &h).code(), Status::kInvalidArgument);

  // Files that are there and do not load are not "not found".
  std::ofstream(dir_.File("notalib.dll")) << "not a library\n";
  Status s = LoadLibrary(WindowsForm(dir_.File("notalib.dll")), &h);
  EXPECT_EQ(s.code(), Status::kIoError) << s.ToString();
  EXPECT_EQ(h, nullptr);
  fs::copy_file(TestLib("testlib_dependent.dll"), dir_.File("testlib_dependent.dll"));
  s = LoadLibrary(WindowsForm(dir_.File("testlib_dependent.dll")), &h);
  EXPECT_EQ(s.code(), Status::kIoError) << "its dependency is missing: " << s.ToString();
}

}  // namespace
}  // namespace orv::platform
