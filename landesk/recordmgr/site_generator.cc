#include "landesk/recordmgr/site_generator.h"

#include <cstdio>
#include <string>
#include <vector>

namespace orv::recordmgr {

namespace {

// splitmix64: the same numbers for the same seed on every host.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below(static_cast<uint32_t>(v.size()))];
  }

 private:
  uint64_t state_;
};

struct Processor {
  const char* type;
  std::vector<uint32_t> speeds;
  const char* coprocessor;
};

struct Software {
  const char* description;
  std::vector<const char*> versions;
  uint32_t percent;  // how many machines have it
};

const std::vector<std::string> kFirstNames = {"Jane", "John", "Maria", "Peter", "Anna", "Paul", "Linda", "Mark",
                                              "Susan", "David", "Karen", "Tom", "Helen", "Frank", "Ruth", "Eric"};
const std::vector<std::string> kLastNames = {"Roe", "Doe", "Smith", "Jones", "Miller", "Brown", "Novak", "Weber",
                                             "Garcia", "Lee", "Wilson", "Moore", "Taylor", "Clark", "Young", "King"};
const std::vector<std::string> kServers = {"FS1/SYS", "FS2/SYS", "HQ-NW4/SYS", "SALES/VOL1"};

const std::vector<Processor>& Processors() {
  static const std::vector<Processor> kList = {
      {"Pentium", {75, 90, 100, 120, 133, 166, 200}, "Integrated"},
      {"Pentium Pro", {150, 180, 200}, "Integrated"},
      {"Pentium II", {233, 266, 300}, "Integrated"},
      {"486DX2", {50, 66}, "Integrated"},
      {"486DX4", {75, 100}, "Integrated"},
      {"486SX", {25, 33}, "None"},
      {"386DX", {25, 33, 40}, "80387"},
  };
  return kList;
}

const std::vector<Software>& SoftwareCatalogue() {
  static const std::vector<Software> kList = {
      {"Microsoft Word", {"6.0", "7.0", "97.0"}, 70},
      {"Microsoft Excel", {"5.0", "7.0", "97.0"}, 60},
      {"Microsoft PowerPoint", {"4.0", "7.0"}, 35},
      {"Microsoft Access", {"2.0", "7.0"}, 20},
      {"Lotus Notes", {"4.5", "4.6"}, 40},
      {"Lotus 1-2-3", {"5.0", "97.0"}, 15},
      {"WordPerfect", {"6.1", "7.0"}, 25},
      {"Netscape Navigator", {"3.01", "4.04"}, 55},
      {"Microsoft Internet Explorer", {"3.02", "4.01"}, 45},
      {"Windows", {"3.11", "4.0"}, 95},
      {"McAfee VirusScan", {"3.1", "4.0"}, 65},
      {"PKZIP", {"2.04"}, 50},
      {"Norton Utilities", {"8.0", "2.0"}, 20},
      {"Adobe Acrobat Reader", {"3.0", "3.01"}, 40},
      {"LANDesk Client", {"3.1"}, 90},
      {"Novell NetWare Client", {"2.12", "4.11"}, 60},
      {"Procomm Plus", {"2.11"}, 10},
      {"CorelDRAW", {"6.0", "7.0"}, 8},
      // Types the DMI model leaves out of its software rows.
      {"Driver - ATI Mach64", {"2.3"}, 20},
      {"Cfg - AUTOEXEC.BAT", {"1.0"}, 80},
      {"MIF-DMI Servic-Software Co-Major Versi", {"1.1"}, 30},
      {"MIF-DMI Component Instrumentation", {"1.0"}, 30},
      // No "." in the version text: the DMI model drops the row for such a machine.
      {"Solitaire", {"Deluxe"}, 30},
  };
  return kList;
}

std::string Format(const char* pattern, unsigned n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, n);
  return buf;
}

std::string Format(const char* pattern, const char* s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, s);
  return buf;
}

