/*
 * Tests the walk and its three printed forms against a console held in memory. FakeTopology
 * answers from two maps and counts the calls per group, so the tests can check what was asked as
 * well as what was built. Site() supplies a small console with a self-containing group, a server
 * listed in two groups and a workstation reached by two routes. The tests then alter a copy of it,
 * or build their own console, to provoke a refused list, a failed exchange, an empty tree and the
 * depth limit.
 */
#include "broker/tool/topology_tree.h"

#include <gtest/gtest.h>

#include <map>

#include "protocol/ids.h"

namespace orv::broker::tool {
namespace {

// Builds a record with the attributes the walk reads: 0 for the label, 2 for the type and, unless
// `availability` is negative, 3. Leaving it out gives a node whose `online` stays unset.
protocol::DetailRecord Record(uint32_t id, const std::u16string& name, uint32_t type, int availability = -1) {
  protocol::DetailRecord r;
  r.id = id;
  protocol::AttribValue label;
  label.attributeID = 0;
  label.type = protocol::ORV_STRING;
  label.known = true;
  label.text = name;
  r.values.push_back(label);
  protocol::AttribValue t;
  t.attributeID = 2;
  t.type = protocol::ORV_ULONG;
  t.known = true;
  t.number = type;
  r.values.push_back(t);
  if (availability >= 0) {
    // Copied from the type value to take over its numeric type and known flag; only the ID and
    // number change.
    protocol::AttribValue a = t;
    a.attributeID = 3;
    a.number = static_cast<uint64_t>(availability);
    r.values.push_back(a);
  }
  return r;
}

// A console held in two maps, counting what it is asked.
class FakeTopology : public TopologySource {
 public:
  Status Groups(uint32_t parent, TopologyList* out) override {
    ++groupCalls[parent];
    return Answer(groups, parent, out);
  }
  Status Systems(uint32_t group, TopologyList* out) override {
    ++systemCalls[group];
    return Answer(systems, group, out);
  }

  std::map<uint32_t, TopologyList> groups, systems;
  std::map<uint32_t, int> groupCalls, systemCalls;
  std::optional<uint32_t> brokenGroup;  // Systems of this group fails as an exchange

