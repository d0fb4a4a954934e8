// The console's objects over a model with content, called in-process: the walk
// the provider makes over groups, servers and workstations, the finders and the
// Desktop Manager nodes, the quirks, and top-level objects that follow the
// current model.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "landesk/console/console_model.h"
#include "landesk/console/console_model_json.h"
#include "landesk/console/desktop_manager.h"
#include "landesk/console/dispids.h"
#include "landesk/console/sd_console.h"
#include "platform/automation.h"
#include "platform/dispatch_object.h"
#include "platform/testdata/scoped_prefix.h"

namespace orv::console {
namespace {

using namespace platform;
namespace d = dispid;
using Kind = ConsoleModel::EntryKind;

// Sales (server SRV1 with workstation WS2; workstation WS1; group East with
// workstation WS3), then East, then Empty: the group list in pre-order.
std::shared_ptr<const ConsoleModel> SampleModel() {
  // AddEntry returns the index by which another entry names this one as a member, so members have
  // to be added before the entry that holds them: SRV1 needs ws2, East needs ws3, and Sales needs
  // srv, ws1 and east.
  auto m = std::make_shared<ConsoleModel>();
  size_t ws1 = m->AddEntry({Kind::kWorkstation, "WS1", "10.0.0.11", {}});
  size_t ws2 = m->AddEntry({Kind::kWorkstation, "WS2", "10.0.0.12", {}});
  size_t ws3 = m->AddEntry({Kind::kWorkstation, "WS3", "10.0.0.13", {}});
  size_t srv = m->AddEntry({Kind::kServer, "SRV1", "10.0.0.1", {ws2}});
  size_t east = m->AddEntry({Kind::kGroup, "East", "", {ws3}});
  size_t sales = m->AddEntry({Kind::kGroup, "Sales", "", {srv, ws1, east}});
  size_t empty = m->AddEntry({Kind::kGroup, "Empty", "", {}});
  // The list has its own order, independent of the order of adding: East was added before Sales
  // but is item 2. East is reachable both as a list item and as a member of Sales, through the
  // same index.
  m->AppendToGroupList(sales);
  m->AppendToGroupList(east);
  m->AppendToGroupList(empty);
  // The first field is the key that the node lookup takes, and the others are what
  // DesktopManagerNode reads back. WS1 is the one workstation with a node; WS2 is an entry without
  // one, so the two kinds of lookup can be told apart.
  m->AddNode({"10.0.0.11", "WS1-PC", 1, "0000ABCD:00A0C9112233", "10.0.0.11", "WS1",
              {{"ServerName1", "SRV1"}, {"DOSVersion", "WIN NT 4.0"}}});
  return m;
}

// The fixture itself holds no objects; its helpers are static and return what they get. Each test
// must keep its DispatchPtrs as locals of its body, because those are released before TearDown
// counts the live objects. A pointer stored in the fixture would still be counted and would fail
// the test.
class ConsoleObjectsTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(DispatchObject::LiveObjects(), 0u) << "an object leaked"; }

  // For calls that must succeed. The check is an EXPECT because a gtest ASSERT cannot stand in a
  // function that returns a value, so after a failed call the test goes on with whatever the
  // result holds. Calls expected to fail use Invoke directly.
  static Variant Call(const DispatchPtr& on, DISPID id, uint16_t flags, std::vector<Variant> args = {}) {
    Variant r;
    EXPECT_EQ(Invoke(on, id, flags, args, &r), S_OK) << std::hex << id;
    return r;
  }
  // Adds a type check to Call: an empty result or a number is reported here, with the DISPID in
  // hex, instead of passing for an empty string.
  static std::u16string Text(const DispatchPtr& on, DISPID id, uint16_t flags, std::vector<Variant> args = {}) {
    Variant r = Call(on, id, flags, std::move(args));
    EXPECT_EQ(r.vt(), VT_BSTR) << std::hex << id;
    return r.bstr();
  }
  // Goes by name instead of by DISPID, so the name lookup is tested along with the call. The quirk
  // tests depend on that difference, since an entry can refuse the name itself.
  static std::u16string TypeName(const DispatchPtr& entry) {
    Variant r;
    EXPECT_EQ(InvokeByName(entry, u"TypeName", DISPATCH_METHOD, {}, &r), S_OK);
    return r.bstr();
  }
};

