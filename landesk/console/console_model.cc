#include "landesk/console/console_model.h"

namespace orv::console {

std::shared_ptr<const ConsoleModel> ConsoleModel::Load() { return std::make_shared<const ConsoleModel>(); }

const ConsoleModel::Entry* ConsoleModel::group(size_t position) const {
  return position < groupList_.size() ? entry(groupList_[position]) : nullptr;
}

const ConsoleModel::Entry* ConsoleModel::entry(size_t index) const {
  return index < entries_.size() ? &entries_[index] : nullptr;
}

const ConsoleModel::Entry* ConsoleModel::FindServer(std::string_view address) const {
  for (const Entry& e : entries_)
    if (e.kind == EntryKind::kServer && e.address == address) return &e;
  return nullptr;
}

const ConsoleModel::Entry* ConsoleModel::FindSystem(std::string_view address) const {
  for (const Entry& e : entries_)
    if (e.kind != EntryKind::kGroup && e.address == address) return &e;
  return nullptr;
}

const ConsoleModel::Node* ConsoleModel::FindNode(std::string_view key) const {
  for (const Node& n : nodes_)
    if (n.address == key) return &n;
  return nullptr;
}

bool ConsoleModel::RunApplication(const Node&, const std::string&) const { return false; }

size_t ConsoleModel::AddEntry(Entry entry) {
  entries_.push_back(std::move(entry));
  return entries_.size() - 1;
}

void ConsoleModel::AppendToGroupList(size_t entryIndex) { groupList_.push_back(entryIndex); }

void ConsoleModel::AddNode(Node node) { nodes_.push_back(std::move(node)); }

const char* ConsoleModel::TypeName(EntryKind kind) {
  switch (kind) {
    case EntryKind::kGroup: return "Group";
    case EntryKind::kServer: return "Server";
    case EntryKind::kWorkstation: return "Workstation";
  }
  return "";
}

}  // namespace orv::console
