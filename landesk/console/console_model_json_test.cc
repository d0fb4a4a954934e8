// Reading console models from model file text: the tree, the group list in
// pre-order, finders and nodes, the quirks, and the texts that are refused.
#include "landesk/console/console_model_json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testdata/scoped_prefix.h"

namespace orv::console {
namespace {

using Kind = ConsoleModel::EntryKind;

// The model file's form as the site administrator writes it.
constexpr const char* kExample = R"({"groups": [{"name": "Sales", "members": [
    {"server": "FS1", "address": "0001:FS1", "members": [{"workstation": "PC-7", "address": "0001:PC-7"}]},
    {"group": "Sales East", "members": []},
    {"workstation": "PC-9", "address": "0001:PC-9"}]}],
  "nodes": {"0001:PC-7": {"name": "PC-7", "agent": 1,
      "values": {"ServerName1": "FS1", "DOSVersion": "WIN NT 4.0"},
      "tcpip": "10.1.0.7", "ipx": "00000001:00A024123456", "netbios": "PC-7"},
    "0001:PC-9": {"name": "PC-9", "runApplication": true, "system": "PC-9"}}})";

// A failed parse is recorded but does not stop the test, which then goes on with whatever part of
// the text was read.
ConsoleModel Parsed(const std::string& text) {
  ConsoleModel model;
  Status s = ParseConsoleModel(text, &model);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return model;
}

// "name:Type" of each member of `e`.
std::vector<std::string> Members(const ConsoleModel& m, const ConsoleModel::Entry& e) {
  std::vector<std::string> out;
  for (size_t i : e.members) {
    const ConsoleModel::Entry* member = m.entry(i);
    // A member index without an entry shows up as "(none)" in the comparison instead of a null
    // dereference.
    out.push_back(member ? member->name + ":" + ConsoleModel::TypeName(*member) : "(none)");
  }
  return out;
}

std::vector<std::string> GroupNames(const ConsoleModel& m) {
  std::vector<std::string> out;
  for (size_t i = 0; i < m.groupCount(); ++i) out.push_back(m.group(i)->name);
  return out;
}

TEST(ConsoleModelJsonTest, ExampleForm) {
  ConsoleModel m = Parsed(kExample);
  // An ASSERT, because the lines below dereference groups 0 and 1 and would have nothing to point
  // at if the list were shorter.
  ASSERT_EQ(GroupNames(m), (std::vector<std::string>{"Sales", "Sales East"}));
  const ConsoleModel::Entry& sales = *m.group(0);
  EXPECT_EQ(sales.kind, Kind::kGroup);
  // The parser refuses "address" on a group, so a group's address keeps its empty default.
  EXPECT_EQ(sales.address, "");
  EXPECT_EQ(Members(m, sales), (std::vector<std::string>{"FS1:Server", "Sales East:Group", "PC-9:Workstation"}));
  // Comparing pointers shows that the group list and the parent's member list lead to one entry,
  // not to two equal copies.
  EXPECT_EQ(m.group(1), m.entry(sales.members[1])) << "the nested group is the same entry in both places";
  EXPECT_TRUE(m.group(1)->members.empty());

  const ConsoleModel::Entry* fs1 = m.FindServer("0001:FS1");
  ASSERT_NE(fs1, nullptr);
  EXPECT_EQ(fs1->name, "FS1");
  EXPECT_EQ(Members(m, *fs1), std::vector<std::string>{"PC-7:Workstation"});
  // FindSystem covers servers and workstations, FindServer servers alone; the next check shows it
  // passing over a workstation's address.
  EXPECT_EQ(m.FindSystem("0001:FS1"), fs1);
  EXPECT_EQ(m.FindServer("0001:PC-7"), nullptr);
  ASSERT_NE(m.FindSystem("0001:PC-7"), nullptr);
  EXPECT_EQ(m.FindSystem("0001:PC-7")->name, "PC-7");
  EXPECT_EQ(m.FindSystem("0001:pc-7"), nullptr) << "addresses compare exactly";

  const ConsoleModel::Node* pc7 = m.FindNode("0001:PC-7");
  ASSERT_NE(pc7, nullptr);
  EXPECT_EQ(pc7->address, "0001:PC-7");
  EXPECT_EQ(pc7->name, "PC-7");
  EXPECT_EQ(pc7->agentFlag, 1);
  EXPECT_EQ(pc7->tcpAddress, "10.1.0.7");
  EXPECT_EQ(pc7->ipxAddress, "00000001:00A024123456");
  EXPECT_EQ(pc7->netbiosAddress, "PC-7");
  EXPECT_EQ(pc7->values.size(), 2u);
  // Looks each value up by its name, so the test does not depend on the order in which the parser
  // stores them.
  for (const auto& [name, value] : pc7->values)
    EXPECT_EQ(value, name == "ServerName1" ? "FS1" : "WIN NT 4.0") << name;
  EXPECT_FALSE(pc7->runApplication) << "run application answers FALSE unless the node says otherwise";

  // Keys left out take their defaults.
  const ConsoleModel::Node* pc9 = m.FindNode("0001:PC-9");
  ASSERT_NE(pc9, nullptr);
  EXPECT_TRUE(pc9->runApplication);
  EXPECT_EQ(pc9->system, "PC-9");
  EXPECT_EQ(pc7->system, "") << "no managed system: programs are not started";
  EXPECT_EQ(pc9->agentFlag, 0);
  EXPECT_EQ(pc9->tcpAddress, "");
  EXPECT_TRUE(pc9->values.empty());
  // The tree and the nodes are separate: FS1 is a server in the tree, but "nodes" has no key for
  // it.
  EXPECT_EQ(m.FindNode("0001:FS1"), nullptr);
}