TEST_F(ConsoleObjectsTest, GroupListWalk) {
  DispatchPtr app = MakeConsoleApplication(SampleModel());
  DispatchPtr groups = Call(app, d::kGroupList, DISPATCH_METHOD).dispatch();
  Variant count = Call(groups, d::kCount, DISPATCH_METHOD);
  EXPECT_EQ(count.vt(), VT_I4);
  // Fatal, because the loop below runs to this count and the expected lines assume three groups.
  ASSERT_EQ(count.intValue(), 3);

  // Each entry of the list: name, type name, member count, and its members.
  std::vector<std::u16string> seen;
  // Positions start at 1 and are passed as I2, although the count comes back as I4.
  for (int16_t i = 1; i <= count.intValue(); ++i) {
    DispatchPtr group = Call(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(i)}).dispatch();
    ASSERT_TRUE(group);
    std::u16string line = Text(group, d::kName, DISPATCH_PROPERTYGET) + u":" + TypeName(group) + u":";
    Variant members = Call(group, d::kMemberCount, DISPATCH_PROPERTYGET);
    EXPECT_EQ(members.vt(), VT_I4);
    for (int16_t j = 1; j <= members.intValue(); ++j) {
      DispatchPtr member = Call(group, d::kMember, DISPATCH_METHOD, {Variant::I2(j)}).dispatch();
      line += u" " + TypeName(member).substr(0, 1) + Text(member, d::kName, DISPATCH_PROPERTYGET) + u"@" +
              Text(member, d::kAddress, DISPATCH_PROPERTYGET);
    }
    // Made once for each entry after its members are read, as part of the walk; only its success
    // is checked, and the result is dropped.
    Call(groups, d::kEntryDone, DISPATCH_METHOD);
    seen.push_back(line);
  }
  // East shows up twice, as the last member of Sales and as a line of its own. WS2 is missing
  // because the walk goes one level down and WS2 sits below the server.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Sales:Group: SSRV1@10.0.0.1 WWS1@10.0.0.11 GEast@",
                                               u"East:Group: WWS3@10.0.0.13", u"Empty:Group:"}));

  // With three groups, 4 is the first position past the end. Sales also has three members, so 0
  // and 4 test both sides of the range 1 to 3.
  Variant r;
  EXPECT_EQ(Invoke(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(4)}, &r), DISP_E_BADINDEX);
  DispatchPtr sales = Call(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(1)}).dispatch();
  EXPECT_EQ(Invoke(sales, d::kMember, DISPATCH_METHOD, {Variant::I2(0)}, &r), DISP_E_BADINDEX);
  EXPECT_EQ(Invoke(sales, d::kMember, DISPATCH_METHOD, {Variant::I2(4)}, &r), DISP_E_BADINDEX);

  // A server has members too; a workstation has none.
  DispatchPtr server = Call(sales, d::kMember, DISPATCH_METHOD, {Variant::I2(1)}).dispatch();
  EXPECT_EQ(Call(server, d::kMemberCount, DISPATCH_PROPERTYGET).intValue(), 1);
  DispatchPtr ws2 = Call(server, d::kMember, DISPATCH_METHOD, {Variant::I2(1)}).dispatch();
  EXPECT_EQ(Text(ws2, d::kName, DISPATCH_PROPERTYGET), u"WS2");
  EXPECT_EQ(TypeName(ws2), u"Workstation");
  // A workstation answers the count with 0 instead of refusing the member, so a walk can ask an
  // entry of any kind the same question.
  EXPECT_EQ(Call(ws2, d::kMemberCount, DISPATCH_PROPERTYGET).intValue(), 0);
}

