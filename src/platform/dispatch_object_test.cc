/*
 * Drives DispatchObject through Probe, a small object whose table mixes methods and property gets
 * with none, one or two parameters, plus handlers that throw, fail or make another object. The
 * tests cover refused and accepted calls, the form of results, name lookup and reference counting.
 * The fixture brackets each test with a check that no object is alive, so a test must drop its
 * references before it ends.
 */
#include "platform/dispatch_object.h"

#include <gtest/gtest.h>

#include <new>
#include <span>
#include <string>
#include <vector>

namespace orv::platform {
namespace {

// An object with one member of each shape the checks distinguish.
class Probe : public DispatchObject {
 public:
  // Raised by Item, Pair, Count and Done, but not by Child, so a Child case expecting S_OK would
  // fail the call check in the table test.
  int calls = 0;

 protected:
  const MemberTable& members() const override {
    // Built on the first call and shared by all Probe objects; handlers therefore receive the
    // object called as an argument instead of capturing it.
    static const MemberTable table = {
        {0, u"Item", MemberKind::kPropertyGet, {VT_BSTR}, Bind(&Probe::Item)},
        {0x10005, u"Pair", MemberKind::kMethod, {VT_I2, VT_BSTR}, Bind(&Probe::Pair)},
        {0x10006, u"Count", MemberKind::kMethod, {}, Bind(&Probe::Count)},
        {0x10007, u"Done", MemberKind::kMethod, {}, Bind(&Probe::Done)},
        {0x10008, u"Oom", MemberKind::kMethod, {}, Bind(&Probe::Oom)},
        {0x10009, u"Fails", MemberKind::kMethod, {}, Bind(&Probe::Fails)},
        {0x1000A, u"Child", MemberKind::kPropertyGet, {}, Bind(&Probe::Child)},
    };
    return table;
  }

