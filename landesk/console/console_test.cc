// The console library as the provider meets it: registered from console.reg.in,
// created by ProgID through automation, called with the stated forms; the empty
// console without a model file, and the content of `$ORV_PREFIX/console.json`,
// followed as the file changes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "landesk/console/clsids.h"
#include "landesk/console/dispids.h"
#include "platform/automation.h"
#include "platform/paths.h"
#include "platform/testdata/scoped_prefix.h"

namespace orv::console {
namespace {

using namespace platform;
namespace d = dispid;

// Both the registration and the check in TearDown use this path, so they have to mean the same
// file; otherwise the check would look for a library that was never loaded.
std::string ConsoleLibrary() { return platform::testing::BuildDir() + "/lib/libLdConsole.so"; }

// A file that cannot be opened gives an empty string, which SetUp turns into a clear failure.
std::string RegistrationTemplate() {
  std::ifstream f(platform::testing::SourceDir() + "/landesk/console/console.reg.in", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// RTLD_NOLOAD yields a handle only when the library is already loaded and never loads it. A handle
// obtained that way counts as one more reference, so it is closed at once; without that the check
// itself would keep the library in memory.
bool IsMapped(const std::string& hostPath) {
  void* h = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

// A prefix registered as the landscape script does it: console.reg.in with the
// library's Windows path put in.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reg = RegistrationTemplate();
    ASSERT_FALSE(reg.empty()) << "console.reg.in not found";
    // The path is escaped for the registry text, where a backslash inside a quoted value has to be
    // doubled.
    const std::string library = platform::testing::RegEscape(ToWindowsPath(ConsoleLibrary()));
    // Replaces every occurrence, one for each class the template registers, until none is found.
    // The length is the size of the literal less its terminating zero.
    for (size_t at; (at = reg.find("@CONSOLE_LIBRARY@")) != std::string::npos;)
      reg.replace(at, sizeof("@CONSOLE_LIBRARY@") - 1, library);
    ASSERT_TRUE(prefix_.WriteRegistry(reg));
    ASSERT_EQ(CoInitialize(), S_OK);
  }
  void TearDown() override {
    // Has to come before the check, since automation may keep the library loaded until then. The
    // locals of the test body are released by now, so a library still mapped points to an object
    // that was not let go.
    CoUninitialize();
    EXPECT_FALSE(IsMapped(ConsoleLibrary())) << "an object of the console outlived the test";
  }

  // Gives a null pointer when creation fails, after recording the failure.
  static DispatchPtr Create(const std::string& progId) {
    DispatchPtr obj;
    EXPECT_EQ(CoCreateInstance(progId, &obj), S_OK) << progId;
    return obj;
  }
  // Calls a member that answers an object, and returns it.
  static DispatchPtr Object(const DispatchPtr& on, DISPID id, uint16_t flags, std::vector<Variant> args = {}) {
    Variant r;
    EXPECT_EQ(Invoke(on, id, flags, args, &r), S_OK) << std::hex << id;
    EXPECT_EQ(r.vt(), VT_DISPATCH) << std::hex << id;
    return r.dispatch();
  }

  // Replaces the whole file. The stream closes on return, so the text is on disk before the test
  // makes its next call.
  void WriteModel(const std::string& text) {
    std::ofstream f(prefix_.dir() + "/console.json", std::ios::binary | std::ios::trunc);
    f << text;
    ASSERT_TRUE(f.good());
  }
  static std::u16string Text(const DispatchPtr& on, DISPID id, uint16_t flags, std::vector<Variant> args = {}) {
    Variant r;
    EXPECT_EQ(Invoke(on, id, flags, args, &r), S_OK) << std::hex << id;
    EXPECT_EQ(r.vt(), VT_BSTR) << std::hex << id;
    return r.bstr();
  }
  // Insists on VT_I4, so a number of another width is reported even if its value is right.
  static int32_t Int(const DispatchPtr& on, DISPID id, uint16_t flags) {
    Variant r;
    EXPECT_EQ(Invoke(on, id, flags, {}, &r), S_OK) << std::hex << id;
    EXPECT_EQ(r.vt(), VT_I4) << std::hex << id;
    return r.intValue();
  }

  // As a fixture member it is built before SetUp and destroyed after TearDown, so the registry and
  // the model file are there from the loading of the library to its unloading.
  platform::testing::ScopedPrefix prefix_;
};

TEST_F(ConsoleTest, RegistrationNamesTheLibrarysClasses) {
  // Reads the template as it is, with the placeholder still in it, and not the text that SetUp
  // registered.
  const std::string reg = RegistrationTemplate();
  struct Case {
    const char* progId;
    const char* clsid;
  } cases[] = {{"DTM.Application", kDesktopManagerClsid},
               {"SDConsole", kSdConsoleClsid},
               {"SDConsole.Application", kSdConsoleApplicationClsid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    // Matches exact text: the key line must be followed directly by its default value. An extra
    // blank line or space in the template would fail the test even if the registration still
    // worked.
    const std::string progIdKey = std::string("[HKEY_CLASSES_ROOT\\") + c.progId + "\\CLSID]\n@=\"" + c.clsid + "\"";
    EXPECT_NE(reg.find(progIdKey), std::string::npos);
    // The class key must hold the placeholder and not a fixed path, or SetUp would have nothing to
    // replace and the class would point elsewhere.
    const std::string serverKey = std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + c.clsid +
                                  "\\InprocServer32]\n@=\"@CONSOLE_LIBRARY@\"";
    EXPECT_NE(reg.find(serverKey), std::string::npos);
  }
}

TEST_F(ConsoleTest, DesktopManagerOfAnEmptyConsoleHasNoNodes) {
  // No model file has been written in this prefix, and that alone makes the console empty;
  // creating the application still succeeds.
  DispatchPtr app = Create("DTM.Application");
  ASSERT_TRUE(app);
  DispatchPtr nodes = Object(app, d::kNodes, DISPATCH_PROPERTYGET);
  ASSERT_TRUE(nodes);
  // A second fetch, as a second thread makes, gives a collection of its own.
  DispatchPtr again = Object(app, d::kNodes, DISPATCH_PROPERTYGET);
  // Both objects are held at the same time, so different addresses do prove two objects; a
  // released one could have had its address used again.
  EXPECT_NE(again.get(), nodes.get());

  // An address, an empty key and a name all get the same answer, success with an empty result. The
  // value set beforehand shows that the call clears it.
  for (const char16_t* key : {u"10.0.0.1", u"", u"WS1"}) {
    Variant r = Variant::I4(1);
    EXPECT_EQ(Invoke(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(key)}, &r), S_OK);
    EXPECT_TRUE(r.isEmpty()) << "an empty console has no node";
  }
  // Wrong forms are refused.
  Variant r;
  // A missing key and a key of the wrong type are told apart, and a number is not turned into a
  // string.
  EXPECT_EQ(Invoke(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {}, &r), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Invoke(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::I2(1)}, &r), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Invoke(app, d::kNodes, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
  // 0x13 fetches the group list on the console application; the Desktop Manager has no such
  // member.
  EXPECT_EQ(Invoke(app, 0x13, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
}

TEST_F(ConsoleTest, ConsoleApplicationOfAnEmptyConsole) {
  // The two ProgIDs stand for separate classes with their own CLSIDs, and both must behave the
  // same.
  for (const char* progId : {"SDConsole", "SDConsole.Application"}) {
    SCOPED_TRACE(progId);
    DispatchPtr app = Create(progId);
    ASSERT_TRUE(app);
    // What start-up fetches: methods 17, 19, 20, 21, 22 and 22 again, without
    // arguments, each an object.
    std::vector<DispatchPtr> objects;
    for (DISPID id : {0x11, 0x13, 0x14, 0x15, 0x16, 0x16}) {
      objects.push_back(Object(app, id, DISPATCH_METHOD));
      ASSERT_TRUE(objects.back()) << std::hex << id;
    }
    EXPECT_NE(objects[4].get(), objects[5].get());
    // The positions follow the order of the DISPIDs above: 0x13 is at 1, 0x14 at 2, and the first
    // 0x16 at 4.
    const DispatchPtr& groups = objects[1];
    const DispatchPtr& serverFinder = objects[2];
    const DispatchPtr& systemFinder = objects[4];

    Variant r;
    ASSERT_EQ(Invoke(groups, d::kCount, DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ(r.vt(), VT_I4);
    EXPECT_EQ(r.intValue(), 0);
    // Positions start at 1, but with no groups even 1 is out of range, just like 0 and -1. The
    // failing call also leaves the result empty.
    for (int16_t index : {1, 0, -1}) {
      EXPECT_EQ(Invoke(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(index)}, &r), DISP_E_BADINDEX) << index;
      EXPECT_TRUE(r.isEmpty());
    }
    // The type is checked strictly: the position must be an I2, and an I4 with the same value is
    // refused, not converted.
    EXPECT_EQ(Invoke(groups, d::kItem, DISPATCH_METHOD, {Variant::I4(1)}, &r), DISP_E_TYPEMISMATCH);
    r = Variant::I4(1);
    // Succeeds even though there is no entry to be done with, and clears the result.
    EXPECT_EQ(Invoke(groups, d::kEntryDone, DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_TRUE(r.isEmpty());

    for (const DispatchPtr& finder : {serverFinder, systemFinder}) {
      r = Variant::I4(1);
      EXPECT_EQ(Invoke(finder, d::kFind, DISPATCH_METHOD, {Variant::Bstr(u"10.0.0.1")}, &r), S_OK);
      EXPECT_TRUE(r.isEmpty()) << "an empty console finds nothing";
      EXPECT_EQ(Invoke(finder, d::kFind, DISPATCH_METHOD, {}, &r), DISP_E_BADPARAMCOUNT);
    }
    // The objects of methods 17 and 21 have no members.
    DISPID id = 0;
    EXPECT_EQ(objects[0]->GetIDsOfNames(u"Count", &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(Invoke(objects[3], d::kCount, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
    // Methods of the application are not properties.
    EXPECT_EQ(Invoke(app, 0x13, DISPATCH_PROPERTYGET, {}, &r), DISP_E_MEMBERNOTFOUND);
    // The group list method takes no arguments, and one too many is refused, not ignored.
    EXPECT_EQ(Invoke(app, 0x13, DISPATCH_METHOD, {Variant::I2(1)}, &r), DISP_E_BADPARAMCOUNT);
  }
}

TEST_F(ConsoleTest, MembersAreFoundByName) {
  DispatchPtr app = Create("SDConsole.Application");
  Variant groups;
  ASSERT_EQ(InvokeByName(app, u"GroupList", DISPATCH_METHOD, {}, &groups), S_OK);
  Variant count;
  // Written in lower case on purpose: member names resolve in any letter case.
  ASSERT_EQ(InvokeByName(groups.dispatch(), u"count", DISPATCH_METHOD, {}, &count), S_OK);
  EXPECT_EQ(count.intValue(), 0);
  // "TypeName" belongs to entries, not to the group list.
  EXPECT_EQ(InvokeByName(groups.dispatch(), u"TypeName", DISPATCH_METHOD, {}, &count), DISP_E_UNKNOWNNAME);
}

TEST_F(ConsoleTest, UnknownClassOfTheLibraryIsNotServed) {
  // The class is properly registered and its library exists, so the refusal has to come from the
  // library, which does not know this CLSID. TearDown then also shows that a refused creation does
  // not leave the library loaded.
  ASSERT_TRUE(prefix_.WriteRegistry(platform::testing::RegisterServer(
      "Console.Other", "{00000000-0000-0000-0000-0000000000AA}", ToWindowsPath(ConsoleLibrary()))));
  DispatchPtr obj;
  EXPECT_EQ(CoCreateInstance("Console.Other", &obj), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(obj);
}

// Sales has one member of each kind. PC-7 sits a level deeper, below FS1, and its address is also
// the key of the only node. That node allows programs but names no system, so a run is recorded
// without anything being started.
constexpr const char* kSite = R"({"groups": [{"name": "Sales", "members": [
    {"server": "FS1", "address": "10.1.0.1", "members": [{"workstation": "PC-7", "address": "10.1.0.7"}]},
    {"group": "Sales East", "members": [], "typeName": ""},
    {"workstation": "PC-9", "address": "10.1.0.9"}]}],
  "nodes": {"10.1.0.7": {"name": "PC-7", "agent": 1, "values": {"ServerName1": "FS1", "DOSVersion": "WIN NT 4.0"},
      "tcpip": "10.1.0.7", "ipx": "00000001:00A024123456", "netbios": "PC-7", "runApplication": true}}})";

TEST_F(ConsoleTest, ModelFileThroughAutomation) {
  WriteModel(kSite);
  DispatchPtr app = Create("SDConsole");
  DispatchPtr groups = Object(app, d::kGroupList, DISPATCH_METHOD);
  // Sales and the nested Sales East: a group inside a group counts as a list item too.
  ASSERT_EQ(Int(groups, d::kCount, DISPATCH_METHOD), 2);
  DispatchPtr sales = Object(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(1)});
  EXPECT_EQ(Text(sales, d::kName, DISPATCH_PROPERTYGET), u"Sales");
  ASSERT_EQ(Int(sales, d::kMemberCount, DISPATCH_PROPERTYGET), 3);
  // The brackets keep an empty type name visible; without them, a missing answer in the middle
  // could not be seen in the joined text.
  std::u16string types;
  for (int16_t i = 1; i <= 3; ++i) {
    Variant type;
    DispatchPtr member = Object(sales, d::kMember, DISPATCH_METHOD, {Variant::I2(i)});
    ASSERT_EQ(InvokeByName(member, u"TypeName", DISPATCH_METHOD, {}, &type), S_OK);
    types += u"[" + type.bstr() + u"]";
  }
  EXPECT_EQ(types, u"[Server][][Workstation]");
  EXPECT_EQ(Text(Object(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(2)}), d::kName, DISPATCH_PROPERTYGET),
            u"Sales East");

  // PC-7 is a member of FS1 and not of Sales itself, so the finder must look below the top level.
  DispatchPtr pc7 = Object(Object(app, d::kSystemFinder, DISPATCH_METHOD), d::kFind, DISPATCH_METHOD,
                           {Variant::Bstr(u"10.1.0.7")});
  EXPECT_EQ(Text(pc7, d::kName, DISPATCH_PROPERTYGET), u"PC-7");
  // Filled beforehand, so the empty check shows that a search without a match clears the result.
  Variant r = Variant::I4(1);
  ASSERT_EQ(Invoke(Object(app, d::kServerFinder, DISPATCH_METHOD), d::kFind, DISPATCH_METHOD,
                   {Variant::Bstr(u"10.1.0.7")}, &r),
            S_OK);
  EXPECT_TRUE(r.isEmpty()) << "a workstation is no server";

  // A different class, fetched through its own ProgID, reads the same model file.
  DispatchPtr nodes = Object(Create("DTM.Application"), d::kNodes, DISPATCH_PROPERTYGET);
  DispatchPtr node = Object(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.1.0.7")});
  EXPECT_EQ(Text(node, d::kNamedValue, DISPATCH_METHOD, {Variant::Bstr(u"DOSVersion")}), u"WIN NT 4.0");
  EXPECT_EQ(Text(node, d::kIpxAddress, DISPATCH_PROPERTYGET), u"00000001:00A024123456");
  ASSERT_EQ(Invoke(node, d::kRunApplication, DISPATCH_METHOD, {Variant::Bstr(u"REDID.EXE 900 3")}, &r), S_OK);
  EXPECT_TRUE(r.boolValue());
  // The library chooses this place under the prefix by itself; the test sets no path. The line is
  // the node's key, a tab and the command line.
  std::ifstream log(prefix_.dir() + "/run/console-run.log", std::ios::binary);
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_EQ(text.str(), "10.1.0.7\tREDID.EXE 900 3\n");
}

TEST_F(ConsoleTest, ChangesToTheModelFileAreSeenByTheNextCall) {
  // The collections are fetched before any file exists and used to the end, so each change below
  // has to be noticed by objects that are already there.
  DispatchPtr app = Create("SDConsole.Application");
  DispatchPtr groups = Object(app, d::kGroupList, DISPATCH_METHOD);
  DispatchPtr nodes = Object(Create("DTM.Application"), d::kNodes, DISPATCH_PROPERTYGET);
  EXPECT_EQ(Int(groups, d::kCount, DISPATCH_METHOD), 0) << "no file yet";

  WriteModel(kSite);
  EXPECT_EQ(Int(groups, d::kCount, DISPATCH_METHOD), 2);
  // These two come from the first file and are used again after it has been replaced.
  DispatchPtr sales = Object(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(1)});
  DispatchPtr node = Object(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.1.0.7")});

  // PC-7 leaves; the group list starts to fail.
  WriteModel(R"({"groups": [{"name": "Sales"}], "fail": {"GroupList": ["Item"]}})");
  // One group where there were two shows that the file was read again. The failure is set for Item
  // alone, so Count still answers.
  EXPECT_EQ(Int(groups, d::kCount, DISPATCH_METHOD), 1);
  Variant r = Variant::I4(1);
  EXPECT_EQ(Invoke(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(1)}, &r), DISP_E_EXCEPTION);
  // The new file has no nodes section, which means no nodes: the old key gives success with an
  // empty result.
  ASSERT_EQ(Invoke(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.1.0.7")}, &r), S_OK);
  EXPECT_TRUE(r.isEmpty());
  // What was handed out before keeps answering.
  EXPECT_EQ(Int(sales, d::kMemberCount, DISPATCH_PROPERTYGET), 3);
  EXPECT_EQ(Text(node, d::kNodeName, DISPATCH_PROPERTYGET), u"PC-7");

  // A malformed file: the empty console, one line on stderr.
  WriteModel(R"({"groups": [{"name": "Sales"})");
  ::testing::internal::CaptureStderr();
  // Asked twice on purpose: both calls see the empty console, but the broken file must be reported
  // just once.
  EXPECT_EQ(Int(groups, d::kCount, DISPATCH_METHOD), 0);
  EXPECT_EQ(Int(groups, d::kCount, DISPATCH_METHOD), 0);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("console.json"), std::string::npos) << report;
  // The first newline is also the last character, so the report is exactly one line. An empty
  // report would pass this comparison as well, because both sides would be the largest size_t; the
  // search for the file name above rules that out.
  EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
}

// The managed system PC-7 is the prefix systems/PC-7 beside the model file; its
// program HELLO.EXE records where and how it ran in HELLO.OUT in its working
// directory (replaced whole, so a reader never sees half of it).
TEST_F(ConsoleTest, RunApplicationStartsTheProgramOnTheNodesSystem) {
  const std::string system = prefix_.dir() + "/systems/PC-7";
  const std::string drive = system + "/dosdevices/c:";
  // The folder and the program are in upper case while the command line below is in lower case, so
  // the program must be found regardless of case.
  std::filesystem::create_directories(drive + "/TOOLS");
  {
    // The block closes the stream before the program is run; Linux refuses to execute a file that
    // is still open for writing.
    std::ofstream f(drive + "/TOOLS/HELLO.EXE", std::ios::binary);
    f << "#!/bin/sh\necho \"$ORV_PREFIX|$(pwd)|$*\" > HELLO.TMP && mv HELLO.TMP HELLO.OUT\n";
  }
  std::filesystem::permissions(drive + "/TOOLS/HELLO.EXE", std::filesystem::perms(0755));
  // The three nodes cover three cases: a system with a prefix, a system whose folder does not
  // exist, and no system at all.
  WriteModel(R"({"nodes": {
      "10.1.0.7": {"name": "PC-7", "runApplication": true, "system": "PC-7"},
      "10.1.0.8": {"name": "PC-8", "runApplication": true, "system": "PC-8"},
      "10.1.0.9": {"name": "PC-9", "runApplication": true}}})");
  DispatchPtr nodes = Object(Create("DTM.Application"), d::kNodes, DISPATCH_PROPERTYGET);
  auto run = [&](const char16_t* key, const char16_t* commandLine) {
    DispatchPtr node = Object(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(key)});
    Variant r;
    EXPECT_EQ(Invoke(node, d::kRunApplication, DISPATCH_METHOD, {Variant::Bstr(commandLine)}, &r), S_OK);
    return r.boolValue();
  };

  // The two spaces before the arguments are deliberate: they must not yield an empty argument, and
  // the log below must keep them as written.
  EXPECT_TRUE(run(u"10.1.0.7", u"c:\\tools\\hello.exe  a b"));
  const std::string out = drive + "/HELLO.OUT";
  // The call returns without waiting for the program, so the test waits for its file, at most 500
  // times 10 ms, or 5 seconds. If it never comes, the text read is empty and the comparison fails.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream f(out, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  // The program lies in TOOLS but runs in the root of the drive. The drive's path is resolved
  // first, because the shell may report its directory with links already followed.
  EXPECT_EQ(text.str(), system + "|" + std::filesystem::canonical(drive).string() + "|a b\n")
      << "ORV_PREFIX is the system's prefix, the working directory its drive C:";

  // In these three cases the call itself succeeds, as run checks, and the answer is false.
  EXPECT_FALSE(run(u"10.1.0.7", u"C:\\TOOLS\\NONE.EXE")) << "a program that is not there";
  EXPECT_FALSE(run(u"10.1.0.7", u"   ")) << "no program at all";
  EXPECT_FALSE(run(u"10.1.0.8", u"C:\\TOOLS\\HELLO.EXE")) << "a system without a prefix";
  EXPECT_TRUE(run(u"10.1.0.9", u"C:\\TOOLS\\NONE.EXE")) << "a node without a system starts nothing";

  std::ifstream log(prefix_.dir() + "/run/console-run.log", std::ios::binary);
  std::stringstream logged;
  logged << log.rdbuf();
  // Five calls leave two lines. NONE.EXE is recorded for PC-9, which has no system to look in, but
  // not for PC-7, where it was looked for and not found.
  EXPECT_EQ(logged.str(), "10.1.0.7\tc:\\tools\\hello.exe  a b\n10.1.0.9\tC:\\TOOLS\\NONE.EXE\n")
      << "what did not start is not recorded";
}

// A system whose folder holds the program "start" starts its programs itself
// (a Wine prefix of its own): the console runs "start" with every word of the
// command line, the program's Windows path as written first, in the system's
// drive C:, with ORV_PREFIX the system's prefix.
TEST_F(ConsoleTest, RunApplicationHandsTheCommandLineToTheSystemsOwnStarter) {
  const std::string system = prefix_.dir() + "/systems/PC-W";
  const std::string drive = system + "/dosdevices/c:";
  std::filesystem::create_directories(drive);
  {
    // The starter lies in the system's folder, beside dosdevices and not on the drive, and it is
    // this file that changes how programs are started.
    std::ofstream f(system + "/start", std::ios::binary);
    // printf repeats its format for each argument, so every word gets brackets of its own and a
    // wrongly split or joined word would show. The file gets its final name last, so the wait
    // below never sees half of it.
    f << "#!/bin/sh\nprintf '%s|%s|' \"$ORV_PREFIX\" \"$(pwd)\" > STARTED.TMP\n"
         "printf '[%s]' \"$@\" >> STARTED.TMP && mv STARTED.TMP STARTED.OUT\n";
  }
  std::filesystem::permissions(system + "/start", std::filesystem::perms(0755));
  WriteModel(R"({"nodes": {"10.1.0.7": {"name": "PC-W", "runApplication": true, "system": "PC-W"}}})");
  DispatchPtr nodes = Object(Create("DTM.Application"), d::kNodes, DISPATCH_PROPERTYGET);
  DispatchPtr node = Object(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.1.0.7")});
  Variant r;
  // Nothing exists at this network path here, and the call must still succeed, because finding the
  // program is left to the starter. The folder argument ends in a backslash, which must neither be
  // lost nor join it to the next word.
  EXPECT_EQ(Invoke(node, d::kRunApplication, DISPATCH_METHOD,
                   {Variant::Bstr(u"\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE 900 3 \\\\FS1\\SYS\\FILEOPS\\TRAN\\ 0000001A")},
                   &r),
            S_OK);
  EXPECT_TRUE(r.boolValue());
  const std::string out = drive + "/STARTED.OUT";
  // As the starter runs on its own after the call returns, its file is awaited for up to 5
  // seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream f(out, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  // Each pair of backslashes in the literal is one in the text. Five words arrive: the program's
  // path unchanged, then its four arguments.
  EXPECT_EQ(text.str(), system + "|" + std::filesystem::canonical(drive).string() +
                            "|[\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE][900][3][\\\\FS1\\SYS\\FILEOPS\\TRAN\\][0000001A]");
}

}  // namespace
}  // namespace orv::console
