/*
 * Entries and nodes sit in vectors, and the address maps hold positions in them, so a lookup goes
 * from address to position to a pointer into the vector. Adding an entry or node can move the
 * vector's storage, so pointers from lookups are to be kept only once building has ended. Running
 * a program passes three stages: the node's own flag, the start on its system and the log record.
 * A refusal in the first two ends the run with nothing logged.
 */
#include "landesk/console/console_model.h"

#include <algorithm>
#include <mutex>

#include "platform/env.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace orv::console {

namespace {

bool Listed(const std::vector<std::string>& list, std::string_view member) {
  return std::find(list.begin(), list.end(), member) != list.end();
}

// Appends one line to the run log `path`, making its folder when missing; lines
// of several threads do not mix.
void RecordRun(const std::string& path, const std::string& address, const std::string& commandLine) {
  // One mutex serves the whole process, whatever the path, so models that share a log file also
  // take turns.
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  platform::Env* env = platform::Env::Current();
  // For "run/a.log" the folder is "run"; a slash at position 0, as in "/a.log", leaves no folder
  // name to create.
  const size_t slash = path.rfind('/');
  // The record is best effort, as the run itself does not depend on it: a folder
  // that cannot be made fails the open below, and a log that cannot be opened or
  // written records nothing.
  if (slash != std::string::npos && slash > 0 && !env->IsDirectory(path.substr(0, slash)))
    env->CreateDir(path.substr(0, slash)).IgnoreError();
  std::unique_ptr<platform::WritableFile> file;
  if (!env->NewWritableFile(path, platform::Env::OpenMode::kAppend, &file).ok()) return;
  if (file->Append(address + "\t" + commandLine + "\n").ok()) file->Flush().IgnoreError();
  file->Close().IgnoreError();
}

}  // namespace

bool ConsoleModel::Entry::Fails(std::string_view member) const { return Listed(fail, member); }

bool ConsoleModel::Node::Fails(std::string_view member) const { return Listed(fail, member); }

// Going through entry() makes a listed index that has no entry answer null as well.
const ConsoleModel::Entry* ConsoleModel::group(size_t position) const {
  return position < groupList_.size() ? entry(groupList_[position]) : nullptr;
}

const ConsoleModel::Entry* ConsoleModel::entry(size_t index) const {
  return index < entries_.size() ? &entries_[index] : nullptr;
}

const ConsoleModel::Entry* ConsoleModel::FindServer(std::string_view address) const {
  auto it = servers_.find(address);
  return it == servers_.end() ? nullptr : &entries_[it->second];
}

const ConsoleModel::Entry* ConsoleModel::FindSystem(std::string_view address) const {
  auto it = systems_.find(address);
  return it == systems_.end() ? nullptr : &entries_[it->second];
}

const ConsoleModel::Node* ConsoleModel::FindNode(std::string_view key) const {
  auto it = nodeIndex_.find(key);
  return it == nodeIndex_.end() ? nullptr : &nodes_[it->second];
}

bool ConsoleModel::RunApplication(const Node& node, const std::string& commandLine) const {
  if (!node.runApplication) return false;
  // If either text is empty the start is skipped, yet the run still counts as successful and is
  // logged.
  if (!node.system.empty() && !systemsDir_.empty() &&
      !StartOnSystem(systemsDir_ + "/" + node.system, commandLine).ok())
    return false;
  if (!runLog_.empty()) RecordRun(runLog_, node.address, commandLine);
  return true;
}

Status ConsoleModel::StartOnSystem(const std::string& systemPrefix, const std::string& commandLine) {
  std::vector<std::string> words;
  // With "a  b", the first pass stores "a" and moves to 2, the second finds an empty word at 2 and
  // skips it, and the third stores "b". There find gives npos, which min turns into the size, so
  // the loop ends.
  for (size_t at = 0; at < commandLine.size();) {
    const size_t end = std::min(commandLine.find(' ', at), commandLine.size());
    if (end > at) words.push_back(commandLine.substr(at, end - at));
    at = end + 1;
  }
  if (words.empty()) return Status::InvalidArgument("no program in the command line \"" + commandLine + "\"");
  platform::ProcessSpec spec;
  const std::string starter = systemPrefix + "/" + kSystemStarter;
  if (platform::Env::Current()->FileExists(starter)) {
    // The system's own way of starting a program: `start PROGRAM [ARGS...]`
    // with the program's path as the command line names it.
    spec.program = starter;
    spec.arguments = std::move(words);
  } else {
    spec.program = platform::ToHostPathIn(systemPrefix, words[0]);
    spec.arguments.assign(words.begin() + 1, words.end());
  }
  spec.workingDirectory = platform::ToHostPathIn(systemPrefix, "C:\\");
  spec.environment = {{"ORV_PREFIX", systemPrefix}};
  return platform::SpawnDetached(spec);
}

bool ConsoleModel::TopLevelFails(std::string_view object, std::string_view member) const {
  for (const auto& [o, m] : topLevelFailures_)
    if (o == object && m == member) return true;
  return false;
}

// The maps are filled before the move, while the address is still intact, and emplace leaves an
// existing key alone, so the first entry wins. A server goes into both maps, a workstation only
// into systems_.
size_t ConsoleModel::AddEntry(Entry entry) {
  const size_t index = entries_.size();
  if (entry.kind == EntryKind::kServer) servers_.emplace(entry.address, index);
  if (entry.kind != EntryKind::kGroup) systems_.emplace(entry.address, index);
  entries_.push_back(std::move(entry));
  return index;
}

void ConsoleModel::AppendToGroupList(size_t entryIndex) { groupList_.push_back(entryIndex); }

void ConsoleModel::AddNode(Node node) {
  // The size before the push is the new node's position, so this line must come first.
  nodeIndex_.emplace(node.address, nodes_.size());
  nodes_.push_back(std::move(node));
}

void ConsoleModel::FailTopLevel(std::string object, std::string member) {
  topLevelFailures_.emplace_back(std::move(object), std::move(member));
}

const char* ConsoleModel::TypeName(EntryKind kind) {
  switch (kind) {
    case EntryKind::kGroup: return "Group";
    case EntryKind::kServer: return "Server";
    case EntryKind::kWorkstation: return "Workstation";
  }
  return "";
}

std::string ConsoleModel::TypeName(const Entry& entry) {
  // An override that is set but empty still wins over the kind's name.
  return entry.typeName ? *entry.typeName : std::string(TypeName(entry.kind));
}

ModelSource FixedModel(std::shared_ptr<const ConsoleModel> model) {
  // The lambda shares ownership, so the model lives as long as any copy of the source.
  return [model = std::move(model)] { return model; };
}

}  // namespace orv::console
