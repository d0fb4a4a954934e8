#include "broker/tool/disc_render.h"

#include <cinttypes>
#include <cstdio>

#include "broker/hex.h"
#include "broker/tool/render.h"
#include "protocol/ids.h"
#include "protocol/names.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

using nlohmann::json;
using protocol::AttribValue;

constexpr uint32_t kDetailType = 2;
constexpr uint32_t kDetailAvailability = 3;
constexpr uint32_t kDetailOrvSystems = 5;



const char* DetailName(DetailKind kind, uint32_t id) {
  return kind == DetailKind::kGroup ? protocol::GroupDetailName(id) : protocol::SystemDetailName(id);
}

bool IsNumber(uint32_t type) {
  return type == protocol::ORV_ULONG || type == protocol::ORV_UCHAR || type == protocol::ORV_USHORT ||
         type == protocol::ORV_QUAD;
}

std::string OctetsHex(const std::string& octets) {
  return FormatHex(protocol::ByteView(octets.data(), octets.size()));
}

std::string ValuesText(const std::vector<AttribValue>& values, DetailKind kind, int depth) {
  std::string s;
  const std::string indent(2 * static_cast<size_t>(depth), ' ');
  for (const AttribValue& v : values)
    s += indent + DetailName(kind, v.attributeID) + " (" + std::to_string(v.attributeID) + "): " +
         DiscValueText(v, kind) + "\n";
  return s;
}

json ValuesJson(const std::vector<AttribValue>& values, DetailKind kind) {
  json a = json::array();
  for (const AttribValue& v : values) a.push_back(DiscValueJson(v, kind));
  return a;
}

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string Hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08" PRIX32, v);
  return buf;
}

std::string DetailMeaning(DetailKind kind, uint32_t attributeID, uint64_t number) {
  if (attributeID == kDetailType) {
    if (number == 0) return "server";
    if (number == 4 && kind == DetailKind::kGroup) return "group";
    if (number == 7 && kind == DetailKind::kSystem) return "workstation";
    return "";
  }
  if (kind == DetailKind::kGroup) return "";
  if (attributeID == kDetailAvailability) {
    if (number == 2) return "off-line";
    if (number == 3) return "on-line";
    return "";
  }
  if (attributeID == kDetailOrvSystems && number >= 1 && number <= 4) {
    static const char* const kSubsystems[] = {"Discovery", "Inventory", "File", "Execute"};
    return kSubsystems[number - 1];
  }
  return "";
}

std::string DiscValueText(const AttribValue& v, DetailKind kind) {
  if (!v.known) return "(a value of undefined type " + std::to_string(v.type) + ")";
  if (IsNumber(v.type)) {
    std::string s = std::to_string(v.number);
    const std::string meaning = DetailMeaning(kind, v.attributeID, v.number);
    return meaning.empty() ? s : s + " (" + meaning + ")";
  }
  switch (v.type) {
    case protocol::ORV_STRING: return Quoted(protocol::Utf16ToUtf8(v.text), true);
    case protocol::ORV_OCTET:
      return v.bytes.empty() ? "(no octets)" : Quoted(v.bytes, true) + " (octets " + OctetsHex(v.bytes) + ")";
    case protocol::ORV_DATETIME: return Quoted(v.bytes, true);
    case protocol::ORV_FLOAT:
    case protocol::ORV_DOUBLE: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.10g", v.real);
      return buf;
    }
    default: return "(a value of undefined type " + std::to_string(v.type) + ")";
  }
}

json DiscValueJson(const AttribValue& v, DetailKind kind) {
  json j{{"attributeID", v.attributeID}, {"name", DetailName(kind, v.attributeID)}};
  j["type"] = protocol::AttribTypeName(v.type);
  if (!v.known) {
    j["value"] = nullptr;
    return j;
  }
  if (IsNumber(v.type)) {
    j["value"] = v.number;
    const std::string meaning = DetailMeaning(kind, v.attributeID, v.number);
    if (!meaning.empty()) j["meaning"] = meaning;
    return j;
  }
  switch (v.type) {
    case protocol::ORV_STRING: j["value"] = protocol::Utf16ToUtf8(v.text); break;
    case protocol::ORV_OCTET:
      j["value"] = v.bytes;
      j["hex"] = OctetsHex(v.bytes);
      break;
    case protocol::ORV_DATETIME: j["value"] = v.bytes; break;
    default: j["value"] = v.real; break;
  }
  return j;
}

