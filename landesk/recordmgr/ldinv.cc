// ldinv: builds and reads the inventory files MACHINES.DAT, TYPES.DAT and
// VALUES.DAT of the record manager stand-in.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "landesk/recordmgr/inventory_files.h"
#include "landesk/recordmgr/inventory_json.h"
#include "landesk/recordmgr/site_generator.h"
#include "platform/env.h"

namespace {

using orv::Status;
using namespace orv::recordmgr;

const char kUsage[] =
    "usage: ldinv COMMAND DIR [options]\n"
    "\n"
    "Builds and reads the inventory files MACHINES.DAT, TYPES.DAT and VALUES.DAT in DIR.\n"
    "\n"
    "  ldinv create DIR                        create the three files, empty (they must not exist)\n"
    "  ldinv import DIR FILE.json              add the machines and types of FILE.json (files made when missing)\n"
    "  ldinv generate DIR --machines N [--seed S]\n"
    "                                          create the files with a made-up site of N machines (seed S, 1)\n"
    "  ldinv dump DIR [--json]                 print every machine and type (--json: the import format)\n"
    "  ldinv get DIR --address A [--item DESCRIPTION]\n"
    "  ldinv get DIR --machine ID [--item DESCRIPTION]\n"
    "                                          print one machine, or one item's value\n"
    "  ldinv --help                            this text\n"
    "\n"
    "Import format:\n"
    "  {\"machines\": [{\"machineID\": 7, \"address\": \"10.1.0.7\",\n"
    "                 \"items\": {\"Full Name\": \"Jane Roe\"}, \"attributes\": {\"3\": \"12\"}}],\n"
    "   \"types\": [{\"typeID\": 42, \"typeOfType\": 9, \"description\": \"Lotus Notes\"}]}\n";

// Exit codes: 1 for a failed operation, 2 from Usage for a wrong command line, 0 for success or
// help.
int Fail(const std::string& message) {
  std::fprintf(stderr, "ldinv: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "ldinv: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// Takes decimal digits only: no sign, no spaces, not empty. Twenty characters are enough for the
// largest 64-bit number, 18446744073709551615. On failure *out is left as it was.
bool ParseU64(const std::string& s, uint64_t max, uint64_t* out) {
  if (s.empty() || s.size() > 20) return false;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so n * 10 + d can neither pass max nor wrap. With max 4294967295
    // and n 429496729, the digit 5 passes, since (max - 5) / 10 is 429496729; the digit 6 gives
    // 429496728 and is refused. max must be at least 9, or max - d could wrap.
    if (n > (max - d) / 10) return false;
    n = n * 10 + d;
  }
  *out = n;
  return true;
}

// Options after DIR: "--name value" pairs and bare flags.
struct Options {
  std::vector<std::string> positional;
  // Kept as text and parsed by the command that uses them; empty means not given.
  std::string machines, seed, address, machine, item;
  bool json = false;
};

// Options and positional arguments may be mixed in any order, and a repeated option keeps its last
// value. Options are not matched to the command here, so create also accepts --seed and ignores
// it.
bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* value = nullptr;
    if (a == "--json") {
      o->json = true;
      continue;
    } else if (a == "--machines") {
      value = &o->machines;
    } else if (a == "--seed") {
      value = &o->seed;
    } else if (a == "--address") {
      value = &o->address;
    } else if (a == "--machine") {
      value = &o->machine;
    } else if (a == "--item") {
      value = &o->item;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option " + a;
      return false;
    } else {
      o->positional.push_back(a);
      continue;
    }
    // The next argument is taken as the value whatever it looks like: "--item --json" sets item to
    // "--json" and leaves json false.
    if (i + 1 >= args.size()) {
      *error = a + " needs a value";
      return false;
    }
    *value = args[++i];
  }
  return true;
}

// The text is printed only when s is ok, so partial output of a failed read is never shown.
int Print(const Status& s, const std::string& text) {
  if (!s.ok()) return Fail(s.ToString());
  std::fputs(text.c_str(), stdout);
  return 0;
}

int Create(const std::string& dir) {
  std::unique_ptr<InventoryStore> store;
  Status s = InventoryStore::Create(dir, &store);
  if (!s.ok()) return Fail(s.ToString());
  return 0;
}

