/*
 * Turns the JSON text of a console model into calls that fill a ConsoleModel, or into one error
 * status that names the place. ParseConsoleModel parses the whole text into a json tree and hands
 * it to a Parser, which walks it from the top: groups with their members, then nodes, then
 * top-level failures. A place string grows along the walk and ends up in the message. Entries are
 * added from the leaves up, because an entry refers to its members by the indexes AddEntry gave
 * them. The first problem stops the walk and leaves in the model what was added before it.
 */
#include "landesk/console/console_model_json.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orv::console {

namespace {

using nlohmann::json;
using Kind = ConsoleModel::EntryKind;

// Deeper nesting of groups is refused rather than walked.
constexpr int kMaxDepth = 200;

// The member names that a "fail" list may name, by object.
using Names = std::vector<std::string_view>;
// Groups, servers and workstations share this list, so a "fail" list on a group may name "Address"
// although a group has no such key.
const Names& EntryMembers() {
  static const Names names = {"Name", "Address", "TypeName", "Member", "MemberCount"};
  return names;
}
const Names& NodeMembers() {
  static const Names names = {"Name",         "AgentFlag",      "Value",         "IPXAddress",
                              "TCPIPAddress", "NetBIOSAddress", "RunApplication"};
  return names;
}
// The top-level objects by name, each with its members; null for another name.
const Names* TopLevelMembers(std::string_view object) {
  static const std::vector<std::pair<std::string_view, Names>> objects = {
      {"GroupList", {"Count", "Item", "EntryDone"}},
      {"ServerFinder", {"Find"}},
      {"SystemFinder", {"Find"}},
      {"Nodes", {"Item"}}};
  // The result points into the static table, so it stays valid after the call.
  for (const auto& [name, members] : objects)
    if (name == object) return &members;
  return nullptr;
}

bool Contains(const Names& names, std::string_view name) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The place of `key` within `where`: At("groups[0]", "name") gives groups[0].name, and an empty
// `where`, the document itself, gives the quoted key alone.
std::string At(const std::string& where, std::string_view key) {
  return where.empty() ? Quoted(key) : where + "." + std::string(key);
}

Status Error(const std::string& where, const std::string& problem) {
  return Status::InvalidArgument(where.empty() ? problem : where + ": " + problem);
}

// Refuses a key of `obj` that is not in `keys`.
Status OnlyKeys(const json& obj, const std::string& where, std::initializer_list<std::string_view> keys) {
  // A json object iterates in the order of its sorted keys, so of several unknown keys the
  // alphabetically first is reported, not the first in the text.
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (!OneOf(it.key(), keys)) return Error(where, "unknown key " + Quoted(it.key()));
  return Status::Ok();
}

// Reads an optional text. A missing key is no error and leaves `*out` at its default, so a caller
// that needs the key has to test for it. A null value counts as present and is refused.
Status Text(const json& obj, std::string_view key, const std::string& where, std::string* out) {
  auto it = obj.find(key);
  if (it == obj.end()) return Status::Ok();
  if (!it->is_string()) return Error(At(where, key), "not a string");
  *out = it->get<std::string>();
  return Status::Ok();
}

// Like Text, for a boolean: a missing key keeps the default, and nothing is converted, so 1 and
// "yes" are refused.
Status Flag(const json& obj, std::string_view key, const std::string& where, bool* out) {
  auto it = obj.find(key);
  if (it == obj.end()) return Status::Ok();
  if (!it->is_boolean()) return Error(At(where, key), "not true or false");
  *out = it->get<bool>();
  return Status::Ok();
}

// A list of member names, each one of `allowed`.
Status MemberList(const json& list, const std::string& where, const Names& allowed, std::vector<std::string>* out) {
  if (!list.is_array()) return Error(where, "not a list of member names");
  for (const json& name : list) {
    if (!name.is_string()) return Error(where, "not a list of member names");
    const std::string member = name.get<std::string>();
    if (!Contains(allowed, member)) return Error(where, "no member " + Quoted(member) + " to fail");
    // Names are appended in the order of the list and repeats are kept. After an error `out` still
    // holds the names before the bad one.
    out->push_back(member);
  }
  return Status::Ok();
}

// One walk over a parsed document. The methods return at the first status that is not ok, and each
// passes its place on to the methods it calls.
class Parser {
 public:
  explicit Parser(ConsoleModel* model) : model_(model) {}