std::string DiscAnswerText(const DiscAnswer& a) {
  const protocol::Header& h = a.header;
  std::string s = std::string(protocol::CommandName(h.subsystemId, h.commandId)) + " (" +
                  protocol::SubsystemName(h.subsystemId) + ")\n";
  s += "returnCode: " + std::to_string(h.returnCode) + " (" + protocol::ReturnCodeMessage(h.returnCode) + ")\n";
  if (h.returnCode != 0) return s;
  switch (h.commandId) {
    case protocol::ORV_DISC_GET_SUPPORTED_FEATURES: {
      const DiscFeatures& f = a.features;
      s += "commandFeaturesSupported: " + Hex32(f.commandFeaturesSupported) + "\n";
      s += "supported commands (" + std::to_string(f.commands.size()) + "):\n";
      for (uint32_t c : f.commands)
        s += "  " + std::to_string(c) + " " + protocol::CommandName(protocol::ORV_DISCOVERY_SUBSYSTEM, c) + "\n";
      s += "proprietary commands (" + std::to_string(f.proprietary.size()) + ")" + (f.proprietary.empty() ? "\n" : ":\n");
      for (const auto& [command, architecture] : f.proprietary)
        s += "  " + Hex32(command) + " architecture " + std::to_string(architecture) + "\n";
      s += "group details (" + std::to_string(f.groupDetails.size()) + "):\n";
      for (uint32_t d : f.groupDetails) s += "  " + std::to_string(d) + " " + protocol::GroupDetailName(d) + "\n";
      s += "system details (" + std::to_string(f.systemDetails.size()) + "):\n";
      for (uint32_t d : f.systemDetails) s += "  " + std::to_string(d) + " " + protocol::SystemDetailName(d) + "\n";
      return s;
    }
    case protocol::ORV_DISC_GET_GROUPS:
    case protocol::ORV_DISC_GET_SYSTEMS_BY_GROUP:
    case protocol::ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS: {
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
      if (!a.description.present) return s + "(no description)\n";
      s += "label: " + Quoted(a.description.label, true) + "\n";
      s += "description: " + Quoted(a.description.description, true) + "\n";
      return s + "ID string: " + Quoted(a.description.idString, true) + "\n";
    default: return s;
  }
}

json DiscAnswerJson(const DiscAnswer& a) {
  const protocol::Header& h = a.header;
  json j{{"command", protocol::CommandName(h.subsystemId, h.commandId)},
         {"subsystem", protocol::SubsystemName(h.subsystemId)},
         {"returnCode", h.returnCode},
         {"returnMessage", protocol::ReturnCodeMessage(h.returnCode)}};
  if (h.returnCode != 0) return j;
  switch (h.commandId) {
    case protocol::ORV_DISC_GET_SUPPORTED_FEATURES: {
      const DiscFeatures& f = a.features;
      json commands = json::array();
      for (uint32_t c : f.commands)
        commands.push_back({{"commandID", c}, {"name", protocol::CommandName(protocol::ORV_DISCOVERY_SUBSYSTEM, c)}});
      json proprietary = json::array();
      for (const auto& [command, architecture] : f.proprietary)
        proprietary.push_back({{"commandID", command}, {"commandArchitectureID", architecture}});
      json groupDetails = json::array(), systemDetails = json::array();
      for (uint32_t d : f.groupDetails) groupDetails.push_back({{"detail", d}, {"name", protocol::GroupDetailName(d)}});
      for (uint32_t d : f.systemDetails)
        systemDetails.push_back({{"detail", d}, {"name", protocol::SystemDetailName(d)}});
      j["features"] = {{"commandFeaturesSupported", f.commandFeaturesSupported},
                       {"commands", commands},
                       {"proprietaryCommands", proprietary},
                       {"groupDetails", groupDetails},
                       {"systemDetails", systemDetails}};
      return j;
    }
    case protocol::ORV_DISC_GET_GROUPS:
    case protocol::ORV_DISC_GET_SYSTEMS_BY_GROUP:
    case protocol::ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS: {
      const bool groups = h.commandId == protocol::ORV_DISC_GET_GROUPS;
      const DetailKind kind = groups ? DetailKind::kGroup : DetailKind::kSystem;
      json records = json::array();
      for (const protocol::DetailRecord& r : a.records)
        records.push_back({{groups ? "groupID" : "systemID", r.id}, {"values", ValuesJson(r.values, kind)}});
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
        j["label"] = nullptr;
        j["description"] = nullptr;
        j["idString"] = nullptr;
      }
      return j;
    default: return j;
  }
}

}  // namespace orv::broker::tool