// Entries are made with the members first, which is the reverse of the order wanted here. The
// expected list therefore checks that a group takes its place before its nested groups are walked.
// Servers and workstations between the groups take no place in it.
TEST(ConsoleModelJsonTest, GroupListIsEveryGroupInPreOrder) {
  ConsoleModel m = Parsed(R"({"groups": [
      {"name": "A", "members": [
          {"workstation": "w1", "address": "1"},
          {"group": "A.1", "members": [{"group": "A.1.1"}, {"server": "s", "address": "2"}, {"group": "A.1.2"}]},
          {"group": "A.2", "members": [{"group": "A.2.1", "members": [{"group": "A.2.1.1"}]}]}]},
      {"name": "B"},
      {"name": "C", "members": [{"group": "C.1"}]}]})");
  EXPECT_EQ(GroupNames(m), (std::vector<std::string>{"A", "A.1", "A.1.1", "A.1.2", "A.2", "A.2.1", "A.2.1.1", "B",
                                                     "C", "C.1"}));
  EXPECT_EQ(Members(m, *m.group(1)), (std::vector<std::string>{"A.1.1:Group", "s:Server", "A.1.2:Group"}));
  // Counting from 0, the list runs A, A.1, A.1.1, A.1.2, so A.2 is number 4. Its members hold just
  // the direct child; A.2.1.1 belongs to A.2.1.
  EXPECT_EQ(Members(m, *m.group(4)), std::vector<std::string>{"A.2.1:Group"});
}

// Several systems may share an address without an error, and the order in the text decides which
// one answers.
TEST(ConsoleModelJsonTest, FirstSystemWithAnAddressIsFound) {
  ConsoleModel m = Parsed(R"({"groups": [{"name": "G", "members": [
      {"workstation": "W", "address": "10.1.0.5"},
      {"server": "S", "address": "10.1.0.5"},
      {"server": "S2", "address": "10.1.0.5"}]}]})");
  EXPECT_EQ(m.FindSystem("10.1.0.5")->name, "W");
  // The same address gives another system than the line above: W comes first but is no server, and
  // S stands before S2.
  EXPECT_EQ(m.FindServer("10.1.0.5")->name, "S");
  // The group's own address is the empty text, so a finder that looked at groups too would return
  // G.
  EXPECT_EQ(m.FindSystem(""), nullptr) << "a group has no address";
}

