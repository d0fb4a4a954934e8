/*
 * Generates sites with fixed seeds into temporary folders, reads them back through the inventory
 * store and checks what came out. Generate turns a store into plain maps in a Site, on which the
 * content tests work, while Records keeps the raw records for comparing whole files. The content
 * tests share one 200-machine site, built on first use and never changed. Most checks are tables
 * of a label and a condition: an invariant has to hold on every machine, a variant on at least
 * one.
 */
#include "landesk/recordmgr/site_generator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "landesk/recordmgr/inventory_json.h"
#include "landesk/recordmgr/test_util.h"

namespace orv::recordmgr {
namespace {

// One machine's inventory as a map from item description to value. A description that occurs twice
// keeps the last value read.
struct Machine {
  uint32_t id = 0;
  std::map<std::string, std::string> items;

  bool has(const std::string& description) const { return items.count(description) != 0; }
  // The numbers n of the machine's items "<prefix>n..." (drives of one kind).
  std::set<unsigned> Numbers(const std::string& prefix) const {
    // A set, because one drive has several items: "Fixed Drive 0 - Heads" and "Fixed Drive 0 -
    // Size" both give 0.
    std::set<unsigned> out;
    for (const auto& [description, value] : items) {
      if (description.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string rest = description.substr(prefix.size());
      // std::stoul throws when there is no number to read, hence the digit test first. It stops at
      // the first character that is not a digit, so "0 - Heads" gives 0. The cast is needed
      // because isdigit is undefined for negative char values.
      if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) out.insert(std::stoul(rest));
    }
    return out;
  }
  // The letters of the machine's logical drives, in order.
  std::string Letters() const {
    // A drive counts by its "Size" item alone, so callers that need "Free" have to look for it
    // themselves. Drives C, D and G give "CDG".
    std::string out;
    for (char l = 'A'; l <= 'Z'; ++l)
      if (has(std::string("Logical Drive ") + l + " - Size")) out += l;
    return out;
  }
};

struct Site {
  std::map<std::string, uint32_t> typeClass;  // typeOfType by description
  std::vector<Machine> machines;
};

// Generates a site of `machines` machines into a new folder and reads it back.
Site Generate(const std::string& dir, uint32_t machines, uint64_t seed) {
  Site site;
  std::unique_ptr<InventoryStore> store;
  Status s = InventoryStore::Create(dir, &store);
  if (s.ok()) s = GenerateSite(store.get(), machines, seed);
  std::vector<TypeRecord> types;
  std::vector<uint32_t> ids;
  if (s.ok()) s = store->AllTypes(&types);
  if (s.ok()) s = store->MachineIds(&ids);
  // This does not end the function. After a failure ids may be empty, and the caller then gets a
  // site without machines, which is why the tests assert the machine count before they rely on it.
  EXPECT_TRUE(s.ok()) << s.ToString();
  for (const TypeRecord& t : types) site.typeClass[t.description] = t.typeOfType;
  for (uint32_t id : ids) {
    MachineView view;
    EXPECT_TRUE(ReadMachine(store.get(), id, &view).ok());
    Machine m{id, {}};
    for (const auto& [description, value] : view.items) m.items[description] = value;
    site.machines.push_back(std::move(m));
  }
  return site;
}

// Every record of the three files, each file in the order of its key 0.
std::vector<std::string> Records(const std::string& dir) {
  // The result starts empty and stays so if the store can't be opened.
  std::vector<std::string> out;
  std::unique_ptr<InventoryStore> store;
  EXPECT_TRUE(InventoryStore::Open(dir, false, &store).ok());
  if (!store) return out;
  for (KeyedFile* f : {&store->machines(), &store->types(), &store->values()}) {
    int64_t count = 0;
    EXPECT_TRUE(f->Count(&count).ok());
    // The count goes before each file's records, so it marks where a file begins in the combined
    // list and makes files of different length compare unequal.
    out.push_back(std::to_string(count) + " records");
    KeyedFile::Position pos;
    std::string record;
    for (Status s = f->GetFirst(0, &pos, &record); s.ok(); s = f->GetNext(&pos, &record)) out.push_back(record);
  }
  return out;
}

class SiteGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  // The 200-machine site of seed 1 (what `ldinv generate DIR --machines 200` makes),
  // generated once for the suite.
  static const Site& Site200() {
    // The static is initialised once, by the first test that asks for it, and a failure inside
    // Generate is reported against that test. The folder is deleted when the lambda returns; that
    // does no harm, because Site holds copies and no reference to the store.
    static const Site site = [] {
      testing::TempDir dir;
      return Generate(dir.path(), 200, 1);
    }();
    return site;
  }
  testing::TempDir dir_;
};

TEST_F(SiteGeneratorTest, TheSeedAloneDecidesTheFiles) {
  // The first two runs share a seed and have to match; the third has another and has to differ.
  const uint64_t seeds[3] = {5, 5, 6};
  std::vector<std::string> records[3];
  for (int i = 0; i < 3; ++i) {
    const std::string dir = dir_.File("g" + std::to_string(i)) + "/";
    const Site site = Generate(dir, 25, seeds[i]);
    // Without this, two runs that both failed and left nothing could pass as equal.
    ASSERT_EQ(site.machines.size(), 25u);
    // Generate has closed its store by the time it returns, so Records opens the folder afresh and
    // compares what was written to disk.
    records[i] = Records(dir);
  }
  EXPECT_EQ(records[0], records[1]);
  EXPECT_NE(records[0], records[2]);
}

// TYPES.DAT as the DMI model's walks meet it: they stop at the first number or
// letter without a type.
TEST_F(SiteGeneratorTest, TypesLeaveTheGapsTheWalksStopAt) {
  const Site& site = Site200();
  const struct {
    const char* description;
    bool present;
  } cases[] = {
      {"LPT Ports - LPT1 Address", true},  {"LPT Ports - LPT2 Address", false},
      {"LPT Ports - LPT3 Address", true},  {"COM Ports - COM4 Address", true},
      {"Fixed Drive 0 - Heads", true},     {"Fixed Drive 2 - Heads", true},
      {"Floppy Drive 0 - Heads", true},    {"Floppy Drive 1 - Heads", true},
      {"CDROM Drive 0", true},             {"CDROM Drive 1", true},
      {"Logical Drive C - Size", true},    {"Logical Drive J - Size", true},
  };
  // A type counts as present if it is in the store's type list, whichever machine brought it in.
  // LPT2 is the one expected gap, between LPT1 and LPT3.
  for (const auto& c : cases) EXPECT_EQ(site.typeClass.count(c.description) != 0, c.present) << c.description;
}

// What holds on every machine of a site.
TEST_F(SiteGeneratorTest, EveryMachineIsReadableAsTheModelReadsIt) {
  const Site& site = Site200();
  ASSERT_EQ(site.machines.size(), 200u);
  // Both forms of a port address fit hex, "0x378" as well as "378", but lower-case digits do not.
  const std::regex decimal("[0-9]+"), hex("(0x)?[0-9A-F]+");
  // Used with regex_match, which needs the whole description to fit. "Floppy Drive 0 - Type" is
  // therefore not held to be a number, while "Floppy Drive 0 - Heads" is.
  const std::regex numeric(
      "(Fixed|Floppy) Drive [0-9]+ - (Heads|Cylinders|Sectors)|Fixed Drive [0-9]+ - Size|"
      "Logical Drive [C-Z] - (Size|Free)|Processor - Speed|Mouse - Buttons|"
      "Memory - (Conventional - Total|Conventional - Free|Extended - Total|XMS - Available)");
  const std::regex port("(LPT|COM) Ports - (LPT|COM)[0-9] Address");
  const struct {
    const char* what;
    std::function<bool(const Machine&)> holds;
  } invariants[] = {
      {"drives of each kind numbered 0, 1, ... with all their items",
       [](const Machine& m) {
         const struct {
           const char* prefix;
           std::vector<const char*> suffixes;
         } kinds[] = {{"Fixed Drive ", {" - Heads", " - Cylinders", " - Sectors", " - Size"}},
                      {"Floppy Drive ", {" - Heads", " - Cylinders", " - Sectors", " - Type"}},
                      {"CDROM Drive ", {""}}};
         for (const auto& k : kinds) {
           const std::set<unsigned> numbers = m.Numbers(k.prefix);
           // Numbers are distinct and start at 0 or above, so they run without a gap exactly when
           // the highest plus one equals how many there are. {0, 1, 2} gives 3 and 3; {0, 2} gives
           // 3 and 2 and fails. No drives at all is allowed, and the test for empty has to come
           // first because rbegin may not be read on an empty set.
           if (!numbers.empty() && *numbers.rbegin() + 1 != numbers.size()) return false;
           // Numbers accepts a drive on the strength of a single item, so here each one found must
           // have the full list. The empty suffix for CD-ROM drives stands for the item "CDROM
           // Drive 0" itself.
           for (unsigned n : numbers)
             for (const char* suffix : k.suffixes)
               if (!m.has(k.prefix + std::to_string(n) + suffix)) return false;
         }
         return true;
       }},
      {"no LPT2", [](const Machine& m) { return !m.has("LPT Ports - LPT2 Address"); }},
      {"numbers in decimal, port addresses in hex",
       [&](const Machine& m) {
         for (const auto& [description, value] : m.items) {
           if (std::regex_match(description, numeric) && !std::regex_match(value, decimal)) return false;
           if (std::regex_match(description, port) && !std::regex_match(value, hex)) return false;
         }
         return true;
       }},
      {"free space within the size",
       [](const Machine& m) {
         for (char l : m.Letters()) {
           const std::string drive = std::string("Logical Drive ") + l;
           // Letters has already shown that "Size" exists, and this test stops at a missing
           // "Free", so neither at() below can throw. Free space equal to the size passes.
           if (!m.has(drive + " - Free") ||
               std::stoull(m.items.at(drive + " - Free")) > std::stoull(m.items.at(drive + " - Size")))
             return false;
         }
         return true;
       }},
  };
  for (const auto& c : invariants)
    for (const Machine& m : site.machines) EXPECT_TRUE(c.holds(m)) << c.what << ": machine " << m.id;
}

// Every DMI group gets rows from a 200-machine site, and every variant the model
// distinguishes is met on some machine.
TEST_F(SiteGeneratorTest, EveryGroupAndEveryVariantOccurs) {
  const Site& site = Site200();
  const struct {
    const char* group;
    std::vector<const char*> items;
  } groups[] = {
      {"user", {"Full Name", "Login Name"}},
      {"processor", {"Processor - Type", "Processor - Speed", "Coprocessor - Math"}},
      {"memory",
       {"Memory - Conventional - Total", "Memory - Conventional - Free", "Memory - Extended - Total",
        "Memory - XMS - Available", "Memory - XMS - XMS Version"}},
      {"mouse", {"Mouse - Type", "Mouse - Interrupt Line", "Mouse - Buttons"}},
      {"keyboard", {"Keyboard - Type"}},
      {"BIOS", {"BIOS - Copyright String", "BIOS - ID Bytes", "BIOS - Date"}},
      {"parallel ports", {"LPT Ports - LPT1 Address", "LPT Ports - LPT3 Address"}},
      {"serial ports",
       {"COM Ports - COM1 Address", "COM Ports - COM2 Address", "COM Ports - COM3 Address",
        "COM Ports - COM4 Address"}},
      {"fixed drives", {"Fixed Drive 0 - Heads", "Fixed Drive 0 - Cylinders", "Fixed Drive 0 - Sectors",
                        "Fixed Drive 0 - Size"}},
      {"floppy drives", {"Floppy Drive 0 - Heads", "Floppy Drive 0 - Cylinders", "Floppy Drive 0 - Sectors",
                         "Floppy Drive 0 - Type"}},
      {"CD-ROM drives", {"CDROM Drive 0"}},
      {"logical drives", {"Logical Drive C - Size", "Logical Drive C - Free"}},
  };
  // Each item has to occur somewhere, but the items of a group need not be on the same machine.
  for (const auto& g : groups)
    for (const char* item : g.items) {
      bool found = false;
      for (const Machine& m : site.machines) found = found || m.has(item);
      EXPECT_TRUE(found) << g.group << ": no machine has " << item;
    }

  auto matches = [](const char* item, const char* pattern) {
    // The pattern is compiled once per table row and captured by value, so the returned function
    // can outlive this call. A machine without the item never matches, which is why the "no ..."
    // rows test for absence with their own lambdas.
    return [item, re = std::regex(pattern)](const Site&, const Machine& m) {
      return m.has(item) && std::regex_match(m.items.at(item), re);
    };
  };
  // The software types the DMI model shows as components.
  const std::string kKeptMifDmi = "MIF-DMI Servic-Software Co-Major Versi";
  auto shown = [&](const std::string& d) {
    // rfind with position 0 is a prefix test. "Driver - ATI Mach64" is refused while "DriveSpace"
    // passes, and "MIF-DMI" is refused anywhere in the text, as in "LANDesk MIF-DMI Agent", except
    // within the one kept type.
    return d.rfind("Driver", 0) != 0 && d.rfind("Cfg - ", 0) != 0 &&
           (d.find("MIF-DMI") == std::string::npos || d.find(kKeptMifDmi) != std::string::npos);
  };
  // An item of a class 9 type of the given kind, with a version that matches.
  auto software = [](std::function<bool(const std::string&)> kind, const char* version) {
    return [kind, re = std::regex(version)](const Site& s, const Machine& m) {
      for (const auto& [d, v] : m.items) {
        const auto t = s.typeClass.find(d);
        // The class test keeps other items out: a "Processor - Speed" of "66" would otherwise pass
        // as software whose version has no dot. Kind and version have to fit the same item, not
        // two items of one machine.
        if (t != s.typeClass.end() && t->second == kSoftwareTypeClass && kind(d) && std::regex_match(v, re))
          return true;
      }
      return false;
    };
  };
  auto begins = [](const char* prefix) {
    return [prefix](const std::string& d) { return d.rfind(prefix, 0) == 0; };
  };
  // Some patterns refuse by lookahead. For the processor of no family, "Pentium II" fails at the
  // first lookahead and "80286" at the second, while "NEC V20" passes. The two BIOS date forms
  // with a short year differ in the digits of month and day: "05/16/95" against "1/2/95".
  const struct {
    const char* what;
    std::function<bool(const Site&, const Machine&)> on;
  } variants[] = {
      {"a Pentium", matches("Processor - Type", "Pentium.*")},
      {"a 486", matches("Processor - Type", ".*486.*")},
      {"a 386", matches("Processor - Type", ".*386.*")},
      {"a 286", matches("Processor - Type", ".*286.*")},
      {"an 8086 or 8088", matches("Processor - Type", ".*808[68].*")},
      {"a processor of no family above (no \"86\")", matches("Processor - Type", "(?!Pentium)((?!86).)+")},
      {"a mouse interrupt with a number", matches("Mouse - Interrupt Line", ".*[0-9].*")},
      {"a mouse interrupt without one", matches("Mouse - Interrupt Line", "[^0-9]*")},
      {"a BIOS date mm/dd/yy", matches("BIOS - Date", "[0-9]{2}/[0-9]{2}/[0-9]{2}")},
      {"a BIOS date m/d/yy", matches("BIOS - Date", "[0-9]/[0-9]/[0-9]{2}")},
      {"a BIOS date mm/dd/yyyy", matches("BIOS - Date", "[0-9]{2}/[0-9]{2}/[0-9]{4}")},
      {"a port address 0x...", matches("COM Ports - COM1 Address", "0x.*")},
      {"a port address without 0x", matches("COM Ports - COM1 Address", "[0-9A-F]+")},
      {"LPT3", matches("LPT Ports - LPT3 Address", ".+")},
      {"COM2 without COM1",
       [](const Site&, const Machine& m) {
         return m.has("COM Ports - COM2 Address") && !m.has("COM Ports - COM1 Address");
       }},
      {"several fixed drives", [](const Site&, const Machine& m) { return m.has("Fixed Drive 2 - Heads"); }},
      {"several floppy drives", [](const Site&, const Machine& m) { return m.has("Floppy Drive 1 - Heads"); }},
      {"several CD-ROM drives", [](const Site&, const Machine& m) { return m.has("CDROM Drive 1"); }},
      {"no floppy drive", [](const Site&, const Machine& m) { return !m.has("Floppy Drive 0 - Heads"); }},
      {"no CD-ROM drive", [](const Site&, const Machine& m) { return !m.has("CDROM Drive 0"); }},
      {"a 1.44 MB floppy", matches("Floppy Drive 0 - Type", ".*1\\.44.*")},
      {"a 2.88 MB floppy", matches("Floppy Drive 0 - Type", ".*2\\.88.*")},
      {"a floppy of neither size", matches("Floppy Drive 0 - Type", "((?!1\\.44|2\\.88).)+")},
      {"logical drive C only", [](const Site&, const Machine& m) { return m.Letters() == "C"; }},
      {"logical drives with a gap", [](const Site&, const Machine& m) {
         const std::string l = m.Letters();
         // Letters come in ascending order, so the span from first to last equals the count only
         // without a gap. "CDG" spans 5 letters but has 3, so it qualifies; "CDE" spans 3 and has
         // 3, so it does not.
         return l.size() > 1 && l.back() - l.front() + 1 != static_cast<int>(l.size());
       }},
      {"logical drive J", [](const Site&, const Machine& m) { return m.has("Logical Drive J - Size"); }},
      {"software shown, version major.minor", software(shown, "[0-9]+\\.[0-9]+")},
      {"software shown, version without \".\"", software(shown, "[^.]+")},
      {"a \"Drive\" type that is not \"Driver\"",
       software([&](const std::string& d) { return shown(d) && d.rfind("Drive", 0) == 0; }, ".*")},
      {"the \"MIF-DMI\" type shown", software([&](const std::string& d) { return d == kKeptMifDmi; }, ".*")},
      {"a \"Driver\" type", software(begins("Driver"), ".*")},
      {"a \"Cfg - \" type", software(begins("Cfg - "), ".*")},
      {"a \"MIF-DMI\" type left out",
       software([&](const std::string& d) { return !shown(d) && d.find("MIF-DMI") != std::string::npos; }, ".*")},
      {"no \"Login Name\"", [](const Site&, const Machine& m) { return !m.has("Login Name"); }},
      {"no mouse", [](const Site&, const Machine& m) { return !m.has("Mouse - Type"); }},
      {"no \"BIOS - Date\"", [](const Site&, const Machine& m) { return !m.has("BIOS - Date"); }},
      {"no XMS", [](const Site&, const Machine& m) { return !m.has("Memory - XMS - Available"); }},
  };
  // The seed is fixed, so the outcome is the same on each run. The generator takes all its draws
  // from one sequence, so adding or removing a draw there shifts the later ones and can make a
  // rare variant disappear from these 200 machines.
  for (const auto& v : variants) {
    bool found = false;
    for (const Machine& m : site.machines) found = found || v.on(site, m);
    EXPECT_TRUE(found) << "no machine with " << v.what;
  }
}

}  // namespace
}  // namespace orv::recordmgr