 private:
  HRESULT Item(std::span<const Variant> a, Variant* r) { ++calls; return ReturnString(r, u"item:" + a[0].bstr()); }
  HRESULT Pair(std::span<const Variant> a, Variant* r) {
    ++calls;
    // Each UTF-16 unit is narrowed to one char, which keeps the text intact for ASCII only.
    return ReturnText(r, std::to_string(a[0].intValue()) + "/" + std::string(a[1].bstr().begin(), a[1].bstr().end()));
  }
  HRESULT Count(std::span<const Variant>, Variant* r) { ++calls; return ReturnInt(r, 7); }
  HRESULT Done(std::span<const Variant>, Variant* r) { ++calls; return ReturnNothing(r); }
  HRESULT Oom(std::span<const Variant>, Variant*) { throw std::bad_alloc(); }
  HRESULT Fails(std::span<const Variant>, Variant* r) {
    ReturnInt(r, 1);  // a partial answer must not reach the caller
    return E_FAIL;
  }
  HRESULT Child(std::span<const Variant>, Variant* r) { return ReturnObject(r, Make<Probe>()); }
};

class DispatchObjectTest : public ::testing::Test {
 protected:
  // The count is shared by the whole test program, so an object left by an earlier test would
  // spoil the exact counts below; the fatal assertion skips the test body then.
  void SetUp() override { ASSERT_EQ(DispatchObject::LiveObjects(), 0u); }
  // Runs after the locals of the test body are destroyed, so pointers and variants declared there
  // have already released their objects.
  void TearDown() override { EXPECT_EQ(DispatchObject::LiveObjects(), 0u) << "an object leaked"; }
};

TEST_F(DispatchObjectTest, CallsAreCheckedAgainstTheTable) {
  struct Case {
    const char* what;
    DISPID id;
    uint16_t flags;
    std::vector<Variant> args;
    HRESULT expected;
  };
  // Each refused case breaks one rule and keeps the others where it can. "property called as
  // method" passes a valid string so that just the flags are wrong, and "one of two arguments"
  // passes a correct I2 so that just the number is wrong.
  const std::vector<Case> cases = {
      {"unknown id", 0x4242, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
      {"method called as property", 0x10006, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND},
      {"property called as method", 0, DISPATCH_METHOD, {Variant::Bstr(u"k")}, DISP_E_MEMBERNOTFOUND},
      {"no flags", 0x10006, 0, {}, DISP_E_MEMBERNOTFOUND},
      {"argument where none is taken", 0x10006, DISPATCH_METHOD, {Variant::I4(1)}, DISP_E_BADPARAMCOUNT},
      {"argument missing", 0, DISPATCH_PROPERTYGET, {}, DISP_E_BADPARAMCOUNT},
      {"one of two arguments", 0x10005, DISPATCH_METHOD, {Variant::I2(1)}, DISP_E_BADPARAMCOUNT},
      {"I4 for an I2 index", 0x10005, DISPATCH_METHOD, {Variant::I4(1), Variant::Bstr(u"x")}, DISP_E_TYPEMISMATCH},
      {"arguments swapped", 0x10005, DISPATCH_METHOD, {Variant::Bstr(u"x"), Variant::I2(1)}, DISP_E_TYPEMISMATCH},
      {"empty for a string", 0, DISPATCH_PROPERTYGET, {Variant()}, DISP_E_TYPEMISMATCH},
      {"method", 0x10006, DISPATCH_METHOD, {}, S_OK},
      {"method with property-get flag too", 0x10006, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, S_OK},
      {"property with method flag too", 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Variant::Bstr(u"k")}, S_OK},
      {"two arguments", 0x10005, DISPATCH_METHOD, {Variant::I2(3), Variant::Bstr(u"x")}, S_OK},
  };
  DispatchPtr obj = DispatchObject::Make<Probe>();
  // Borrowed from obj for reading the counter; the cast holds because Make was asked for a Probe.
  auto* probe = static_cast<Probe*>(obj.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int before = probe->calls;
    // Starts filled, so that an empty result after a refusal proves it was cleared.
    Variant result = Variant::I4(99);
    HRESULT hr = obj->Invoke(c.id, c.flags, c.args.data(), static_cast<uint32_t>(c.args.size()), &result);
    EXPECT_EQ(hr, c.expected);
    // A refused call runs no handler.
    EXPECT_EQ(probe->calls, before + (hr == S_OK ? 1 : 0));
    if (hr != S_OK) {
      EXPECT_TRUE(result.isEmpty());
    }
  }
}

TEST_F(DispatchObjectTest, ResultsHaveTheirForms) {
  DispatchPtr obj = DispatchObject::Make<Probe>();
  Variant r;
  ASSERT_EQ(Invoke(obj, 0x10006, DISPATCH_METHOD, {}, &r), S_OK);
  EXPECT_EQ(r.vt(), VT_I4);
  EXPECT_EQ(r.intValue(), 7);

  ASSERT_EQ(Invoke(obj, 0, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.0.0.1")}, &r), S_OK);
  EXPECT_EQ(r.vt(), VT_BSTR);
  EXPECT_EQ(r.bstr(), u"item:10.0.0.1");

  // Arguments reach the handler in their natural order.
  ASSERT_EQ(Invoke(obj, 0x10005, DISPATCH_METHOD, {Variant::I2(-2), Variant::Bstr(u"b")}, &r), S_OK);
  EXPECT_EQ(r.bstr(), u"-2/b");

  // The old value 5 would show if a method without an answer left the result alone.
  r = Variant::I4(5);
  ASSERT_EQ(Invoke(obj, 0x10007, DISPATCH_METHOD, {}, &r), S_OK);
  EXPECT_TRUE(r.isEmpty());

  ASSERT_EQ(Invoke(obj, 0x1000A, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  ASSERT_EQ(r.vt(), VT_DISPATCH);
  // Child makes a new Probe on every call, so the answer must not be the object that was called.
  EXPECT_NE(r.dispatch().get(), obj.get());
}

TEST_F(DispatchObjectTest, ANullResultIsAllowed) {
  DispatchPtr obj = DispatchObject::Make<Probe>();
  EXPECT_EQ(obj->Invoke(0x10006, DISPATCH_METHOD, nullptr, 0, nullptr), S_OK);
  // An object made for a caller that does not take it is released at once.
  EXPECT_EQ(obj->Invoke(0x1000A, DISPATCH_PROPERTYGET, nullptr, 0, nullptr), S_OK);
  // Only obj remains: the child was held by the variant local to Invoke and went with it.
  EXPECT_EQ(DispatchObject::LiveObjects(), 1u);
  // The argument count is compared before the null array is looked at, so this is not
  // E_INVALIDARG.
  EXPECT_EQ(obj->Invoke(0x10006, DISPATCH_METHOD, nullptr, 1, nullptr), DISP_E_BADPARAMCOUNT);
}

TEST_F(DispatchObjectTest, FailuresAndExceptionsStayInsideTheObject) {
  DispatchPtr obj = DispatchObject::Make<Probe>();
  Variant r = Variant::I4(3);
  EXPECT_EQ(Invoke(obj, 0x10008, DISPATCH_METHOD, {}, &r), DISP_E_EXCEPTION);
  EXPECT_TRUE(r.isEmpty());
  // Filled again because the previous call emptied it; otherwise the check after Fails would prove
  // nothing.
  r = Variant::I4(3);
  EXPECT_EQ(Invoke(obj, 0x10009, DISPATCH_METHOD, {}, &r), E_FAIL);
  EXPECT_TRUE(r.isEmpty());
}

TEST_F(DispatchObjectTest, NamesAreFoundWithoutRegardToCase) {
  DispatchPtr obj = DispatchObject::Make<Probe>();
  struct Case {
    std::u16string name;
    HRESULT hr;
    DISPID id;
  };
  for (const Case& c : std::vector<Case>{{u"Count", S_OK, 0x10006},
                                         {u"COUNT", S_OK, 0x10006},
                                         {u"item", S_OK, 0},
                                         {u"Coun", DISP_E_UNKNOWNNAME, -1},
                                         {u"Counts", DISP_E_UNKNOWNNAME, -1},
                                         {u"", DISP_E_UNKNOWNNAME, -1}}) {
    // No member has the ID -1, so finding it afterwards shows that a failed lookup leaves the
    // output untouched. "Coun" and "Counts" rule out matching by prefix in either direction.
    DISPID id = -1;
    EXPECT_EQ(obj->GetIDsOfNames(c.name, &id), c.hr) << std::string(c.name.begin(), c.name.end());
    EXPECT_EQ(id, c.id);
  }
  Variant r;
  EXPECT_EQ(InvokeByName(obj, u"count", DISPATCH_METHOD, {}, &r), S_OK);
  EXPECT_EQ(r.intValue(), 7);
  EXPECT_EQ(InvokeByName(obj, u"TypeName", DISPATCH_METHOD, {}, &r), DISP_E_UNKNOWNNAME);
}

TEST_F(DispatchObjectTest, LastReleaseDeletes) {
  // Detach gives up the pointer's reference without releasing it, so this test must balance the
  // count by hand.
  IDispatch* raw = DispatchObject::Make<Probe>().Detach();
  EXPECT_EQ(DispatchObject::LiveObjects(), 1u);
  EXPECT_EQ(DispatchObject::CanUnloadNow(), S_FALSE);
  EXPECT_EQ(raw->AddRef(), 2u);
  {
    DispatchPtr copy(raw);  // a third reference
    DispatchPtr moved = std::move(copy);
    // The move transfers the third reference instead of adding a fourth; leaving the block
    // releases it once, taking the count from 3 back to 2.
    EXPECT_FALSE(copy);
  }
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(DispatchObject::LiveObjects(), 1u);
  // The object is deleted here, so raw must not be used again; the checks that follow read static
  // state only.
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(DispatchObject::LiveObjects(), 0u);
  EXPECT_EQ(DispatchObject::CanUnloadNow(), S_OK);
}

TEST_F(DispatchObjectTest, ObjectsHeldByResultsLiveAsLongAsTheResult) {
  DispatchPtr parent = DispatchObject::Make<Probe>();
  Variant child;
  ASSERT_EQ(Invoke(parent, 0x1000A, DISPATCH_PROPERTYGET, {}, &child), S_OK);
  // Drops the parent's last reference. The child does not depend on it, so the one object still
  // alive is the child, kept by the variant.
  parent.Reset();
  EXPECT_EQ(DispatchObject::LiveObjects(), 1u);
  Variant count;
  EXPECT_EQ(Invoke(child.dispatch(), 0x10006, DISPATCH_METHOD, {}, &count), S_OK);
  EXPECT_EQ(count.intValue(), 7);
  // Overwriting the variant releases the child's last reference.
  child = Variant();
  EXPECT_EQ(DispatchObject::LiveObjects(), 0u);
}

}  // namespace
}  // namespace orv::platform
