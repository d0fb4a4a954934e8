// The console's objects over a model with content, called in-process: the walk
// the provider makes over groups, servers and workstations, the finders and the
// Desktop Manager nodes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "landesk/console/console_model.h"
#include "landesk/console/desktop_manager.h"
#include "landesk/console/dispids.h"
#include "landesk/console/sd_console.h"
#include "platform/automation.h"
#include "platform/dispatch_object.h"

namespace orv::console {
namespace {

using namespace platform;
namespace d = dispid;
using Kind = ConsoleModel::EntryKind;

// Sales (server SRV1 with workstation WS2; workstation WS1; group East with
// workstation WS3), then East, then Empty: the group list in pre-order.
std::shared_ptr<const ConsoleModel> SampleModel() {
  auto m = std::make_shared<ConsoleModel>();
  size_t ws1 = m->AddEntry({Kind::kWorkstation, "WS1", "10.0.0.11", {}});
  size_t ws2 = m->AddEntry({Kind::kWorkstation, "WS2", "10.0.0.12", {}});
  size_t ws3 = m->AddEntry({Kind::kWorkstation, "WS3", "10.0.0.13", {}});
  size_t srv = m->AddEntry({Kind::kServer, "SRV1", "10.0.0.1", {ws2}});
  size_t east = m->AddEntry({Kind::kGroup, "East", "", {ws3}});
  size_t sales = m->AddEntry({Kind::kGroup, "Sales", "", {srv, ws1, east}});
  size_t empty = m->AddEntry({Kind::kGroup, "Empty", "", {}});
  m->AppendToGroupList(sales);
  m->AppendToGroupList(east);
  m->AppendToGroupList(empty);
  m->AddNode({"10.0.0.11", "WS1-PC", 1, "0000ABCD:00A0C9112233", "10.0.0.11", "WS1",
              {{"ServerName1", "SRV1"}, {"DOSVersion", "WIN NT 4.0"}}});
  return m;
}

class ConsoleObjectsTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(DispatchObject::LiveObjects(), 0u) << "an object leaked"; }

  static Variant Call(const DispatchPtr& on, DISPID id, uint16_t flags, std::vector<Variant> args = {}) {
    Variant r;
    EXPECT_EQ(Invoke(on, id, flags, args, &r), S_OK) << std::hex << id;
    return r;
  }
  static std::u16string Text(const DispatchPtr& on, DISPID id, uint16_t flags, std::vector<Variant> args = {}) {
    Variant r = Call(on, id, flags, std::move(args));
    EXPECT_EQ(r.vt(), VT_BSTR) << std::hex << id;
    return r.bstr();
  }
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
  ASSERT_EQ(count.intValue(), 3);

  // Each entry of the list: name, type name, member count, and its members.
  std::vector<std::u16string> seen;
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
    Call(groups, d::kEntryDone, DISPATCH_METHOD);
    seen.push_back(line);
  }
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Sales:Group: SSRV1@10.0.0.1 WWS1@10.0.0.11 GEast@",
                                               u"East:Group: WWS3@10.0.0.13", u"Empty:Group:"}));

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
  EXPECT_EQ(Call(ws2, d::kMemberCount, DISPATCH_PROPERTYGET).intValue(), 0);
}

TEST_F(ConsoleObjectsTest, FindersFindByAddress) {
  DispatchPtr app = MakeConsoleApplication(SampleModel());
  DispatchPtr servers = Call(app, d::kServerFinder, DISPATCH_METHOD).dispatch();
  DispatchPtr systems = Call(app, d::kSystemFinder, DISPATCH_METHOD).dispatch();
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
  EXPECT_EQ(Text(node, d::kNamedValue, DISPATCH_METHOD, {Variant::Bstr(u"dosversion")}), u"");
  EXPECT_EQ(Text(node, d::kIpxAddress, DISPATCH_PROPERTYGET), u"0000ABCD:00A0C9112233");
  EXPECT_EQ(Text(node, d::kTcpAddress, DISPATCH_PROPERTYGET), u"10.0.0.11");
  EXPECT_EQ(Text(node, d::kNetbiosAddress, DISPATCH_PROPERTYGET), u"WS1");
  Variant ran = Call(node, d::kRunApplication, DISPATCH_METHOD, {Variant::Bstr(u"C:\\BIN\\REDID.EXE 900 3")});
  EXPECT_EQ(ran.vt(), VT_BOOL);
  EXPECT_FALSE(ran.boolValue());  // no managed systems to run programs on yet

  Variant r;
  EXPECT_EQ(Invoke(node, d::kNamedValue, DISPATCH_PROPERTYGET, {Variant::Bstr(u"x")}, &r), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(node, d::kRunApplication, DISPATCH_METHOD, {}, &r), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Invoke(node, d::kNodeName, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
}

TEST_F(ConsoleObjectsTest, ObjectsKeepTheModelAlive) {
  DispatchPtr node;
  {
    DispatchPtr app = MakeDesktopManagerApplication(SampleModel());
    DispatchPtr nodes = Call(app, d::kNodes, DISPATCH_PROPERTYGET).dispatch();
    node = Call(nodes, d::kNodeItem, DISPATCH_PROPERTYGET, {Variant::Bstr(u"10.0.0.11")}).dispatch();
  }
  EXPECT_EQ(DispatchObject::LiveObjects(), 1u);
  EXPECT_EQ(Text(node, d::kNodeName, DISPATCH_PROPERTYGET), u"WS1-PC");
}

}  // namespace
}  // namespace orv::console
