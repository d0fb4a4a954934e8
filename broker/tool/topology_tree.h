// The console's whole tree of groups and systems as orvbroker's tree command
// finds it through the provider, and its three printed forms.
//
// The walk asks, for the root, the top-level groups (ORV_DISC_GET_GROUPS, parent
// 0) and, for every group below, its member groups and servers (the same command
// with the group as parent) and its member systems (ORV_DISC_GET_SYSTEMS_BY_GROUP).
// A server comes back twice, as a system and as a group of type 0 (the group
// whose systems are the server's attached workstations); the two are joined into
// one node by name. A group ID met a second time (two console groups of one name
// share an ID, so a group can even seem to contain itself) becomes a node marked
// `repeated` and is not walked again, so the walk always ends.
#ifndef ORV_BROKER_TOOL_TOPOLOGY_TREE_H_
#define ORV_BROKER_TOOL_TOPOLOGY_TREE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/attrib.h"
#include "util/status.h"

namespace orv::broker::tool {

// The records of one discovery list command, or the return code that refused it.
struct TopologyList {
  uint32_t returnCode = 0;
  std::vector<protocol::DetailRecord> records;
};

// Where the walk gets its lists: the provider (disc_commands.cc) or a test.
// A non-OK Status means the exchange itself failed (load, send, decode).
class TopologySource {
 public:
  virtual ~TopologySource() = default;
  // ORV_DISC_GET_GROUPS with details 0 (Label) and 2 (Type).
  virtual Status Groups(uint32_t parentGroupID, TopologyList* out) = 0;
  // ORV_DISC_GET_SYSTEMS_BY_GROUP with details 0, 2 and 3 (Availability).
  virtual Status Systems(uint32_t groupID, TopologyList* out) = 0;
};

struct TopologyNode {
  enum class Type { kGroup, kServer, kWorkstation, kSystem };  // kSystem: a system of another type
  Type type = Type::kGroup;
  std::string name;
  std::optional<uint32_t> groupID;   // groups, and servers recorded as groups
  std::optional<uint32_t> systemID;  // servers and workstations
  std::optional<bool> online;        // from Availability, when the provider gave it
  bool repeated = false;             // a group already shown elsewhere; not walked again
  bool truncated = false;            // deeper than the walk goes; not walked
  std::vector<TopologyNode> members;
};

// Where a walk stopped on a non-zero return code.
struct TopologyFailure {
  uint32_t commandID = 0;  // ORV_DISC_GET_GROUPS or ORV_DISC_GET_SYSTEMS_BY_GROUP
  uint32_t groupID = 0;
  uint32_t returnCode = 0;
};

// Walks the tree from the root. OK with the top-level groups in `roots`, or OK
// with `failure` set when a command answered a non-zero return code; a non-OK
// Status when an exchange failed. Groups deeper than `maxDepth` are listed but
// not walked.
Status WalkTopology(TopologySource& source, std::vector<TopologyNode>* roots,
                    std::optional<TopologyFailure>* failure, int maxDepth = 64);

// "Head Office (group 0x00000001)" and below it, indented by two, "FS1 (server,
// system 0x00000001, group 0x00000002, off-line)"; "(no groups)" for an empty tree.
std::string TopologyText(const std::vector<TopologyNode>& roots);
// A Graphviz digraph: the console as root, one node per group ("g<ID>") and per
// system ("s<ID>"), an edge from each group to each member.
std::string TopologyDot(const std::vector<TopologyNode>& roots);
// {"groups": [node...]}, a node being {"name", "type", "groupID", "systemID",
// "availability", "repeated", "members"} with the members it has.
nlohmann::json TopologyJson(const std::vector<TopologyNode>& roots);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_TOPOLOGY_TREE_H_
