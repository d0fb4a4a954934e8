/*
 * Renders a decoded discovery confirmation as indented text or as JSON. DiscAnswerText and
 * DiscAnswerJson both start with the shared head, stop there for a non-zero return code, and
 * otherwise switch on the header's command ID to pick the part of the DiscAnswer to show. Single
 * values go through DiscValueText or DiscValueJson, which take the meaning of a number from
 * DetailMeaning, so the two forms agree on it. The two switches have the same cases, and a new
 * command needs one in each.
 */
#include "broker/tool/disc_render.h"

#include "broker/tool/render.h"
#include "protocol/ids.h"
#include "protocol/names.h"

namespace orv::broker::tool {
namespace {

using nlohmann::json;
using protocol::AttribValue;

// Number 2 is looked up for groups and systems alike; the two numbers below are given a meaning
// for systems only.
constexpr uint32_t kDetailType = 2;
constexpr uint32_t kDetailAvailability = 3;
constexpr uint32_t kDetailOrvSystems = 5;

const char* DetailName(DetailKind kind, uint32_t id) {
  return kind == DetailKind::kGroup ? protocol::GroupDetailName(id) : protocol::SystemDetailName(id);
}

// Each level of `depth` is two blanks: records list their values at depth 2, four blanks in, and a
// single object's values stand at depth 1.
std::string ValuesText(const std::vector<AttribValue>& values, DetailKind kind, int depth) {
  std::string s;
  const std::string indent(2 * static_cast<size_t>(depth), ' ');
  for (const AttribValue& v : values)
    s += indent + DetailName(kind, v.attributeID) + " (" + std::to_string(v.attributeID) + "): " +
         DiscValueText(v, kind) + "\n";
  return s;
}

json ValuesJson(const std::vector<AttribValue>& values, DetailKind kind) {
  // Starting from json::array() makes an empty list come out as [] and not as null.
  json a = json::array();
  for (const AttribValue& v : values) a.push_back(DiscValueJson(v, kind));
  return a;
}

}  // namespace

std::string DetailMeaning(DetailKind kind, uint32_t attributeID, uint64_t number) {
  if (attributeID == kDetailType) {
    if (number == 0) return "server";
    // The kind is part of the test, so 4 on a system or 7 on a group yields no meaning, while 0 is
    // a server in both tables.
    if (number == 4 && kind == DetailKind::kGroup) return "group";
    if (number == 7 && kind == DetailKind::kSystem) return "workstation";
    return "";
  }
  // Must stand before the tests below: a group detail numbered 3 or 5 would otherwise be given a
  // system detail's meaning.
  if (kind == DetailKind::kGroup) return "";
  if (attributeID == kDetailAvailability) {
    if (number == 2) return "off-line";
    if (number == 3) return "on-line";
    return "";
  }
  // The range test guards the array index: 1 picks entry 0, "Discovery", and 4 picks entry 3,
  // "Execute". Any other number falls through to the empty string.
  if (attributeID == kDetailOrvSystems && number >= 1 && number <= 4) {
    static const char* const kSubsystems[] = {"Discovery", "Inventory", "File", "Execute"};
    return kSubsystems[number - 1];
  }
  return "";
}

std::string DiscValueText(const AttribValue& v, DetailKind kind) {
  const std::string s = AttribValueText(v);
  // `number` is consulted only for a known value of a number type; everything else is shown as
  // AttribValueText gives it.
  if (!v.known || !IsNumberType(v.type)) return s;
  const std::string meaning = DetailMeaning(kind, v.attributeID, v.number);
  // A system's Type of 7 becomes "7 (workstation)"; a Type of 5 stays "5".
  return meaning.empty() ? s : s + " (" + meaning + ")";
}

json DiscValueJson(const AttribValue& v, DetailKind kind) {
  json j = AttribValueJson(v);
  // The attribute's number and name are added to the object that AttribValueJson made, so its own
  // members stay beside them.
  j["attributeID"] = v.attributeID;
  j["name"] = DetailName(kind, v.attributeID);
  if (v.known && IsNumberType(v.type)) {
    const std::string meaning = DetailMeaning(kind, v.attributeID, v.number);
    // The member is left out when there is no meaning, so a reader of the JSON must treat
    // "meaning" as optional.
    if (!meaning.empty()) j["meaning"] = meaning;
  }
  return j;
}

std::string DiscAnswerText(const DiscAnswer& a) {
  const protocol::Header& h = a.header;
  std::string s = AnswerHeadText(h);
  // With a non-zero return code the body fields are still at their defaults; going on would print
  // a misleading "0 systems" or ID 0.
  if (h.returnCode != 0) return s;
  switch (h.commandId) {
    case protocol::ORV_DISC_GET_SUPPORTED_FEATURES: {
      const DiscFeatures& f = a.features;
      s += "commandFeaturesSupported: " + Hex32(f.commandFeaturesSupported) + "\n";
      s += CommandListsText(protocol::ORV_DISCOVERY_SUBSYSTEM, f.commands, f.proprietary);
      // The count is printed even when it is 0, so an empty list still shows its heading.
      s += "group details (" + std::to_string(f.groupDetails.size()) + "):\n";
      for (uint32_t d : f.groupDetails) s += "  " + std::to_string(d) + " " + protocol::GroupDetailName(d) + "\n";
      s += "system details (" + std::to_string(f.systemDetails.size()) + "):\n";
      for (uint32_t d : f.systemDetails) s += "  " + std::to_string(d) + " " + protocol::SystemDetailName(d) + "\n";
      return s;
    }
    case protocol::ORV_DISC_GET_GROUPS:
    case protocol::ORV_DISC_GET_SYSTEMS_BY_GROUP:
    case protocol::ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS: {
      // The three list commands share one layout. Only ORV_DISC_GET_GROUPS returns groups, so this
      // one test settles the wording and the name table, and a further command added to these
      // labels would be shown as systems.
      const bool groups = h.commandId == protocol::ORV_DISC_GET_GROUPS;
      const DetailKind kind = groups ? DetailKind::kGroup : DetailKind::kSystem;
      s += Plural(a.records.size(), groups ? "group" : "system", groups ? "groups" : "systems") + "\n";
      for (const protocol::DetailRecord& r : a.records) {
        s += std::string("  ") + (groups ? "group " : "system ") + Hex32(r.id) + "\n";
        s += ValuesText(r.values, kind, 2);
      }
      return s;
    }
    case protocol::ORV_DISC_GET_GROUP_DETAILS:
    case protocol::ORV_DISC_GET_SYSTEM_DETAILS: {
      const bool group = h.commandId == protocol::ORV_DISC_GET_GROUP_DETAILS;
      s += std::string(group ? "group " : "system ") + Hex32(a.id) + ", " +
           Plural(a.values.size(), "value", "values") + "\n";
      return s + ValuesText(a.values, group ? DetailKind::kGroup : DetailKind::kSystem, 1);
    }
    case protocol::ORV_DISC_GET_GROUP_DETAIL_DESC:
    case protocol::ORV_DISC_GET_SYSTEM_DETAIL_DESC:
      // `present` tells a confirmation without strings from one whose strings are empty; the
      // latter still prints its three lines.
      if (!a.description.present) return s + "(no description)\n";
      s += "label: " + Quoted(a.description.label, true) + "\n";
      s += "description: " + Quoted(a.description.description, true) + "\n";
      return s + "ID string: " + Quoted(a.description.idString, true) + "\n";
    // A command ID without a case shows its head alone.
    default: return s;
  }
}

json DiscAnswerJson(const DiscAnswer& a) {
  const protocol::Header& h = a.header;
  json j = AnswerHeadJson(h);
  // For a refused command the body members are absent, not null or empty, so a program should
  // check "returnCode" first.
  if (h.returnCode != 0) return j;
  switch (h.commandId) {
    case protocol::ORV_DISC_GET_SUPPORTED_FEATURES: {
      const DiscFeatures& f = a.features;
      json groupDetails = json::array(), systemDetails = json::array();
      // A list of pairs that each begin with a string becomes a JSON object, so every entry reads
      // like {"detail": 0, "name": ...}.
      for (uint32_t d : f.groupDetails) groupDetails.push_back({{"detail", d}, {"name", protocol::GroupDetailName(d)}});
      for (uint32_t d : f.systemDetails)
        systemDetails.push_back({{"detail", d}, {"name", protocol::SystemDetailName(d)}});
      j["features"] = {{"commandFeaturesSupported", f.commandFeaturesSupported},
                       {"commands", CommandListJson(protocol::ORV_DISCOVERY_SUBSYSTEM, f.commands)},
                       {"proprietaryCommands", ProprietaryJson(f.proprietary)},
                       {"groupDetails", groupDetails},
                       {"systemDetails", systemDetails}};
      return j;
    }
    case protocol::ORV_DISC_GET_GROUPS:
    case protocol::ORV_DISC_GET_SYSTEMS_BY_GROUP:
    case protocol::ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS: {
      const bool groups = h.commandId == protocol::ORV_DISC_GET_GROUPS;
      const DetailKind kind = groups ? DetailKind::kGroup : DetailKind::kSystem;
      // With no records the result is still an empty array under "groups" or "systems".
      json records = json::array();
      for (const protocol::DetailRecord& r : a.records)
        records.push_back({{groups ? "groupID" : "systemID", r.id}, {"values", ValuesJson(r.values, kind)}});
      // The same test picks this key, the ID key in each record and the name table, which keeps
      // the three in step.
      j[groups ? "groups" : "systems"] = records;
      return j;
    }
    case protocol::ORV_DISC_GET_GROUP_DETAILS:
    case protocol::ORV_DISC_GET_SYSTEM_DETAILS: {
      const bool group = h.commandId == protocol::ORV_DISC_GET_GROUP_DETAILS;
      j[group ? "groupID" : "systemID"] = a.id;
      j["values"] = ValuesJson(a.values, group ? DetailKind::kGroup : DetailKind::kSystem);
      return j;
    }
    case protocol::ORV_DISC_GET_GROUP_DETAIL_DESC:
    case protocol::ORV_DISC_GET_SYSTEM_DETAIL_DESC:
      if (a.description.present) {
        j["label"] = a.description.label;
        j["description"] = a.description.description;
        j["idString"] = a.description.idString;
      } else {
        // The three keys are written as null so that the object has the same members either way; a
        // null differs from a description that is an empty string.
        j["label"] = nullptr;
        j["description"] = nullptr;
        j["idString"] = nullptr;
      }
      return j;
    default: return j;
  }
}

}  // namespace orv::broker::tool