TEST(ConsoleModelJsonTest, Quirks) {
  ConsoleModel m = Parsed(R"({"groups": [
      {"name": "Top", "typeName": "Gruppe", "fail": ["MemberCount"], "members": [
          {"group": "Nested", "typeName": ""},
          {"server": "S", "address": "1", "noTypeName": true},
          {"workstation": "W", "address": "2", "fail": ["Name", "Address"]}]}],
    "nodes": {"2": {"fail": ["Value", "RunApplication"]}},
    "fail": {"GroupList": ["Count", "EntryDone"], "Nodes": ["Item"], "SystemFinder": ["Find"]}})");
  const ConsoleModel::Entry& top = *m.group(0);
  EXPECT_EQ(ConsoleModel::TypeName(top), "Gruppe");
  // "MemberCount" is in the group's "fail" list and "Name" is not, so a listed member fails
  // without affecting the others.
  EXPECT_TRUE(top.Fails("MemberCount"));
  EXPECT_FALSE(top.Fails("Name"));
  const ConsoleModel::Entry& nested = *m.entry(top.members[0]);
  // An empty "typeName" still counts as set. If it were treated as missing, TypeName would answer
  // the kind's usual word, "Group", instead of the empty text expected below.
  ASSERT_TRUE(nested.typeName.has_value());
  EXPECT_EQ(ConsoleModel::TypeName(nested), "");
  // The type name is only what the entry answers; its kind still comes from the key "group".
  EXPECT_EQ(nested.kind, Kind::kGroup);
  EXPECT_TRUE(m.FindServer("1")->noTypeName);
  EXPECT_FALSE(nested.noTypeName);
  // The names keep the order of the list in the text.
  EXPECT_EQ(m.FindSystem("2")->fail, (std::vector<std::string>{"Name", "Address"}));
  EXPECT_TRUE(m.FindNode("2")->Fails("RunApplication"));
  EXPECT_FALSE(m.FindNode("2")->Fails("Name"));

  // Failures are kept by object and member together: "Count" and "EntryDone" fail on GroupList
  // while "Item" does not, although "Item" fails on Nodes.
  EXPECT_TRUE(m.TopLevelFails("GroupList", "Count"));
  EXPECT_TRUE(m.TopLevelFails("GroupList", "EntryDone"));
  EXPECT_FALSE(m.TopLevelFails("GroupList", "Item"));
  EXPECT_TRUE(m.TopLevelFails("Nodes", "Item"));
  EXPECT_TRUE(m.TopLevelFails("SystemFinder", "Find"));
  // Both finders have a member "Find", so this shows that the failure set for SystemFinder does
  // not spread to ServerFinder.
  EXPECT_FALSE(m.TopLevelFails("ServerFinder", "Find"));
}

// Leaving out a top-level key and giving it an empty value must come to the same: nothing is added
// and nothing is refused.
TEST(ConsoleModelJsonTest, EmptyModels) {
  for (const char* text : {"{}", R"({"groups": [], "nodes": {}, "fail": {}})"}) {
    ConsoleModel m = Parsed(text);
    EXPECT_EQ(m.groupCount(), 0u);
    EXPECT_EQ(m.entryCount(), 0u);
    EXPECT_EQ(m.nodeCount(), 0u);
  }
}