int Import(const std::string& dir, const std::string& file) {
  std::string text;
  // Read before the store is opened, so an unreadable FILE.json leaves DIR untouched.
  Status s = orv::platform::Env::Current()->ReadFileToString(file, &text);
  if (!s.ok()) return Fail("cannot read " + file + ": " + s.ToString());
  std::unique_ptr<InventoryStore> store;
  s = InventoryStore::Open(dir, true, &store);
  if (s.ok()) s = ImportJson(store.get(), text);
  if (!s.ok()) return Fail(file + ": " + s.ToString());
  return 0;
}

int Generate(const std::string& dir, const Options& o) {
  uint64_t machines = 0, seed = 1;
  // Both numbers are checked before Create, so a bad number leaves no files behind. 0xffffffff is
  // the largest count that survives the cast to uint32_t below.
  if (o.machines.empty() || !ParseU64(o.machines, 0xffffffffu, &machines)) {
    return Usage("generate needs --machines N (a number)");
  }
  if (!o.seed.empty() && !ParseU64(o.seed, UINT64_MAX, &seed)) return Usage("--seed must be a number");
  std::unique_ptr<InventoryStore> store;
  Status s = InventoryStore::Create(dir, &store);
  if (s.ok()) s = GenerateSite(store.get(), static_cast<uint32_t>(machines), seed);
  if (!s.ok()) return Fail(s.ToString());
  return 0;
}

int Dump(const std::string& dir, const Options& o) {
  std::unique_ptr<InventoryStore> store;
  Status s = InventoryStore::Open(dir, false, &store);
  std::string text;
  if (s.ok()) s = o.json ? DumpJson(store.get(), &text) : DumpText(store.get(), &text);
  return Print(s, text);
}

int Get(const std::string& dir, const Options& o) {
  // True when both are given or neither is: exactly one must select the machine.
  if (o.address.empty() == o.machine.empty()) return Usage("get needs --address A or --machine ID");
  std::unique_ptr<InventoryStore> store;
  Status s = InventoryStore::Open(dir, false, &store);
  if (!s.ok()) return Fail(s.ToString());
  uint32_t id = 0;
  if (!o.address.empty()) {
    s = store->MachineForAddress(o.address, &id);
    if (!s.ok()) return Fail(s.ToString());
  } else {
    uint64_t n = 0;
    if (!ParseU64(o.machine, 0xffffffffu, &n)) return Usage("--machine must be a number");
    id = static_cast<uint32_t>(n);
  }
  MachineView m;
  s = ReadMachine(store.get(), id, &m);
  if (!s.ok()) return Fail(s.ToString());
  if (o.item.empty()) return Print(s, MachineText(m));
  for (const auto& [d, v] : m.items) {
    if (d == o.item) return Print(s, v + "\n");
  }
  // Reached only when no item matched: the address lies in its own field of the view, yet can be
  // asked for by description like an item. With an empty address the command fails as for an
  // unknown item.
  if (o.item == kAddressTypeDescription && !m.address.empty()) return Print(s, m.address + "\n");
  return Fail("machine " + std::to_string(id) + " has no item \"" + o.item + "\"");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    // Looked for in every argument before anything is parsed, so help wins over a faulty command
    // line, even where --help stands as an option's value.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  if (args.empty()) return Usage("no command");
  std::string command = args[0];
  Options o;
  std::string error;
  if (!ParseOptions(std::vector<std::string>(args.begin() + 1, args.end()), &o, &error)) return Usage(error);
  // The command's name is checked last, so an unknown command without DIR hears about the
  // directory first.
  if (o.positional.empty()) return Usage(command + " needs a directory");
  const std::string& dir = o.positional[0];
  size_t wanted = command == "import" ? 2 : 1;
  if (o.positional.size() != wanted) {
    return Usage(command == "import" ? "import needs DIR and FILE.json" : "too many arguments");
  }
  if (command == "create") return Create(dir);
  if (command == "import") return Import(dir, o.positional[1]);
  if (command == "generate") return Generate(dir, o);
  if (command == "dump") return Dump(dir, o);
  if (command == "get") return Get(dir, o);
  return Usage("unknown command " + command);
}
