#include "landesk/recordmgr/site_generator.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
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
  // An index drawn by the weights (which must not all be 0).
  uint32_t Weighted(const std::vector<uint32_t>& weights) {
    uint32_t total = 0;
    for (uint32_t w : weights) total += w;
    uint32_t r = Below(total);
    uint32_t i = 0;
    while (r >= weights[i]) r -= weights[i++];
    return i;
  }
  // An entry drawn by a weight member of each entry.
  template <typename T>
  const T& Weighted(const std::vector<T>& entries, uint32_t T::*weight) {
    uint32_t total = 0;
    for (const T& e : entries) total += e.*weight;
    uint32_t r = Below(total);
    size_t i = 0;
    while (r >= entries[i].*weight) r -= entries[i++].*weight;
    return entries[i];
  }

 private:
  uint64_t state_;
};

// A processor family with the speeds (MHz), coprocessor and memory sizes (MB,
// 0: no extended memory) its machines have; `percent` of the site has it.
struct Processor {
  const char* type;
  std::vector<uint32_t> speeds;
  const char* coprocessor;
  std::vector<uint32_t> memoryMB;
  uint32_t percent;
};

struct Software {
  const char* description;
  std::vector<const char*> versions;
  uint32_t percent;  // how many machines have it
};

struct Mouse {
  const char* type;
  std::vector<std::string> interrupts;
};

struct Floppy {
  const char* type;
  const char* cylinders;
  const char* sectors;
  uint32_t percent;
};

const std::vector<std::string> kFirstNames = {"Jane", "John", "Maria", "Peter", "Anna", "Paul", "Linda", "Mark",
                                              "Susan", "David", "Karen", "Tom", "Helen", "Frank", "Ruth", "Eric"};
const std::vector<std::string> kLastNames = {"Roe", "Doe", "Smith", "Jones", "Miller", "Brown", "Novak", "Weber",
                                             "Garcia", "Lee", "Wilson", "Moore", "Taylor", "Clark", "Young", "King"};
const std::vector<std::string> kServers = {"FS1/SYS", "FS2/SYS", "HQ-NW4/SYS", "SALES/VOL1"};

// Every family the DMI model distinguishes: Pentium, 486, 386, 286, 8086/8088 and
// a processor whose name has no "86" at all; the percents add up to 100.
const std::vector<Processor>& Processors() {
  static const std::vector<Processor> kList = {
      {"Pentium", {75, 90, 100, 120, 133, 166, 200}, "Integrated", {16, 32, 64}, 20},
      {"Pentium MMX", {166, 200, 233}, "Integrated", {32, 64}, 7},
      {"Pentium Pro", {150, 180, 200}, "Integrated", {64, 128}, 6},
      {"Pentium II", {233, 266, 300}, "Integrated", {64, 128}, 8},
      {"486DX2", {50, 66}, "Integrated", {8, 16, 32}, 14},
      {"486DX4", {75, 100}, "Integrated", {8, 16, 32}, 8},
      {"80486DX", {33, 50}, "Integrated", {8, 16}, 5},
      {"486SX", {25, 33}, "None", {4, 8}, 6},
      {"386DX", {25, 33, 40}, "80387", {4, 8}, 6},
      {"386SX", {16, 20, 25}, "None", {2, 4}, 5},
      {"80286", {12, 16, 20}, "80287", {1, 2}, 5},
      {"8086", {8, 10}, "None", {0}, 3},
      {"8088", {5, 8}, "None", {0}, 4},
      {"NEC V20", {8, 10}, "None", {0}, 3},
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
      // Begins with "Drive" but not "Driver": a software row like any other.
      {"DriveSpace", {"2.0", "3.0"}, 15},
      // The one "MIF-DMI" type the DMI model keeps.
      {"MIF-DMI Servic-Software Co-Major Versi", {"1.1"}, 30},
      // Types the DMI model leaves out of its software rows.
      {"Driver - ATI Mach64", {"2.3"}, 20},
      {"Cfg - AUTOEXEC.BAT", {"1.0"}, 80},
      {"MIF-DMI Component Instrumentation", {"1.0"}, 30},
      {"LANDesk MIF-DMI Agent", {"1.0"}, 25},
      // No "." in some or all version texts: the DMI model drops the row for such a machine.
      {"Microsoft Office", {"4.3", "95", "97"}, 30},
      {"Solitaire", {"Deluxe"}, 30},
  };
  return kList;
}

const std::vector<Mouse>& Mice() {
  static const std::vector<Mouse> kList = {
      {"PS/2 Mouse", {"IRQ 12"}},
      {"Serial Mouse", {"IRQ 4", "IRQ 3"}},
      {"Bus Mouse", {"Interrupt 5", "IRQ 2"}},
  };
  return kList;
}