TEST_F(ConsoleObjectsTest, FindersFindByAddress) {
  DispatchPtr app = MakeConsoleApplication(SampleModel());
  DispatchPtr servers = Call(app, d::kServerFinder, DISPATCH_METHOD).dispatch();
  DispatchPtr systems = Call(app, d::kSystemFinder, DISPATCH_METHOD).dispatch();
  // Both finders are asked for the same address in each row. A null expectation means success with
  // an empty result: finding nothing is an answer, not an error.
  struct Case {
    const char16_t* address;
    const char16_t* server;  // what the server finder finds; null: nothing
    const char16_t* system;  // what the system finder finds
  } cases[] = {
      {u"10.0.0.1", u"SRV1", u"SRV1"},
      {u"10.0.0.12", nullptr, u"WS2"},
      {u"10.0.0.99", nullptr, nullptr},
      {u"", nullptr, nullptr},  // groups have no address and are never found
  };
  for (const Case& c : cases) {
    // Copying each char16_t into a char loses nothing here, because the addresses are plain ASCII.
    SCOPED_TRACE(std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address)));
    for (auto [finder, expected] : {std::pair{servers, c.server}, std::pair{systems, c.system}}) {
      Variant r = Call(finder, d::kFind, DISPATCH_METHOD, {Variant::Bstr(c.address)});
      if (!expected) {
        EXPECT_TRUE(r.isEmpty());
        continue;
      }
      ASSERT_EQ(r.vt(), VT_DISPATCH);
      EXPECT_EQ(Text(r.dispatch(), d::kName, DISPATCH_PROPERTYGET), expected);
      // The finders accept what the entry's address property returned.
      EXPECT_EQ(Text(r.dispatch(), d::kAddress, DISPATCH_PROPERTYGET), c.address);
    }
  }
}

