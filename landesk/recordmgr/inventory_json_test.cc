/*
 * Tests import and dump against inventory files in a temporary directory, within the process and
 * through the ldinv tool. The sample goes in through ImportJson and is checked through DumpJson,
 * ReadMachine and the store's lookups; a dump taken before the failing imports shows that they
 * left nothing behind. Two tests drive the store's transaction directly, to see that its three
 * files begin and roll back together. The last runs the tool as a child process while this one
 * keeps the same files open.
 */
#include "landesk/recordmgr/inventory_json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "landesk/recordmgr/inventory_files.h"
#include "landesk/recordmgr/test_util.h"
#include "platform/process.h"

namespace orv::recordmgr {
namespace {

using nlohmann::json;

// Machine 7 stands before machine 2, so a dump in ID order differs from the input order. "Lotus
// Notes" is declared as type 42; the other two item names become types on first use.
const char kSample[] = R"({
  "machines": [
    {"machineID": 7, "address": "10.1.0.7",
     "items": {"Full Name": "Jane Roe", "Processor - Type": "Pentium 166", "Lotus Notes": "4.5"},
     "attributes": {"3": "12", "4": "2"}},
    {"machineID": 2, "address": "10.1.0.2", "items": {"Full Name": "John Doe"}}
  ],
  "types": [{"typeID": 42, "typeOfType": 9, "description": "Lotus Notes"}]
})";

class InventoryJsonTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
  // directory.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  // EXPECT, as gtest's ASSERT macros need a function returning void. A failed open is recorded,
  // yet the test goes on with whatever pointer came back.
  std::unique_ptr<InventoryStore> Store(const std::string& dir) {
    std::unique_ptr<InventoryStore> store;
    EXPECT_TRUE(InventoryStore::Open(dir, true, &store).ok());
    return store;
  }
  std::string Dump(InventoryStore* store) {
    std::string out;
    EXPECT_TRUE(DumpJson(store, &out).ok());
    return out;
  }
  testing::TempDir dir_;
};

TEST_F(InventoryJsonTest, ImportThenDumpRoundTrips) {
  auto store = Store(dir_.File("a"));
  ASSERT_TRUE(ImportJson(store.get(), kSample).ok());
  json dumped = json::parse(Dump(store.get()));

  ASSERT_EQ(dumped["machines"].size(), 2u);
  const json& m2 = dumped["machines"][0];  // in machine ID order
  EXPECT_EQ(m2["machineID"], 2);
  EXPECT_EQ(m2["address"], "10.1.0.2");
  const json& m7 = dumped["machines"][1];
  EXPECT_EQ(m7["items"], json::parse(kSample)["machines"][0]["items"]);
  EXPECT_EQ(m7["attributes"], json::parse(kSample)["machines"][0]["attributes"]);
  bool declared = false;
  for (const json& t : dumped["types"]) {
    if (t["typeID"] == 42) declared = t["description"] == "Lotus Notes" && t["typeOfType"] == 9;
  }
  EXPECT_TRUE(declared);

  // The dump imports into an empty directory as the same inventory, type IDs included.
  auto copy = Store(dir_.File("b"));
  // The first dump lists the types made on first use with their IDs, so here they are declared
  // before the machines need them. Otherwise the second store could number them differently and
  // the texts would not match.
  ASSERT_TRUE(ImportJson(copy.get(), dumped.dump()).ok());
  EXPECT_EQ(Dump(copy.get()), dumped.dump(2) + "\n");
}

TEST_F(InventoryJsonTest, LookupsFindWhatWasImported) {
  auto store = Store(dir_.path());
  ASSERT_TRUE(ImportJson(store.get(), kSample).ok());
  uint32_t id = 0;
  ASSERT_TRUE(store->MachineForAddress("10.1.0.7", &id).ok());
  EXPECT_EQ(id, 7u);
  EXPECT_EQ(store->MachineForAddress("10.1.0.9", &id).code(), Status::kNotFound);
  MachineView m;
  ASSERT_TRUE(ReadMachine(store.get(), 2, &m).ok());
  EXPECT_EQ(m.address, "10.1.0.2");
  EXPECT_EQ(ReadMachine(store.get(), 3, &m).code(), Status::kNotFound);
}

TEST_F(InventoryJsonTest, BadInputAddsNothing) {
  auto store = Store(dir_.path());
  ASSERT_TRUE(ImportJson(store.get(), kSample).ok());
  std::string before = Dump(store.get());
  // One character more than the 39 that fit beside the NUL in a type description; the 80 digits
  // further down exceed the 79 of a value in the same way.
  const std::string overlong(40, 'x');
  // "not json" fails before a transaction begins, and "[]" parses but is no object. In the third
  // text machine 9 is already added when "x" is refused, so only the rollback removes it. The last
  // reuses ID 42, held by "Lotus Notes", for another description.
  const char* bad[] = {
      "not json",
      "[]",
      R"({"machines": [{"machineID": 9, "items": {"Full Name": "A"}}, {"machineID": "x"}]})",
      R"({"machines": [{"machineID": 9, "items": {"Full Name": 12.5}}]})",
      R"({"machines": [{"machineID": 9, "attributes": {"three": "1"}}]})",
      R"({"machines": [{"machineID": 0}]})",
      R"({"types": [{"typeID": 42, "typeOfType": 9, "description": "Other"}]})",
  };
  for (const char* text : bad) {
    EXPECT_EQ(ImportJson(store.get(), text).code(), Status::kInvalidArgument) << text;
    EXPECT_EQ(Dump(store.get()), before) << text;
  }
  // A description or value too long for its field.
  std::string longType = R"({"machines": [{"machineID": 9, "items": {")" + overlong + R"(": "v"}}]})";
  EXPECT_EQ(ImportJson(store.get(), longType).code(), Status::kInvalidArgument);
  std::string longValue = R"({"machines": [{"machineID": 9, "address": ")" + std::string(80, '1') + R"("}]})";
  EXPECT_EQ(ImportJson(store.get(), longValue).code(), Status::kInvalidArgument);
  EXPECT_EQ(Dump(store.get()), before);
  // The store still works after the rollbacks: new IDs do not collide.
  ASSERT_TRUE(ImportJson(store.get(), R"({"machines": [{"machineID": 9, "items": {"New Item": "v"}}]})").ok());
}

