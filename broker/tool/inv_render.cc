/*
 * Lays out a decoded inventory confirmation as text or as JSON. InvAnswerText and InvAnswerJson
 * both start with the shared answer head, stop there if no body was read, and otherwise pick the
 * part of the InvAnswer that belongs to the command. Read tables take the most work: text gathers
 * the columns of a group over all its rows before it prints a line, while JSON keeps rows as they
 * came. System names are passed in from outside and looked up by ID.
 */
#include "broker/tool/inv_render.h"

#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "broker/tool/render.h"
#include "protocol/ids.h"
#include "protocol/names.h"

namespace orv::broker::tool {
namespace {

using nlohmann::json;
using protocol::AttribValue;

// A table column: attribute ID, type, and which occurrence of that pair in a row
// (a row that holds one attribute twice gets a second column for it).
using Column = std::tuple<uint32_t, uint32_t, size_t>;

constexpr const char* kMissing = "-";

std::string FeaturesText(const InvFeatures& f) {
  std::string s = "commandFeaturesSupported: " + Hex32(f.commandFeaturesSupported);
  const std::vector<std::string> names = protocol::InventoryFeatureNames(f.commandFeaturesSupported);
  // The first name opens the bracket and the next line closes it if there was one: 0x00000002
  // gives " (ORV_INV_DATABASE)", and a value without names gives nothing.
  for (size_t i = 0; i < names.size(); ++i) s += (i == 0 ? " (" : ", ") + names[i];
  s += names.empty() ? "\n" : ")\n";
  s += CommandListsText(protocol::ORV_INVENTORY_SUBSYSTEM, f.commands, f.proprietary);
  s += "group classes (" + std::to_string(f.groupClasses.size()) + ")" + (f.groupClasses.empty() ? "\n" : ":\n");
  for (const std::string& c : f.groupClasses) s += "  " + Quoted(c, true) + "\n";
  return s;
}

bool IsKey(const InvAttributes& a, uint32_t id) {
  for (uint32_t k : a.keyIDs)
    if (k == id) return true;
  return false;
}

std::string AttributesText(const InvAttributes& a) {
  std::string s = "attributes (" + std::to_string(a.attributes.size()) + ")" + (a.attributes.empty() ? "\n" : ":\n");
  for (const InvAttribute& at : a.attributes)
    s += "  " + std::to_string(at.attributeID) + " " + InvTypeName(at.type) + (IsKey(a, at.attributeID) ? " (key)" : "") +
         "\n";
  s += "keys (" + std::to_string(a.keyIDs.size()) + ")";
  // Listed from keyIDs themselves, so a key that matches no attribute above is still shown.
  for (size_t i = 0; i < a.keyIDs.size(); ++i) s += (i == 0 ? ": " : ", ") + std::to_string(a.keyIDs[i]);
  return s + "\n";
}

std::string SystemsText(const std::vector<InvSystemTable>& systems, const SystemNames& names) {
  std::string s = Plural(systems.size(), "system", "systems") + "\n";
  for (const InvSystemTable& t : systems) {
    s += "  system " + Hex32(t.systemID);
    if (auto it = names.find(t.systemID); it != names.end()) s += " " + Quoted(it->second, true);
    s += ": returnCode " + std::to_string(t.returnCode) + " (" + protocol::ReturnCodeMessage(t.returnCode) + "), " +
         Plural(t.groups.size(), "group", "groups") + "\n";
    for (const InvGroupTable& g : t.groups) {
      s += "    group " + Quoted(g.groupClass, true) + ": " +
           (g.rows.empty() ? std::string("no rows") : Plural(g.rows.size(), "row", "rows")) + "\n";
      // Six blanks set the table two deeper than its group line; a group without rows adds
      // nothing.
      s += InvTableText(g, 6);
    }
  }
  return s;
}

json ValueJson(const AttribValue& v) {
  json j = AttribValueJson(v);
  j["attributeID"] = v.attributeID;
  return j;
}

json SystemsJson(const std::vector<InvSystemTable>& systems, const SystemNames& names) {
  json out = json::array();
  for (const InvSystemTable& t : systems) {
    json groups = json::array();
    for (const InvGroupTable& g : t.groups) {
      json rows = json::array();
      for (const std::vector<AttribValue>& row : g.rows) {
        json values = json::array();
        // Values stay in the order of the block and absent ones are left out, so programs must go
        // by attributeID and not by position.
        for (const AttribValue& v : row) values.push_back(ValueJson(v));
        rows.push_back(std::move(values));
      }
      groups.push_back({{"groupClass", g.groupClass}, {"rows", std::move(rows)}});
    }
    json system{{"systemID", t.systemID},
                {"returnCode", t.returnCode},
                {"returnMessage", protocol::ReturnCodeMessage(t.returnCode)},
                {"groups", std::move(groups)}};
    // The member is left out, not set to null, for a system without a known name.
    if (auto it = names.find(t.systemID); it != names.end()) system["name"] = it->second;
    out.push_back(std::move(system));
  }
  return out;
}

}  // namespace

std::string InvTypeName(uint32_t type) {
  const std::string_view name = protocol::AttribTypeName(type);
  // ORV_ULONG becomes ULONG. A name without the prefix counts as undefined and the number is
  // shown, as in TYPE 99.
  if (name.substr(0, 4) == "ORV_") return std::string(name.substr(4));
  return "TYPE " + std::to_string(type);
}

std::string InvTableText(const InvGroupTable& group, size_t indent) {
  const std::string margin(indent, ' ');
  // A set of tuples sorts by attribute ID, then type, then occurrence, so the columns have one
  // order whatever order the rows use.
  std::set<Column> columns;
  std::vector<std::map<Column, std::string>> cells;
  for (const std::vector<AttribValue>& row : group.rows) {
    // Counts anew for each row: a row with attribute 4 as a string twice fills occurrences 0 and
    // 1, and a later row with one such value uses occurrence 0 again.
    std::map<std::pair<uint32_t, uint32_t>, size_t> seen;
    // The reference is good for this row only, as the next emplace_back may move the maps.
    std::map<Column, std::string>& line = cells.emplace_back();
    for (const AttribValue& v : row) {
      const Column c{v.attributeID, v.type, seen[{v.attributeID, v.type}]++};
      columns.insert(c);
      line[c] = AttribValueText(v);
    }
  }
  // No columns means that no row holds a value; without rows the result is empty.
  if (columns.empty()) {
    std::string s;
    for (size_t i = 0; i < group.rows.size(); ++i) s += margin + "(a row without values)\n";
    return s;
  }

  std::vector<std::string> heads;
  std::vector<size_t> widths;
  for (const Column& c : columns) {
    heads.push_back(std::to_string(std::get<0>(c)) + ":" + InvTypeName(std::get<1>(c)));
    // The width starts from the heading, which is longer than the "-" of a missing value, so that
    // mark needs no measuring. TextWidth is used for measuring and padding alike; mixing it with
    // size() would break the alignment of non-ASCII text.
    size_t w = TextWidth(heads.back());
    for (const auto& line : cells)
      if (auto it = line.find(c); it != line.end()) w = std::max(w, TextWidth(it->second));
    widths.push_back(w);
  }
  auto lineOf = [&](const std::vector<std::string>& texts) {
    std::string s = margin;
    for (size_t i = 0; i < texts.size(); ++i) {
      s += texts[i];
      // Pads to the column width plus two blanks: "-" in a column 13 wide gets 13 - 1 + 2 = 14. No
      // text may be wider than its column, or the unsigned subtraction wraps. The last column is
      // not padded, which leaves no blanks at the line end.
      if (i + 1 < texts.size()) s += std::string(widths[i] - TextWidth(texts[i]) + 2, ' ');
    }
    return s + "\n";
  };
  std::string s = lineOf(heads);
  for (const auto& line : cells) {
    std::vector<std::string> texts;
    for (const Column& c : columns) {
      auto it = line.find(c);
      texts.push_back(it == line.end() ? kMissing : it->second);
    }
    s += lineOf(texts);
  }
  return s;
}

std::string InvAnswerText(const InvAnswer& a, const SystemNames& names) {
  std::string s = AnswerHeadText(a.header);
  if (!a.hasBody) return s;
  switch (a.header.commandId) {
    case protocol::ORV_INV_GET_SUPPORTED_FEATURES: return s + FeaturesText(a.features);
    case protocol::ORV_INV_GET_ATTRIBUTES_IN_GROUP: return s + AttributesText(a.attributes);
    case protocol::ORV_INV_READ_DATA: return s + SystemsText(a.systems, names);
    default: return s;
  }
}

json InvAnswerJson(const InvAnswer& a, const SystemNames& names) {
  json j = AnswerHeadJson(a.header);
  if (!a.hasBody) return j;
  switch (a.header.commandId) {
    case protocol::ORV_INV_GET_SUPPORTED_FEATURES: {
      const InvFeatures& f = a.features;
      j["features"] = {{"commandFeaturesSupported", f.commandFeaturesSupported},
                       {"commands", CommandListJson(protocol::ORV_INVENTORY_SUBSYSTEM, f.commands)},
                       {"proprietaryCommands", ProprietaryJson(f.proprietary)},
                       {"groupClasses", f.groupClasses}};
      return j;
    }
    case protocol::ORV_INV_GET_ATTRIBUTES_IN_GROUP: {
      json attributes = json::array();
      for (const InvAttribute& at : a.attributes.attributes)
        attributes.push_back({{"attributeID", at.attributeID},
                              {"type", protocol::AttribTypeName(at.type)},
                              {"typeID", at.type},
                              {"key", IsKey(a.attributes, at.attributeID)}});
      j["attributes"] = std::move(attributes);
      j["keyIDs"] = a.attributes.keyIDs;
      return j;
    }
    case protocol::ORV_INV_READ_DATA: j["systems"] = SystemsJson(a.systems, names); return j;
    default: return j;
  }
}

}  // namespace orv::broker::tool
