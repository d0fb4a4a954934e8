// ConsoleModel: what the console stand-in knows about the LANDesk site, and the
// one place its automation objects (desktop_manager.h, sd_console.h) ask.
//
// Entries are the console's groups, servers and workstations; a group or a
// server lists its members by entry index. The group list names every group
// entry, nested groups included, in pre-order: each group is followed directly
// by all groups nested in it, depth first. Nodes are Desktop Manager's view of
// managed systems, found by the address an entry carries.
//
// A model is built once (by Load, or by a test through the Add calls) and then
// only read; objects share it through a shared_ptr<const ConsoleModel>, so it is
// safe to query from any number of threads. Addresses and node keys compare
// exactly.
#ifndef ORV_CONSOLE_CONSOLE_MODEL_H_
#define ORV_CONSOLE_CONSOLE_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::console {

class ConsoleModel {
 public:
  enum class EntryKind { kGroup, kServer, kWorkstation };

  struct Entry {
    EntryKind kind = EntryKind::kGroup;
    std::string name;
    std::string address;          // servers and workstations; empty for a group
    std::vector<size_t> members;  // entry indexes: the members of a group or a server
  };

  struct Node {
    std::string address;  // the key of the node collection
    std::string name;
    int32_t agentFlag = 0;  // 0: the user agent is not loaded
    std::string ipxAddress;
    std::string tcpAddress;
    std::string netbiosAddress;
    std::vector<std::pair<std::string, std::string>> values;  // named values, e.g. "DOSVersion"
  };

  // The empty console: no entries, no groups, no nodes.
  ConsoleModel() = default;

  // The model the library's objects answer from. At this stage the console is
  // always empty.
  static std::shared_ptr<const ConsoleModel> Load();

  size_t groupCount() const { return groupList_.size(); }
  // The entry at `position` (from 0) of the group list; null past the end.
  const Entry* group(size_t position) const;
  // The entry with index `index`; null when there is none.
  const Entry* entry(size_t index) const;
  // The first server with this address; null when there is none.
  const Entry* FindServer(std::string_view address) const;
  // The first server or workstation with this address; null when there is none.
  const Entry* FindSystem(std::string_view address) const;
  // The node whose address is `key`; null when there is none.
  const Node* FindNode(std::string_view key) const;
  // Starts `commandLine` on the node's managed system; true when it started.
  // Running programs comes with managed systems in the model; until then no
  // program starts.
  bool RunApplication(const Node& node, const std::string& commandLine) const;

  // Building. AddEntry returns the new entry's index.
  size_t AddEntry(Entry entry);
  void AppendToGroupList(size_t entryIndex);
  void AddNode(Node node);

  // "Group", "Server" or "Workstation": the type name an entry reports.
  static const char* TypeName(EntryKind kind);

 private:
  std::vector<Entry> entries_;
  std::vector<size_t> groupList_;
  std::vector<Node> nodes_;
};

}  // namespace orv::console

#endif  // ORV_CONSOLE_CONSOLE_MODEL_H_