// Each case has one fault and the part of the message that names its place or kind. The table
// pairs near misses, such as "AgentFlag", which a node may fail but a group may not, and
// "TypeName", where it is the other way round.
TEST(ConsoleModelJsonTest, MalformedTextIsRefusedWithItsPlace) {
  struct Case {
    const char* text;
    const char* problem;  // a part of the message
  } cases[] = {
      {"", "not JSON"},
      {R"({"groups": [)", "not JSON"},
      {"[]", "not a JSON object"},
      {R"({"group": []})", "unknown key \"group\""},
      {R"({"groups": {}})", "\"groups\": not a list"},
      {R"({"groups": [{"members": []}]})", "groups[0]: no \"name\""},
      {R"({"groups": [{"name": 7}]})", "groups[0].name: not a string"},
      {R"({"groups": [{"name": "G", "members": [{"server": "S", "workstation": "W"}]}]})",
       "groups[0].members[0]: not exactly one of"},
      {R"({"groups": [{"name": "G", "members": [{"address": "1"}]}]})", "groups[0].members[0]: not exactly one of"},
      {R"({"groups": [{"name": "G", "members": [{"workstation": "W", "adress": "1"}]}]})",
       "groups[0].members[0]: unknown key \"adress\""},
      {R"({"groups": [{"name": "G", "members": [{"server": "S", "members": [{"group": "X"}]}]}]})",
       "groups[0].members[0].members[0]: not a workstation"},
      {R"({"groups": [{"name": "G", "members": [{"workstation": "W", "members": [{"workstation": "V"}]}]}]})",
       "a workstation has none"},
      {R"({"groups": [{"name": "G", "typeName": 1}]})", "groups[0].typeName: not a string"},
      {R"({"groups": [{"name": "G", "noTypeName": "yes"}]})", "groups[0].noTypeName: not true or false"},
      {R"({"groups": [{"name": "G", "fail": ["Nom"]}]})", "groups[0].fail: no member \"Nom\""},
      {R"({"groups": [{"name": "G", "fail": ["AgentFlag"]}]})", "no member \"AgentFlag\""},
      {R"({"nodes": []})", "\"nodes\": not an object"},
      {R"({"nodes": {"1": {"agent": "1"}}})", "nodes.\"1\".agent: not a 32-bit integer"},
      {R"({"nodes": {"1": {"agent": 4294967296}}})", "not a 32-bit integer"},
      {R"({"nodes": {"1": {"values": {"DOSVersion": 6}}}})", "nodes.\"1\".values.\"DOSVersion\": not a string"},
      {R"({"nodes": {"1": {"runApplication": 1}}})", "nodes.\"1\".runApplication: not true or false"},
      {R"({"nodes": {"1": {"system": 7}}})", "nodes.\"1\".system: not a string"},
      {R"({"nodes": {"1": {"system": ""}}})", "nodes.\"1\".system: not the name of a folder"},
      {R"({"nodes": {"1": {"system": ".."}}})", "nodes.\"1\".system: not the name of a folder"},
      {R"({"nodes": {"1": {"system": "../PC-7"}}})", "nodes.\"1\".system: not the name of a folder"},
      {R"({"nodes": {"1": {"system": "A\\B"}}})", "nodes.\"1\".system: not the name of a folder"},
      {R"({"nodes": {"1": {"fail": ["TypeName"]}}})", "nodes.\"1\".fail: no member \"TypeName\""},
      {R"({"nodes": {"1": {"tcp": "x"}}})", "unknown key \"tcp\""},
      {R"({"fail": {"GroupList": ["Find"]}})", "fail.\"GroupList\": no member \"Find\""},
      {R"({"fail": {"Application": ["Item"]}})", "no object \"Application\""},
      {R"({"fail": ["Count"]})", "\"fail\": not an object"},
  };
  for (const Case& c : cases) {
    // Names the text of the case in a failure, since all cases share the checks below.
    SCOPED_TRACE(c.text);
    // A new model for each case, because a refused text can leave entries behind.
    ConsoleModel m;
    Status s = ParseConsoleModel(c.text, &m);
    // Ends the whole test, not just this case: a text that is accepted has no message to check.
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find(c.problem), std::string::npos) << s.message();
    // ConsoleModelFile prints the message as part of a single line on stderr, so a line break in
    // it would split that report.
    EXPECT_EQ(s.message().find('\n'), std::string::npos) << "one line: " << s.message();
  }
}

TEST(ConsoleModelJsonTest, DeepNestingIsRefusedNotRecursedInto) {
  std::string text = R"({"groups": [{"name": "G", "members": [)";
  const int depth = 5000;
  // Opens 5000 groups, far past the limit of 200, and closes as many below. The text has to be
  // balanced, or the parser would answer "not JSON" before any group was walked.
  for (int i = 0; i < depth; ++i) text += R"({"group": "g", "members": [)";
  for (int i = 0; i < depth; ++i) text += "]}";
  text += "]}]}";
  ConsoleModel m;
  Status s = ParseConsoleModel(text, &m);
  ASSERT_FALSE(s.ok());
  // The walk stops at depth 201, where the place is groups[0] followed by 201 times ".members[0]",
  // or 9 + 201 * 11 = 2220 characters. That is why a failure prints only the first 200.
  EXPECT_NE(s.message().find("nested deeper"), std::string::npos) << s.message().substr(0, 200);
}

// The landscape that the demo and the end-to-end tests install.
TEST(ConsoleModelJsonTest, DefaultLandscapeModelIsValid) {
  std::ifstream f(platform::testing::SourceDir() + "/examples/landscape/console.json", std::ios::binary);
  // A missing file skips the test; one that exists but does not parse fails in Parsed.
  if (!f) GTEST_SKIP() << "the default landscape has no console model";
  std::stringstream text;
  text << f.rdbuf();
  ConsoleModel m = Parsed(text.str());
  EXPECT_GT(m.groupCount(), 0u);
  // The group list holds indexes into entries of all kinds, so a wrong index could lead to a
  // server or a workstation.
  for (size_t i = 0; i < m.groupCount(); ++i) EXPECT_EQ(m.group(i)->kind, Kind::kGroup);
}

}  // namespace
}  // namespace orv::console
