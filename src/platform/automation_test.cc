/*
 * Drives the automation layer end to end against small server libraries built beside the tests.
 * Registry text written into a scratch prefix maps ProgIDs to class ids and library paths;
 * CoCreateInstance follows that mapping and loads the library, and Invoke or InvokeByName then
 * calls members on the object. The fixture initialises the thread before each test and
 * uninitialises it after, checking at both ends that the server library is not mapped. Load state
 * belongs to the whole process, so an object kept past its test body would fail the teardown
 * check. Tests that must control initialisation themselves use plain TEST with a prefix of their
 * own.
 */
#include "platform/automation.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dispatch_object.h"

#include "platform/paths.h"
#include "platform/testdata/scoped_prefix.h"

namespace orv::platform {
namespace {

using testing::RegisterServer;
using testing::ScopedPrefix;

constexpr const char* kCalculatorClsid = "{5D1F7C2A-0B3E-4C8F-9A11-2E6B7D4C3F01}";
constexpr const char* kRefusingClsid = "{5D1F7C2A-0B3E-4C8F-9A11-2E6B7D4C3F02}";

std::string TestLib(const std::string& name) { return testing::BuildDir() + "/testlibs/" + name; }

// Whether the host has the library mapped now (without loading it).
bool IsMapped(const std::string& hostPath) {
  // RTLD_NOLOAD yields a handle only when the library is already resident, but that handle still
  // counts as a reference. Without the dlclose below, asking the question would itself keep the
  // library loaded.
  void* h = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

// A prefix whose registry knows the test servers; the calling thread is
// initialised for the test's length.
class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(prefix_.dir().empty());
    server_ = TestLib("automation_server.so");
    ASSERT_FALSE(IsMapped(server_)) << "an earlier test left the server loaded";
    // Each ProgID leads creation down a different path. Test.Calculator and Test.HostPath share
    // one class id and differ only in the form of the library path, Windows or host.
    std::string reg = RegisterServer("Test.Calculator", kCalculatorClsid, ToWindowsPath(server_)) +
                      RegisterServer("Test.HostPath", kCalculatorClsid, server_) +
                      RegisterServer("Test.Refusing", kRefusingClsid, ToWindowsPath(server_)) +
                      RegisterServer("Test.UnknownToServer", "{00000000-0000-0000-0000-000000000001}",
                                     ToWindowsPath(server_)) +
                      RegisterServer("Test.Missing", "{00000000-0000-0000-0000-000000000002}",
                                     ToWindowsPath(TestLib("no_such_library.so"))) +
                      RegisterServer("Test.NoExport", "{00000000-0000-0000-0000-000000000003}",
                                     ToWindowsPath(TestLib("automation_noexport.so"))) +
                      // A ProgID with a CLSID whose InprocServer32 is missing.
                      "[HKEY_CLASSES_ROOT\\Test.Unserved\\CLSID]\n@=\"{00000000-0000-0000-0000-000000000004}\"\n\n";
    ASSERT_TRUE(prefix_.WriteRegistry(reg));
    ASSERT_EQ(CoInitialize(), S_OK);
  }
  void TearDown() override {
    // gtest runs TearDown even when an assertion in SetUp failed, so this call may have no
    // matching CoInitialize. That is harmless, because a surplus uninitialise does nothing.
    CoUninitialize();
    // Objects local to the test body are already destroyed here, so nothing but a leaked reference
    // or an unbalanced initialise should hold the library.
    EXPECT_FALSE(IsMapped(server_)) << "the server library stayed loaded after the last uninitialise";
  }

  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  // After a failure the pointer comes back anyway, so callers check it with ASSERT_TRUE before
  // using it.
  DispatchPtr Create(const std::string& progId) {
    DispatchPtr obj;
    EXPECT_EQ(CoCreateInstance(progId, &obj), S_OK) << progId;
    return obj;
  }

