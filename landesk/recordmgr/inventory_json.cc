/*
 * Carries an inventory from JSON text into an InventoryStore and back out as JSON or readable
 * text. Import parses the whole text, then adds types and machines inside one store transaction,
 * which ends in a commit or, at the first failure, a rollback. Reading goes the other way: each
 * machine record is joined to its value record and type name in a MachineView, which the dumps
 * then format. The store must have no transaction open when an import begins.
 */
#include "landesk/recordmgr/inventory_json.h"

#include <map>

#include <nlohmann/json.hpp>

namespace orv::recordmgr {

namespace {

using nlohmann::json;

// The parser keeps 7 as unsigned and -7 as signed, and is_number_integer is true for both, so the
// unsigned test comes first. Strings and fractions, 7.0 included, are refused, and a refusal
// leaves out unset.
bool ToU32(const json& v, uint32_t* out) {
  if (v.is_number_unsigned()) {
    uint64_t n = v.get<uint64_t>();
    if (n > 0xffffffffu) return false;
    *out = static_cast<uint32_t>(n);
    return true;
  }
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    if (n < 0 || n > 0xffffffffll) return false;
    *out = static_cast<uint32_t>(n);
    return true;
  }
  return false;
}

// Reads an attribute type from a JSON member name. 4294967295 has ten digits, and that cap keeps n
// at or below 9999999999, well inside uint64_t, so one range test after the loop is enough. "42"
// goes 4, then 4 * 10 + 2 = 42.
bool DecimalU32(const std::string& s, uint32_t* out) {
  if (s.empty() || s.size() > 10) return false;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > 0xffffffffu) return false;
  *out = static_cast<uint32_t>(n);
  return true;
}

// A value given as a string, or a number written as its decimal text.
bool ValueText(const json& v, std::string* out) {
  if (v.is_string()) {
    *out = v.get<std::string>();
    return true;
  }
  // Integers only: 12 becomes "12", while 12.5, true and null fall through to false.
  if (v.is_number_integer() || v.is_number_unsigned()) {
    *out = v.dump();
    return true;
  }
  return false;
}

Status ImportTypes(InventoryStore* store, const json& types) {
  if (!types.is_array()) return Status::InvalidArgument("\"types\" is not an array");
  for (size_t i = 0; i < types.size(); ++i) {
    const json& t = types[i];
    std::string where = "types[" + std::to_string(i) + "]";
    uint32_t id = 0, cls = 0;
    // The tests must keep this order: t is const, and operator[] on a const json needs the key to
    // be there. ID 0 is refused because a componentType of 0 marks a record as an attribute.
    if (!t.is_object() || !t.contains("typeID") || !ToU32(t["typeID"], &id) || id == 0) {
      return Status::InvalidArgument(where + ": \"typeID\" must be a number from 1 to 4294967295");
    }
    if (t.contains("typeOfType") && !ToU32(t["typeOfType"], &cls)) {
      return Status::InvalidArgument(where + ": \"typeOfType\" must be a number");
    }
    if (!t.contains("description") || !t["description"].is_string()) {
      return Status::InvalidArgument(where + ": \"description\" must be a string");
    }
    Status s = store->DeclareType(id, cls, t["description"].get<std::string>());
    if (!s.ok()) return Status::InvalidArgument(where + ": " + s.message());
  }
  return Status::Ok();
}

