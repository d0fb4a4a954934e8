// The orvbroker tool against the real provider in a prefix made by
// scripts/landscape: its output, its JSON and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/landscape_fixture.h"

namespace orv::e2e {
namespace {

// Runs the orvbroker command line through a shell against a freshly made landscape and judges it
// by exit status and captured standard output. Structure and values are mostly checked in the
// --json form, exact wording in the plain text form. The fixtures build on each other: the base
// one makes the landscape and runs commands, the discovery one turns labels into group and system
// IDs, and the inventory and transfer ones use those IDs as arguments. Each command is a new
// process, so what passes from one step to the next is an ID on the command line or a file in the
// landscape.
class OrvbrokerE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Empty options give the example landscape whose groups, servers and workstations the tests
    // name. A fatal failure in SetUp makes gtest skip the test body, so the tests can use
    // landscape_ without checking it.
    Status s = Landscape::Make({}, &landscape_);
    ASSERT_TRUE(s.ok()) << s.ToString();
  }

  // Runs orvbroker with `args` (already quoted for the shell) against the landscape's prefix.
  int Run(const std::string& args, std::string* out) {
    // Standard error is dropped so that out holds nothing but standard output; parsing it as JSON
    // and comparing it with an empty string both depend on that. The arguments go in unquoted, so
    // one string can carry several of them, and a path must already have passed through Arg or
    // ShellQuote.
    return RunCommand(Orvbroker() + " " + args + " 2>/dev/null", out);
  }
  // The command that runs orvbroker on the landscape.
  std::string Orvbroker() const {
    // The prefix is given as the program sees it, which is why it comes from ProgramPrefix and not
    // from prefix(). The command from ProgramCommand is inserted as it is, while the prefix is
    // quoted as one argument.
    return landscape_->ProgramCommand("orvbroker") + " --prefix " + ShellQuote(landscape_->ProgramPrefix());
  }
  // A local file or folder as an argument of orvbroker, quoted.
  std::string Arg(const std::string& hostPath) const { return ShellQuote(landscape_->ProgramPath(hostPath)); }

  // gtest makes a new fixture object for each test, so what a test puts, fetches or subscribes to
  // belongs to its own landscape object.
  std::unique_ptr<Landscape> landscape_;
};

TEST_F(OrvbrokerE2eTest, LanguagesAndSetLanguageInTextAndJson) {
  std::string out;
  EXPECT_EQ(Run("languages", &out), 0);
  EXPECT_NE(out.find("ORV_GET_SUPPORTED_LANGUAGES"), std::string::npos) << out;
  EXPECT_NE(out.find("returnCode: 0 (Success)"), std::string::npos) << out;
  EXPECT_NE(out.find("\"en|US\""), std::string::npos) << out;

  EXPECT_EQ(Run("--json set-language 'en|US'", &out), 0);
  // With exceptions turned off, the parser returns a discarded value for bad input, so the
  // assertion can print the output instead of the test ending in an exception.
  nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["returnCode"], 0);
  EXPECT_EQ(j["command"], "ORV_SET_RESPONSE_LANGUAGE");

  // The --json option stands after the command here and before it above; both places must work.
  // Language names are compared with case: 'en|US' is accepted and 'EN|us' gets 34. A non-zero
  // return code gives exit status 1, but the JSON answer is still printed.
  EXPECT_EQ(Run("set-language 'EN|us' --json", &out), 1);
  j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["returnCode"], 34);
  EXPECT_EQ(j["header"]["returnCode"], 34);
  EXPECT_EQ(j["returnMessage"], "The requested language is not supported by this provider");
}

TEST_F(OrvbrokerE2eTest, InfoShowsTheProduct) {
  std::string out;
  EXPECT_EQ(Run("info", &out), 0);
  EXPECT_NE(out.find("\"ORV Provider For Intel LANDesk\""), std::string::npos) << out;
  EXPECT_EQ(Run("--json info", &out), 0);
  nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["bodyStatus"], "ok");
  // Stays false when no row is labelled Product, so a missing row fails the test just as a wrong
  // value does. With several such rows the last one would decide.
  bool product = false;
  for (const auto& f : j["body"])
    if (f["label"] == "Product") product = f["value"] == "ORV Provider For Intel LANDesk";
  EXPECT_TRUE(product) << out;
}

// The block is 15 little-endian words, 60 bytes, which matches its first word 3c. The first row of
// the literal is 11 words, 44 bytes or 2c, and the second is 4 words, 16 bytes or 10; both lengths
// appear in the block too. Adding or removing a word means changing these lengths with it.
TEST_F(OrvbrokerE2eTest, RawSendsABlockGivenInHex) {
  // ORV_GET_SUPPORTED_LANGUAGES, header and subfunction header only.
  const std::string hex =
      "3c000000 01000000 2c000000 00000000 ffff0000 01000000 04000000 00000000 00000000 00000000 00000000 "
      "10000000 01000000 00000000 00000000";
  std::string out;
  EXPECT_EQ(Run("--json raw " + ShellQuote(hex), &out), 0);
  nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["command"], "ORV_GET_SUPPORTED_LANGUAGES");
  EXPECT_NE(j["header"]["correlatorID"], 0);
  EXPECT_NE(j["header"]["callBack"], 0);
  // The subfunction header that was sent is 16 bytes long, so 40 shows that the JSON describes the
  // confirmation and not an echo of the request.
  EXPECT_EQ(j["subfunctionHeader"]["subFuncLen"], 40);
}

// Separates the failures a script must tell apart: 2 when the command line itself is refused, 3
// when the provider cannot be loaded. Status 1 is not used here; it belongs to requests the
// provider answered with a non-zero code, as the other tests show.
TEST_F(OrvbrokerE2eTest, ExitStatusSaysWhatWentWrong) {
  std::string out;
  EXPECT_EQ(Run("set-language", &out), 2);            // argument missing
  EXPECT_EQ(Run("frobnicate", &out), 2);              // no such command
  EXPECT_EQ(Run("--timeout 0 languages", &out), 2);   // not a time
  EXPECT_EQ(Run("raw 2c00", &out), 2);                // shorter than a header
  EXPECT_EQ(Run("raw 'zz'", &out), 2);                // not hex
  EXPECT_EQ(Run("--provider /nonexistent/libOrv2Ld.so info", &out), 3);
  EXPECT_EQ(Run("--help", &out), 0);
  EXPECT_NE(out.find("set-language TEXT"), std::string::npos) << out;
  EXPECT_EQ(Run("help raw", &out), 0);
  EXPECT_NE(out.find("usage: orvbroker [OPTIONS] raw HEX..."), std::string::npos) << out;
}

// The discovery commands on the example landscape's console: "Head Office" (the
// server FS1 with four workstations, the nested groups "Finance" and
// "Engineering", and ADMIN-PC) and "Branch" (the server SALES with two).
class OrvbrokerDiscoveryE2eTest : public OrvbrokerE2eTest {
 protected:
  // Runs orvbroker --json with `args`; expects exit status `status` and JSON.
  nlohmann::json RunJson(const std::string& args, int status = 0) {
    // The --json option goes ahead of the arguments, so callers pass just the command and its own
    // options. A test that expects a refusal from the provider passes 1 as the status and still
    // gets the JSON to inspect.
    std::string out;
    EXPECT_EQ(Run("--json " + args, &out), status) << args << "\n" << out;
    nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
    // An EXPECT and not an ASSERT, because gtest's fatal assertions return without a value and
    // cannot stand in a function that returns one. The failure is recorded and the caller goes on
    // with an empty object, in which contains() simply finds nothing.
    EXPECT_FALSE(j.is_discarded()) << args << "\n" << out;
    return j.is_discarded() ? nlohmann::json::object() : j;
  }