TEST_F(ConsoleObjectsTest, DesktopManagerNode) {
  DispatchPtr app = MakeDesktopManagerApplication(SampleModel());
  DispatchPtr nodes = Call(app, d::kNodes, DISPATCH_PROPERTYGET).dispatch();
  ASSERT_TRUE(nodes);
  EXPECT_TRUE(Call(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.0.0.12")}).isEmpty());
  DispatchPtr node = Call(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.0.0.11")}).dispatch();
  ASSERT_TRUE(node);

  EXPECT_EQ(Text(node, d::kNodeName, DISPATCH_PROPERTYGET), u"WS1-PC");
  Variant agent = Call(node, d::kAgentFlag, DISPATCH_PROPERTYGET);
  EXPECT_EQ(agent.vt(), VT_I4);
  EXPECT_EQ(agent.intValue(), 1);
  EXPECT_EQ(Text(node, d::kNamedValue, DISPATCH_METHOD, {Variant::Bstr(u"ServerName1")}), u"SRV1");
  EXPECT_EQ(Text(node, d::kNamedValue, DISPATCH_METHOD, {Variant::Bstr(u"DOSVersion")}), u"WIN NT 4.0");
  // Value names match by exact case, unlike member names, which resolve in any letter case. A
  // value that is not there comes back as an empty string; Text would report an empty Variant.
  EXPECT_EQ(Text(node, d::kNamedValue, DISPATCH_METHOD, {Variant::Bstr(u"dosversion")}), u"");
  EXPECT_EQ(Text(node, d::kIpxAddress, DISPATCH_PROPERTYGET), u"0000ABCD:00A0C9112233");
  EXPECT_EQ(Text(node, d::kTcpAddress, DISPATCH_PROPERTYGET), u"10.0.0.11");
  EXPECT_EQ(Text(node, d::kNetbiosAddress, DISPATCH_PROPERTYGET), u"WS1");
  Variant ran = Call(node, d::kRunApplication, DISPATCH_METHOD, {Variant::Bstr(u"C:\\BIN\\REDID.EXE 900 3")});
  // A refusal to start is a successful call that answers false, so the caller has to look at the
  // value as well as the result code.
  EXPECT_EQ(ran.vt(), VT_BOOL);
  EXPECT_FALSE(ran.boolValue());  // the node does not say that programs start

  Variant r;
  // The kind of call matters as much as the DISPID. The named value is a method even though it
  // reads like a property, and the name is a property, so swapping the two gives "member not
  // found"; a missing argument has an error code of its own.
  EXPECT_EQ(Invoke(node, d::kNamedValue, DISPATCH_PROPERTYGET, {Variant::Bstr(u"x")}, &r), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(node, d::kRunApplication, DISPATCH_METHOD, {}, &r), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Invoke(node, d::kNodeName, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
}

TEST_F(ConsoleObjectsTest, ObjectsKeepTheModelAlive) {
  // Declared outside the block so that it outlives the application, the collection and the test's
  // own reference to the model.
  DispatchPtr node;
  {
    DispatchPtr app = MakeDesktopManagerApplication(SampleModel());
    DispatchPtr nodes = Call(app, d::kNodes, DISPATCH_PROPERTYGET).dispatch();
    node = Call(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.0.0.11")}).dispatch();
  }
  // Just the node is left, so it does not keep the application or the collection alive. That its
  // name can still be read shows that it holds on to the model itself.
  EXPECT_EQ(DispatchObject::LiveObjects(), 1u);
  EXPECT_EQ(Text(node, d::kNodeName, DISPATCH_PROPERTYGET), u"WS1-PC");
}

// A parse error is recorded as a failure and the model is returned all the same, so a slip in a
// test's JSON shows up as a status text ahead of the failures that follow from it.
std::shared_ptr<const ConsoleModel> FromJson(const std::string& text) {
  auto m = std::make_shared<ConsoleModel>();
  Status s = ParseConsoleModel(text, m.get());
  EXPECT_TRUE(s.ok()) << s.ToString();
  return m;
}

// Sales holds a nested group whose type name comes back empty, a server whose
// "TypeName" cannot be looked up and a workstation whose name and address fail.
constexpr const char* kQuirks = R"({"groups": [{"name": "Sales", "members": [
      {"group": "East", "typeName": ""},
      {"server": "FS1", "address": "10.1.0.1", "noTypeName": true},
      {"workstation": "PC-7", "address": "10.1.0.7", "fail": ["Name", "Address"]},
      {"workstation": "PC-8", "address": "10.1.0.8", "typeName": "Laptop", "fail": ["MemberCount", "Member"]}]}],
    "nodes": {"10.1.0.7": {"name": "PC-7", "fail": ["AgentFlag", "Value", "RunApplication"]},
              "10.1.0.8": {"name": "PC-8", "fail": ["Name", "IPXAddress", "TCPIPAddress", "NetBIOSAddress"]}}})";

TEST_F(ConsoleObjectsTest, EntryQuirks) {
  DispatchPtr app = MakeConsoleApplication(FromJson(kQuirks));
  DispatchPtr groups = Call(app, d::kGroupList, DISPATCH_METHOD).dispatch();
  DispatchPtr sales = Call(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(1)}).dispatch();
  // Fetches a new object on each call, so no check depends on what an earlier call did to a member
  // object. The position starts at 1: 1 is East, 2 FS1, 3 PC-7 and 4 PC-8.
  auto member = [&](int16_t i) { return Call(sales, d::kMember, DISPATCH_METHOD, {Variant::I2(i)}).dispatch(); };

  // The nested group as a member: an empty type name; still a group otherwise.
  DispatchPtr east = member(1);
  // The lookup and the call both succeed and the answer is an empty string, which is a different
  // case from FS1 below, where the name does not resolve at all.
  EXPECT_EQ(TypeName(east), u"");
  EXPECT_EQ(Text(east, d::kName, DISPATCH_PROPERTYGET), u"East");
  // The JSON has only Sales at the top level; East becomes item 2 of the group list because the
  // parser lists a nested group too, after the group that holds it.
  EXPECT_EQ(TypeName(Call(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(2)}).dispatch()), u"")
      << "the quirk belongs to the entry wherever it is reached";

  // "TypeName" cannot be resolved on FS1, in any letter case; its other members can.
  DispatchPtr fs1 = member(2);
  DISPID id = 0;
  EXPECT_EQ(fs1->GetIDsOfNames(u"TypeName", &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(fs1->GetIDsOfNames(u"TYPENAME", &id), DISP_E_UNKNOWNNAME);
  // Filled beforehand, so that the empty check below shows that the failing calls clear the result
  // and do not just leave it untouched.
  Variant r = Variant::I4(1);
  EXPECT_EQ(InvokeByName(fs1, u"TypeName", DISPATCH_METHOD, {}, &r), DISP_E_UNKNOWNNAME);
  // The member is gone by number as well as by name, so a caller that already knows the DISPID
  // gets no answer either, and a different error code.
  EXPECT_EQ(Invoke(fs1, d::kTypeName, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
  EXPECT_TRUE(r.isEmpty());
  ASSERT_EQ(fs1->GetIDsOfNames(u"Name", &id), S_OK);
  EXPECT_EQ(id, d::kName);
  EXPECT_EQ(Text(fs1, d::kName, DISPATCH_PROPERTYGET), u"FS1");
  EXPECT_EQ(TypeName(sales), u"Group") << "other entries resolve it";

  // Failing members answer DISP_E_EXCEPTION with nothing; the others answer.
  struct Case {
    int16_t member;
    DISPID id;
    uint16_t flags;
    std::vector<Variant> args;
    bool fails;
  } cases[] = {
      {3, d::kName, DISPATCH_PROPERTYGET, {}, true},
      {3, d::kAddress, DISPATCH_PROPERTYGET, {}, true},
      {3, d::kMemberCount, DISPATCH_PROPERTYGET, {}, false},
      {3, d::kTypeName, DISPATCH_METHOD, {}, false},
      {4, d::kMemberCount, DISPATCH_PROPERTYGET, {}, true},
      {4, d::kMember, DISPATCH_METHOD, {Variant::I2(1)}, true},
      {4, d::kName, DISPATCH_PROPERTYGET, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "member " << c.member << " dispid " << std::hex << c.id);
    // Refilled for each row, since the previous one may have left it empty and the check would
    // then prove nothing.
    r = Variant::I4(1);
    EXPECT_EQ(Invoke(member(c.member), c.id, c.flags, c.args, &r), c.fails ? DISP_E_EXCEPTION : S_OK);
    if (c.fails) {
      EXPECT_TRUE(r.isEmpty());
    }
  }
  EXPECT_EQ(TypeName(member(4)), u"Laptop");
  // Forms are checked before a member fails.
  EXPECT_EQ(Invoke(member(3), d::kName, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
}

TEST_F(ConsoleObjectsTest, NodeQuirks) {
  DispatchPtr app = MakeDesktopManagerApplication(FromJson(kQuirks));
  DispatchPtr nodes = Call(app, d::kNodes, DISPATCH_PROPERTYGET).dispatch();
  DispatchPtr pc7 = Call(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.1.0.7")}).dispatch();
  DispatchPtr pc8 = Call(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.1.0.8")}).dispatch();
  ASSERT_TRUE(pc7 && pc8);
  // Member keeps a reference to its arguments, so both lists are named variables that live as long
  // as the table. The single string serves the named value and the run call alike, as each takes
  // one.
  const std::vector<Variant> none;
  const std::vector<Variant> text = {Variant::Bstr(u"DOSVersion")};
  struct Member {
    DISPID id;
    uint16_t flags;
    const std::vector<Variant>& args;
    // One flag covers both nodes because their fail lists complement each other: three members for
    // PC-7, the other four for PC-8, seven in all. The agent flag row, for example, expects an
    // exception from PC-7 and S_OK from PC-8.
    bool pc7Fails;
  } members[] = {
      {d::kNodeName, DISPATCH_PROPERTYGET, none, false},      {d::kAgentFlag, DISPATCH_PROPERTYGET, none, true},
      {d::kNamedValue, DISPATCH_METHOD, text, true},          {d::kIpxAddress, DISPATCH_PROPERTYGET, none, false},
      {d::kRunApplication, DISPATCH_METHOD, text, true},      {d::kTcpAddress, DISPATCH_PROPERTYGET, none, false},
      {d::kNetbiosAddress, DISPATCH_PROPERTYGET, none, false},
  };
  for (const Member& m : members) {
    SCOPED_TRACE(::testing::Message() << std::hex << m.id);
    Variant r;
    // The result code alone is compared. PC-8 has no runApplication setting, but the run call
    // still returns S_OK, since not being allowed to start a program is not a failure.
    EXPECT_EQ(Invoke(pc7, m.id, m.flags, m.args, &r), m.pc7Fails ? DISP_E_EXCEPTION : S_OK);
    // PC-8 fails exactly the members PC-7 answers.
    EXPECT_EQ(Invoke(pc8, m.id, m.flags, m.args, &r), m.pc7Fails ? S_OK : DISP_E_EXCEPTION);
  }
}

TEST_F(ConsoleObjectsTest, TopLevelQuirks) {
  auto model = FromJson(R"({"groups": [{"name": "G", "members": [{"server": "S", "address": "1"}]}],
      "nodes": {"1": {"name": "S"}},
      "fail": {"GroupList": ["Count", "EntryDone"], "SystemFinder": ["Find"], "Nodes": ["Item"]}})");
  DispatchPtr app = MakeConsoleApplication(model);
  DispatchPtr groups = Call(app, d::kGroupList, DISPATCH_METHOD).dispatch();
  Variant r = Variant::I4(1);
  EXPECT_EQ(Invoke(groups, d::kCount, DISPATCH_METHOD, {}, &r), DISP_E_EXCEPTION);
  EXPECT_TRUE(r.isEmpty());
  EXPECT_EQ(Invoke(groups, d::kEntryDone, DISPATCH_METHOD, {}, &r), DISP_E_EXCEPTION);
  // Count and EntryDone fail on this same object, but Item is not in its fail list and goes on
  // answering.
  EXPECT_EQ(Text(Call(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(1)}).dispatch(), d::kName,
                 DISPATCH_PROPERTYGET),
            u"G");
  DispatchPtr systems = Call(app, d::kSystemFinder, DISPATCH_METHOD).dispatch();
  EXPECT_EQ(Invoke(systems, d::kFind, DISPATCH_METHOD, {Variant::Bstr(u"1")}, &r), DISP_E_EXCEPTION);
  // Same address and same model, but the failure is set for the system finder alone, so the server
  // finder still returns S.
  DispatchPtr servers = Call(app, d::kServerFinder, DISPATCH_METHOD).dispatch();
  EXPECT_EQ(Call(servers, d::kFind, DISPATCH_METHOD, {Variant::Bstr(u"1")}).vt(), VT_DISPATCH);

  // The application is a temporary that is gone after this statement; the collection must work
  // without it.
  DispatchPtr nodes = Call(MakeDesktopManagerApplication(model), d::kNodes, DISPATCH_PROPERTYGET).dispatch();
  EXPECT_EQ(Invoke(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"1")}, &r), DISP_E_EXCEPTION);
  // No node has the key 2, so without the failure this would be success with an empty result.
  EXPECT_EQ(Invoke(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"2")}, &r), DISP_E_EXCEPTION)
      << "the member fails whatever the key";
}

TEST_F(ConsoleObjectsTest, RunApplicationStartsWhatTheNodeAllowsAndRecordsIt) {
  platform::testing::ScopedPrefix prefix;
  // Kept non-const because the run log is changed again after the objects exist. They share this
  // very model, so they see the change.
  auto model = std::make_shared<ConsoleModel>();
  ASSERT_TRUE(ParseConsoleModel(R"({"nodes": {
      "10.1.0.7": {"name": "PC-7", "runApplication": true},
      "10.1.0.8": {"name": "PC-8", "runApplication": false},
      "10.1.0.9": {"name": "PC-9", "runApplication": true, "fail": ["RunApplication"]}}})",
                                model.get())
                  .ok());
  const std::string log = prefix.dir() + "/log/runs";
  model->SetRunLog(log);
  DispatchPtr nodes = Call(MakeDesktopManagerApplication(model), d::kNodes, DISPATCH_PROPERTYGET).dispatch();
  // Returns the raw result code and leaves the answer in r, as the calls below differ in both:
  // started, refused and failed.
  auto run = [&](const char16_t* key, const char16_t* commandLine, Variant* r) {
    DispatchPtr node = Call(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(key)}).dispatch();
    return Invoke(node, d::kRunApplication, DISPATCH_METHOD, {Variant::Bstr(commandLine)}, r);
  };
  Variant r;
  // These nodes name no system, so no program really runs; true tells that the node allows it, and
  // the line in the log is the visible effect.
  ASSERT_EQ(run(u"10.1.0.7", u"C:\\LDCLIENT\\REDID.EXE 900 3", &r), S_OK);
  EXPECT_EQ(r.vt(), VT_BOOL);
  EXPECT_TRUE(r.boolValue());
  ASSERT_EQ(run(u"10.1.0.8", u"NOT.EXE", &r), S_OK);
  EXPECT_FALSE(r.boolValue());
  // PC-9 allows programs, but the failure comes first: the caller gets an exception and nothing
  // reaches the log.
  EXPECT_EQ(run(u"10.1.0.9", u"FAILS.EXE", &r), DISP_E_EXCEPTION);
  ASSERT_EQ(run(u"10.1.0.7", u"second run", &r), S_OK);

  std::ifstream f(log, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  // A line is the node's key, a tab, the command line as passed and a newline, appended in call
  // order. Four calls leave two lines, since the refused and the failed one write none.
  EXPECT_EQ(text.str(), "10.1.0.7\tC:\\LDCLIENT\\REDID.EXE 900 3\n10.1.0.7\tsecond run\n")
      << "only what started is recorded";

  // A model without a run log records nothing.
  model->SetRunLog("");
  ASSERT_EQ(run(u"10.1.0.7", u"unrecorded", &r), S_OK);
  EXPECT_TRUE(r.boolValue());
  // Opened anew, because the first stream has already been read to its end.
  std::ifstream again(log, std::ios::binary);
  std::stringstream after;
  after << again.rdbuf();
  EXPECT_EQ(after.str(), text.str());
}