// Records added before a failure stay until the caller's rollback. An element with only a
// machineID adds no record, and a machine without records reads as NotFound.
Status ImportMachine(InventoryStore* store, const json& m, const std::string& where) {
  uint32_t id = 0;
  if (!m.is_object() || !m.contains("machineID") || !ToU32(m["machineID"], &id) || id == 0) {
    return Status::InvalidArgument(where + ": \"machineID\" must be a number from 1 to 4294967295");
  }
  Status s;
  if (m.contains("address")) {
    if (!m["address"].is_string()) return Status::InvalidArgument(where + ": \"address\" must be a string");
    s = store->AddAddress(id, m["address"].get<std::string>());
    if (!s.ok()) return Status::InvalidArgument(where + ": " + s.message());
  }
  if (m.contains("items")) {
    if (!m["items"].is_object()) return Status::InvalidArgument(where + ": \"items\" must be an object");
    // json keeps object members sorted by name, so the sample's items go in as "Full Name", "Lotus
    // Notes", "Processor - Type", whatever their order in the text.
    for (const auto& [description, value] : m["items"].items()) {
      std::string text;
      if (!ValueText(value, &text)) {
        return Status::InvalidArgument(where + ": item \"" + description + "\" must be a string");
      }
      s = store->AddItem(id, description, text);
      if (!s.ok()) return Status::InvalidArgument(where + ": " + s.message());
    }
  }
  if (m.contains("attributes")) {
    if (!m["attributes"].is_object()) return Status::InvalidArgument(where + ": \"attributes\" must be an object");
    for (const auto& [name, value] : m["attributes"].items()) {
      uint32_t type = 0;
      std::string text;
      if (!DecimalU32(name, &type) || type == 0) {
        return Status::InvalidArgument(where + ": attribute \"" + name + "\" is not an attribute type number");
      }
      if (!ValueText(value, &text)) {
        return Status::InvalidArgument(where + ": attribute \"" + name + "\" must be a string");
      }
      s = store->AddAttribute(id, type, text);
      if (!s.ok()) return Status::InvalidArgument(where + ": " + s.message());
    }
  }
  return Status::Ok();
}

Status ImportParsed(InventoryStore* store, const json& doc) {
  if (!doc.is_object()) return Status::InvalidArgument("the inventory must be a JSON object");
  Status s;
  // Types go first so that items find them by description. With the machines first, an item "Lotus
  // Notes" would make its own type in class 0, and declaring it as ID 42 would then be refused.
  if (doc.contains("types")) {
    s = ImportTypes(store, doc["types"]);
    if (!s.ok()) return s;
  }
  if (doc.contains("machines")) {
    const json& machines = doc["machines"];
    if (!machines.is_array()) return Status::InvalidArgument("\"machines\" is not an array");
    for (size_t i = 0; i < machines.size(); ++i) {
      s = ImportMachine(store, machines[i], "machines[" + std::to_string(i) + "]");
      if (!s.ok()) return s;
    }
  }
  return Status::Ok();
}

Status TypeNames(InventoryStore* store, std::map<uint32_t, std::string>* out) {
  std::vector<TypeRecord> types;
  Status s = store->AllTypes(&types);
  for (const TypeRecord& t : types) (*out)[t.typeID] = t.description;
  return s;
}

// out is reset only once records were found, so NotFound leaves it as it was.
Status ReadMachineWith(InventoryStore* store, const std::map<uint32_t, std::string>& names, uint32_t machineID,
                       MachineView* out) {
  std::vector<MachineRecord> records;
  Status s = store->MachineRecords(machineID, &records);
  if (!s.ok()) return s;
  if (records.empty()) return Status::NotFound("no machine " + std::to_string(machineID));
  *out = MachineView{};
  out->machineID = machineID;
  for (const MachineRecord& r : records) {
    // An item keeps its value object in componentID, an attribute in attributeID, and a non-zero
    // componentType tells them apart. {7, 15, 42, 0, 0} reads object 15 as an item of type 42; {7,
    // 0, 0, 16, 3} reads object 16 as attribute 3.
    uint32_t objectID = r.componentType != 0 ? r.componentID : r.attributeID;
    ValueRecord v;
    s = store->Value(objectID, &v);
    // A missing value record gives an empty text and the machine is still read; other errors end
    // the read.
    if (!s.ok() && s.code() != Status::kNotFound) return s;
    std::string text = s.ok() ? v.description : "";
    if (r.componentType == kAddressTypeId) {
      out->address = text;
    } else if (r.componentType != 0) {
      auto it = names.find(r.componentType);
      out->items.emplace_back(it != names.end() ? it->second : "#" + std::to_string(r.componentType), text);
    } else if (r.attributeType != 0) {
      out->attributes.emplace_back(r.attributeType, text);
    }
  }
  return Status::Ok();
}

}  // namespace

