/*
 * Builds a tree of groups and systems from a TopologySource and prints it as text, as a Graphviz
 * digraph or as JSON. WalkTopology hands one Walker the output vector; it fills the top level,
 * then goes depth first, and for a group it walks it lists the members before descending into
 * them. The set of group IDs already met is shared by the whole walk, which is what stops cycles.
 * The printers only read the finished nodes, and their recursion ends because repeated and
 * truncated nodes have no members.
 */
#include "broker/tool/topology_tree.h"

#include <cinttypes>
#include <cstdio>
#include <set>
#include <utility>

#include "broker/tool/disc_render.h"
#include "protocol/ids.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

using nlohmann::json;
using Type = TopologyNode::Type;

// The kDetail values are attribute IDs to look up in a record; the others are numbers such an
// attribute may hold. The two sets overlap (0 is both kDetailLabel and kTypeServer), so they must
// not be mixed.
constexpr uint32_t kDetailLabel = 0;
constexpr uint32_t kDetailType = 2;
constexpr uint32_t kDetailAvailability = 3;
constexpr uint32_t kTypeGroup = 4;
constexpr uint32_t kTypeServer = 0;
constexpr uint32_t kTypeWorkstation = 7;
constexpr uint32_t kAvailabilityOnline = 3;

// Takes the first value with this ID that is marked known, so an unknown one counts as absent. The
// pointer leads into `r` and lasts no longer than its values.
const protocol::AttribValue* FindValue(const protocol::DetailRecord& r, uint32_t attributeID) {
  for (const protocol::AttribValue& v : r.values)
    if (v.attributeID == attributeID && v.known) return &v;
  return nullptr;
}

// An absent label and an empty one both give "", which DisplayName later prints as "(no name)"
// while the JSON keeps the empty string.
std::string Label(const protocol::DetailRecord& r) {
  const protocol::AttribValue* v = FindValue(r, kDetailLabel);
  if (!v) return "";
  if (v->type == protocol::ORV_STRING) return protocol::Utf16ToUtf8(v->text);
  if (v->type == protocol::ORV_OCTET) return v->bytes;
  return "";
}

// Text, octets and date-times give nullopt rather than whatever their `number` field holds, so
// callers can treat a value of the wrong kind as one not given.
std::optional<uint64_t> Number(const protocol::DetailRecord& r, uint32_t attributeID) {
  const protocol::AttribValue* v = FindValue(r, attributeID);
  if (!v || v->type == protocol::ORV_STRING || v->type == protocol::ORV_OCTET || v->type == protocol::ORV_DATETIME)
    return std::nullopt;
  return v->number;
}

class Walker {
 public:
  // Keeps the reference and the pointer, so the source and `failure` must outlive the walk.
  Walker(TopologySource& source, std::optional<TopologyFailure>* failure, int maxDepth)
      : source_(source), failure_(failure), maxDepth_(maxDepth) {}

  Status Roots(std::vector<TopologyNode>* roots) {
    TopologyList groups;
    // A refused command still returns an OK Status, so both conditions are tested after every
    // List; testing only the Status would walk on from a refused list.
    if (Status s = List(protocol::ORV_DISC_GET_GROUPS, 0, &groups); !s.ok() || failure_->has_value()) return s;
    // Every top-level entry is a group, whatever type it carries.
    for (const protocol::DetailRecord& r : groups.records) {
      TopologyNode n;
      n.name = Label(r);
      n.groupID = r.id;
      roots->push_back(std::move(n));
    }
    // Starts at depth 1, so with a maxDepth of 3 the groups on the first three levels are walked
    // and those on the fourth are only listed.
    return WalkMembers(roots, 1);
  }

 private:
  // Keeps two kinds of failure apart: a failed exchange comes back as the Status, while a non-zero
  // return code is stored in *failure_ with the command and group that met it.
  Status List(uint32_t command, uint32_t groupID, TopologyList* out) {
    Status s = command == protocol::ORV_DISC_GET_GROUPS ? source_.Groups(groupID, out) : source_.Systems(groupID, out);
    if (s.ok() && out->returnCode != 0) *failure_ = TopologyFailure{command, groupID, out->returnCode};
    return s;
  }

  // Walks every node of `nodes` that has a group ID, at `depth`.
  Status WalkMembers(std::vector<TopologyNode>* nodes, int depth) {
    for (TopologyNode& n : *nodes) {
      if (!n.groupID) continue;
      // The ID is entered before the group is walked, so a group that contains itself is caught
      // while its own walk is still running. Nodes are visited in the order AppendText prints
      // them, which makes "shown above" true of a repeated node.
      if (!walked_.insert(*n.groupID).second) {
        n.repeated = true;
        continue;
      }
      if (depth > maxDepth_) {
        n.truncated = true;
        continue;
      }
      if (Status s = WalkGroup(&n, depth); !s.ok() || failure_->has_value()) return s;
    }
    return Status::Ok();
  }

