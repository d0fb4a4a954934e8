/*
 * Checks the console access functions against a fake automation object instead of a live console.
 * Each test gives the fake a call list and an answer function, calls the functions under test, and
 * then looks at the recorded dispatch IDs, flags and arguments, at the converted results or at the
 * Status. The list belongs to the test and is declared before the object that writes to it, so it
 * is destroyed after that object.
 */
#include "discovery/console_access.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch_object.h"

namespace orv::discovery::console {
namespace {

using platform::DISPID;
using platform::HRESULT;
using platform::IDispatch;
using platform::Variant;
using platform::VarType;

// An object that records every call and answers by a function of the test.
class Recorder : public IDispatch {
 public:
  struct Call {
    DISPID id;
    uint16_t flags;
    // The types are kept apart from the values so that a whole argument list can be compared with
    // a braced list of types.
    std::vector<VarType> argTypes;
    std::vector<Variant> args;
  };
  using Answer = std::function<HRESULT(DISPID, Variant*)>;

  // The new object starts with one reference, and Adopt receives that one. With knowsTypeName
  // false the object refuses every name lookup, even "TypeName".
  static DispatchPtr Make(std::vector<Call>* calls, Answer answer, bool knowsTypeName = true) {
    return DispatchPtr::Adopt(new Recorder(calls, std::move(answer), knowsTypeName));
  }

  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    // The count is copied first because refs_ may not be read once the object has deleted itself.
    uint32_t r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  // Resolves one name, to the ID that the TypeName case expects in Invoke. A lookup is not
  // recorded, so the call list holds Invoke calls only.
  HRESULT GetIDsOfNames(const std::u16string& name, DISPID* id) override {
    if (!knowsTypeName_ || name != u"TypeName") return platform::DISP_E_UNKNOWNNAME;
    *id = 0x10003;
    return platform::S_OK;
  }
  HRESULT Invoke(DISPID id, uint16_t flags, const Variant* args, uint32_t argc, Variant* result) override {
    Call c{id, flags, {}, {}};
    for (uint32_t i = 0; i < argc; ++i) {
      c.argTypes.push_back(args[i].vt());
      c.args.push_back(args[i]);
    }
    // Recorded before the answer runs, so a call that fails is in the list too.
    calls_->push_back(std::move(c));
    return answer_(id, result);
  }

 private:
  Recorder(std::vector<Call>* calls, Answer answer, bool knowsTypeName)
      : calls_(calls), answer_(std::move(answer)), knowsTypeName_(knowsTypeName) {}
  // Private, so a Recorder cannot live on the stack or be deleted from outside; it goes when
  // Release brings the count to 0.
  ~Recorder() override = default;