Status ImportJson(InventoryStore* store, const std::string& text) {
  // With exceptions off, parse marks bad text as discarded. This comes before Begin, so such text
  // needs no rollback.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return Status::InvalidArgument("not valid JSON");
  Status s = store->Begin();
  if (!s.ok()) return s;
  // The json library reports misuse by exceptions; one that escaped here would skip the rollback
  // and leave the transaction open.
  try {
    s = ImportParsed(store, doc);
  } catch (const std::exception& e) {
    s = Status::InvalidArgument(e.what());
  }
  if (!s.ok()) {
    // The import's own failure is the answer. Nothing of the import is committed
    // even when the rollback fails: a transaction left open is dropped when the
    // files close.
    store->Rollback().IgnoreError();
    return s;
  }
  return store->Commit();
}

Status ReadMachine(InventoryStore* store, uint32_t machineID, MachineView* out) {
  std::map<uint32_t, std::string> names;
  Status s = TypeNames(store, &names);
  if (!s.ok()) return s;
  return ReadMachineWith(store, names, machineID, out);
}

Status DumpJson(InventoryStore* store, std::string* out) {
  std::vector<TypeRecord> types;
  Status s = store->AllTypes(&types);
  if (!s.ok()) return s;
  std::map<uint32_t, std::string> names;
  // Made an array at once: a default json is null, and an inventory without types would print null
  // instead of [].
  json jtypes = json::array();
  for (const TypeRecord& t : types) {
    names[t.typeID] = t.description;
    jtypes.push_back({{"typeID", t.typeID}, {"typeOfType", t.typeOfType}, {"description", t.description}});
  }
  std::vector<uint32_t> ids;
  s = store->MachineIds(&ids);
  if (!s.ok()) return s;
  json jmachines = json::array();
  for (uint32_t id : ids) {
    MachineView m;
    s = ReadMachineWith(store, names, id, &m);
    if (!s.ok()) return s;
    json jm = {{"machineID", m.machineID}};
    if (!m.address.empty()) jm["address"] = m.address;
    json items = json::object();
    for (const auto& [d, v] : m.items) items[d] = v;
    json attributes = json::object();
    for (const auto& [t, v] : m.attributes) attributes[std::to_string(t)] = v;
    jm["items"] = items;
    jm["attributes"] = attributes;
    jmachines.push_back(std::move(jm));
  }
  json doc = {{"machines", jmachines}, {"types", jtypes}};
  *out = doc.dump(2) + "\n";
  return Status::Ok();
}

std::string MachineText(const MachineView& m) {
  std::string out = "machine " + std::to_string(m.machineID);
  if (!m.address.empty()) out += "  address " + m.address;
  out += "\n";
  for (const auto& [d, v] : m.items) out += "  " + d + " = " + v + "\n";
  for (const auto& [t, v] : m.attributes) out += "  attribute " + std::to_string(t) + " = " + v + "\n";
  return out;
}

Status DumpText(InventoryStore* store, std::string* out) {
  std::vector<TypeRecord> types;
  Status s = store->AllTypes(&types);
  if (!s.ok()) return s;
  std::map<uint32_t, std::string> names;
  for (const TypeRecord& t : types) names[t.typeID] = t.description;
  std::vector<uint32_t> ids;
  s = store->MachineIds(&ids);
  if (!s.ok()) return s;
  // Cleared only after types and IDs are read; a failure at a later machine leaves the text of the
  // machines before it.
  out->clear();
  for (uint32_t id : ids) {
    MachineView m;
    s = ReadMachineWith(store, names, id, &m);
    if (!s.ok()) return s;
    *out += MachineText(m);
  }
  *out += "types\n";
  for (const TypeRecord& t : types) {
    *out += "  " + std::to_string(t.typeID) + " (class " + std::to_string(t.typeOfType) + ") " + t.description + "\n";
  }
  return Status::Ok();
}

}  // namespace orv::recordmgr