  // The first value of detail `attributeID` in a "values" array; null when none.
  static nlohmann::json Value(const nlohmann::json& values, uint32_t attributeID) {
    for (const auto& v : values)
      if (v["attributeID"] == attributeID) return v["value"];
    // Null lets a test state absence as an expected value: for PC-NOVAK the table below holds a
    // null os, and the comparison with Value(v, 22) passes because the detail is missing.
    return nullptr;
  }
  // For details that repeat, such as ORV systems (5). The values keep the order of the answer, so
  // comparing the result with a vector checks order and duplicates too. It suits numeric details
  // alone, since get<uint64_t> throws on a string.
  static std::vector<uint64_t> AllValues(const nlohmann::json& values, uint32_t attributeID) {
    std::vector<uint64_t> all;
    for (const auto& v : values)
      if (v["attributeID"] == attributeID) all.push_back(v["value"].get<uint64_t>());
    return all;
  }

  // Records of a groups or systems answer by their Label.
  static std::map<std::string, nlohmann::json> ByLabel(const nlohmann::json& records) {
    std::map<std::string, nlohmann::json> m;
    // The key is detail 0, so a request that narrows its details must keep 0 in the list; without
    // it Value gives null and get<std::string> throws. Records with the same label replace each
    // other, which means the map's size counts distinct labels.
    for (const auto& r : records) m[Value(r["values"], 0).get<std::string>()] = r;
    return m;
  }

  // An empty parentArgs asks for the top level, "--parent N" for the groups directly below N; a
  // nested group therefore takes one call per level. A missing name is recorded as a failure and
  // gives 0, which is the root's ID, so the calls that follow may fail as well. The count comes
  // before the lookup because operator[] would insert the name.
  uint32_t GroupId(const std::string& parentArgs, const std::string& name) {
    const nlohmann::json j = RunJson("groups " + parentArgs);
    auto groups = ByLabel(j["groups"]);
    EXPECT_TRUE(groups.count(name)) << j.dump();
    return groups.count(name) ? groups[name]["groupID"].get<uint32_t>() : 0;
  }

  // The system ID of workstation `name`, from the systems of group `groupID`.
  uint32_t SystemId(uint32_t groupID, const std::string& name) {
    // The group must list the workstation in its own systems answer, so the tests pass the group
    // ID of the server it sits behind. As with GroupId, an unknown name records a failure and
    // returns 0 rather than stopping the test.
    auto systems = ByLabel(RunJson("systems --group " + std::to_string(groupID))["systems"]);
    EXPECT_TRUE(systems.count(name)) << name;
    return systems.count(name) ? systems[name]["systemID"].get<uint32_t>() : 0;
  }
};

TEST_F(OrvbrokerDiscoveryE2eTest, FeaturesListTheEightCommandsAndTheServedDetails) {
  std::string out;
  EXPECT_EQ(Run("features", &out), 0);
  EXPECT_NE(out.find("returnCode: 0 (Success)"), std::string::npos) << out;
  EXPECT_NE(out.find("  7 ORV_DISC_GET_SYSTEM_DETAIL_DESC\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  26 Processor Family\n"), std::string::npos) << out;
  const nlohmann::json j = RunJson("features");
  EXPECT_EQ(j["features"]["commandFeaturesSupported"], 3);
  EXPECT_EQ(j["features"]["commands"].size(), 8u);
  // The comparison below includes the order of the answer, in which 26 comes before 22, so a
  // sorted list would fail. Details 7 and 9 are not in this list although system-details returns
  // values for them.
  std::vector<uint32_t> system;
  for (const auto& d : j["features"]["systemDetails"]) system.push_back(d["detail"]);
  EXPECT_EQ(system, (std::vector<uint32_t>{0, 1, 2, 3, 5, 8, 13, 26, 22}));
}

TEST_F(OrvbrokerDiscoveryE2eTest, GroupsAndSystemsLevelByLevel) {
  const nlohmann::json top = RunJson("groups");
  auto groups = ByLabel(top["groups"]);
  ASSERT_EQ(groups.size(), 2u) << top.dump();
  // Detail 2 is Type. The values met in these tests are 4 for a named group, 0 for a server and 7
  // for a workstation.
  EXPECT_EQ(Value(groups["Head Office"]["values"], 2), 4);
  EXPECT_EQ(Value(groups["Branch"]["values"], 2), 4);
  const uint32_t office = groups["Head Office"]["groupID"];

  // Below Head Office: two nested groups and the server, recorded as a group of type 0.
  auto members = ByLabel(RunJson("groups --parent " + std::to_string(office))["groups"]);
  // Head Office has four members in the tree, but ADMIN-PC is a workstation and has no group of
  // its own, so the groups answer holds three.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(Value(members["Finance"]["values"], 2), 4);
  EXPECT_EQ(Value(members["Engineering"]["values"], 2), 4);
  EXPECT_EQ(Value(members["FS1"]["values"], 2), 0);
  std::string out;
  EXPECT_EQ(Run("groups --parent " + std::to_string(office) + " --details Label", &out), 0);
  // Details can be chosen by name as well as by number. The label must be printed and the type
  // must not, which shows that the choice limits the output and does not just add to it.
  EXPECT_NE(out.find("    Label (0): \"Finance\"\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Type (2)"), std::string::npos) << out;

  // Its systems: the server (never on-line) and ADMIN-PC (a user logged on).
  auto systems = ByLabel(RunJson("systems --group " + std::to_string(office))["systems"]);
  ASSERT_EQ(systems.size(), 2u);
  EXPECT_EQ(Value(systems["FS1"]["values"], 2), 0);
  // Detail 3 is Availability, with 2 for off-line and 3 for on-line. FS1 has a record in both
  // answers: as a group with a group ID, and here as a system with a system ID.
  EXPECT_EQ(Value(systems["FS1"]["values"], 3), 2);
  EXPECT_EQ(Value(systems["ADMIN-PC"]["values"], 2), 7);
  EXPECT_EQ(Value(systems["ADMIN-PC"]["values"], 3), 3);
  EXPECT_EQ(Run("systems --group " + std::to_string(office), &out), 0);
  EXPECT_NE(out.find("    Availability (3): 3 (on-line)\n"), std::string::npos) << out;

  // The server's own group lists its four workstations; File (3) only those with a user.
  const uint32_t fs1 = members["FS1"]["groupID"];
  EXPECT_EQ(ByLabel(RunJson("systems --group " + std::to_string(fs1))["systems"]).size(), 4u);
  const uint32_t branch = groups["Branch"]["groupID"];
  const uint32_t sales = GroupId("--parent " + std::to_string(branch), "SALES");
  auto salesPcs = ByLabel(RunJson("systems --group " + std::to_string(sales) + " --subsystem 3")["systems"]);
  // The --subsystem option keeps the systems that have the given value in detail 5. PC-GARCIA has
  // 1, 2, 3 and 4 and PC-NOVAK has 1 and 2, so asking for 3 leaves one system and asking for 1
  // leaves both.
  EXPECT_EQ(salesPcs.size(), 1u);
  EXPECT_TRUE(salesPcs.count("PC-GARCIA"));
  EXPECT_EQ(ByLabel(RunJson("systems --group " + std::to_string(sales) + " --subsystem 1")["systems"]).size(), 2u);

  // The root has no systems; an ID that is no group is return code 12, exit status 1.
  EXPECT_TRUE(RunJson("systems --group 0")["systems"].empty());
  // IDs are accepted in hexadecimal here and in decimal elsewhere. The top-level groups answer and
  // this one differ just in the parent, so the failure comes from the ID.
  const nlohmann::json bad = RunJson("groups --parent 0x7777", 1);
  EXPECT_EQ(bad["returnCode"], 12);
  EXPECT_EQ(bad["returnMessage"], "Invalid Group ID");
  EXPECT_EQ(Run("group-details 0x7777", &out), 1);
  EXPECT_NE(out.find("returnCode: 12 (Invalid Group ID)"), std::string::npos) << out;
  const nlohmann::json gd = RunJson("group-details " + std::to_string(fs1));
  // This answer is about one group, so its values stand at the top level of the JSON and not
  // inside an array of groups.
  EXPECT_EQ(Value(gd["values"], 0), "FS1");
  EXPECT_EQ(Value(gd["values"], 2), 0);
}

