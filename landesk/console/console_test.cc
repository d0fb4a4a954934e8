// The console library as the provider meets it: registered from console.reg.in,
// created by ProgID through automation, called with the stated forms. The
// console is empty.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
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

std::string ConsoleLibrary() { return platform::testing::BuildDir() + "/lib/libLdConsole.so"; }

std::string RegistrationTemplate() {
  std::ifstream f(platform::testing::SourceDir() + "/landesk/console/console.reg.in", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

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
    const std::string library = platform::testing::RegEscape(ToWindowsPath(ConsoleLibrary()));
    for (size_t at; (at = reg.find("@CONSOLE_LIBRARY@")) != std::string::npos;)
      reg.replace(at, sizeof("@CONSOLE_LIBRARY@") - 1, library);
    ASSERT_TRUE(prefix_.WriteRegistry(reg));
    ASSERT_EQ(CoInitialize(), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    EXPECT_FALSE(IsMapped(ConsoleLibrary())) << "an object of the console outlived the test";
  }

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

  platform::testing::ScopedPrefix prefix_;
};

TEST_F(ConsoleTest, RegistrationNamesTheLibrarysClasses) {
  const std::string reg = RegistrationTemplate();
  struct Case {
    const char* progId;
    const char* clsid;
  } cases[] = {{"DTM.Application", kDesktopManagerClsid},
               {"SDConsole", kSdConsoleClsid},
               {"SDConsole.Application", kSdConsoleApplicationClsid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    const std::string progIdKey = std::string("[HKEY_CLASSES_ROOT\\") + c.progId + "\\CLSID]\n@=\"" + c.clsid + "\"";
    EXPECT_NE(reg.find(progIdKey), std::string::npos);
    const std::string serverKey = std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + c.clsid +
                                  "\\InprocServer32]\n@=\"@CONSOLE_LIBRARY@\"";
    EXPECT_NE(reg.find(serverKey), std::string::npos);
  }
}

TEST_F(ConsoleTest, DesktopManagerOfAnEmptyConsoleHasNoNodes) {
  DispatchPtr app = Create("DTM.Application");
  ASSERT_TRUE(app);
  DispatchPtr nodes = Object(app, d::kNodes, DISPATCH_PROPERTYGET);
  ASSERT_TRUE(nodes);
  // A second fetch, as a second thread makes, gives a collection of its own.
  DispatchPtr again = Object(app, d::kNodes, DISPATCH_PROPERTYGET);
  EXPECT_NE(again.get(), nodes.get());

  for (const char16_t* key : {u"10.0.0.1", u"", u"WS1"}) {
    Variant r = Variant::I4(1);
    EXPECT_EQ(Invoke(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(key)}, &r), S_OK);
    EXPECT_TRUE(r.isEmpty()) << "an empty console has no node";
  }
  // Wrong forms are refused.
  Variant r;
  EXPECT_EQ(Invoke(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {}, &r), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Invoke(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::I2(1)}, &r), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Invoke(app, d::kNodes, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(app, 0x13, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
}

TEST_F(ConsoleTest, ConsoleApplicationOfAnEmptyConsole) {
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
    const DispatchPtr& groups = objects[1];
    const DispatchPtr& serverFinder = objects[2];
    const DispatchPtr& systemFinder = objects[4];

    Variant r;
    ASSERT_EQ(Invoke(groups, d::kCount, DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ(r.vt(), VT_I4);
    EXPECT_EQ(r.intValue(), 0);
    for (int16_t index : {1, 0, -1}) {
      EXPECT_EQ(Invoke(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(index)}, &r), DISP_E_BADINDEX) << index;
      EXPECT_TRUE(r.isEmpty());
    }
    EXPECT_EQ(Invoke(groups, d::kItem, DISPATCH_METHOD, {Variant::I4(1)}, &r), DISP_E_TYPEMISMATCH);
    r = Variant::I4(1);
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
    EXPECT_EQ(Invoke(app, 0x13, DISPATCH_METHOD, {Variant::I2(1)}, &r), DISP_E_BADPARAMCOUNT);
  }
}

TEST_F(ConsoleTest, MembersAreFoundByName) {
  DispatchPtr app = Create("SDConsole.Application");
  Variant groups;
  ASSERT_EQ(InvokeByName(app, u"GroupList", DISPATCH_METHOD, {}, &groups), S_OK);
  Variant count;
  ASSERT_EQ(InvokeByName(groups.dispatch(), u"count", DISPATCH_METHOD, {}, &count), S_OK);
  EXPECT_EQ(count.intValue(), 0);
  // "TypeName" belongs to entries, not to the group list.
  EXPECT_EQ(InvokeByName(groups.dispatch(), u"TypeName", DISPATCH_METHOD, {}, &count), DISP_E_UNKNOWNNAME);
}

TEST_F(ConsoleTest, UnknownClassOfTheLibraryIsNotServed) {
  ASSERT_TRUE(prefix_.WriteRegistry(platform::testing::RegisterServer(
      "Console.Other", "{00000000-0000-0000-0000-0000000000AA}", ToWindowsPath(ConsoleLibrary()))));
  DispatchPtr obj;
  EXPECT_EQ(CoCreateInstance("Console.Other", &obj), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(obj);
}

}  // namespace
}  // namespace orv::console
