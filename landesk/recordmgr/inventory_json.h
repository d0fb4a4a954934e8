// The JSON form of an inventory, read by `ldinv import` and written by
// `ldinv dump --json`, and the readable dump:
//
//   {"machines": [{"machineID": 7, "address": "10.1.0.7",
//                  "items": {"Full Name": "Jane Roe", "Processor - Type": "Pentium 166"},
//                  "attributes": {"3": "12", "4": "2"}}],
//    "types": [{"typeID": 42, "typeOfType": 9, "description": "Lotus Notes"}]}
//
// Items are named by their type's description; a type that is not declared under
// "types" is made on first use (class 0). The address is the item of type ID 1.
// An attribute is a MACHINES record whose attributeType is the member's name and
// whose attributeID names a VALUES record holding the text.
#ifndef ORV_LANDESK_RECORDMGR_INVENTORY_JSON_H_
#define ORV_LANDESK_RECORDMGR_INVENTORY_JSON_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "landesk/recordmgr/inventory_files.h"
#include "util/status.h"

namespace orv::recordmgr {

// One machine as the files hold it.
struct MachineView {
  uint32_t machineID = 0;
  std::string address;                                       // empty when it has none
  std::vector<std::pair<std::string, std::string>> items;    // description, value; in insertion order
  std::vector<std::pair<uint32_t, std::string>> attributes;  // attribute type, value
};

// Adds the inventory in `text` (the JSON form) to the store, in one transaction:
// nothing is added when it fails. InvalidArgument names what is wrong.
Status ImportJson(InventoryStore* store, const std::string& text);

// Reads one machine (NotFound when the machine has no record).
Status ReadMachine(InventoryStore* store, uint32_t machineID, MachineView* out);

// The whole inventory in the JSON form (machines and types in ID order), indented.
Status DumpJson(InventoryStore* store, std::string* out);
// The whole inventory as readable text.
Status DumpText(InventoryStore* store, std::string* out);
// One machine as readable text.
std::string MachineText(const MachineView& m);

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_INVENTORY_JSON_H_