TEST_F(OrvbrokerDiscoveryE2eTest, SystemDetailsOfEveryKindOfWorkstation) {
  const uint32_t office = GroupId("", "Head Office");
  const uint32_t fs1 = GroupId("--parent " + std::to_string(office), "FS1");
  const uint32_t sales = GroupId("--parent " + std::to_string(GroupId("", "Branch")), "SALES");
  // Availability and operating system are separate columns because neither follows from the other:
  // PC-WEBER is on-line and still has no Oper. Sys. value. The os column is a JSON value so that
  // null can stand for that case and be compared directly.
  const struct {
    uint32_t group;
    const char* name;
    const char* address;
    nlohmann::json os;  // null: no Oper. Sys. value
    bool online;
  } pcs[] = {
      {fs1, "ADMIN-PC", "10.1.0.1", "WINDOWS_NT", true}, {fs1, "PC-ROE", "10.1.0.2", "WINDOWS_9X", true},
      {fs1, "PC-DOE", "10.1.0.3", "WINDOWS", true},      {sales, "PC-GARCIA", "10.1.0.4", "OS2", true},
      {sales, "PC-NOVAK", "10.1.0.5", nullptr, false},   {fs1, "PC-WEBER", "10.1.0.6", nullptr, true},
  };
  for (const auto& pc : pcs) {
    SCOPED_TRACE(pc.name);
    // The ID is looked up by one run of the tool and used by the next, so this loop also depends
    // on the IDs staying the same from one process to another.
    const uint32_t id = SystemId(pc.group, pc.name);
    const nlohmann::json j = RunJson("system-details " + std::to_string(id));
    EXPECT_EQ(j["systemID"], id);
    const nlohmann::json& v = j["values"];
    EXPECT_EQ(Value(v, 0), pc.name);
    EXPECT_EQ(Value(v, 2), 7);
    EXPECT_EQ(Value(v, 3), pc.online ? 3 : 2);
    // Every workstation of the site has a machine in the inventory (Inventory, 2);
    // File and Execute only with a user logged on.
    EXPECT_EQ(AllValues(v, 5), pc.online ? (std::vector<uint64_t>{1, 2, 3, 4}) : (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(Value(v, 7), pc.address);
    // JSON gives the octets as a plain string. The text form checked below adds the bytes in
    // hexadecimal, where 41 is "A" and 2d is the hyphen of ADMIN-PC.
    EXPECT_EQ(Value(v, 9), pc.name);  // NetBIOS, an octet string
    EXPECT_EQ(Value(v, 22), pc.os);
  }
  // Text: values by type.
  std::string out;
  // The expected lines are searched for one at a time, so their order is not checked. A detail
  // with several values is printed with a line for a single value: the one looked for under ORV
  // systems (5) is 4, Execute.
  EXPECT_EQ(Run("system-details " + std::to_string(SystemId(fs1, "ADMIN-PC")), &out), 0);
  // A fresh provider: the system's machine ID is found without a walk.
  for (const char* line : {"  Label (0): \"ADMIN-PC\"\n", "  Description (1): \"Network Administrator\"\n",
                           "  Domain (13): \"FS1/SYS\"\n", "  Type (2): 7 (workstation)\n",
                           "  Availability (3): 3 (on-line)\n", "  ORV systems (5): 4 (Execute)\n",
                           "  IPX Address (8): \"00000001:00A024100001\"\n",
                           "  NETBIOS Address (9): \"ADMIN-PC\" (octets 41 44 4d 49 4e 2d 50 43)\n",
                           "  Oper. Sys. (22): \"WINDOWS_NT\"\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  // The inventory's values: Description is the machine's "Full Name", Domain its
  // "LAN - Server Connection 1", Processor Family "ix86" for its 386 to Pentium.
  // Inventory (2) lists only systems with a machine: the workstations, not SALES.
  const nlohmann::json inv =
      RunJson("systems --group " + std::to_string(sales) + " --subsystem 2 --details 0,1,5,13,26");
  auto withMachine = ByLabel(inv["systems"]);
  ASSERT_EQ(withMachine.size(), 2u) << inv.dump(2);
  const nlohmann::json& garcia = withMachine["PC-GARCIA"]["values"];
  EXPECT_EQ(Value(garcia, 1), "Maria Garcia");
  EXPECT_EQ(AllValues(garcia, 5), (std::vector<uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(Value(garcia, 13), "SALES/VOL1");
  EXPECT_EQ(Value(garcia, 26), "ix86");
  // PC-NOVAK has nobody logged on, so it has no File (3) or Execute (4), yet it still passes the
  // filter for Inventory (2).
  EXPECT_EQ(AllValues(withMachine["PC-NOVAK"]["values"], 5), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(Run("systems --group " + std::to_string(fs1) + " --subsystem 2 --details 0,1,13", &out), 0);
  // Here the three lines are matched as one string, which also checks that the details are printed
  // one after another in the order 0, 1, 13.
  EXPECT_NE(out.find("    Label (0): \"ADMIN-PC\"\n    Description (1): \"Network Administrator\"\n"
                     "    Domain (13): \"FS1/SYS\"\n"),
            std::string::npos)
      << out;

  const nlohmann::json bad = RunJson("system-details 0x7777", 1);
  EXPECT_EQ(bad["returnCode"], 13);
  EXPECT_EQ(bad["returnMessage"], "Invalid System ID");
}

TEST_F(OrvbrokerDiscoveryE2eTest, DescribeSupportedAndUnsupportedDetails) {
  std::string out;
  EXPECT_EQ(Run("describe group 0", &out), 0);
  EXPECT_NE(out.find("label: \"Group Name\"\ndescription: \"Name of system group\"\nID string: \"\"\n"),
            std::string::npos)
      << out;
  // The detail is given by name this time. The name is the tool's word for the detail, while the
  // label in the answer, "System Status", is the text the provider returns for it.
  const nlohmann::json j = RunJson("describe system Availability");
  EXPECT_EQ(j["label"], "System Status");
  EXPECT_EQ(j["description"], "On-line/Off-line status of system");
  EXPECT_EQ(j["idString"], "");
  // TCP/IP Address (7) is served as a value but not described: return code 2.
  const nlohmann::json bad = RunJson("describe system 7", 1);
  EXPECT_EQ(bad["returnCode"], 2);
  EXPECT_FALSE(bad.contains("label"));
}

TEST_F(OrvbrokerDiscoveryE2eTest, TreeShowsTheWholeConsole) {
  std::string out;
  ASSERT_EQ(Run("tree", &out), 0) << out;
  // Names, types, nesting and availability; the IDs come from the JSON below.
  const nlohmann::json j = RunJson("tree");
  // Must be fatal: the code below takes groups[0] from a const JSON value, and nlohmann does not
  // define the result of indexing past the end of a const array.
  ASSERT_EQ(j["groups"].size(), 2u) << j.dump(2);
  const nlohmann::json& office = j["groups"][0];
  EXPECT_EQ(office["name"], "Head Office");
  std::vector<std::string> names;
  for (const auto& m : office["members"]) names.push_back(m["name"]);
  // The order matters beyond this line, because the code below takes FS1 as members[2] and Finance
  // as members[0]. It is neither alphabetical nor sorted by type.
  EXPECT_EQ(names, (std::vector<std::string>{"Finance", "Engineering", "FS1", "ADMIN-PC"}));
  const nlohmann::json& fs1 = office["members"][2];
  EXPECT_EQ(fs1["type"], "server");
  EXPECT_EQ(fs1["availability"], "off-line");
  ASSERT_EQ(fs1["members"].size(), 4u);
  // The IDs shown by tree must be the ones the groups command gives in a separate run, so that a
  // user can copy an ID from the tree into another command.
  EXPECT_EQ(office["groupID"], GroupId("", "Head Office"));
  EXPECT_EQ(fs1["groupID"], GroupId("--parent " + std::to_string(office["groupID"].get<uint32_t>()), "FS1"));

  char line[160];
  // The expected text is 31 + 29 + 53 = 113 characters and fits the buffer with its terminator.
  // Keep room when extending it: snprintf cuts a longer text, and the cut text would still match
  // as a prefix, so the end of the line would go unchecked.
  std::snprintf(line, sizeof line, "Head Office (group 0x%08X)\n  Finance (group 0x%08X)\n    PC-ROE (workstation, system 0x%08X, on-line)\n",
                office["groupID"].get<uint32_t>(), office["members"][0]["groupID"].get<uint32_t>(),
                office["members"][0]["members"][0]["systemID"].get<uint32_t>());
  // With position 0, rfind can match nowhere but at the start, so a result of 0 means that the
  // output begins with this text. The same form is used for the dot output and the repeated-names
  // tree.
  EXPECT_EQ(out.rfind(line, 0), 0u) << out;
  std::snprintf(line, sizeof line, "\n  FS1 (server, system 0x%08X, group 0x%08X, off-line)\n",
                fs1["systemID"].get<uint32_t>(), fs1["groupID"].get<uint32_t>());
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_NE(out.find("\nBranch (group 0x"), std::string::npos) << out;
  EXPECT_NE(out.find("\n    PC-NOVAK (workstation, system 0x"), std::string::npos) << out;
  // The search starts at PC-NOVAK because FS1, printed earlier, has an off-line entry with the
  // same ending that would otherwise satisfy it.
  EXPECT_NE(out.find(", off-line)\n", out.find("PC-NOVAK")), std::string::npos) << out;

  // Graphviz: the console, 4 groups, 2 servers and 6 workstations, 16 memberships.
  ASSERT_EQ(Run("tree --dot", &out), 0);
  EXPECT_EQ(out.rfind("digraph topology {\n", 0), 0u) << out;
  size_t nodes = 0, edges = 0;
  for (size_t at = out.find(" [label="); at != std::string::npos; at = out.find(" [label=", at + 1)) ++nodes;
  for (size_t at = out.find(" -> "); at != std::string::npos; at = out.find(" -> ", at + 1)) ++edges;
  // A node is counted once however many groups it belongs to: 1 console, 4 groups, 2 servers and 6
  // workstations make 13.
  EXPECT_EQ(nodes, 1u + 4 + 2 + 6) << out;
  // There are more edges than nodes because a workstation can sit below both a group and its
  // server; ADMIN-PC has an edge from Head Office and one from FS1. By parent they are 2 for the
  // console, 4 for Head Office, 1 for Branch, 4 for FS1, 2 for SALES, 2 for Engineering and 1 for
  // Finance.
  EXPECT_EQ(edges, 16u) << out;
}

// The inventory commands on the example landscape's inventory: six machines,
// one for each workstation (found by its address), none for the servers.
class OrvbrokerInventoryE2eTest : public OrvbrokerDiscoveryE2eTest {
 protected:
  // The groups of a read's system, by group class.
  static std::map<std::string, nlohmann::json> ByClass(const nlohmann::json& system) {
    std::map<std::string, nlohmann::json> m;
    // A system without a "groups" key gives an empty map and no exception, so a test can check for
    // a missing class with count(). A class that appeared twice would keep its last group.
    for (const auto& g : system.value("groups", nlohmann::json::array())) m[g["groupClass"].get<std::string>()] = g;
    return m;
  }
  // Every string value of a group's rows.
  static std::vector<std::string> Strings(const nlohmann::json& group) {
    std::vector<std::string> all;
    // Callers pass groups["..."] from a std::map, which yields a null JSON value for a class that
    // is not there, and value() throws on null. This check turns that case into an empty list,
    // which then fails the comparison.
    if (!group.is_object()) return all;
    // The strings come out row by row with the row boundaries lost. For the processor group of
    // ADMIN-PC, two rows give "Pentium Pro" and then "Integrated".
    for (const auto& row : group.value("rows", nlohmann::json::array()))
      for (const auto& v : row)
        if (v["type"] == "ORV_STRING") all.push_back(v["value"]);
    return all;
  }

  // The order is part of the expected result, since inv-features is compared with this list
  // element by element. The spelling must be exact, version included, because inv-attributes
  // accepts nothing looser.
  static constexpr const char* kClasses[] = {
      "DMI/DMTF|General Information|001", "DMI/DMTF|Processor|003",   "DMI/DMTF|Logical Memory|001",
      "DMI/DMTF|Software Component Information|002", "DMI/DMTF|ComponentID|001", "DMI/DMTF|Parallel Ports|003",
      "DMI/DMTF|Serial Ports|003",        "DMI/DMTF|Disks|002",       "DMI/DMTF|Logical Drives|001",
      "DMI/DMTF|Mouse|003",               "DMI/DMTF|Keyboard|003",    "DMI/DMTF|System BIOS|001"};
  // How many keys each group has, and so how an attribute request reads all of it.
  static int Keys(const std::string& groupClass) {
    // Matches on part of the class name, so a new entry in kClasses that contains one of these
    // words would get the same key count. "Logical Drives" does not contain "Disks" and so has one
    // key.
    for (const char* keyless : {"General Information", "Logical Memory", "Mouse", "Keyboard"})
      if (groupClass.find(keyless) != std::string::npos) return 0;
    return groupClass.find("Disks") != std::string::npos ? 2 : 1;
  }
  static std::string WholeGroup(const std::string& groupClass) {
    return groupClass + (Keys(groupClass) == 0 ? "/*" : "/*/*");
  }
};

TEST_F(OrvbrokerInventoryE2eTest, FeaturesListTheCommandsAndTheTwelveGroupClasses) {
  nlohmann::json j = RunJson("inv-features");
  EXPECT_EQ(j["command"], "ORV_INV_GET_SUPPORTED_FEATURES");
  ASSERT_TRUE(j.contains("features")) << j.dump();
  nlohmann::json& f = j["features"];
  EXPECT_EQ(f["commandFeaturesSupported"], 2);
  std::vector<uint32_t> commands;
  for (const auto& c : f["commands"]) commands.push_back(c["commandID"]);
  EXPECT_EQ(commands, (std::vector<uint32_t>{0, 1, 4}));
  EXPECT_TRUE(f["proprietaryCommands"].empty());
  // Building a JSON array from kClasses makes this one comparison check the number, the spelling
  // and the order of the classes.
  EXPECT_EQ(f["groupClasses"], nlohmann::json(std::vector<std::string>(std::begin(kClasses), std::end(kClasses))));

  std::string out;
  EXPECT_EQ(Run("inv-features", &out), 0);
  EXPECT_NE(out.find("commandFeaturesSupported: 0x00000002 (ORV_INV_DATABASE)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nproprietary commands (0)\ngroup classes (12):\n  \"DMI/DMTF|General Information|001\"\n"),
            std::string::npos)
      << out;
}

TEST_F(OrvbrokerInventoryE2eTest, AttributesOfEveryGroupAndOfNone) {
  for (const char* cls : kClasses) {
    SCOPED_TRACE(cls);
    nlohmann::json j = RunJson("inv-attributes " + ShellQuote(cls));
    ASSERT_TRUE(j.contains("attributes")) << j.dump();
    ASSERT_FALSE(j["attributes"].empty()) << j.dump();
    for (const auto& a : j["attributes"])
      EXPECT_TRUE(a["typeID"] == 0 || a["typeID"] == 6 || a["typeID"] == 8) << a.dump();  // ULONG, STRING, DATETIME
    // Ties the helper to the provider: if a group gained or lost a key, this check would fail
    // here, before WholeGroup built requests of the wrong shape for the read tests.
    EXPECT_EQ(j["keyIDs"].size(), static_cast<size_t>(Keys(cls))) << j.dump();
  }
  std::string out;
  EXPECT_EQ(Run("inv-attributes 'DMI/DMTF|Processor|003'", &out), 0);
  EXPECT_NE(out.find(" (key)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nkeys (1): "), std::string::npos) << out;

  // Only a class a group has exactly: not another name, nor one without its version.
  for (const char* cls : {"DMI/DMTF|Printer|001", "DMI/DMTF|Processor|", "dmi/dmtf|processor|003"}) {
    SCOPED_TRACE(cls);
    nlohmann::json bad = RunJson("inv-attributes " + ShellQuote(cls), 1);
    // Reading is less strict about the version: inv-read accepts "DMI/DMTF|Processor|" as a class,
    // and a later test relies on it.
    EXPECT_EQ(bad["returnCode"], 27);
    EXPECT_EQ(bad["returnMessage"], "Unsupported DMI Group Class");
    EXPECT_FALSE(bad.contains("attributes"));
  }
}

TEST_F(OrvbrokerInventoryE2eTest, ReadAWholeWorkstation) {
  const uint32_t fs1 = GroupId("--parent " + std::to_string(GroupId("", "Head Office")), "FS1");
  const uint32_t admin = SystemId(fs1, "ADMIN-PC");
  std::string attrs;
  // The option is repeated once per class, so a single command carries twelve attribute requests
  // and the answer must hold twelve groups.
  for (const char* cls : kClasses) attrs += " --attr " + ShellQuote(WholeGroup(cls));

  nlohmann::json j = RunJson("inv-read --system " + std::to_string(admin) + attrs);
  EXPECT_EQ(j["command"], "ORV_INV_READ_DATA");
  EXPECT_EQ(j["returnCode"], 0);
  ASSERT_EQ(j["systems"].size(), 1u) << j.dump(2);
  nlohmann::json& pc = j["systems"][0];
  EXPECT_EQ(pc["systemID"], admin);
  EXPECT_EQ(pc["name"], "ADMIN-PC");
  EXPECT_EQ(pc["returnCode"], 0);
  auto groups = ByClass(pc);
  // An equal count together with the loop below, which looks for each class, shows that no group
  // is missing and none is extra.
  EXPECT_EQ(groups.size(), std::size(kClasses)) << pc.dump(2);
  for (const char* cls : kClasses) EXPECT_TRUE(groups.count(cls)) << cls;
  EXPECT_EQ(groups["DMI/DMTF|General Information|001"]["rows"].size(), 1u);
  // The processor and its math coprocessor.
  ASSERT_EQ(groups["DMI/DMTF|Processor|003"]["rows"].size(), 2u);
  EXPECT_EQ(Strings(groups["DMI/DMTF|Processor|003"]), (std::vector<std::string>{"Pentium Pro", "Integrated"}));
  for (const auto& [cls, g] : groups)
    for (const auto& row : g["rows"])
      for (const auto& v : row)
        EXPECT_TRUE(v["type"] == "ORV_ULONG" || v["type"] == "ORV_STRING" || v["type"] == "ORV_DATETIME")
            << cls << ": " << v.dump();

  // The text: the system with its label, each group as a table.
  std::string out;
  EXPECT_EQ(Run("inv-read --system " + std::to_string(admin) + attrs, &out), 0);
  char line[96];
  std::snprintf(line, sizeof line, "  system 0x%08X \"ADMIN-PC\": returnCode 0 (Success), 12 groups\n", admin);
  EXPECT_NE(out.find(line), std::string::npos) << out;
  // The heading names each column by attribute ID and type, so "1:ULONG" is attribute 1. The
  // single-attribute test below gets "4:STRING" over its one column in the same way.
  EXPECT_NE(out.find("    group \"DMI/DMTF|Processor|003\": 2 rows\n      1:ULONG"), std::string::npos) << out;
  EXPECT_NE(out.find("\"Pentium Pro\""), std::string::npos) << out;
}

TEST_F(OrvbrokerInventoryE2eTest, OneAttributeAcrossAGroup) {
  const uint32_t office = GroupId("", "Head Office");
  const uint32_t fs1 = GroupId("--parent " + std::to_string(office), "FS1");
  const std::map<std::string, std::string> types = {
      {"ADMIN-PC", "Pentium Pro"}, {"PC-ROE", "Pentium"}, {"PC-DOE", "486DX2"}, {"PC-WEBER", "386DX"}};

  // The processor type of each of FS1's workstations, and only that value.
  nlohmann::json j = RunJson("inv-read --group " + std::to_string(fs1) + " --attr 'DMI/DMTF|Processor|003/1/4'");
  EXPECT_EQ(j["returnCode"], 0);
  std::map<std::string, std::string> got;
  ASSERT_TRUE(j.contains("systems")) << j.dump();
  for (const auto& sys : j["systems"]) {
    SCOPED_TRACE(sys.dump());
    ASSERT_TRUE(sys.contains("name"));
    ASSERT_EQ(sys["groups"].size(), 1u);
    const nlohmann::json& rows = sys["groups"][0]["rows"];
    // Key 1 picks the processor and leaves out the row of the math coprocessor, and attribute 4
    // leaves one value in that row. Reading the whole group gives two rows for the same kind of
    // workstation.
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 1u);
    EXPECT_EQ(rows[0][0]["attributeID"], 4);
    got[sys["name"]] = rows[0][0]["value"];
  }
  // Comparing whole maps makes the test independent of the order of the systems and catches both a
  // missing workstation and one that should not be there.
  EXPECT_EQ(got, types);

  // A class without version reads the same; --scope members takes a group's own
  // members only: Engineering's two workstations.
  nlohmann::json any = RunJson("inv-read --group " + std::to_string(fs1) + " --attr 'DMI/DMTF|Processor|/1/4'");
  EXPECT_EQ(any["systems"].size(), types.size());
  const uint32_t engineering = GroupId("--parent " + std::to_string(office), "Engineering");
  nlohmann::json members =
      RunJson("inv-read --group " + std::to_string(engineering) + " --scope members --attr 'DMI/DMTF|Processor|003/1/4'");
  std::vector<std::string> names;
  for (const auto& sys : members["systems"]) names.push_back(sys.value("name", ""));
  // Sorted because the order in which the systems arrive is not part of what this test requires.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"PC-DOE", "PC-WEBER"}));

  std::string out;
  EXPECT_EQ(Run("inv-read --group " + std::to_string(fs1) + " --attr 'DMI/DMTF|Processor|003/1/4'", &out), 0);
  EXPECT_NE(out.find("\n      4:STRING\n      \"486DX2\"\n"), std::string::npos) << out;
}

TEST_F(OrvbrokerInventoryE2eTest, ReturnCodesOfTheLastRequestAndOfUnknownTargets) {
  const uint32_t fs1 = GroupId("--parent " + std::to_string(GroupId("", "Head Office")), "FS1");
  const std::string pc = "--system " + std::to_string(SystemId(fs1, "PC-ROE"));
  const struct {
    std::string args;
    uint32_t code;
  } cases[] = {
      {pc + " --attr 'DMI/DMTF|Processor|003/*'", 30},                   // too few keys
      {pc + " --attr 'DMI/DMTF|Processor|003/1/2/*'", 31},               // too many keys
      {pc + " --attr 'DMI/DMTF|Disks|002/*/0/*'", 31},                   // "*" among two keys
      {pc + " --attr 'no request at all'", 33},
      {"--system 0x7777 --attr 'DMI/DMTF|Processor|003/*/*'", 13},
      {"--group 0x7777 --attr 'DMI/DMTF|Processor|003/*/*'", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    nlohmann::json j = RunJson("inv-read " + c.args, 1);
    EXPECT_EQ(j["returnCode"], c.code) << j.dump(2);
  }

  // The code is the last request's: a system whose last request fails gets no
  // table; one whose earlier request failed gets the table of the good ones.
  nlohmann::json last =
      RunJson("inv-read " + pc + " --attr 'DMI/DMTF|Processor|003/*/*' --attr 'DMI/DMTF|Mouse|003/1/2'", 1);
  // Mouse has no keys, so "/1/2" has one part too many and gives 31. It stands last on the command
  // line and therefore decides the code for the whole system.
  EXPECT_EQ(last["returnCode"], 31);
  EXPECT_EQ(last["systems"].size(), 0u) << last.dump(2);
  nlohmann::json good =
      RunJson("inv-read " + pc + " --attr 'DMI/DMTF|Mouse|003/1/2' --attr 'DMI/DMTF|Processor|003/*/*'");
  // The same two requests in the other order give 0 and exit status 0, and the failed one shows
  // just as a missing Mouse group. Callers who need to know about each request must check which
  // classes came back.
  EXPECT_EQ(good["returnCode"], 0);
  ASSERT_EQ(good["systems"].size(), 1u) << good.dump(2);
  auto groups = ByClass(good["systems"][0]);
  EXPECT_FALSE(groups.count("DMI/DMTF|Mouse|003")) << good.dump(2);
  EXPECT_EQ(Strings(groups["DMI/DMTF|Processor|003"]), (std::vector<std::string>{"Pentium", "Integrated"}));
}

// put, get and get-single on the example landscape: ADMIN-PC behind the
// primary server FS1, PC-GARCIA behind SALES, PC-NOVAK with nobody logged on
// (its file commands are answered 43 at once). The files go through the
// primary's data-file directory, \\FS1\SYS\FILEOPS\xferTemp\.
class OrvbrokerTransferE2eTest : public OrvbrokerDiscoveryE2eTest {
 protected:
  void SetUp() override {
    OrvbrokerDiscoveryE2eTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the walk below would run with no landscape.
    if (HasFatalFailure()) return;
    ASSERT_FALSE(local_.path().empty());
    // The walk gives the systems their IDs.
    Collect(RunJson("tree")["groups"]);
    // The tests address these three workstations by name through System(), which would otherwise
    // turn a missing one into ID 0.
    ASSERT_TRUE(ids_.count("ADMIN-PC") && ids_.count("PC-GARCIA") && ids_.count("PC-NOVAK"));
  }

  // Descends through groups and servers alike but stores workstations alone. A workstation listed
  // under several parents is met several times and stored under the same name. Groups may have no
  // "type", hence the empty default.
  void Collect(const nlohmann::json& nodes) {
    for (const auto& n : nodes) {
      if (n.value("type", "") == "workstation") ids_[n["name"]] = n["systemID"];
      if (n.contains("members")) Collect(n["members"]);
    }
  }
  // Looks up with operator[], so an unknown name would be added as 0 without an error. A test that
  // uses another workstation should add it to the check in SetUp.
  std::string System(const std::string& name) { return "--system " + std::to_string(ids_[name]); }

  // A file of system `name` (its drive C: unless the path says otherwise).
  std::string OnSystem(const std::string& name, const std::string& path, const char* drive = "C:") const {
    // Builds a path in the workstation's own terms and lets the landscape map it to a host file.
    // For example "BACKUP/ORDERS.BAK" with drive "d:" becomes "d:\BACKUP/ORDERS.BAK", so both
    // kinds of separator can occur in one path.
    return landscape_->SystemPath(name, std::string(drive) + "\\" + path);
  }
  static std::string Read(const std::string& path) {
    // Binary mode keeps the bytes as they are, so the size of the result can be compared with a
    // reported length. A file that cannot be opened reads as an empty string, the same as an empty
    // file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string Local(const std::string& name, const std::string& text) const {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned and the tool opens it.
    std::ofstream(local_.File(name), std::ios::binary | std::ios::trunc) << text;
    return local_.File(name);
  }
  // What is left in a server's data-file directory, files and folders.
  std::vector<std::string> DataFiles(const std::string& server) const {
    std::vector<std::string> names;
    const std::string dir = landscape_->HostPath("\\\\" + server + "\\SYS\\FILEOPS\\xferTemp");
    // The directory need not exist before the first transfer, and iterating over a missing one
    // would throw, so it counts as empty. The iterator gives no fixed order; callers compare with
    // no name or one name, and a test expecting several would have to sort them.
    if (!std::filesystem::is_directory(dir)) return names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }

  std::map<std::string, uint32_t> ids_;
  orv::testing::ScopedTempDir local_{"orv-e2e-local"};
};

TEST_F(OrvbrokerTransferE2eTest, PutOneFileBehindBothServers) {
  const std::string notes = Local("notes.txt", "from the broker\n");
  const std::string targets = System("ADMIN-PC") + " " + System("PC-GARCIA");
  nlohmann::json j = RunJson("put " + targets + " --attributes ra --time 2026-01-02T03:04:05.006+0100 " +
                             Arg(notes) + " 'C:\\DATA\\NOTES.TXT'");
  EXPECT_EQ(j["returnCode"], 0);
  // A single file is sent without a sequence and has handle 0. The test with two files gets a
  // handle of at least 1 and a begin and an end around its puts.
  EXPECT_EQ(j["putHandle"], 0);
  ASSERT_EQ(j["confirmations"].size(), 1u) << j.dump(2);
  const nlohmann::json& c = j["confirmations"][0];
  EXPECT_EQ(c["command"], "ORV_FILE_PUT");
  // One source serves both systems: the path is on the primary FS1 even for PC-GARCIA, which sits
  // behind SALES.
  EXPECT_EQ(c["file"]["source"], "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\notes.txt");
  // The letters "ra" become DOS attribute bits: 0x01 for read-only, because w is not given, plus
  // 0x20 for archive. The permission check below looks at the first of these on the delivered
  // file.
  EXPECT_EQ(c["file"]["attributes"], 0x21);
  ASSERT_EQ(c["systems"].size(), 2u) << c.dump(2);
  for (const auto& sys : c["systems"]) EXPECT_EQ(sys["returnCode"], 0) << sys.dump();
  for (const char* pc : {"ADMIN-PC", "PC-GARCIA"}) {
    SCOPED_TRACE(pc);
    const std::string there = OnSystem(pc, "DATA/NOTES.TXT");
    EXPECT_EQ(Read(there), "from the broker\n");
    // Read without write: read-only there.
    EXPECT_EQ(std::filesystem::status(there).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
  }
  // Nothing stays behind on either server.
  EXPECT_EQ(DataFiles("FS1"), std::vector<std::string>{});
  EXPECT_EQ(DataFiles("SALES"), std::vector<std::string>{});

  // The text, and --keep, which leaves the data file where the provider took it.
  std::string out;
  const std::string memo = Local("memo.txt", "kept\n");
  EXPECT_EQ(Run("put " + System("ADMIN-PC") + " --keep " + Arg(memo) + " 'C:\\DATA\\MEMO.TXT'", &out), 0);
  // Without --attributes the file goes out with r, w and a set. The local path is printed as the
  // program sees it, so it is built with ProgramPath.
  EXPECT_NE(out.find(landscape_->ProgramPath(memo) + " -> C:\\DATA\\MEMO.TXT (-rw---a, "), std::string::npos) << out;
  EXPECT_NE(out.find("\n1 system\n  system 0x"), std::string::npos) << out;
  EXPECT_NE(out.find(" \"ADMIN-PC\": returnCode 0 (Success)\n"), std::string::npos) << out;
  EXPECT_EQ(Read(OnSystem("ADMIN-PC", "DATA/MEMO.TXT")), "kept\n");
  // The data file carries the local name memo.txt, not the target name MEMO.TXT. Files sent by one
  // command therefore need different local names.
  EXPECT_EQ(DataFiles("FS1"), std::vector<std::string>{"memo.txt"});
}

TEST_F(OrvbrokerTransferE2eTest, PutSequenceAndTheSystemsThatCouldNotTakeIt) {
  const std::string a = Local("a.txt", "first\n");
  const std::string b = Local("b.txt", "second\n");
  // PC-NOVAK has no agent running (43); C:\NOWHERE is no folder on the others (50).
  nlohmann::json j = RunJson("put " + System("ADMIN-PC") + " " + System("PC-GARCIA") + " " + System("PC-NOVAK") +
                                 " " + Arg(a) + " 'C:\\DATA\\A.TXT' " + Arg(b) +
                                 " 'C:\\NOWHERE\\B.TXT'",
                             1);
  // The provider's own code is 0 although the tool exits with 1. Failures of single systems stand
  // in their entries in the confirmations, and one of them is enough to change the exit status.
  EXPECT_EQ(j["returnCode"], 0);
  EXPECT_GE(j["putHandle"], 1);
  std::vector<std::string> commands;
  for (const auto& c : j["confirmations"]) {
    commands.push_back(c["command"]);
    EXPECT_EQ(c["returnCode"], 0) << c.dump();
  }
  // Two files make four confirmations: one begin, one put for each file and one end. The end is
  // still sent after a file has failed. The assertion is fatal because the checks below index into
  // the list.
  ASSERT_EQ(commands, (std::vector<std::string>{"ORV_FILE_PUT_BEGIN", "ORV_FILE_PUT", "ORV_FILE_PUT",
                                                "ORV_FILE_PUT_END"}));
  EXPECT_EQ(j["confirmations"][0]["putHandle"], j["putHandle"]);
  auto codes = [&](const nlohmann::json& block) {
    std::map<std::string, uint32_t> m;
    for (const auto& sys : block["systems"]) m[sys.value("name", "?")] = sys["returnCode"];
    return m;
  };
  EXPECT_EQ(codes(j["confirmations"][1]),
            (std::map<std::string, uint32_t>{{"ADMIN-PC", 0}, {"PC-GARCIA", 0}, {"PC-NOVAK", 43}}));
  // The missing folder gives 50 on the two systems that can be reached. PC-NOVAK reports 43 for
  // both files, since no agent there ever gets as far as the folder. The failure of the second
  // file does not undo the first, as the reads below show.
  EXPECT_EQ(codes(j["confirmations"][2]),
            (std::map<std::string, uint32_t>{{"ADMIN-PC", 50}, {"PC-GARCIA", 50}, {"PC-NOVAK", 43}}));
  EXPECT_EQ(Read(OnSystem("ADMIN-PC", "DATA/A.TXT")), "first\n");
  EXPECT_EQ(Read(OnSystem("PC-GARCIA", "DATA/A.TXT")), "first\n");
  EXPECT_EQ(DataFiles("FS1"), std::vector<std::string>{});
  EXPECT_EQ(DataFiles("SALES"), std::vector<std::string>{});
}

TEST_F(OrvbrokerTransferE2eTest, GetFromSystemsBehindBothServers) {
  const std::string to = local_.File("fetched");
  // The folder has to exist beforehand; a get into a folder that is not there is refused with exit
  // status 2.
  std::filesystem::create_directories(to);
  const std::string args =
      "get " + System("ADMIN-PC") + " " + System("PC-GARCIA") + " " + System("PC-NOVAK") + " --to " + Arg(to);
  nlohmann::json j = RunJson(args + " 'C:\\TOOLS\\HELLO.EXE'", 1);  // PC-NOVAK does not answer
  EXPECT_EQ(j["returnCode"], 0);
  EXPECT_EQ(j["source"], "C:\\TOOLS\\HELLO.EXE");
  std::map<std::string, nlohmann::json> systems;
  for (const auto& sys : j["systems"]) systems[sys.value("name", "?")] = sys;
  ASSERT_EQ(systems.size(), 3u) << j.dump(2);
  for (const char* pc : {"ADMIN-PC", "PC-GARCIA"}) {
    SCOPED_TRACE(pc);
    const nlohmann::json& sys = systems[pc];
    EXPECT_EQ(sys["returnCode"], 0);
    // The copies are named after the systems and not after the remote file, so the same file from
    // two workstations does not collide in one folder.
    EXPECT_EQ(sys["savedAs"], landscape_->ProgramPath(to + "/" + pc));
    const std::string copy = Read(to + "/" + pc);
    EXPECT_EQ(copy, Read(OnSystem(pc, "TOOLS/HELLO.EXE")));
    // The file's text contains the name of its workstation, so this catches two copies saved under
    // each other's names, which the length would not show.
    EXPECT_NE(copy.find(std::string("Hello from ") + pc), std::string::npos) << copy;
    EXPECT_EQ(sys["length"], copy.size());
  }
  EXPECT_EQ(systems["PC-NOVAK"]["returnCode"], 43);
  EXPECT_FALSE(systems["PC-NOVAK"].contains("savedAs"));
  // The fetch folders are gone from both servers.
  EXPECT_EQ(DataFiles("FS1"), std::vector<std::string>{});
  EXPECT_EQ(DataFiles("SALES"), std::vector<std::string>{});

  // A file only one of them has: the other answers 21.
  std::string out;
  EXPECT_EQ(Run("get " + System("ADMIN-PC") + " " + System("PC-GARCIA") + " --to " + Arg(to) +
                    " 'C:\\DATA\\REPORT.TXT'",
                &out),
            1);
  EXPECT_NE(out.find("\"ADMIN-PC\": returnCode 0 (Success), 47 bytes, "), std::string::npos) << out;
  EXPECT_NE(out.find(", saved as " + landscape_->ProgramPath(to + "/ADMIN-PC") + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\"PC-GARCIA\": returnCode 21 (File does not exist)\n"), std::string::npos) << out;
  // The earlier get already left a file with this name in the folder. Matching the report now
  // shows that the second fetch replaced it.
  EXPECT_EQ(Read(to + "/ADMIN-PC"), Read(OnSystem("ADMIN-PC", "DATA/REPORT.TXT")));
}

TEST_F(OrvbrokerTransferE2eTest, GetSingleToAFileOrAFolder) {
  const std::string copy = local_.File("orders.bak");
  nlohmann::json j = RunJson("get-single " + System("PC-GARCIA") + " --to " + Arg(copy) +
                             " 'D:\\BACKUP\\ORDERS.BAK'");
  EXPECT_EQ(j["returnCode"], 0);
  // With one system there is no "systems" array: name, savedAs and length stand at the top level
  // of the answer.
  EXPECT_EQ(j["name"], "PC-GARCIA");
  EXPECT_EQ(j["savedAs"], landscape_->ProgramPath(copy));
  EXPECT_EQ(Read(copy), Read(OnSystem("PC-GARCIA", "BACKUP/ORDERS.BAK", "d:")));
  EXPECT_EQ(j["length"], Read(copy).size());
  EXPECT_EQ(DataFiles("FS1"), std::vector<std::string>{});
  EXPECT_EQ(DataFiles("SALES"), std::vector<std::string>{});

  // Into a folder, named by the system; a file that is not there is 21 and saves nothing.
  std::string out;
  EXPECT_EQ(Run("get-single " + System("ADMIN-PC") + " --to " + Arg(local_.path()) +
                    " 'C:\\DATA\\BUDGET.TXT'",
                &out),
            0);
  EXPECT_NE(out.find(", saved as " + landscape_->ProgramPath(local_.File("ADMIN-PC")) + "\n"), std::string::npos)
      << out;
  EXPECT_EQ(Read(local_.File("ADMIN-PC")), Read(OnSystem("ADMIN-PC", "DATA/BUDGET.TXT")));
  const nlohmann::json missing = RunJson(
      "get-single " + System("ADMIN-PC") + " --to " + Arg(local_.File("none")) + " 'C:\\DATA\\NONE.TXT'", 1);
  EXPECT_EQ(missing["returnCode"], 21);
  EXPECT_FALSE(missing.contains("savedAs"));
  // The option named a file that did not exist yet, and a failed fetch must not leave an empty one
  // in its place.
  EXPECT_FALSE(std::filesystem::exists(local_.File("none")));
}

// Refused before anything is sent: exit status 2, nothing placed.
TEST_F(OrvbrokerE2eTest, TransfersRefuseWhatCannotBeDone) {
  // The base fixture is enough here: the system ID 2 in these commands is not looked up, because
  // the refusal comes before the provider would see it.
  orv::testing::ScopedTempDir local("orv-e2e-local");
  ASSERT_FALSE(local.path().empty());
  std::ofstream(local.File("x.txt")) << "x";
  std::filesystem::create_directories(local.File("sub"));
  // This file differs from x.txt in the case of its name alone. Both exist, so the refusal of the
  // pair comes from the names, which would meet in the one data-file directory.
  std::ofstream(local.File("sub/X.TXT")) << "y";
  const std::string x = Arg(local.File("x.txt"));
  // In order: a source that does not exist, a folder as source, two sources whose names differ
  // just in case, a target folder that does not exist, and a target file whose parent folder does
  // not exist.
  const std::string cases[] = {
      "put --system 2 " + Arg(local.File("missing.txt")) + " 'C:\\A'",
      "put --system 2 " + Arg(local.File("sub")) + " 'C:\\A'",
      "put --system 2 " + x + " 'C:\\A' " + Arg(local.File("sub/X.TXT")) + " 'C:\\B'",
      "get --system 2 --to " + Arg(local.File("nowhere")) + " 'C:\\A'",
      "get-single --system 2 --to " + Arg(local.File("nowhere/file")) + " 'C:\\A'",
  };
  for (const std::string& args : cases) {
    std::string out;
    EXPECT_EQ(Run(args, &out), 2) << args;
    // A refusal prints nothing on standard output, so a script that reads it gets no partial
    // answer.
    EXPECT_EQ(out, "") << args;
  }
  // Checks the directory itself and not just its contents: a refused command must not even have
  // created it.
  EXPECT_FALSE(std::filesystem::exists(landscape_->HostPath("\\\\FS1\\SYS\\FILEOPS\\xferTemp")));
}

// A console where names repeat: a nested group named like its parent (so it
// shares the parent's group ID) and one server in two groups. The tree still ends
// and shows each group's content once.
TEST(OrvbrokerTreeE2eTest, RepeatedNamesEndTheWalk) {
  LandscapeOptions options;
  // The inner Sales has the outer one's ID, so asking for its groups would give the outer answer
  // again and a walk that did not remember IDs would never end. FS1 with PC-DOE stands under both
  // Sales and Backup to check the same rule for a server.
  options.console = R"({"groups": [
    {"name": "Sales", "members": [
      {"group": "Sales", "members": [{"workstation": "PC-ROE", "address": "10.1.0.2"}]},
      {"server": "FS1", "address": "10.1.0.101", "members": [{"workstation": "PC-DOE", "address": "10.1.0.3"}]}]},
    {"name": "Backup", "members": [
      {"server": "FS1", "address": "10.1.0.101", "members": [{"workstation": "PC-DOE", "address": "10.1.0.3"}]}]}],
    "nodes": {}})";
  std::unique_ptr<Landscape> landscape;
  Status s = Landscape::Make(options, &landscape);
  ASSERT_TRUE(s.ok()) << s.ToString();
  std::string out;
  // Standard error is merged into the output here, unlike in Run, so a message printed ahead of
  // the first group would fail the check on the start of the text.
  const std::string command = landscape->ProgramCommand("orvbroker") + " --prefix " +
                              ShellQuote(landscape->ProgramPrefix()) + " tree 2>&1";
  ASSERT_EQ(RunCommand(command, &out), 0) << out;
  ASSERT_EQ(out.rfind("Sales (group 0x", 0), 0u) << out;
  // "Sales (group " is 13 characters long, so the ID starts at index 13. It is read from the
  // output because its value is not known beforehand, and is then required again for the inner
  // group.
  const std::string sales = out.substr(13, 10);  // "0x" and eight digits
  EXPECT_EQ(out.find("Sales (group " + sales + ")\n  Sales (group " + sales + ", shown above)\n"), 0u) << out;
  EXPECT_NE(out.find("\n  FS1 (server, system 0x"), std::string::npos) << out;
  EXPECT_NE(out.find("\nBackup (group 0x"), std::string::npos) << out;
  EXPECT_NE(out.find(", off-line, shown above)\n"), std::string::npos) << out;  // FS1 under Backup
  size_t doe = 0;
  // Steps on by one position after each hit, counting all occurrences. FS1 appears twice, but its
  // workstation must be listed under the first appearance alone.
  for (size_t at = out.find("PC-DOE"); at != std::string::npos; at = out.find("PC-DOE", at + 1)) ++doe;
  EXPECT_EQ(doe, 1u) << out;
}

// The alert commands: the types, subscriptions with their result codes, and a
// listener that shows the alert amsalert raises while it waits.
TEST_F(OrvbrokerE2eTest, AlertsSubscribeAndListen) {
  std::string out;
  EXPECT_EQ(Run("alerts", &out), 0);
  EXPECT_NE(out.find("22 alert types"), std::string::npos) << out;
  EXPECT_NE(out.find("0x00000003  IntelAMSV1  Printer Manager.Printer Offline"), std::string::npos) << out;

  EXPECT_EQ(Run("subscribe 'Printer Manager.Printer Offline'", &out), 0);
  // The whole output is compared, so this also fixes what is used when no options are given: the
  // architecture "IntelAMSV1" and flags 1.
  EXPECT_EQ(out, "SUBSCRIBE \"Printer Manager.Printer Offline\" \"IntelAMSV1\" flags 0x00000001: return code 0 (Success)\n");
  // Each name gets its own entry and result code, in the order given. The first succeeds and the
  // second fails with 39, and one failure is enough for exit status 1.
  EXPECT_EQ(Run("--json subscribe 'Printer Manager.Printer Offline' 'Printer Manager.On Fire'", &out), 1);
  nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  ASSERT_EQ(j.size(), 2u) << out;
  EXPECT_EQ(j[0]["resultCode"], 0);
  EXPECT_EQ(j[1]["resultCode"], 39);
  EXPECT_EQ(Run("subscribe --code 3", &out), 1);
  EXPECT_EQ(Run("subscribe --arch OtherV2 --code architecture", &out), 1);
  EXPECT_NE(out.find("return code 38"), std::string::npos) << out;
  EXPECT_EQ(Run("subscribe --code sometimes", &out), 2);
  EXPECT_EQ(Run("subscribe --raw --flags 1 X.Y", &out), 2);
  EXPECT_EQ(Run("listen --count 0", &out), 2);

  // Nothing comes: --count with --timeout is a time-out.
  EXPECT_EQ(Run("--timeout 300 listen --count 1 'Printer Manager.Printer Error'", &out), 3);
  // Even after a time-out standard output stays empty, because the listener reports its
  // subscription on standard error.
  EXPECT_EQ(out, "");

  // A listener in the background; the alert is raised once it listens.
  const std::string err = landscape_->prefix() + "/listen.err";
  // An alert raised before the subscription stands could be missed, so the script polls the
  // listener's standard error for its ready message, up to 200 times 0.05 seconds, about 10
  // seconds, and then raises the alert. Orvbroker() is used directly because Run would send
  // standard error to /dev/null. The output of amsalert is dropped so that out holds the
  // listener's JSON alone.
  const std::string script =
      Orvbroker() + " --json --timeout 20000 listen --count 1 'Printer Manager.Printer Error' 2>" + ShellQuote(err) +
      " & L=$!; for i in $(seq 200); do grep -q 'listening for indications' " + ShellQuote(err) +
      " && break; sleep 0.05; done; " + landscape_->ProgramCommand("amsalert") + " --prefix " +
      ShellQuote(landscape_->ProgramPrefix()) +
      " --application 'Printer Manager' --event 'Printer Error' --severity Critical >/dev/null; wait $L";
  // The script ends with a wait on the listener, so this is the listener's exit status and not
  // that of amsalert.
  EXPECT_EQ(RunCommand(script, &out), 0);
  ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one JSON line: " << out;
  j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["command"], "ORV_INDICATION_CALLBACK");
  std::map<std::string, nlohmann::json> fields;
  // Indexed by label so that the checks do not depend on the order of the fields; a repeated label
  // would keep its last value.
  for (const auto& f : j["body"]) fields[f["label"]] = f["value"];
  EXPECT_EQ(fields["Alert UID"], "Printer Manager.Printer Error") << out;
  EXPECT_EQ(fields["Alert Severity"], 16) << out;
  std::ifstream errText(err);
  const std::string said((std::istreambuf_iterator<char>(errText)), std::istreambuf_iterator<char>());
  // The subscription result goes to standard error, which leaves one JSON line per indication on
  // standard output for a reader to parse.
  EXPECT_NE(said.find("SUBSCRIBE \"Printer Manager.Printer Error\""), std::string::npos) << said;
}

}  // namespace
}  // namespace orv::e2e