Status GenerateMachine(InventoryStore* store, Random* rnd, uint32_t id) {
  Status s;
  auto item = [&](const std::string& description, const std::string& value) {
    if (s.ok()) s = store->AddItem(id, description, value);
  };
  auto num = [](uint64_t n) { return std::to_string(n); };

  if (s.ok()) {
    s = store->AddAddress(id, "10." + num(1 + (id >> 16)) + "." + num((id >> 8) & 0xff) + "." + num(id & 0xff));
  }
  std::string first = rnd->Pick(kFirstNames), last = rnd->Pick(kLastNames);
  item("Full Name", first + " " + last);
  item("Login Name", first.substr(0, 1) + last + num(id % 100));
  item("LAN - Server Connection 1", rnd->Pick(kServers));

  const Processor& p = rnd->Pick(Processors());
  item("Processor - Type", p.type);
  item("Processor - Speed", num(rnd->Pick(p.speeds)));
  item("Coprocessor - Math", p.coprocessor);

  uint32_t extended = 1024u * (4u << rnd->Below(5)) - 1024;  // 3 to 63 MB, in KB
  item("Memory - Conventional - Total", "640");
  item("Memory - Conventional - Free", num(520 + rnd->Below(100)));
  item("Memory - Extended - Total", num(extended));
  item("Memory - XMS - Available", num(extended / 2 + rnd->Below(extended / 2)));
  item("Memory - XMS - XMS Version", rnd->Chance(80) ? "3.0" : "2.0");

  static const std::vector<std::string> kMice = {"PS/2 Mouse", "Serial Mouse", "Bus Mouse"};
  static const std::vector<std::string> kIrqs = {"IRQ 12", "IRQ 4", "IRQ 3", "Interrupt 5"};
  item("Mouse - Type", rnd->Pick(kMice));
  item("Mouse - Interrupt Line", rnd->Pick(kIrqs));
  item("Mouse - Buttons", rnd->Chance(70) ? "2" : "3");
  item("Keyboard - Type", rnd->Chance(85) ? "Enhanced 101/102-Key" : "Natural 104-Key");

  static const std::vector<std::string> kBios = {"Copyright 1985-1996 Award Software Inc.",
                                                 "(C)1985-1997 American Megatrends Inc.", "Phoenix BIOS 4.0 Rel 6.0",
                                                 "Copyright IBM Corp. 1981, 1996"};
  item("BIOS - Copyright String", rnd->Pick(kBios));
  item("BIOS - ID Bytes", rnd->Chance(50) ? "FC 01 00" : "FC 81 01");
  char date[16];
  std::snprintf(date, sizeof date, "%02u/%02u/%02u", 1 + rnd->Below(12), 1 + rnd->Below(28), 94 + rnd->Below(5));
  item("BIOS - Date", date);

  // Ports.
  item("LPT Ports - LPT1 Address", "0x378");
  if (rnd->Chance(15)) item("LPT Ports - LPT2 Address", "0x278");
  item("COM Ports - COM1 Address", "0x3F8");
  if (rnd->Chance(70)) item("COM Ports - COM2 Address", "0x2F8");

  // Drives.
  unsigned fixed = rnd->Chance(20) ? 2 : 1;
  for (unsigned n = 1; n <= fixed; ++n) {
    static const std::vector<uint32_t> kSizes = {540, 850, 1080, 1620, 2100, 3200, 4300};
    uint32_t mb = rnd->Pick(kSizes);
    item(Format("Fixed Drive %d - Cylinders", n), num(mb * 2));
    item(Format("Fixed Drive %d - Sectors", n), "63");
    item(Format("Fixed Drive %d - Heads", n), "16");
    item(Format("Fixed Drive %d - Size", n), num(mb));
  }
  unsigned floppies = rnd->Chance(25) ? 2 : 1;
  for (unsigned n = 1; n <= floppies; ++n) {
    bool big = rnd->Chance(10);
    item(Format("Floppy Drive %d - Cylinders", n), "80");
    item(Format("Floppy Drive %d - Sectors", n), big ? "36" : "18");
    item(Format("Floppy Drive %d - Heads", n), "2");
    item(Format("Floppy Drive %d - Type", n), big ? "2.88 MB 3.5\"" : "1.44 MB 3.5\"");
  }
  if (rnd->Chance(60)) item(Format("CDROM Drive %d", 1u), "Present");
  static const char* const kLetters[] = {"C", "D", "E"};
  unsigned logical = 1 + (fixed == 2 ? 1 : 0) + (rnd->Chance(20) ? 1 : 0);
  for (unsigned i = 0; i < logical; ++i) {
    uint32_t size = 200 + rnd->Below(2000);
    item(Format("Logical Drive %s - Size", kLetters[i]), num(size));
    item(Format("Logical Drive %s - Free", kLetters[i]), num(rnd->Below(size)));
  }

  // Software.
  for (const Software& sw : SoftwareCatalogue()) {
    if (!rnd->Chance(sw.percent)) continue;
    item(sw.description, rnd->Pick(sw.versions));
  }

  // Attributes 3 and 4 (the scan counters the DMI model watches).
  if (s.ok()) s = store->AddAttribute(id, 3, num(1 + rnd->Below(50)));
  if (s.ok()) s = store->AddAttribute(id, 4, num(rnd->Below(10)));
  return s;
}

}  // namespace

Status GenerateSite(InventoryStore* store, uint32_t machines, uint64_t seed) {
  Status s = store->Begin();
  if (!s.ok()) return s;
  // Software types first, with their class, so that they are not made as class 0.
  for (const Software& sw : SoftwareCatalogue()) {
    uint32_t typeID;
    if (s.ok()) s = store->TypeIdFor(sw.description, kSoftwareTypeClass, &typeID);
  }
  Random rnd(seed);
  for (uint32_t id = 1; s.ok() && id <= machines; ++id) s = GenerateMachine(store, &rnd, id);
  if (!s.ok()) {
    // The generation's own failure is the answer. Nothing of it is committed
    // even when the rollback fails: a transaction left open is dropped when the
    // files close.
    store->Rollback().IgnoreError();
    return s;
  }
  return store->Commit();
}

}  // namespace orv::recordmgr
