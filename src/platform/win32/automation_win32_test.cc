// Automation through the system's COM, under Wine: the test server library
// (testdata/automation_server.cc) built as an in-process COM server
// (com_server.h), registered under HKEY_CLASSES_ROOT by the test, made by
// ProgID and called through the system's IDispatch.
#include "platform/win32/win32.h"
#include "platform/win32/com.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/dispatch_object.h"
#include "platform/win32/com_test_registry.h"

namespace orv::platform {
namespace {

using testing::ServerLoaded;
using testing::UnderWine;

const auto* const kRegistry = ::testing::AddGlobalTestEnvironment(new testing::ComTestRegistry);

// The calling thread is initialised for the test's length; at its end the
// server library must be gone.
class AutomationWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ServerLoaded()) << "an earlier test left the server loaded";
    ASSERT_EQ(CoInitialize(), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    EXPECT_FALSE(ServerLoaded()) << "the server library stayed loaded after the last object and CoUninitialize";
  }

  DispatchPtr Create(const std::string& progId) {
    DispatchPtr obj;
    EXPECT_EQ(CoCreateInstance(progId, &obj), S_OK) << progId;
    return obj;
  }
};

TEST_F(AutomationWin32Test, CreatesByProgIdThroughTheRegistry) {
  for (const char* progId : {"Test.Calculator", "test.calculator"}) {
    SCOPED_TRACE(progId);
    DispatchPtr obj = Create(progId);
    ASSERT_TRUE(obj);
    Variant r;
    EXPECT_EQ(Invoke(obj, 1, DISPATCH_METHOD, {Variant::I4(10), Variant::I4(3)}, &r), S_OK);
    EXPECT_EQ(r.vt(), VT_I4);
    EXPECT_EQ(r.intValue(), 7);  // the first argument is the first operand
  }
  EXPECT_TRUE(ServerLoaded());
}