  // Not owned; the list must outlive the object.
  std::vector<Call>* calls_;
  Answer answer_;
  bool knowsTypeName_;
  uint32_t refs_ = 1;
};

HRESULT AnswerText(Variant* r) {
  *r = Variant::Bstr(u"text");
  return platform::S_OK;
}

// Each member goes out by its dispatch ID, kind and argument forms.
TEST(ConsoleAccessTest, MembersByDispatchIdKindAndArgumentForm) {
  std::vector<Recorder::Call> calls;
  // Answers every call with the number 3, even where a text or an object is asked for. Only the
  // form of the request and its success matter in the table, so the outputs are not checked.
  DispatchPtr obj = Recorder::Make(&calls, [&](DISPID, Variant* r) {
    *r = Variant::I4(3);
    return platform::S_OK;
  });
  const uint16_t M = platform::DISPATCH_METHOD, P = platform::DISPATCH_PROPERTYGET;
  using platform::VT_BSTR;
  using platform::VT_I2;
  struct Case {
    std::function<Status()> call;
    DISPID id;
    uint16_t flags;
    std::vector<VarType> args;
  };
  int32_t n = 0;
  std::string s;
  bool b = false;
  DispatchPtr out;
  // An ID has a meaning only for the object it is sent to: 0x10005 serves GroupItem, Address and
  // Find, which differ here in flags or arguments. 32767 is the largest index that fits VT_I2.
  // FindNode goes to ID 0, the default member in Automation, as a property read with an argument.
  const Case cases[] = {
      {[&] { return GroupCount(obj, &n); }, 0x10006, M, {}},
      {[&] { return GroupItem(obj, 2, &out); }, 0x10005, M, {VT_I2}},
      {[&] { return EntryDone(obj); }, 0x10007, M, {}},
      {[&] { return MemberCount(obj, &n); }, 0x1000A, P, {}},
      {[&] { return Member(obj, 32767, &out); }, 0x10009, M, {VT_I2}},
      {[&] { return Name(obj, &s); }, 0x10004, P, {}},
      {[&] { return Address(obj, &s); }, 0x10005, P, {}},
      {[&] { return TypeName(obj, &s); }, 0x10003, M, {}},
      {[&] { return Find(obj, "10.1.0.1", &out); }, 0x10005, M, {VT_BSTR}},
      {[&] { return FindNode(obj, "10.1.0.1", &out); }, 0, P, {VT_BSTR}},
      {[&] { return NodeName(obj, &s); }, 0x60010016, P, {}},
      {[&] { return AgentFlag(obj, &n); }, 0x6001030A, P, {}},
      {[&] { return NamedValue(obj, "DOSVersion", &s); }, 0x60010130, M, {VT_BSTR}},
      {[&] { return IpxAddress(obj, &s); }, 0x60010320, P, {}},
      {[&] { return TcpAddress(obj, &s); }, 0x60010350, P, {}},
      {[&] { return NetbiosAddress(obj, &s); }, 0x600103B0, P, {}},
      {[&] { return RunApplication(obj, "x.exe", &b); }, 0x6001017A, M, {VT_BSTR}},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a size of 1 shows that the function made exactly one Invoke. The
    // size is asserted because the lines after it read calls[0].
    calls.clear();
    ASSERT_TRUE(c.call().ok());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, c.id);
    EXPECT_EQ(calls[0].flags, c.flags) << std::hex << c.id;
    EXPECT_EQ(calls[0].argTypes, c.args) << std::hex << c.id;
  }
  // The table compares types only; here the values are checked as well. Index 7 must arrive as 7,
  // not shifted to count from 0, and the value name as UTF-16 text.
  calls.clear();
  ASSERT_TRUE(Member(obj, 7, &out).ok());
  EXPECT_EQ(calls[0].args[0].intValue(), 7);
  calls.clear();
  ASSERT_TRUE(NamedValue(obj, "ServerName1", &s).ok());
  EXPECT_EQ(calls[0].args[0].bstr(), u"ServerName1");
}

TEST(ConsoleAccessTest, ResultsAreConverted) {
  std::vector<Recorder::Call> calls;
  DispatchPtr text = Recorder::Make(&calls, [](DISPID, Variant* r) { return AnswerText(r); });
  std::string s;
  ASSERT_TRUE(Name(text, &s).ok());
  EXPECT_EQ(s, "text");
  DispatchPtr yes = Recorder::Make(&calls, [](DISPID, Variant* r) {
    *r = Variant::Bool(true);
    return platform::S_OK;
  });
  bool started = false;
  ASSERT_TRUE(RunApplication(yes, "x", &started).ok());
  EXPECT_TRUE(started);
  // A finder that knows no such address answers nothing: an empty object, no failure.
  DispatchPtr nothing = Recorder::Make(&calls, [](DISPID, Variant*) { return platform::S_OK; });
  // Starts out holding an object, so the test shows that Find empties its output and does not just
  // leave it alone.
  DispatchPtr found = text;
  ASSERT_TRUE(Find(nothing, "10.9.9.9", &found).ok());
  EXPECT_FALSE(found);
}

TEST(ConsoleAccessTest, UnresolvableTypeNameIsEmptyNotAFailure) {
  std::vector<Recorder::Call> calls;
  DispatchPtr obj = Recorder::Make(&calls, [](DISPID, Variant* r) { return AnswerText(r); }, /*knowsTypeName=*/false);
  // The leftover text shows that TypeName clears its output. The empty call list shows that a
  // failed lookup ends the function before Invoke.
  std::string type = "stale";
  ASSERT_TRUE(TypeName(obj, &type).ok());
  EXPECT_EQ(type, "");
  EXPECT_TRUE(calls.empty());
}

// A failing call names the member and the HRESULT; a call on no object fails
// without touching anything.
TEST(ConsoleAccessTest, FailuresNameMemberAndHresult) {
  std::vector<Recorder::Call> calls;
  // DISP_E_EXCEPTION is 0x80020009, the number the message must contain.
  DispatchPtr obj = Recorder::Make(&calls, [](DISPID, Variant*) { return platform::DISP_E_EXCEPTION; });
  int32_t n = 0;
  Status s = MemberCount(obj, &n);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("Entry.MemberCount"), std::string::npos) << s.ToString();
  EXPECT_NE(s.message().find("0x80020009"), std::string::npos) << s.ToString();
  std::string type;
  s = TypeName(obj, &type);  // resolvable, but the call itself fails
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("Entry.TypeName"), std::string::npos);

  // An empty pointer must give a failed Status, also for TypeName, which has a name to look up
  // before its call.
  DispatchPtr none;
  DispatchPtr out;
  std::string text;
  bool b = false;
  EXPECT_FALSE(GroupCount(none, &n).ok());
  EXPECT_FALSE(GroupItem(none, 1, &out).ok());
  EXPECT_FALSE(TypeName(none, &text).ok());
  EXPECT_FALSE(FindNode(none, "a", &out).ok());
  EXPECT_FALSE(RunApplication(none, "a", &b).ok());
}

// Indexes are 16-bit: positions outside 1..32767 are refused before any call.
TEST(ConsoleAccessTest, IndexesBeyondSixteenBitsAreRefused) {
  std::vector<Recorder::Call> calls;
  DispatchPtr obj = Recorder::Make(&calls, [](DISPID, Variant*) { return platform::S_OK; });
  DispatchPtr out;
  // 32768 is one above the largest signed 16-bit value and would become -32768 if cut to 16 bits;
  // 0 is too low because positions count from 1. The object would accept both calls, so the empty
  // list shows that they were never sent.
  EXPECT_FALSE(GroupItem(obj, 32768, &out).ok());
  EXPECT_FALSE(Member(obj, 0, &out).ok());
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace orv::discovery::console
