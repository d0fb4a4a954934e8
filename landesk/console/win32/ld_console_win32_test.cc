// LdConsole.dll under the system's COM: registered from console.reg.in by the
// system's regedit (`regedit /S FILE.reg`, as a prefix is set up), each of its
// ProgIDs created through automation and called, the prefix's model file read
// through the objects, and the library's answer to DllCanUnloadNow. The
// registration is removed at the program's end.
#include "platform/win32/win32.h"
#include "platform/win32/com.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "landesk/console/clsids.h"
#include "landesk/console/dispids.h"
#include "platform/automation.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/testdata/scoped_prefix.h"
#include "platform/win32/com_test_registry.h"
#include "platform/win32/wide.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::console {
namespace {

using namespace platform;
namespace d = dispid;

struct ConsoleClass {
  // Also the registry key name under HKEY_CLASSES_ROOT, whose CLSID subkey leads to the class.
  const char* progId;
  // Used as it stands as a key name under CLSID, so it must have the exact spelling that
  // console.reg.in registers.
  const char* clsid;
};
// The registration check, the creation test and the final cleanup all walk this table. A class
// added to console.reg.in needs a row here too, or its keys stay in the registry after the run.
constexpr ConsoleClass kClasses[] = {{"DTM.Application", kDesktopManagerClsid},
                                     {"SDConsole", kSdConsoleClsid},
                                     {"SDConsole.Application", kSdConsoleApplicationClsid}};

// The library's full Windows path (the build gives its host path).
std::string ConsoleDll() {
  const std::wstring host = Wide(ORV_CONSOLE_DLL);
  wchar_t full[MAX_PATH] = {};
  // On success the call returns the length without the terminator, on a short buffer the size it
  // would need, and on failure 0. Only 0 < n < MAX_PATH therefore means that `full` holds a whole
  // path.
  const DWORD n = ::GetFullPathNameW(host.c_str(), MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? Narrow(std::wstring(full, n)) : std::string();
}

// The value `name` (nullptr: the default) of HKEY_CLASSES_ROOT\key; empty when
// there is none.
std::string ClassesValue(const std::string& key, const wchar_t* name = nullptr) {
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value;
  // RRF_RT_REG_SZ refuses values of other types and guarantees a terminated string. The size is in
  // bytes, not characters. A value too long for the buffer fails and reads as empty, like a
  // missing one.
  if (::RegGetValueW(HKEY_CLASSES_ROOT, Wide(key).c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return {};
  return Narrow(value);
}

// console.reg.in with the library's path put in, imported by regedit for the
// whole program; the classes' keys removed at its end.
class ConsoleRegistration : public ::testing::Environment {
 public:
  // Runs once before the first test. A fatal failure here keeps googletest from running the tests,
  // which could not create a class without the keys.
  void SetUp() override {
    std::ifstream in(platform::testing::SourceDir() + "/landesk/console/console.reg.in", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string reg = text.str();
    ASSERT_FALSE(reg.empty()) << "console.reg.in not found";
    const std::string dll = ConsoleDll();
    ASSERT_FALSE(dll.empty());
    // Replaces the placeholder wherever it occurs, since each class names the library. The sizeof
    // counts the literal's NUL, hence the - 1.
    for (size_t at; (at = reg.find("@CONSOLE_LIBRARY@")) != std::string::npos;)
      reg.replace(at, sizeof("@CONSOLE_LIBRARY@") - 1, platform::testing::RegEscape(dll));
    ASSERT_FALSE(dir_.path().empty());
    const std::string file = dir_.File("LdConsole.reg");
    {
      // The inner block closes the file before regedit opens it. Binary mode keeps the \r\n of the
      // header as written.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << "REGEDIT4\r\n\r\n" << reg;
      ASSERT_TRUE(out.good());
    }
    // regedit.exe sits directly in the Windows folder, so its full path is built from SystemRoot
    // rather than searched for.
    const std::optional<std::string> windows = Env::Default()->GetEnv("SystemRoot");
    ASSERT_TRUE(windows.has_value());
    int exitCode = -1;
    // Two separate checks: that the process could be run, and then that its exit code is 0. The
    // start value -1 makes a code that was never filled in fail the second.
    ASSERT_TRUE(RunProcess(ProcessSpec{*windows + "\\regedit.exe", {"/S", file}, "", {}}, &exitCode).ok());
    ASSERT_EQ(exitCode, 0) << "regedit /S " << file;
  }
  void TearDown() override {
    for (const ConsoleClass& c : kClasses) platform::testing::Unregister(Wide(c.progId), Wide(c.clsid));
  }

 private:
  orv::testing::ScopedTempDir dir_{"orv-console-reg"};
};

// Registered by a namespace-scope initializer because googletest must know an environment before
// RUN_ALL_TESTS. googletest takes ownership and deletes the object, so nothing here may.
const auto* const kRegistration = ::testing::AddGlobalTestEnvironment(new ConsoleRegistration);

// The library's own DllCanUnloadNow, asked directly; -1 when it is not loaded.
int32_t LibraryCanUnloadNow() {
  // GetModuleHandleW adds no reference to the module, so asking does not itself keep the library
  // loaded.
  HMODULE library = ::GetModuleHandleW(L"LdConsole.dll");
  // -1 equals neither S_OK (0) nor S_FALSE (1), so a library that is not loaded fails either
  // expectation.
  if (!library) return -1;
  using CanUnloadNowFn = int32_t(__stdcall*)();
  auto canUnload = reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void*>(::GetProcAddress(library, "DllCanUnloadNow")));
  return canUnload ? canUnload() : -1;
}

// Gives each test its own COM initialization and its own prefix. Objects held in a test body's
// locals are released when the body ends, before TearDown calls CoUninitialize; an object kept in
// a fixture member would outlive it.
class LdConsoleWin32Test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // Returns a value, so it can only use EXPECT, not ASSERT: after a failure the caller still gets
  // a pointer, possibly empty, and checks it before use.
  static DispatchPtr Create(const std::string& progId) {
    DispatchPtr obj;
    EXPECT_EQ(CoCreateInstance(progId, &obj), S_OK) << progId;
    return obj;
  }
  // Invokes a member that must answer with an object. `flags` has to match the member's form: the
  // group list is a method, the nodes are a property.
  static DispatchPtr Object(const DispatchPtr& on, DISPID id, uint16_t flags, std::vector<Variant> args = {}) {
    Variant r;
    EXPECT_EQ(Invoke(on, id, flags, args, &r), S_OK) << std::hex << id;
    EXPECT_EQ(r.vt(), VT_DISPATCH) << std::hex << id;
    return r.dispatch();
  }
  static int32_t Count(const DispatchPtr& groups) {
    Variant r;
    EXPECT_EQ(Invoke(groups, d::kCount, DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ(r.vt(), VT_I4);
    return r.intValue();
  }
  // Replaces the whole model file of this test's prefix. A test that does not call it works on an
  // empty console.
  void WriteModel(const std::string& text) {
    std::ofstream f(prefix_.dir() + "/console.json", std::ios::binary | std::ios::trunc);
    f << text;
    ASSERT_TRUE(f.good());
  }

  platform::testing::ScopedPrefix prefix_;
};

TEST_F(LdConsoleWin32Test, RegistrationNamesEachClassServedByTheLibrary) {
  const std::string dll = ConsoleDll();
  for (const ConsoleClass& c : kClasses) {
    SCOPED_TRACE(c.progId);
    // Follows the path COM takes: ProgID to CLSID, then CLSID to the library and its threading
    // model.
    EXPECT_EQ(ClassesValue(std::string(c.progId) + "\\CLSID"), c.clsid);
    const std::string server = std::string("CLSID\\") + c.clsid + "\\InprocServer32";
    EXPECT_EQ(ClassesValue(server), dll);
    EXPECT_EQ(ClassesValue(server, L"ThreadingModel"), "Apartment");
  }
}

TEST_F(LdConsoleWin32Test, EachProgIdMakesItsApplicationOfAnEmptyConsole) {
  for (const ConsoleClass& c : kClasses) {
    SCOPED_TRACE(c.progId);
    DispatchPtr app = Create(c.progId);
    ASSERT_TRUE(app);
    // Starts as the number 1, so the empty or zero results expected below must have been written
    // by the calls.
    Variant r = Variant::I4(1);
    if (std::string(c.progId) == "DTM.Application") {
      DispatchPtr nodes = Object(app, d::kNodes, DISPATCH_PROPERTYGET);
      ASSERT_TRUE(nodes);
      // An unknown address is no error: the call succeeds and the result is empty.
      EXPECT_EQ(Invoke(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.0.0.1")}, &r), S_OK);
      EXPECT_TRUE(r.isEmpty()) << "an empty console has no node";
    } else {
      DispatchPtr groups = Object(app, d::kGroupList, DISPATCH_METHOD);
      ASSERT_TRUE(groups);
      EXPECT_EQ(Count(groups), 0);
      // By name, as a client that asks GetIDsOfNames calls it.
      EXPECT_EQ(InvokeByName(groups, u"count", DISPATCH_METHOD, {}, &r), S_OK);
      EXPECT_EQ(r.intValue(), 0);
    }
    // A wrong form is the member's own answer, through the system's IDispatch.
    EXPECT_EQ(Invoke(app, d::kGroupList, DISPATCH_PROPERTYGET, {}, &r), DISP_E_MEMBERNOTFOUND);
  }
}

TEST_F(LdConsoleWin32Test, ModelFileOfThePrefixThroughCom) {
  // Two groups, of which only Sales has members, and one node that shares its address with the
  // workstation PC-7.
  WriteModel(R"({"groups": [{"name": "Sales", "members": [
      {"server": "FS1", "address": "10.1.0.1", "members": []},
      {"workstation": "PC-7", "address": "10.1.0.7"}]}, {"name": "Lab"}],
    "nodes": {"10.1.0.7": {"name": "PC-7", "agent": 1, "values": {"DOSVersion": "WIN NT 4.0"},
      "tcpip": "10.1.0.7", "runApplication": true}}})");
  // The application is a temporary that is released at the end of this statement, so the group
  // list must work without it. The count is 2 because it takes in the groups only, not the members
  // of Sales.
  DispatchPtr groups = Object(Create("SDConsole"), d::kGroupList, DISPATCH_METHOD);
  EXPECT_EQ(Count(groups), 2);
  DispatchPtr node = Object(Object(Create("DTM.Application"), d::kNodes, DISPATCH_PROPERTYGET), d::kNodeItem,
                            DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.1.0.7")});
  ASSERT_TRUE(node);
  Variant r;
  ASSERT_EQ(Invoke(node, d::kNamedValue, DISPATCH_METHOD, {Variant::Bstr(u"DOSVersion")}, &r), S_OK);
  EXPECT_EQ(r.bstr(), u"WIN NT 4.0");
  // The call answers true and leaves one line in the prefix's run log: the node's address, a tab
  // and the command line.
  ASSERT_EQ(Invoke(node, d::kRunApplication, DISPATCH_METHOD, {Variant::Bstr(u"REDID.EXE 900 3")}, &r), S_OK);
  EXPECT_TRUE(r.boolValue());
  // The log is read whole and in binary, so a second entry or a changed line end would fail the
  // comparison.
  std::ifstream log(prefix_.dir() + "/run/console-run.log", std::ios::binary);
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_EQ(text.str(), "10.1.0.7\tREDID.EXE 900 3\n");
}

TEST_F(LdConsoleWin32Test, ClassTheLibraryDoesNotServeIsRefused) {
  const std::wstring other = L"{00000000-0000-0000-0000-0000000000AA}";
  // Points a made-up class at the real library, so COM finds the registration and the creation
  // fails only because the library has no such class.
  ASSERT_TRUE(platform::testing::Register(L"Console.Other", other, Wide(ConsoleDll())));
  DispatchPtr obj;
  // These are EXPECTs, so a failed check still reaches the Unregister call below.
  EXPECT_EQ(CoCreateInstance("Console.Other", &obj), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(obj);
  platform::testing::Unregister(L"Console.Other", other);
}

// The application is dropped first while the group list made from it stays. That shows that
// objects handed out by other objects hold the library too, not just those COM created.
TEST_F(LdConsoleWin32Test, LibraryMayUnloadOnlyWithoutLiveObjects) {
  DispatchPtr app = Create("SDConsole.Application");
  ASSERT_TRUE(app);
  DispatchPtr groups = Object(app, d::kGroupList, DISPATCH_METHOD);
  app = DispatchPtr();
  EXPECT_EQ(LibraryCanUnloadNow(), S_FALSE) << "the group list is alive";
  // Releases the last object. S_OK then also depends on earlier tests having left none alive, as
  // the library's answer covers the whole process.
  groups = DispatchPtr();
  EXPECT_EQ(LibraryCanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace orv::console