// "Floppy Drive n - Type" texts: the DMI model sizes a drive by "1.44" or "2.88"
// in it and leaves the size out for the 5.25" drives.
const std::vector<Floppy>& Floppies() {
  static const std::vector<Floppy> kList = {
      {"1.44 MB 3.5\"", "80", "18", 78},
      {"2.88 MB 3.5\"", "80", "36", 6},
      {"1.2 MB 5.25\"", "80", "15", 12},
      {"360 KB 5.25\"", "40", "9", 4},
  };
  return kList;
}

// How many machines have 1, 2, 3 fixed drives and 0, 1, 2 floppy and CD-ROM
// drives, in percent (some XT machines have no fixed drive).
const std::vector<uint32_t> kFixedDriveCounts = {72, 20, 8};
const std::vector<uint32_t> kFloppyDriveCounts = {12, 63, 25};
const std::vector<uint32_t> kCdromDriveCounts = {35, 55, 10};

// Logical drives after C: the percent of machines (with a fixed drive) that have
// each letter. Letters are drawn one by one, so a machine may have C, D and G.
const std::vector<std::pair<const char*, uint32_t>> kMoreLetters = {
    {"D", 45}, {"E", 25}, {"F", 12}, {"G", 10}, {"H", 6}, {"I", 5}, {"J", 4}};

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

// A port address in one of the two forms inventories hold: "0x378" or "378".
std::string PortAddress(Random* rnd, unsigned address) {
  return Format(rnd->Chance(70) ? "0x%03X" : "%03X", address);
}