  // Fills one group in three steps: plain groups first, then the systems, each server joined to
  // its group record by name, then the servers left without a system record. Both lists are
  // fetched before any member is built.
  Status WalkGroup(TopologyNode* group, int depth) {
    TopologyList groups, systems;
    if (Status s = List(protocol::ORV_DISC_GET_GROUPS, *group->groupID, &groups); !s.ok() || failure_->has_value())
      return s;
    if (Status s = List(protocol::ORV_DISC_GET_SYSTEMS_BY_GROUP, *group->groupID, &systems);
        !s.ok() || failure_->has_value())
      return s;
    std::vector<TopologyNode> members;
    // Servers recorded as groups, waiting for their system record: name, group ID.
    std::vector<std::pair<std::string, uint32_t>> serverGroups;
    for (const protocol::DetailRecord& r : groups.records) {
      const std::optional<uint64_t> type = Number(r, kDetailType);
      // A record without a usable type stays a plain group; any type other than 4 is held back for
      // the join.
      if (type && *type != kTypeGroup) {
        serverGroups.emplace_back(Label(r), r.id);
        continue;
      }
      TopologyNode n;
      n.name = Label(r);
      n.groupID = r.id;
      members.push_back(std::move(n));
    }
    for (const protocol::DetailRecord& r : systems.records) {
      TopologyNode n;
      n.name = Label(r);
      n.systemID = r.id;
      const std::optional<uint64_t> type = Number(r, kDetailType);
      n.type = !type                        ? Type::kSystem
               : *type == kTypeServer      ? Type::kServer
               : *type == kTypeWorkstation ? Type::kWorkstation
                                           : Type::kSystem;
      if (const std::optional<uint64_t> a = Number(r, kDetailAvailability)) n.online = *a == kAvailabilityOnline;
      // With a group record (FS1, ID 4, type 0) and a system record (FS1, ID 1, type 0), the node
      // gets systemID 1 and groupID 4, and through that groupID WalkMembers goes on to the
      // server's own systems. A server without a match keeps no groupID and is a leaf.
      if (n.type == Type::kServer) {
        for (auto it = serverGroups.begin(); it != serverGroups.end(); ++it) {
          if (it->first != n.name) continue;
          n.groupID = it->second;
          // Each group record is used up by one system, so two servers of the same name take two
          // different group IDs, in list order. The iterator is invalid after the erase, hence the
          // break.
          serverGroups.erase(it);
          break;
        }
      }
      members.push_back(std::move(n));
    }
    // A group record that no system matched still becomes a server node, so its systems are walked
    // and shown.
    for (auto& [name, id] : serverGroups) {
      TopologyNode n;
      n.type = Type::kServer;
      n.name = name;
      n.groupID = id;
      members.push_back(std::move(n));
    }
    // The members are stored before the descent because the walk marks and fills them in place;
    // the vector must not grow while its elements are being walked.
    group->members = std::move(members);
    return WalkMembers(&group->members, depth + 1);
  }

  TopologySource& source_;
  std::optional<TopologyFailure>* failure_;
  int maxDepth_;
  std::set<uint32_t> walked_;
};

const char* TypeName(Type t) {
  switch (t) {
    case Type::kGroup: return "group";
    case Type::kServer: return "server";
    case Type::kWorkstation: return "workstation";
    case Type::kSystem: return "system";
  }
  // Reached only by a value outside the enum; it keeps every path returning a string.
  return "system";
}

std::string DisplayName(const TopologyNode& n) { return n.name.empty() ? "(no name)" : n.name; }

// "group 0x00000001" / "server, system 0x00000001, group 0x00000002, off-line".
std::string Facts(const TopologyNode& n) {
  std::string s;
  if (n.type == Type::kGroup) {
    s = "group " + Hex32(n.groupID.value_or(0));
  } else {
    // A system of another type gets no type word, as "system 0x00000007" already says it.
    if (n.type != Type::kSystem) s = std::string(TypeName(n.type)) + ", ";
    if (n.systemID) s += "system " + Hex32(*n.systemID);
    if (n.groupID) s += std::string(n.systemID ? ", " : "") + "group " + Hex32(*n.groupID);
    if (n.online) s += *n.online ? ", on-line" : ", off-line";
  }
  if (n.repeated) s += ", shown above";
  if (n.truncated) s += ", not walked: too deep";
  return s;
}