// A source whose model the test replaces, as an edit of the model file does.
class SwappableModel {
 public:
  explicit SwappableModel(std::shared_ptr<const ConsoleModel> m) : model_(std::move(m)) {}
  void Set(std::shared_ptr<const ConsoleModel> m) {
    std::lock_guard<std::mutex> lock(mu_);
    model_ = std::move(m);
  }
  // The function captures this object, so the SwappableModel must outlive every object made from
  // the source. It copies the pointer under the lock, which gives the caller a whole model of its
  // own to hold even if Set replaces the current one right after.
  ModelSource Source() {
    return [this] {
      std::lock_guard<std::mutex> lock(mu_);
      return model_;
    };
  }

 private:
  // Guards the pointer only. The models are shared as const and are replaced, not edited, so
  // reading one needs no lock.
  std::mutex mu_;
  std::shared_ptr<const ConsoleModel> model_;
};

TEST_F(ConsoleObjectsTest, TopLevelObjectsFollowTheCurrentModel) {
  SwappableModel current(FromJson(R"({"groups": [{"name": "Old", "members": [{"workstation": "W", "address": "1"}]}],
      "nodes": {"1": {"name": "old node"}}})"));
  DispatchPtr sd = MakeConsoleApplication(current.Source());
  DispatchPtr groups = Call(sd, d::kGroupList, DISPATCH_METHOD).dispatch();
  DispatchPtr systems = Call(sd, d::kSystemFinder, DISPATCH_METHOD).dispatch();
  DispatchPtr nodes =
      Call(MakeDesktopManagerApplication(current.Source()), d::kNodes, DISPATCH_PROPERTYGET).dispatch();
  // Both are taken before the swap and stay tied to the model that was current at that moment; the
  // end of the test returns to them.
  DispatchPtr oldGroup = Call(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(1)}).dispatch();
  DispatchPtr oldNode = Call(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"1")}).dispatch();
  ASSERT_TRUE(oldGroup && oldNode);

  // The new model has neither an address 1 nor a node 1, so looking for 1 again tells which model
  // answers. Two groups in place of one do the same for the count.
  current.Set(FromJson(R"({"groups": [{"name": "New"}, {"name": "Newer"}],
      "nodes": {"2": {"name": "new node"}}, "fail": {"ServerFinder": ["Find"]}})"));
  EXPECT_EQ(Call(groups, d::kCount, DISPATCH_METHOD).intValue(), 2);
  EXPECT_EQ(Text(Call(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(1)}).dispatch(), d::kName,
                 DISPATCH_PROPERTYGET),
            u"New");
  EXPECT_TRUE(Call(systems, d::kFind, DISPATCH_METHOD, {Variant::Bstr(u"1")}).isEmpty());
  EXPECT_TRUE(Call(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"1")}).isEmpty());
  EXPECT_EQ(Text(Call(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"2")}).dispatch(), d::kNodeName,
                 DISPATCH_PROPERTYGET),
            u"new node");
  Variant r;
  // The failure exists in the new model alone, which shows that quirks follow the current model
  // just as content does.
  EXPECT_EQ(Invoke(Call(sd, d::kServerFinder, DISPATCH_METHOD).dispatch(), d::kFind, DISPATCH_METHOD,
                   {Variant::Bstr(u"1")}, &r),
            DISP_E_EXCEPTION);

  // What was handed out before answers from the model it came from.
  EXPECT_EQ(Text(oldGroup, d::kName, DISPATCH_PROPERTYGET), u"Old");
  // The member is fetched after the swap but through the old group, so it still comes from the old
  // model. The group New has no members at all.
  DispatchPtr w = Call(oldGroup, d::kMember, DISPATCH_METHOD, {Variant::I2(1)}).dispatch();
  EXPECT_EQ(Text(w, d::kName, DISPATCH_PROPERTYGET), u"W");
  EXPECT_EQ(Text(oldNode, d::kNodeName, DISPATCH_PROPERTYGET), u"old node");
}