// A rollback that one file refuses is a failed rollback, whichever file it is,
// and the other files are rolled back all the same.
TEST_F(InventoryJsonTest, RollbackReportsEveryFileAndRollsBackTheOthers) {
  using FileOf = KeyedFile& (InventoryStore::*)();
  const struct {
    const char* name;
    FileOf refusing;
  } cases[] = {
      {"MACHINES", &InventoryStore::machines},
      {"TYPES", &InventoryStore::types},
      {"VALUES", &InventoryStore::values},
  };
  const FileOf files[] = {&InventoryStore::machines, &InventoryStore::types, &InventoryStore::values};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = Store(dir_.File(c.name));
    ASSERT_TRUE(ImportJson(store.get(), kSample).ok());
    int64_t before[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(((*store).*files[i])().Count(&before[i]).ok());

    ASSERT_TRUE(store->Begin().ok());
    Status s = store->AddItem(7, "Rolled Back Item", "gone");  // a record in each file
    ASSERT_TRUE(s.ok()) << s.ToString();
    // The file's own transaction ends early, so its rollback fails.
    s = ((*store).*c.refusing)().Commit();
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(store->Rollback().code(), Status::kIoError);

    for (int i = 0; i < 3; ++i) {
      // Its own commit kept the added record, so its count does not return to the old one.
      if (files[i] == c.refusing) continue;
      int64_t after = 0;
      ASSERT_TRUE(((*store).*files[i])().Count(&after).ok());
      EXPECT_EQ(after, before[i]) << "file " << i;
    }
  }
}

// A transaction over the three files begins in all of them or in none.
TEST_F(InventoryJsonTest, BeginIsAllOrNothing) {
  auto store = Store(dir_.File("begin"));
  ASSERT_TRUE(store->values().Begin().ok());  // VALUES is in a transaction of its own
  EXPECT_FALSE(store->Begin().ok());
  // VALUES must leave its own transaction first, or the Begin below would be refused for the same
  // reason as the one above.
  ASSERT_TRUE(store->values().Rollback().ok());
  const Status s = store->Begin();
  EXPECT_TRUE(s.ok()) << "MACHINES and TYPES were left in a transaction: " << s.ToString();
  ASSERT_TRUE(store->Rollback().ok());
}

// The tool itself, another process: import into files this process has open,
// which see its commit at their next lookup; then dump --json and get.
TEST_F(InventoryJsonTest, LdinvImportDumpGet) {
  std::string sample = dir_.File("in.json");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tool reads it.
  std::ofstream(sample) << kSample;
  std::string inv = dir_.File("inv");
  auto ldinv = [](std::vector<std::string> args) {
    platform::ProcessSpec spec;
    spec.program = ORV_RECORDMGR_LDINV;
    spec.arguments = std::move(args);
    int code = -1;
    // A tool that did not run could satisfy the EXPECT_NE checks below with code still -1, so this
    // is checked apart from the exit code.
    EXPECT_TRUE(platform::RunProcess(spec, &code).ok());
    return code;
  };
  ASSERT_EQ(ldinv({"create", inv}), 0);
  std::unique_ptr<InventoryStore> store = Store(inv);
  ASSERT_NE(store, nullptr);
  // This lookup makes the store read the empty files before the import, so the later one has to
  // notice a change made by another process.
  std::vector<uint32_t> ids;
  ASSERT_TRUE(store->MachineIds(&ids).ok());
  EXPECT_TRUE(ids.empty());

  ASSERT_EQ(ldinv({"import", inv, sample}), 0);
  ASSERT_TRUE(store->MachineIds(&ids).ok());
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 7}));
  MachineView m;
  ASSERT_TRUE(ReadMachine(store.get(), 7, &m).ok());
  json dumped = json::parse(Dump(store.get()));
  EXPECT_EQ(dumped["machines"][1]["items"]["Full Name"], "Jane Roe");
  EXPECT_EQ(dumped["machines"][1]["items"]["Processor - Type"], "Pentium 166");

  // From here on only exit codes are checked, not what the tool prints.
  EXPECT_EQ(ldinv({"dump", inv, "--json"}), 0);
  EXPECT_EQ(ldinv({"get", inv, "--address", "10.1.0.7", "--item", "Processor - Type"}), 0);
  EXPECT_NE(ldinv({"get", inv, "--machine", "99"}), 0);
  EXPECT_NE(ldinv({"create", inv}), 0);  // files exist
  EXPECT_NE(ldinv({"frobnicate", inv}), 0);
}

}  // namespace
}  // namespace orv::recordmgr