void AppendText(const TopologyNode& n, int depth, std::string* out) {
  *out += std::string(2 * static_cast<size_t>(depth), ' ') + DisplayName(n) + " (" + Facts(n) + ")\n";
  for (const TopologyNode& m : n.members) AppendText(m, depth + 1, out);
}

// The system ID wins, so a server keeps one identity wherever it is listed. The prefixes keep
// group 1 ("g1") and system 1 ("s1") apart.
std::string DotId(const TopologyNode& n) {
  if (n.systemID) return "s" + std::to_string(*n.systemID);
  return "g" + std::to_string(n.groupID.value_or(0));
}

// Real line ends become the two characters \n, which Graphviz shows as a line break, while a
// backslash in a name is doubled and so stays literal.
std::string DotQuoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    if (c == '\n') {
      q += "\\n";
      continue;
    }
    q += c;
  }
  return q + "\"";
}

const char* DotShape(Type t) {
  switch (t) {
    case Type::kGroup: return "folder";
    case Type::kServer: return "box3d";
    default: return "box";
  }
}

// Collects node and arrow lines separately so that all declarations can be printed before the
// edges. The sets drop repeats: a system listed under two groups is declared once, but gets an
// arrow from each.
struct DotWriter {
  std::set<std::string> declared;
  std::set<std::pair<std::string, std::string>> edges;
  std::string nodes, arrows;

  void Add(const TopologyNode& n, const std::string& parent) {
    const std::string id = DotId(n);
    if (declared.insert(id).second) {
      std::string label = DisplayName(n) + "\n";
      if (n.type == Type::kGroup) {
        label += "group " + Hex32(n.groupID.value_or(0));
      } else {
        label += TypeName(n.type);
        if (n.systemID) label += " " + Hex32(*n.systemID);
        if (n.groupID) label += std::string("\ngroup ") + Hex32(*n.groupID);
        if (n.online) label += *n.online ? "\non-line" : "\noff-line";
      }
      nodes += "  " + id + " [label=" + DotQuoted(label) + ", shape=" + DotShape(n.type);
      if (n.online && *n.online) nodes += ", style=filled, fillcolor=palegreen";
      nodes += "];\n";
    }
    // Outside the declaration check on purpose: a node already declared may still be reached from
    // a new parent.
    if (edges.emplace(parent, id).second) arrows += "  " + parent + " -> " + id + ";\n";
    for (const TopologyNode& m : n.members) Add(m, id);
  }
};

json NodeJson(const TopologyNode& n) {
  json j{{"name", n.name}, {"type", TypeName(n.type)}};
  if (n.groupID) j["groupID"] = *n.groupID;
  if (n.systemID) j["systemID"] = *n.systemID;
  if (n.online) j["availability"] = *n.online ? "on-line" : "off-line";
  if (n.repeated) j["repeated"] = true;
  if (n.truncated) j["truncated"] = true;
  // An empty "members" array therefore stands for a group with nothing in it, while a repeated or
  // truncated group, or a system without a group ID, has no such key.
  if (n.groupID && !n.repeated && !n.truncated) {
    json members = json::array();
    for (const TopologyNode& m : n.members) members.push_back(NodeJson(m));
    j["members"] = members;
  }
  return j;
}

}  // namespace

// Clears both outputs first, so the same variables can serve several walks. After a failure
// `roots` may hold a partly filled tree.
Status WalkTopology(TopologySource& source, std::vector<TopologyNode>* roots, std::optional<TopologyFailure>* failure,
                    int maxDepth) {
  roots->clear();
  failure->reset();
  Walker w(source, failure, maxDepth);
  return w.Roots(roots);
}

std::string TopologyText(const std::vector<TopologyNode>& roots) {
  if (roots.empty()) return "(no groups)\n";
  std::string s;
  for (const TopologyNode& n : roots) AppendText(n, 0, &s);
  return s;
}

std::string TopologyDot(const std::vector<TopologyNode>& roots) {
  DotWriter w;
  // "console" cannot clash with a node's ID, since those are "s" or "g" followed by digits.
  for (const TopologyNode& n : roots) w.Add(n, "console");
  return "digraph topology {\n"
         "  rankdir=LR;\n"
         "  node [fontname=\"Helvetica\"];\n"
         "  console [label=\"LANDesk console\", shape=ellipse];\n" +
         w.nodes + w.arrows + "}\n";
}

json TopologyJson(const std::vector<TopologyNode>& roots) {
  json groups = json::array();
  for (const TopologyNode& n : roots) groups.push_back(NodeJson(n));
  return json{{"groups", groups}};
}

}  // namespace orv::broker::tool