  Status Document(const json& doc) {
    if (!doc.is_object()) return Error("", "the model is not a JSON object");
    Status s = OnlyKeys(doc, "", {"groups", "nodes", "fail"});
    if (!s.ok()) return s;
    if (auto it = doc.find("groups"); it != doc.end()) {
      if (!it->is_array()) return Error("\"groups\"", "not a list");
      // One list runs through all top-level groups, so the nested groups of the first come before
      // the second group. It goes to the model only after the last group was read without error.
      std::vector<size_t> groupList;
      for (size_t i = 0; i < it->size(); ++i) {
        size_t index = 0;
        s = Group((*it)[i], "groups[" + std::to_string(i) + "]", "name", 0, &index, &groupList);
        if (!s.ok()) return s;
      }
      for (size_t g : groupList) model_->AppendToGroupList(g);
    }
    if (auto it = doc.find("nodes"); it != doc.end()) {
      if (!it->is_object()) return Error("\"nodes\"", "not an object keyed by address");
      for (auto node = it->begin(); node != it->end(); ++node) {
        s = Node(node.key(), node.value());
        if (!s.ok()) return s;
      }
    }
    if (auto it = doc.find("fail"); it != doc.end()) {
      s = TopLevelFailures(*it);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  }

 private:
  // A group, top-level (named by "name") or nested (named by "group"). Its
  // members are made first; `groupList` gets the group, then the groups nested
  // in it, in pre-order.
  Status Group(const json& g, const std::string& where, std::string_view nameKey, int depth, size_t* index,
               std::vector<size_t>* groupList) {
    // Tested before the members are walked, as this is what bounds the recursion through Member. A
    // top-level group has depth 0, so depth 200 still passes and 201 is refused.
    if (depth > kMaxDepth) return Error(where, "groups nested deeper than " + std::to_string(kMaxDepth));
    if (!g.is_object()) return Error(where, "not an object");
    // The accepted name key depends on the level: "name" in a nested group is an unknown key, and
    // so is "group" in a top-level one.
    Status s = OnlyKeys(g, where, {nameKey, "members", "typeName", "noTypeName", "fail"});
    if (!s.ok()) return s;
    ConsoleModel::Entry entry{Kind::kGroup};
    // Text would accept a missing name silently, so its presence is tested here. An empty name
    // passes.
    if (!g.contains(nameKey)) return Error(where, "no " + Quoted(nameKey));
    s = Text(g, nameKey, where, &entry.name);
    if (!s.ok()) return s;
    // The place is kept as a position, because nested groups push to the same vector and may move
    // its storage. Take A with a workstation w and a group B: if AddEntry numbers w, B and A as 0,
    // 1 and 2, the list goes from [0] to [0, 0], [0, 1] and at last [2, 1], which is A before B.
    const size_t self = groupList->size();
    groupList->push_back(0);  // the group's own place, filled once it is made
    if (auto it = g.find("members"); it != g.end()) {
      if (!it->is_array()) return Error(At(where, "members"), "not a list");
      for (size_t i = 0; i < it->size(); ++i) {
        size_t member = 0;
        s = Member((*it)[i], where + ".members[" + std::to_string(i) + "]", depth, &member, groupList);
        if (!s.ok()) return s;
        entry.members.push_back(member);
      }
    }
    s = Quirks(g, where, &entry);
    if (!s.ok()) return s;
    *index = model_->AddEntry(std::move(entry));
    (*groupList)[self] = *index;
    return Status::Ok();
  }

  // A member of a group: a nested group, a server or a workstation.
  Status Member(const json& m, const std::string& where, int depth, size_t* index, std::vector<size_t>* groupList) {
    if (!m.is_object()) return Error(where, "not an object");
    // Counting the kinds catches both mistakes with one test: 0 for a member without a kind, 2 or
    // 3 for an ambiguous one.
    const int kinds = static_cast<int>(m.contains("group")) + static_cast<int>(m.contains("server")) +
                      static_cast<int>(m.contains("workstation"));
    if (kinds != 1) return Error(where, "not exactly one of \"group\", \"server\", \"workstation\"");
    // This is the one place where the depth grows; servers and workstations cannot contain groups
    // and need no count.
    if (m.contains("group")) return Group(m, where, "group", depth + 1, index, groupList);
    return System(m, where, m.contains("server") ? Kind::kServer : Kind::kWorkstation, index);
  }

  // A server (whose members are workstations) or a workstation (without any).
  Status System(const json& m, const std::string& where, Kind kind, size_t* index) {
    const std::string_view nameKey = kind == Kind::kServer ? "server" : "workstation";
    Status s = OnlyKeys(m, where, {nameKey, "address", "members", "typeName", "noTypeName", "fail"});
    if (!s.ok()) return s;
    ConsoleModel::Entry entry{kind};
    s = Text(m, nameKey, where, &entry.name);
    if (!s.ok()) return s;
    s = Text(m, "address", where, &entry.address);
    if (!s.ok()) return s;
    if (auto it = m.find("members"); it != m.end()) {
      if (!it->is_array()) return Error(At(where, "members"), "not a list");
      // "members" is an allowed key for both kinds, so that a workstation gets this clearer
      // message instead of "unknown key". An empty list passes.
      if (kind == Kind::kWorkstation && !it->empty()) return Error(At(where, "members"), "a workstation has none");
      for (size_t i = 0; i < it->size(); ++i) {
        const std::string at = where + ".members[" + std::to_string(i) + "]";
        const json& w = (*it)[i];
        // Checked before the call, since System would take the kind it is given on trust. The
        // recursion ends one level down, because a workstation's members are refused.
        if (!w.is_object() || !w.contains("workstation") || w.contains("group") || w.contains("server"))
          return Error(at, "not a workstation (a server's members are workstations)");
        size_t member = 0;
        s = System(w, at, Kind::kWorkstation, &member);
        if (!s.ok()) return s;
        entry.members.push_back(member);
      }
    }
    s = Quirks(m, where, &entry);
    if (!s.ok()) return s;
    *index = model_->AddEntry(std::move(entry));
    return Status::Ok();
  }

  // Reads the keys that make an entry answer unusually. "typeName" is assigned only when present,
  // so that an empty text stays distinct from a missing key.
  Status Quirks(const json& obj, const std::string& where, ConsoleModel::Entry* entry) {
    if (auto it = obj.find("typeName"); it != obj.end()) {
      if (!it->is_string()) return Error(At(where, "typeName"), "not a string");
      entry->typeName = it->get<std::string>();
    }
    Status s = Flag(obj, "noTypeName", where, &entry->noTypeName);
    if (!s.ok()) return s;
    if (auto it = obj.find("fail"); it != obj.end())
      return MemberList(*it, At(where, "fail"), EntryMembers(), &entry->fail);
    return Status::Ok();
  }

  Status Node(const std::string& key, const json& n) {
    const std::string where = "nodes." + Quoted(key);
    if (!n.is_object()) return Error(where, "not an object");
    Status s = OnlyKeys(n, where, {"name", "agent", "values", "tcpip", "ipx", "netbios", "runApplication", "system", "fail"});
    if (!s.ok()) return s;
    ConsoleModel::Node node{key};
    if (auto it = n.find("agent"); it != n.end()) {
      // The type is tested first, because get<int64_t> throws on a text. A number written as 1.0
      // is parsed as floating point and refused too.
      if (!it->is_number_integer() || it->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
          it->get<int64_t>() > std::numeric_limits<int32_t>::max())
        return Error(At(where, "agent"), "not a 32-bit integer");
      node.agentFlag = static_cast<int32_t>(it->get<int64_t>());
    }
    if (auto it = n.find("values"); it != n.end()) {
      if (!it->is_object()) return Error(At(where, "values"), "not an object of texts");
      for (auto v = it->begin(); v != it->end(); ++v) {
        if (!v->is_string()) return Error(At(where, "values") + "." + Quoted(v.key()), "not a string");
        node.values.emplace_back(v.key(), v->get<std::string>());
      }
    }
    // The braced list is evaluated from left to right and completely before the loop starts, so
    // several fields may be bad and the first in this order is reported.
    for (Status t : {Text(n, "name", where, &node.name), Text(n, "tcpip", where, &node.tcpAddress),
                     Text(n, "ipx", where, &node.ipxAddress), Text(n, "netbios", where, &node.netbiosAddress),
                     Flag(n, "runApplication", where, &node.runApplication),
                     Text(n, "system", where, &node.system)})
      if (!t.ok()) return t;
    // The system's name is a folder of the prefix's systems/.
    if (n.contains("system") && (node.system.empty() || node.system == "." || node.system == ".." ||
                                 node.system.find_first_of("/\\") != std::string::npos))
      return Error(At(where, "system"), "not the name of a folder");
    if (auto it = n.find("fail"); it != n.end()) {
      s = MemberList(*it, At(where, "fail"), NodeMembers(), &node.fail);
      if (!s.ok()) return s;
    }
    // Added last, so a refused node never reaches the model.
    model_->AddNode(std::move(node));
    return Status::Ok();
  }

  Status TopLevelFailures(const json& fail) {
    if (!fail.is_object()) return Error("\"fail\"", "not an object keyed by object name");
    for (auto it = fail.begin(); it != fail.end(); ++it) {
      const Names* object = TopLevelMembers(it.key());
      if (!object) return Error("\"fail\"", "no object " + Quoted(it.key()));
      std::vector<std::string> members;
      Status s = MemberList(it.value(), "fail." + Quoted(it.key()), *object, &members);
      if (!s.ok()) return s;
      // The names are collected before any is added, so a bad name adds none of its own object's
      // list; objects handled earlier stay in the model.
      for (std::string& m : members) model_->FailTopLevel(it.key(), std::move(m));
    }
    return Status::Ok();
  }

  ConsoleModel* model_;
};

}  // namespace

Status ParseConsoleModel(std::string_view text, ConsoleModel* model) {
  try {
    json doc = json::parse(text.begin(), text.end());
    return Parser(model).Document(doc);
  } catch (const json::exception& e) {
    return Status::InvalidArgument(std::string("not JSON: ") + e.what());
  } catch (const std::exception& e) {
    return Status::InvalidArgument(std::string("cannot be read: ") + e.what());
  }
}

}  // namespace orv::console