 private:
  Status Answer(const std::map<uint32_t, TopologyList>& lists, uint32_t id, TopologyList* out) {
    // Comparing addresses tells which of the two maps was passed, so the same ID still answers
    // normally in Groups. An unset brokenGroup equals no ID.
    if (&lists == &systems && brokenGroup == id) return Status::TimedOut("no confirmation");
    // An ID without an entry answers with an empty list and return code 0, so a test lists only
    // the groups that have members.
    auto it = lists.find(id);
    *out = it == lists.end() ? TopologyList{} : it->second;
    return Status::Ok();
  }
};

// Head Office holds Finance, itself again (a nested group of the same name shares
// its ID), the server FS1 (as group 4 and system 1) and ADMIN-PC; Branch holds FS1 too.
FakeTopology Site() {
  FakeTopology t;
  t.groups[0].records = {Record(1, u"Head Office", 4), Record(2, u"Branch", 4)};
  // The type 0 of FS1 marks it as a server's group record; its ID 4 is the key under which the
  // server's own workstations are listed below.
  t.groups[1].records = {Record(3, u"Finance", 4), Record(1, u"Head Office", 4), Record(4, u"FS1", 0)};
  t.systems[1].records = {Record(1, u"FS1", 0, 2), Record(2, u"ADMIN-PC", 7, 3)};
  t.systems[4].records = {Record(2, u"ADMIN-PC", 7, 3), Record(3, u"PC-ROE", 7, 2)};
  t.systems[3].records = {Record(3, u"PC-ROE", 7, 2)};
  t.groups[2].records = {Record(4, u"FS1", 0)};
  t.systems[2].records = {Record(1, u"FS1", 0, 2)};
  return t;
}

// Comparing the whole text fixes the order too: plain groups come before systems, and a server
// stands where its system record was. Under Branch, FS1 is joined again but not walked, as group 4
// was walked under Head Office.
TEST(TopologyTreeTest, WalksEveryGroupOnceAndJoinsServersWithTheirGroups) {
  FakeTopology site = Site();
  std::vector<TopologyNode> roots;
  std::optional<TopologyFailure> failure;
  ASSERT_TRUE(WalkTopology(site, &roots, &failure).ok());
  EXPECT_FALSE(failure);
  EXPECT_EQ(TopologyText(roots),
            "Head Office (group 0x00000001)\n"
            "  Finance (group 0x00000003)\n"
            "    PC-ROE (workstation, system 0x00000003, off-line)\n"
            "  Head Office (group 0x00000001, shown above)\n"
            "  FS1 (server, system 0x00000001, group 0x00000004, off-line)\n"
            "    ADMIN-PC (workstation, system 0x00000002, on-line)\n"
            "    PC-ROE (workstation, system 0x00000003, off-line)\n"
            "  ADMIN-PC (workstation, system 0x00000002, on-line)\n"
            "Branch (group 0x00000002)\n"
            "  FS1 (server, system 0x00000001, group 0x00000004, off-line, shown above)\n");
  // Each group asked once for each list; the root only for its groups.
  for (uint32_t g : {1u, 2u, 3u, 4u}) {
    // A group never asked would read as 0 here, because operator[] adds a missing key, and so fail
    // the check.
    EXPECT_EQ(site.groupCalls[g], 1) << g;
    EXPECT_EQ(site.systemCalls[g], 1) << g;
  }
  EXPECT_EQ(site.groupCalls[0], 1);
  // Uses count, since operator[] would create the very entry whose absence is being checked.
  EXPECT_EQ(site.systemCalls.count(0), 0u);

  const nlohmann::json j = TopologyJson(roots);
  ASSERT_EQ(j["groups"].size(), 2u);
  // Members of Head Office in order: Finance 0, Head Office again 1, FS1 2, ADMIN-PC 3.
  const nlohmann::json& fs1 = j["groups"][0]["members"][2];
  EXPECT_EQ(fs1["type"], "server");
  EXPECT_EQ(fs1["systemID"], 1);
  EXPECT_EQ(fs1["groupID"], 4);
  EXPECT_EQ(fs1["availability"], "off-line");
  EXPECT_EQ(fs1["members"][1]["name"], "PC-ROE");
  EXPECT_EQ(j["groups"][0]["members"][1]["repeated"], true);
  EXPECT_FALSE(j["groups"][0]["members"][1].contains("members"));
}

TEST(TopologyTreeTest, DotHasOneNodePerObjectAndOneEdgePerMembership) {
  FakeTopology site = Site();
  std::vector<TopologyNode> roots;
  std::optional<TopologyFailure> failure;
  ASSERT_TRUE(WalkTopology(site, &roots, &failure).ok());
  const std::string dot = TopologyDot(roots);
  EXPECT_EQ(dot.rfind("digraph topology {\n", 0), 0u) << dot;
  EXPECT_EQ(dot.substr(dot.size() - 2), "}\n");
  // Counts occurrences rather than just finding one, so that a node or edge written twice fails
  // the test.
  auto count = [&](const std::string& s) {
    size_t n = 0;
    for (size_t at = dot.find(s); at != std::string::npos; at = dot.find(s, at + 1)) ++n;
    return n;
  };
  // The doubled backslashes stand for a backslash and an n in the output, the form DotQuoted gives
  // a line break.
  EXPECT_EQ(count("  s1 [label=\"FS1\\nserver 0x00000001\\ngroup 0x00000004\\noff-line\", shape=box3d];\n"), 1u) << dot;
  EXPECT_EQ(count("  g1 [label="), 1u);
  EXPECT_EQ(count("  console -> g1;\n"), 1u);
  EXPECT_EQ(count("  g1 -> g1;\n"), 1u);  // the group that seems to hold itself
  EXPECT_EQ(count("  g1 -> s1;\n"), 1u);
  EXPECT_EQ(count("  g2 -> s1;\n"), 1u);
  EXPECT_EQ(count("  s1 -> s3;\n"), 1u);
  // ADMIN-PC, the one on-line system, is reached through both Head Office and FS1.
  EXPECT_EQ(count("fillcolor=palegreen"), 1u);  // ADMIN-PC, declared once
}

// The refusal comes at Finance (group 3), the first member walked below Head Office, so FS1's
// group 4 is never asked for anything.
TEST(TopologyTreeTest, StopsAtTheFirstNonZeroReturnCodeOrFailedExchange) {
  FakeTopology site = Site();
  site.systems[3].returnCode = protocol::ORV_PROVIDER_ACCESS_ERROR;
  std::vector<TopologyNode> roots;
  std::optional<TopologyFailure> failure;
  // The walk is still OK here: the exchange worked and the refusal is reported through `failure`.
  ASSERT_TRUE(WalkTopology(site, &roots, &failure).ok());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->commandID, protocol::ORV_DISC_GET_SYSTEMS_BY_GROUP);
  EXPECT_EQ(failure->groupID, 3u);
  EXPECT_EQ(failure->returnCode, 14u);
  EXPECT_EQ(site.groupCalls.count(4), 0u);  // nothing after the failure

  FakeTopology broken = Site();
  broken.brokenGroup = 4;
  // The Groups call for 4 succeeds and the Systems call after it times out; the Status passes up
  // through each level, and Branch (group 2) is not walked.
  EXPECT_EQ(WalkTopology(broken, &roots, &failure).code(), Status::kTimedOut);
  EXPECT_EQ(broken.groupCalls.count(2), 0u);
}

TEST(TopologyTreeTest, EmptyConsoleDeepTreesAndNamelessRecords) {
  FakeTopology empty;
  std::vector<TopologyNode> roots;
  std::optional<TopologyFailure> failure;
  ASSERT_TRUE(WalkTopology(empty, &roots, &failure).ok());
  EXPECT_EQ(TopologyText(roots), "(no groups)\n");
  // An empty console still gives a "groups" key with an empty array.
  EXPECT_EQ(TopologyJson(roots), (nlohmann::json{{"groups", nlohmann::json::array()}}));

  // A chain of groups that always gives a new ID is cut at the depth limit.
  FakeTopology chain;
  // Group g holds only group g + 1, for g from 0 to 9. With a limit of 3, groups 1 to 3 are walked
  // and group 4 is listed as the cut-off node.
  for (uint32_t g = 0; g < 10; ++g) chain.groups[g].records = {Record(g + 1, u"", 4)};
  ASSERT_TRUE(WalkTopology(chain, &roots, &failure, 3).ok());
  EXPECT_EQ(TopologyText(roots),
            "(no name) (group 0x00000001)\n"
            "  (no name) (group 0x00000002)\n"
            "    (no name) (group 0x00000003)\n"
            "      (no name) (group 0x00000004, not walked: too deep)\n");
}

}  // namespace
}  // namespace orv::broker::tool