TEST_F(AutomationWin32Test, CreationFailures) {
  struct Case {
    const char* progId;
    HRESULT hr;  // 0: any failure the system gives
  } cases[] = {
      {"Test.NotRegistered", REGDB_E_CLASSNOTREG},
      {"", REGDB_E_CLASSNOTREG},
      {"Test.Unserved", REGDB_E_CLASSNOTREG},
      {"Test.Refusing", E_FAIL},                      // the server's own answer
      {"Test.UnknownToServer", REGDB_E_CLASSNOTREG},  // the server's own answer
      // The system's answers for a library it cannot use differ between
      // Windows and Wine (a missing file: 0x8007007E on Windows, E_ACCESSDENIED
      // under Wine); they are passed through as they come.
      {"Test.Missing", 0},
      {"Test.NoExport", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    DispatchPtr obj = Create("Test.Calculator");  // replaced, not kept, by a failed creation
    const HRESULT hr = CoCreateInstance(c.progId, &obj);
    if (c.hr != 0) {
      EXPECT_EQ(hr, c.hr);
    } else {
      EXPECT_FALSE(Succeeded(hr)) << std::hex << hr;
    }
    EXPECT_FALSE(obj) << "a failed creation must leave no object";
  }
  EXPECT_EQ(::GetModuleHandleW(L"automation_noexport.dll"), nullptr) << "a library without the export stays loaded";
}

TEST_F(AutomationWin32Test, InvokesByIdAndByNameAndPassesResultsThrough) {
  DispatchPtr obj = Create("Test.Calculator");
  ASSERT_TRUE(obj);
  Variant r;
  ASSERT_EQ(Invoke(obj, 2, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.vt(), VT_BSTR);
  EXPECT_EQ(r.bstr(), u"Grüße");
  ASSERT_EQ(InvokeByName(obj, u"Concat", DISPATCH_METHOD, {Variant::Bstr(u"ab"), Variant::Bstr(u"cd")}, &r), S_OK);
  EXPECT_EQ(r.bstr(), u"abcd");
  ASSERT_EQ(InvokeByName(obj, u"twice", DISPATCH_METHOD, {Variant::I2(-21)}, &r), S_OK);
  EXPECT_EQ(r.intValue(), -42);
  ASSERT_EQ(Invoke(obj, 10, DISPATCH_METHOD, {}, &r), S_OK);
  EXPECT_TRUE(r.isEmpty()) << "nothing comes back as empty";

  struct Failure {
    const char* what;
    DISPID id;
    uint16_t flags;
    std::vector<Variant> args;
    HRESULT hr;
  } failures[] = {
      {"unknown member", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
      {"property get of a method", 1, DISPATCH_PROPERTYGET, {Variant::I4(1), Variant::I4(1)}, DISP_E_MEMBERNOTFOUND},
      {"too few arguments", 7, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
      {"argument of another type", 7, DISPATCH_METHOD, {Variant::I4(2)}, DISP_E_TYPEMISMATCH},
      {"the server's failure", 5, DISPATCH_METHOD, {}, E_FAIL},
      {"an exception in the server", 6, DISPATCH_METHOD, {}, DISP_E_EXCEPTION},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    r = Variant::I4(1);
    EXPECT_EQ(Invoke(obj, f.id, f.flags, f.args, &r), f.hr);
    EXPECT_TRUE(r.isEmpty());
  }
  r = Variant::I4(1);
  EXPECT_EQ(InvokeByName(obj, u"NoSuchMember", DISPATCH_METHOD, {}, &r), DISP_E_UNKNOWNNAME);
  EXPECT_TRUE(r.isEmpty());
}

TEST_F(AutomationWin32Test, EachVariantTypeInAndOut) {
  DispatchPtr obj = Create("Test.Calculator");
  ASSERT_TRUE(obj);
  const std::u16string nul(u"a\0b", 3);
  struct Case {
    const char* what;
    const char16_t* member;
    std::vector<Variant> args;
    VarType vt;
    int32_t number;
    std::u16string text;
  } cases[] = {
      {"I2 in and out", u"Half", {Variant::I2(-101)}, VT_I2, -50, u""},
      {"I2 at its limit", u"Twice", {Variant::I2(-32768)}, VT_I4, -65536, u""},
      {"I4 at its limits", u"Subtract", {Variant::I4(INT32_MIN + 1), Variant::I4(1)}, VT_I4, INT32_MIN, u""},
      {"BOOL true", u"Not", {Variant::Bool(true)}, VT_BOOL, 0, u""},
      {"BOOL false", u"Not", {Variant::Bool(false)}, VT_BOOL, -1, u""},  // VARIANT_TRUE
      {"BSTR beyond ASCII", u"Concat", {Variant::Bstr(u"Grüße, "), Variant::Bstr(u"日本 ✓ 𝄞")}, VT_BSTR, 0,
       u"Grüße, 日本 ✓ 𝄞"},
      {"BSTR with a NUL inside", u"Concat", {Variant::Bstr(nul), Variant::Bstr(nul)}, VT_BSTR, 0, nul + nul},
      {"empty BSTRs", u"Concat", {Variant::Bstr(u""), Variant::Bstr(u"")}, VT_BSTR, 0, u""},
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
  const MemberTable& members() const override {
    static const MemberTable table = {{1, u"Subtract", MemberKind::kMethod, {VT_I4, VT_I4}, Bind(&Adder::Add)}};
    return table;
  }

 private:
  HRESULT Add(std::span<const Variant> a, Variant* r) { return ReturnInt(r, a[0].intValue() + a[1].intValue()); }
};

TEST_F(AutomationWin32Test, ObjectsTravelBothWays) {
  DispatchPtr obj = Create("Test.Calculator");
  ASSERT_TRUE(obj);
  Variant child;
  ASSERT_EQ(Invoke(obj, 3, DISPATCH_METHOD, {}, &child), S_OK);
  ASSERT_EQ(child.vt(), VT_DISPATCH);
  Variant r;
  ASSERT_EQ(Invoke(child.dispatch(), 4, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_TRUE(r.boolValue()) << "the returned object is called again";

  // An object handed to the server: its own child, and one of this program,
  // which the server calls back.
  ASSERT_EQ(InvokeByName(obj, u"SubtractOn", DISPATCH_METHOD, {child, Variant::I4(9), Variant::I4(4)}, &r), S_OK);
  EXPECT_EQ(r.intValue(), 5);
  DispatchPtr adder = DispatchObject::Make<Adder>();
  ASSERT_EQ(InvokeByName(obj, u"SubtractOn", DISPATCH_METHOD, {Variant::Dispatch(adder), Variant::I4(9), Variant::I4(4)},
                         &r),
            S_OK);
  EXPECT_EQ(r.intValue(), 13);

  DispatchPtr second = Create("Test.Calculator");
  ASSERT_EQ(Invoke(obj, 9, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.intValue(), 3);  // both applications and the child, all in one loaded library
  child = Variant();
  second.Reset();
  ASSERT_EQ(Invoke(obj, 9, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.intValue(), 1) << "the references COM held are released";
}

TEST(AutomationWin32InitTest, CreationNeedsAnInitialisedThread) {
  DispatchPtr obj;
  EXPECT_EQ(CoCreateInstance("Test.Calculator", &obj), CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoCreateInstance("Test.NotRegistered", &obj), CO_E_NOTINITIALIZED);

  // Initialisations nest; the thread stays initialised until the last
  // matching uninitialise, and a surplus uninitialise does nothing.
  EXPECT_EQ(CoInitialize(), S_OK);
  EXPECT_EQ(CoInitialize(), S_FALSE);
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance("Test.Calculator", &obj), S_OK);
  obj.Reset();
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance("Test.Calculator", &obj), CO_E_NOTINITIALIZED);
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance("Test.Calculator", &obj), CO_E_NOTINITIALIZED);
  EXPECT_FALSE(ServerLoaded());
}

// Last of the program: under Wine it leaves the server library loaded.
TEST(AutomationWin32InitTest, ALiveObjectKeepsItsLibraryLoaded) {
  ASSERT_EQ(CoInitialize(), S_OK);
  DispatchPtr obj;
  ASSERT_EQ(CoCreateInstance("Test.Calculator", &obj), S_OK);
  CoUninitialize();
  // DllCanUnloadNow says no while the object lives: its code is still there to
  // be called and released.
  ASSERT_TRUE(ServerLoaded());
  Variant r;
  EXPECT_EQ(Invoke(obj, 1, DISPATCH_METHOD, {Variant::I4(1), Variant::I4(1)}, &r), S_OK);
  obj.Reset();
  // The next apartment to end frees what is unused.
  ASSERT_EQ(CoInitialize(), S_OK);
  CoUninitialize();
  if (UnderWine() && ServerLoaded())
    GTEST_SKIP() << "a library whose apartment has ended is freed by no later apartment under Wine";
  EXPECT_FALSE(ServerLoaded());
}

}  // namespace
}  // namespace orv::platform
