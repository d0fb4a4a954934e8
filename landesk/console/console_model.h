// ConsoleModel: what the console stand-in knows about the LANDesk site, and the
// one place its automation objects (desktop_manager.h, sd_console.h) ask.
//
// Entries are the console's groups, servers and workstations; a group or a
// server lists its members by entry index. The group list names every group
// entry, nested groups included, in pre-order: each group is followed directly
// by all groups nested in it, depth first. Nodes are Desktop Manager's view of
// managed systems, found by the address an entry carries.
//
// A model also carries the console's quirks: an entry whose type name is another
// text (or empty), an entry whose "TypeName" cannot be looked up, and members of
// entries, nodes and the top-level objects that fail when called.
//
// A model is built once (from a model file by console_model_json.h, or by a test
// through the Add calls) and then only read; objects share it through a
// shared_ptr<const ConsoleModel>, so it is safe to query from any number of
// threads. Addresses and node keys compare exactly.
#ifndef ORV_CONSOLE_CONSOLE_MODEL_H_
#define ORV_CONSOLE_CONSOLE_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/status.h"

namespace orv::console {

class ConsoleModel {
 public:
  enum class EntryKind { kGroup, kServer, kWorkstation };

  struct Entry {
    EntryKind kind = EntryKind::kGroup;
    std::string name;
    std::string address;          // servers and workstations; empty for a group
    std::vector<size_t> members;  // entry indexes: the members of a group or a server

    // Quirks.
    std::optional<std::string> typeName;  // answered by TypeName instead of the kind's name
    bool noTypeName = false;              // GetIDsOfNames("TypeName") fails on this entry
    std::vector<std::string> fail;        // members (automation names) that fail when called

    bool Fails(std::string_view member) const;
  };

  struct Node {
    std::string address;  // the key of the node collection
    std::string name;
    int32_t agentFlag = 0;  // 0: the user agent is not loaded
    std::string ipxAddress;
    std::string tcpAddress;
    std::string netbiosAddress;
    std::vector<std::pair<std::string, std::string>> values;  // named values, e.g. "DOSVersion"
    bool runApplication = false;  // what run application answers: whether the program starts
    // The managed system the node's programs run on: the prefix
    // `<systems folder>/<system>` (empty: programs are not started).
    std::string system;

    // Quirk: members (automation names) that fail when called.
    std::vector<std::string> fail;

    bool Fails(std::string_view member) const;
  };

  // The empty console: no entries, no groups, no nodes.
  ConsoleModel() = default;

  // The current model of `$ORV_PREFIX/console.json` (console_model_file.h): the
  // empty console when the file is missing or malformed.
  static std::shared_ptr<const ConsoleModel> Load();

  size_t groupCount() const { return groupList_.size(); }
  size_t entryCount() const { return entries_.size(); }
  size_t nodeCount() const { return nodes_.size(); }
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
  // Starts `commandLine` on the node's managed system: answers the node's
  // runApplication. When the node names a system and the model has a systems
  // folder, a TRUE answer also starts the program there (StartOnSystem), and
  // a program that cannot be started makes the answer FALSE. When the model
  // has a run log, a program that starts is recorded there as the line
  // "<address>\t<command line>\n".
  bool RunApplication(const Node& node, const std::string& commandLine) const;
  // Starts `commandLine` detached in the managed system whose prefix is the
  // folder `systemPrefix`: the first word (words are separated by spaces) is
  // the program's Windows path, mapped inside that prefix; the others are its
  // arguments. The program runs with ORV_PREFIX set to the system's prefix, in
  // its drive C: folder. A system whose folder holds the program
  // kSystemStarter (a Wine prefix of its own, scripts/landscape) starts its
  // programs itself: that program is run with all the words, the program's
  // Windows path first. NotFound or Refused when it cannot be started,
  // InvalidArgument for a command line without a word.
  static Status StartOnSystem(const std::string& systemPrefix, const std::string& commandLine);
  static constexpr const char* kSystemStarter = "start";
  // The file RunApplication appends to; empty (no record) unless set. A model
  // read from the prefix's model file records in
  // `$ORV_PREFIX/run/console-run.log` (console_model_file.h).
  const std::string& runLog() const { return runLog_; }
  // The folder holding the managed systems' prefixes; empty (nothing is
  // started) unless set. A model read from the prefix's model file has
  // `$ORV_PREFIX/systems`.
  const std::string& systemsDir() const { return systemsDir_; }

  // Quirk: whether `member` of the top-level object `object` ("GroupList",
  // "ServerFinder", "SystemFinder" or "Nodes") fails when called.
  bool TopLevelFails(std::string_view object, std::string_view member) const;

  // Building. AddEntry returns the new entry's index. A later entry or node with
  // an address already present is kept but never found.
  size_t AddEntry(Entry entry);
  void AppendToGroupList(size_t entryIndex);
  void AddNode(Node node);
  void FailTopLevel(std::string object, std::string member);
  void SetRunLog(std::string path) { runLog_ = std::move(path); }
  void SetSystemsDir(std::string path) { systemsDir_ = std::move(path); }

  // "Group", "Server" or "Workstation": the type name an entry of `kind` reports.
  static const char* TypeName(EntryKind kind);
  // The type name `entry` reports: its quirk's text, or its kind's name.
  static std::string TypeName(const Entry& entry);

 private:
  using Index = std::map<std::string, size_t, std::less<>>;

  std::vector<Entry> entries_;
  std::vector<size_t> groupList_;
  std::vector<Node> nodes_;
  Index servers_;    // address -> first server
  Index systems_;    // address -> first server or workstation
  Index nodeIndex_;  // key -> first node
  std::vector<std::pair<std::string, std::string>> topLevelFailures_;  // (object, member)
  std::string runLog_;
  std::string systemsDir_;
};

// Where objects that answer from "the current model" get it at each call: a
// fixed model, or the current content of a model file.
using ModelSource = std::function<std::shared_ptr<const ConsoleModel>()>;

// A source that always gives `model`.
ModelSource FixedModel(std::shared_ptr<const ConsoleModel> model);

}  // namespace orv::console

#endif  // ORV_CONSOLE_CONSOLE_MODEL_H_