  ScopedPrefix prefix_;
  std::string server_;
};

// The lower-case spelling was never registered as such, so it succeeds only if ProgIDs are matched
// without regard to case.
TEST_F(AutomationTest, CreatesByProgIdThroughTheRegistry) {
  for (const char* progId : {"Test.Calculator", "Test.HostPath", "test.calculator"}) {
    SCOPED_TRACE(progId);
    DispatchPtr obj = Create(progId);
    ASSERT_TRUE(obj);
    Variant r;
    EXPECT_EQ(Invoke(obj, 1, DISPATCH_METHOD, {Variant::I4(10), Variant::I4(3)}, &r), S_OK);
    EXPECT_EQ(r.vt(), VT_I4);
    EXPECT_EQ(r.intValue(), 7);  // the first argument is the first operand
  }
  // The objects died at the end of their loop rounds, yet the library is still mapped: it stays
  // until the thread uninitialises, not merely until the last object goes.
  EXPECT_TRUE(IsMapped(server_));
}

// The expected codes separate the stages of creation. Test.Unserved has a class id but no server
// path, while Test.Missing and Test.NoExport have a path that leads to no usable library.
// Test.UnknownToServer names the working server library with a class id it does not serve, and
// ends with the same code as a ProgID that was never registered.
TEST_F(AutomationTest, CreationFailures) {
  struct Case {
    const char* progId;
    HRESULT hr;
  } cases[] = {
      {"Test.NotRegistered", REGDB_E_CLASSNOTREG},
      {"", REGDB_E_CLASSNOTREG},
      {"Test.Unserved", REGDB_E_CLASSNOTREG},
      {"Test.Missing", CO_E_DLLNOTFOUND},
      {"Test.NoExport", CO_E_DLLNOTFOUND},
      {"Test.Refusing", E_FAIL},  // the server's own answer
      {"Test.UnknownToServer", REGDB_E_CLASSNOTREG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    DispatchPtr obj = Create("Test.Calculator");  // replaced, not kept, by a failed creation
    EXPECT_EQ(CoCreateInstance(c.progId, &obj), c.hr);
    EXPECT_FALSE(obj) << "a failed creation must leave no object";
  }
  // The thread is still initialised at this point, so the library must have been closed when
  // creation failed, not left for the final uninitialise.
  EXPECT_FALSE(IsMapped(TestLib("automation_noexport.so"))) << "a library without the export stays loaded";
}

// The file is deleted after SetUp has written it and initialised the thread, so the test passes
// only if creation consults the registry afresh rather than a copy taken at initialisation.
TEST_F(AutomationTest, MissingRegistryFileMeansNotRegistered) {
  ASSERT_EQ(::unlink((prefix_.dir() + "/system.reg").c_str()), 0);
  DispatchPtr obj;
  EXPECT_EQ(CoCreateInstance("Test.Calculator", &obj), REGDB_E_CLASSNOTREG);
}

TEST_F(AutomationTest, InvokesByIdAndByName) {
  DispatchPtr obj = Create("Test.Calculator");
  ASSERT_TRUE(obj);
  Variant r;
  ASSERT_EQ(Invoke(obj, 2, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.vt(), VT_BSTR);
  EXPECT_EQ(r.bstr(), u"Grüße");

  ASSERT_EQ(InvokeByName(obj, u"Concat", DISPATCH_METHOD, {Variant::Bstr(u"ab"), Variant::Bstr(u"cd")}, &r), S_OK);
  EXPECT_EQ(r.bstr(), u"abcd");
  // The lower-case name reaches the member spelled Twice elsewhere, so member names are matched
  // without regard to case too.
  ASSERT_EQ(InvokeByName(obj, u"twice", DISPATCH_METHOD, {Variant::I2(-21)}, &r), S_OK);
  EXPECT_EQ(r.intValue(), -42);
  ASSERT_EQ(InvokeByName(obj, u"IsChild", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.vt(), VT_BOOL);
  EXPECT_FALSE(r.boolValue());

  // The result starts out non-empty, so finding it empty after the failed call proves that the
  // call cleared it.
  r = Variant::I4(1);
  EXPECT_EQ(InvokeByName(obj, u"NoSuchMember", DISPATCH_METHOD, {}, &r), DISP_E_UNKNOWNNAME);
  EXPECT_TRUE(r.isEmpty());
  EXPECT_EQ(Invoke(obj, 99, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(obj, 7, DISPATCH_METHOD, {}, &r), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Invoke(obj, 5, DISPATCH_METHOD, {}, &r), E_FAIL);
  EXPECT_EQ(Invoke(obj, 6, DISPATCH_METHOD, {}, &r), DISP_E_EXCEPTION);
  // A null object is answered with an error code by both entry points before any member is looked
  // up.
  EXPECT_EQ(Invoke(DispatchPtr(), 1, DISPATCH_METHOD, {}, &r), E_INVALIDARG);
  EXPECT_EQ(InvokeByName(DispatchPtr(), u"Twice", DISPATCH_METHOD, {}, &r), E_INVALIDARG);

  ASSERT_EQ(Invoke(obj, 10, DISPATCH_METHOD, {}, &r), S_OK);
  EXPECT_TRUE(r.isEmpty());
}

TEST_F(AutomationTest, EachVariantTypeInAndOut) {
  DispatchPtr obj = Create("Test.Calculator");
  ASSERT_TRUE(obj);
  // The explicit length of 3 is needed because construction from the bare literal would stop at
  // the embedded NUL and hold only "a".
  const std::u16string nul(u"a\0b", 3);
  // For VT_BSTR rows only text is compared, for the others only number. Halving -101 gives -50
  // because the division truncates towards zero, and a true BOOL reads as -1, not 1. The last
  // character of the non-ASCII row takes two UTF-16 units, so a surrogate pair makes the trip as
  // well.
  struct Case {
    const char* what;
    const char16_t* member;
    std::vector<Variant> args;
    VarType vt;
    int32_t number;
    std::u16string text;
  } cases[] = {
      {"I2 in and out", u"Half", {Variant::I2(-101)}, VT_I2, -50, u""},
      {"BOOL true", u"Not", {Variant::Bool(true)}, VT_BOOL, 0, u""},
      {"BOOL false", u"Not", {Variant::Bool(false)}, VT_BOOL, -1, u""},  // VARIANT_TRUE
      {"BSTR beyond ASCII", u"Concat", {Variant::Bstr(u"Grüße, "), Variant::Bstr(u"日本 ✓ 𝄞")}, VT_BSTR, 0,
       u"Grüße, 日本 ✓ 𝄞"},
      {"BSTR with a NUL inside", u"Concat", {Variant::Bstr(nul), Variant::Bstr(nul)}, VT_BSTR, 0, nul + nul},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Variant r;
    ASSERT_EQ(InvokeByName(obj, c.member, DISPATCH_METHOD, c.args, &r), S_OK);
    EXPECT_EQ(r.vt(), c.vt);
    if (c.vt == VT_BSTR) {
      EXPECT_EQ(r.bstr(), c.text);
    } else {
      EXPECT_EQ(r.intValue(), c.number);
    }
  }
}

// An object of the test program itself: its Subtract adds instead, so a call
// that reaches it is told from one that reaches the server's.
class Adder : public DispatchObject {
 protected:
  // The function-local static is built on the first call and shared by all Adder objects. Its one
  // entry ties id 1 and the name Subtract to Add.
  const MemberTable& members() const override {
    static const MemberTable table = {{1, u"Subtract", MemberKind::kMethod, {VT_I4, VT_I4}, Bind(&Adder::Add)}};
    return table;
  }

 private:
  // Reads two arguments without checking the count, so the parameter list in the table and the
  // indices here must change together.
  HRESULT Add(std::span<const Variant> a, Variant* r) { return ReturnInt(r, a[0].intValue() + a[1].intValue()); }
};

TEST_F(AutomationTest, ObjectsArePassedToTheServer) {
  DispatchPtr obj = Create("Test.Calculator");
  ASSERT_TRUE(obj);
  Variant child;
  ASSERT_EQ(Invoke(obj, 3, DISPATCH_METHOD, {}, &child), S_OK);
  Variant r;
  ASSERT_EQ(InvokeByName(obj, u"SubtractOn", DISPATCH_METHOD, {child, Variant::I4(9), Variant::I4(4)}, &r), S_OK);
  EXPECT_EQ(r.intValue(), 5);
  // The server calls back into an object that lives in the test program: 9 and 4 give 13 through
  // Adder, where the server's own child gave 5 above.
  ASSERT_EQ(InvokeByName(obj, u"SubtractOn", DISPATCH_METHOD,
                         {Variant::Dispatch(DispatchObject::Make<Adder>()), Variant::I4(9), Variant::I4(4)}, &r),
            S_OK);
  EXPECT_EQ(r.intValue(), 13);
}

TEST_F(AutomationTest, ObjectsAreCountedAndFreed) {
  DispatchPtr obj = Create("Test.Calculator");
  ASSERT_TRUE(obj);
  Variant child;
  ASSERT_EQ(Invoke(obj, 3, DISPATCH_METHOD, {}, &child), S_OK);
  ASSERT_EQ(child.vt(), VT_DISPATCH);
  Variant r;
  ASSERT_EQ(Invoke(child.dispatch(), 4, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_TRUE(r.boolValue());
  DispatchPtr second = Create("Test.Calculator");
  ASSERT_EQ(Invoke(obj, 9, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.intValue(), 3);  // both applications and the child, all in one loaded module

  // Assigning an empty Variant drops the reference the old value held. With the child and the
  // second application gone, the count falls from 3 to 1.
  child = Variant();
  second.Reset();
  ASSERT_EQ(Invoke(obj, 9, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.intValue(), 1);
}

TEST(AutomationInitTest, CreationNeedsAnInitialisedThread) {
  ScopedPrefix prefix;
  ASSERT_TRUE(prefix.WriteRegistry(RegisterServer("Test.Calculator", kCalculatorClsid, TestLib("automation_server.so"))));
  DispatchPtr obj;
  EXPECT_EQ(CoCreateInstance("Test.Calculator", &obj), CO_E_NOTINITIALIZED);
  // An unregistered ProgID gets the same code as a registered one, so the thread's state is
  // checked ahead of the registry.
  EXPECT_EQ(CoCreateInstance("Test.NotRegistered", &obj), CO_E_NOTINITIALIZED);

  // Initialisations nest; the thread stays initialised until the last
  // matching uninitialise, and a surplus uninitialise does nothing.
  EXPECT_EQ(CoInitialize(), S_OK);
  EXPECT_EQ(CoInitialize(), S_FALSE);
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance("Test.Calculator", &obj), S_OK);
  // The object has to go before the matching uninitialise, or it would keep the library mapped and
  // fail the last check of this test.
  obj.Reset();
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance("Test.Calculator", &obj), CO_E_NOTINITIALIZED);
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance("Test.Calculator", &obj), CO_E_NOTINITIALIZED);
  EXPECT_FALSE(IsMapped(TestLib("automation_server.so")));
}

TEST(AutomationInitTest, ALiveObjectKeepsItsLibraryLoaded) {
  ScopedPrefix prefix;
  const std::string server = TestLib("automation_server.so");
  ASSERT_TRUE(prefix.WriteRegistry(RegisterServer("Test.Calculator", kCalculatorClsid, server)));
  ASSERT_EQ(CoInitialize(), S_OK);
  DispatchPtr obj;
  ASSERT_EQ(CoCreateInstance("Test.Calculator", &obj), S_OK);
  CoUninitialize();
  // The object's code is still there to be called and released.
  ASSERT_TRUE(IsMapped(server));
  Variant r;
  // Calls into the library on a thread that is no longer initialised: an existing object stays
  // usable, and only creation needs initialisation.
  EXPECT_EQ(Invoke(obj, 1, DISPATCH_METHOD, {Variant::I4(1), Variant::I4(1)}, &r), S_OK);
  obj.Reset();
  // The next time the last thread uninitialises, the library goes.
  ASSERT_EQ(CoInitialize(), S_OK);
  CoUninitialize();
  EXPECT_FALSE(IsMapped(server));
}

}  // namespace
}  // namespace orv::platform