// "BIOS - Date": mostly "05/16/95"; also "1/2/95" and "05/16/1995".
std::string BiosDate(Random* rnd) {
  char date[16];
  const uint32_t form = rnd->Below(100);
  if (form < 84) {
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", 1 + rnd->Below(12), 1 + rnd->Below(28), 89 + rnd->Below(10));
  } else if (form < 92) {
    std::snprintf(date, sizeof date, "%u/%u/%02u", 1 + rnd->Below(9), 1 + rnd->Below(9), 89 + rnd->Below(10));
  } else {
    std::snprintf(date, sizeof date, "%02u/%02u/%04u", 1 + rnd->Below(12), 1 + rnd->Below(28),
                  1995 + rnd->Below(5));
  }
  return date;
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
  // A few machines lack one item or another altogether: no one logged on, a
  // keyboard or BIOS the inventory agent could not read.
  std::string first = rnd->Pick(kFirstNames), last = rnd->Pick(kLastNames);
  if (rnd->Chance(97)) item("Full Name", first + " " + last);
  if (rnd->Chance(94)) item("Login Name", first.substr(0, 1) + last + num(id % 100));
  item("LAN - Server Connection 1", rnd->Pick(kServers));

  const Processor& p = rnd->Weighted(Processors(), &Processor::percent);
  item("Processor - Type", p.type);
  if (rnd->Chance(97)) item("Processor - Speed", num(rnd->Pick(p.speeds)));
  if (rnd->Chance(96)) item("Coprocessor - Math", p.coprocessor);
  const bool xt = p.memoryMB.front() == 0;  // no extended memory, some without a hard disk

  const uint32_t memoryMB = rnd->Pick(p.memoryMB);
  const uint32_t extended = memoryMB == 0 ? 0 : 1024 * (memoryMB - 1);  // KB above the first MB
  const uint32_t conventional = rnd->Chance(95) ? 640 : 512;
  item("Memory - Conventional - Total", num(conventional));
  item("Memory - Conventional - Free", num(conventional - 60 - rnd->Below(160)));
  item("Memory - Extended - Total", num(extended));
  if (extended > 0 && rnd->Chance(95)) {  // an XMS driver loaded
    item("Memory - XMS - Available", num(extended / 2 + rnd->Below(extended / 2)));
    item("Memory - XMS - XMS Version", rnd->Chance(80) ? "3.0" : "2.0");
  }

  if (rnd->Chance(92)) {
    const Mouse& mouse = rnd->Pick(Mice());
    static const std::vector<std::string> kUnknownInterrupt = {"Unknown", "None"};
    item("Mouse - Type", mouse.type);
    item("Mouse - Interrupt Line", rnd->Pick(rnd->Chance(8) ? kUnknownInterrupt : mouse.interrupts));
    item("Mouse - Buttons", rnd->Chance(70) ? "2" : "3");
  }
  if (rnd->Chance(97)) {
    static const std::vector<std::string> kKeyboards = {"Enhanced 101/102-Key", "Enhanced 101/102-Key",
                                                        "Enhanced 101/102-Key", "Natural 104-Key"};
    item("Keyboard - Type", xt ? "84-Key XT" : rnd->Pick(kKeyboards));
  }

  static const std::vector<std::string> kBios = {"Copyright 1985-1996 Award Software Inc.",
                                                 "(C)1985-1997 American Megatrends Inc.", "Phoenix BIOS 4.0 Rel 6.0",
                                                 "Copyright IBM Corp. 1981, 1996"};
  if (rnd->Chance(98)) item("BIOS - Copyright String", rnd->Pick(kBios));
  if (rnd->Chance(90)) item("BIOS - ID Bytes", rnd->Chance(50) ? "FC 01 00" : "FC 81 01");
  if (rnd->Chance(97)) item("BIOS - Date", BiosDate(rnd));

  // Ports. LPT2 never appears (so the DMI model, which stops at the first port
  // number without a type, shows one parallel port even on machines with LPT3);
  // a machine without COM1 has COM2.
  if (rnd->Chance(92)) item("LPT Ports - LPT1 Address", PortAddress(rnd, rnd->Chance(85) ? 0x378 : 0x3BC));
  if (rnd->Chance(6)) item("LPT Ports - LPT3 Address", PortAddress(rnd, 0x278));
  const bool com1 = rnd->Chance(88);
  if (com1) item("COM Ports - COM1 Address", PortAddress(rnd, 0x3F8));
  if (!com1 || rnd->Chance(65)) item("COM Ports - COM2 Address", PortAddress(rnd, 0x2F8));
  if (rnd->Chance(8)) item("COM Ports - COM3 Address", PortAddress(rnd, 0x3E8));
  if (rnd->Chance(4)) item("COM Ports - COM4 Address", PortAddress(rnd, 0x2E8));

  // Drives, numbered from 0 on each machine as the DMI model walks them.
  const unsigned fixed = xt && rnd->Chance(50) ? 0 : 1 + rnd->Weighted(kFixedDriveCounts);
  uint32_t firstMB = 0;
  for (unsigned n = 0; n < fixed; ++n) {
    static const std::vector<uint32_t> kSizes = {40, 120, 210, 540, 850, 1080, 1620, 2100, 3200, 4300};
    const uint32_t mb = xt ? 10 * (1 + rnd->Below(3)) : rnd->Pick(kSizes);
    if (n == 0) firstMB = mb;
    // BIOS geometry: 17 sectors and 4 heads on an XT disk; otherwise 63 sectors and
    // the fewest heads that keep the cylinders at 1024 at most.
    const uint64_t sectors = xt ? 17 : 63;
    uint32_t heads = xt ? 4 : 16;
    while (heads < 255 && mb * 2048ull / (heads * sectors) > 1024) heads = heads == 128 ? 255 : heads * 2;
    const uint64_t cylinders = std::min<uint64_t>(1024, mb * 2048ull / (heads * sectors));
    item(Format("Fixed Drive %u - Cylinders", n), num(cylinders));
    item(Format("Fixed Drive %u - Sectors", n), num(sectors));
    item(Format("Fixed Drive %u - Heads", n), num(heads));
    item(Format("Fixed Drive %u - Size", n), num(mb));
  }
  const unsigned floppies = rnd->Weighted(kFloppyDriveCounts);
  for (unsigned n = 0; n < floppies; ++n) {
    const Floppy& f = rnd->Weighted(Floppies(), &Floppy::percent);
    item(Format("Floppy Drive %u - Cylinders", n), f.cylinders);
    item(Format("Floppy Drive %u - Sectors", n), f.sectors);
    item(Format("Floppy Drive %u - Heads", n), "2");
    item(Format("Floppy Drive %u - Type", n), f.type);
  }
  const unsigned cdroms = xt ? 0 : rnd->Weighted(kCdromDriveCounts);
  static const std::vector<std::string> kCdroms = {"Present", "MSCDEX 2.23", "MSCDEX 2.25"};
  for (unsigned n = 0; n < cdroms; ++n) item(Format("CDROM Drive %u", n), rnd->Pick(kCdroms));

  // Logical drives in MB (the DMI model reports them in KB): C on every machine
  // with a fixed drive (the first drive, up to 2 GB), other letters up to J (20 MB
  // to 2 GB).
  auto logical = [&](const char* letter, uint32_t sizeMB) {
    item(Format("Logical Drive %s - Size", letter), num(sizeMB));
    item(Format("Logical Drive %s - Free", letter), num(rnd->Below(sizeMB)));
  };
  if (fixed > 0) {
    logical("C", std::min(firstMB, 2047u));
    for (const auto& [letter, percent] : kMoreLetters)
      if (rnd->Chance(percent)) logical(letter, 20 + rnd->Below(2028));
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