TEST_F(ConsoleObjectsTest, BuilderCarriesQuirks) {
  auto m = std::make_shared<ConsoleModel>();
  ConsoleModel::Entry ws{Kind::kWorkstation, "WS", "10.0.0.5"};
  // An empty type name is a value of its own. Leaving the field alone, as SampleModel does, makes
  // the entry answer with the name of its kind, such as Workstation.
  ws.typeName = "";
  ws.fail = {"Address"};
  // The inner AddEntry is an argument of the outer one, so it runs first and its index exists when
  // the group is built. ws is moved from and must not be used afterwards.
  size_t g = m->AddEntry({Kind::kGroup, "G", "", {m->AddEntry(std::move(ws))}});
  m->AppendToGroupList(g);
  // Takes the same object and member names as the "fail" section of the JSON.
  m->FailTopLevel("GroupList", "EntryDone");
  DispatchPtr groups = Call(MakeConsoleApplication(m), d::kGroupList, DISPATCH_METHOD).dispatch();
  DispatchPtr member =
      Call(Call(groups, d::kItem, DISPATCH_METHOD, {Variant::I2(1)}).dispatch(), d::kMember, DISPATCH_METHOD,
           {Variant::I2(1)})
          .dispatch();
  EXPECT_EQ(TypeName(member), u"");
  Variant r;
  EXPECT_EQ(Invoke(member, d::kAddress, DISPATCH_PROPERTYGET, {}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(Invoke(groups, d::kEntryDone, DISPATCH_METHOD, {}, &r), DISP_E_EXCEPTION);
}

}  // namespace
}  // namespace orv::console
