/*
 * Walks the console's groups and their members, turns them into nodes of two stores, one for
 * groups and one for systems, and reports the nodes to a callback. A counter shared through the
 * recursion tracks the walk's position in the console's group list, where nested groups have
 * entries of their own. Marks on the nodes hold back repeated reports unless the callback's flags
 * ask for them. The walks run under a named mutex when there is one. Target lists come from the
 * same walks with a collecting callback, so they depend on the marks being cleared first.
 */
#include "discovery/ld_discover.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "diag/trace.h"
#include "discovery/console_access.h"
#include "protocol/ids.h"

namespace orv::discovery {

namespace {

using platform::DispatchPtr;

constexpr uint32_t kTraceLevel = 0x2;
constexpr uint32_t kTraceCategory = 0x80;
constexpr uint32_t kErrorLevel = 0x1;

constexpr uint32_t kInvalidGroupId = protocol::ORV_INVALID_GROUP_ID;
constexpr uint32_t kInvalidSystemId = protocol::ORV_INVALID_SYSTEM_ID;
constexpr uint32_t kAccessError = protocol::ORV_PROVIDER_ACCESS_ERROR;

// The largest position a 16-bit index reaches.
constexpr int32_t kMaxIndex = std::numeric_limits<int16_t>::max();

const char* Suffix(bool called, const char* text) { return called ? text : ""; }

// A callback that could not do its work ends the walk.
Status CallbackState(const command::DiscCallback* cb) { return cb->failed() ? cb->failure() : Status::Ok(); }

}  // namespace

// Holds "Orv2LdOleMutex" for one scope; without a mutex (it could not be
// created) the walk runs unserialised.
class LDdiscover::MutexHold {
 public:
  explicit MutexHold(platform::NamedMutex* m) : m_(m) {
    // After a failed wait the pointer is dropped, so that the destructor does not release a mutex
    // this object never got.
    if (m_ && !m_->Wait(platform::kInfinite)) m_ = nullptr;
  }
  ~MutexHold() {
    if (m_) m_->Release();
  }
  // A copy would release the mutex a second time.
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  platform::NamedMutex* m_;
};

LDdiscover::LDdiscover(ConsoleObjects console, MachineDirectory* machines, const std::string& groupFile,
                       const std::string& systemFile, platform::Env* env)
    : console_(std::move(console)),
      machines_(machines),
      groups_(groupFile, kKindGroup, env),
      systems_(systemFile, kKindSystem, env) {
  Status s = platform::NamedMutex::Create(kOleMutexName, true, &mutex_);
  if (!s.ok()) {
    ORV_TRACE(kErrorLevel, kTraceCategory, "\nError: LDdiscover: mutex %s: %s", kOleMutexName, s.ToString().c_str());
    // With the pointer null, the release below is skipped and a later MutexHold does nothing.
    mutex_.reset();
  }
  // Created owned: the warm-up runs under it, and it is released right after.
  s = WarmUp();
  // A failed warm-up is traced and construction goes on; a later walk reads the console again for
  // itself.
  if (!s.ok()) ORV_TRACE(kErrorLevel, kTraceCategory, "\nError: LDdiscover: warm-up ended: %s", s.ToString().c_str());
  if (mutex_) mutex_->Release();
}

LDdiscover::~LDdiscover() { SaveStores(/*systemsFirst=*/true); }

void LDdiscover::SaveStores(bool systemsFirst) {
  LDtopo* order[2] = {&groups_, &systems_};
  if (systemsFirst) std::swap(order[0], order[1]);
  // A store that cannot be saved is traced and does not keep the other one from being saved.
  for (LDtopo* store : order) {
    Status s = store->Save();
    if (!s.ok())
      ORV_TRACE(kErrorLevel, kTraceCategory, "\nError: LDdiscover: saving %s: %s", store->path().c_str(),
                s.ToString().c_str());
  }
}

// Gives 0 without a directory. The walks take 0 on a node as "not known yet" and ask again the
// next time they meet it.
uint32_t LDdiscover::MachineIdForAddress(const std::string& address) {
  return machines_ ? machines_->machineIdForAddress(address) : 0;
}

bool LDdiscover::AddressForMachineId(uint32_t machineId, std::string* address) {
  return machines_ ? machines_->addressForMachineId(machineId, address) : false;
}

// A list of 40000 entries is cut to 32767 with a trace line; one of exactly 32767 passes
// unchanged.
int32_t LDdiscover::IndexBound(int32_t count, const char* list) {
  if (count <= kMaxIndex) return count;
  ORV_TRACE(kErrorLevel, kTraceCategory, "\nError: LDdiscover: %s holds %d entries; only the first %d are walked",
            list, static_cast<int>(count), static_cast<int>(kMaxIndex));
  return kMaxIndex;
}

// ---------------------------------------------------------------------------
// Warm-up.

Status LDdiscover::WarmUp() {
  int32_t count = 0;
  Status s = console::GroupCount(console_.groupList, &count);
  if (!s.ok()) return s;
  count = IndexBound(count, "the group list");
  for (int32_t i = 1; i <= count; ++i) {
    DispatchPtr entry;
    s = console::GroupItem(console_.groupList, i, &entry);
    // The loop's own index is handed down and moved past nested groups. If entry 1 holds a single
    // nested group of type 'G', i comes back as 2 and the loop goes on with entry 3, so the nested
    // group is not taken for a top-level one.
    if (s.ok()) s = WarmMembers(entry, &i);
    if (s.ok()) s = console::EntryDone(console_.groupList);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// The same member loop as walkGroup's without reports, except that a member
// without a type name only touches the group list's next entry: the warm-up
// releases it at once and does not descend into it.
Status LDdiscover::WarmMembers(const DispatchPtr& entry, int32_t* counter) {
  int32_t count = 0;
  Status s = console::MemberCount(entry, &count);
  if (!s.ok()) return s;
  count = IndexBound(count, "a member list");
  for (int32_t j = 1; j <= count; ++j) {
    DispatchPtr member;
    std::string type;
    s = console::Member(entry, j, &member);
    if (s.ok()) s = console::TypeName(member, &type);
    if (!s.ok()) return s;
    if (!type.empty() && type[0] == 'G') {
      ++*counter;
      s = WarmMembers(member, counter);
    } else if (type.empty()) {
      DispatchPtr next;
      s = console::GroupItem(console_.groupList, *counter + 1, &next);
    }
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// ---------------------------------------------------------------------------
// Walks.

uint32_t LDdiscover::discoverGroup(uint32_t groupId, command::DiscCallback* cb) {
  const uint16_t flags = cb->walkFlags();
  // Marks are cleared only on request. Without these flags the marks of earlier calls stay in
  // force, which lets a caller run several walks and still get a node reported once.
  if (flags & command::kWalkClearGroupMarks) groups_.clearMarks();
  if (flags & command::kWalkClearSystemMarks) systems_.clearMarks();

  uint32_t rc = 0;
  Status s;
  {
    MutexHold hold(mutex_.get());
    // ID 0 stands for the whole group list and needs no node in the store.
    if (groupId == 0) {
      ORV_TRACE(kTraceLevel, kTraceCategory, "\ndiscoverGroup called:  group(0x00000000) = \"root\"");
      s = WalkRoot(cb);
    } else {
      topoNode* node = groups_.lookup(groupId);
      if (!node || node->kind() != kKindGroup) {
        // An unknown ID touches neither the console nor the callback; s stays Ok, so this code is
        // not replaced by the access error below.
        rc = kInvalidGroupId;
      } else {
        ORV_TRACE(kTraceLevel, kTraceCategory, "\ndiscoverGroup called:  group(0x%08x) = %s", groupId,
                  node->name().c_str());
        s = WalkOne(node, cb);
      }
    }
  }
  if (!s.ok()) {
    ORV_TRACE(kErrorLevel, kTraceCategory, "\nError: discoverGroup:  group(0x%08x) ended: %s", groupId,
              s.ToString().c_str());
    rc = kAccessError;
  }
  // Saved after a failed walk too, so nodes met before the failure are kept. The mutex has been
  // given up by now, and file work does not hold up others waiting for it.
  SaveStores(/*systemsFirst=*/false);
  return rc;
}

Status LDdiscover::WalkRoot(command::DiscCallback* cb) {
  const uint16_t flags = cb->walkFlags();
  int32_t count = 0;
  Status s = console::GroupCount(console_.groupList, &count);
  if (!s.ok()) return s;
  count = IndexBound(count, "the group list");
  // Every top-level entry counts as a group, whatever its type name; nested
  // groups move i over their own positions as the walk meets them.
  for (int32_t i = 1; i <= count; ++i) {
    DispatchPtr entry;
    std::string name;
    s = console::GroupItem(console_.groupList, i, &entry);
    if (s.ok()) s = console::Name(entry, &name);
    if (!s.ok()) return s;
    topoNode* node = groups_.getNode(name, kTypeGroup, "");
    bool called = false;
    // A marked entry is not reported again, but its members are still walked below: they have
    // marks of their own, and i has to pass over the nested groups.
    if (!node->marked() || (flags & command::kWalkReportMarked)) {
      cb->CBgrp(node, entry);
      node->mark();
      called = true;
    }
    ORV_TRACE(kTraceLevel, kTraceCategory, "\n=>discoverGroup:  group(0x%08x) = %s%s", node->id(), name.c_str(),
              Suffix(called, ", CBgrp() called"));
    // Checked before descending, so a callback that has failed gets no further reports.
    s = CallbackState(cb);
    // Depth 1 means that members are reported only with kWalkAllDepths. Without it the descent
    // still runs, because it is what moves i over the nested groups.
    if (s.ok()) s = walkGroup(entry, &i, 1, cb);
    // The walk gives up its own reference before the list is told that the entry is done.
    entry.Reset();
    if (s.ok()) s = console::EntryDone(console_.groupList);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status LDdiscover::WalkOne(topoNode* group, command::DiscCallback* cb) {
  const std::string name = group->name();
  // For a group found in the list, i has to end at that group's position, since walkGroup finds
  // nested groups without a type name relative to it. With a match at position 4, the first such
  // member is read from position 5.
  int32_t i = 1;
  DispatchPtr entry;
  if (group->type() == kTypeGroup) {
    int32_t count = 0;
    Status s = console::GroupCount(console_.groupList, &count);
    if (!s.ok()) return s;
    count = IndexBound(count, "the group list");
    for (; i <= count; ++i) {
      DispatchPtr candidate;
      std::string candidateName;
      s = console::GroupItem(console_.groupList, i, &candidate);
      if (s.ok()) s = console::Name(candidate, &candidateName);
      if (!s.ok()) return s;
      // Groups are matched by name alone and the first match wins.
      if (candidateName == name) {
        entry = std::move(candidate);
        break;
      }
    }
  } else {
    // A server recorded as a group: its entry, found by address, counts only
    // while it still carries the recorded name. Otherwise nothing is walked and
    // the answer stays 0.
    DispatchPtr server;
    Status s = console::Find(console_.serverFinder, group->address(), &server);
    if (!s.ok()) return s;
    if (server) {
      std::string serverName;
      s = console::Name(server, &serverName);
      if (!s.ok()) return s;
      if (serverName == name) entry = std::move(server);
    }
  }
  // A group no longer in the console: nothing reported.
  if (!entry) return Status::Ok();
  // Depth 0 makes the direct members count as the requested level, so they are reported even
  // without kWalkAllDepths.
  return walkGroup(entry, &i, 0, cb);
}

Status LDdiscover::walkGroup(const DispatchPtr& entry, int32_t* counter, int depth, command::DiscCallback* cb) {
  const uint16_t flags = cb->walkFlags();
  // With reporting off, the loop below still reads each member's type and descends into groups,
  // for the sake of the counter.
  const bool report = depth == 0 || (flags & command::kWalkAllDepths);
  const std::string indent(static_cast<size_t>(depth) * 3, ' ');
  int32_t count = 0;
  Status s = console::MemberCount(entry, &count);
  if (!s.ok()) return s;
  count = IndexBound(count, "a member list");
  for (int32_t j = 1; j <= count; ++j) {
    DispatchPtr member;
    std::string type;
    s = console::Member(entry, j, &member);
    if (s.ok()) s = console::TypeName(member, &type);
    if (s.ok() && type.empty()) {
      // A nested group may come back without a type name: it is the group
      // list's next entry.
      member.Reset();
      // Suppose the group list is A, B, C, with B inside A and C inside B. At A the counter is 1,
      // so B is read from position 2 and the counter becomes 2; inside B, C is read from position
      // 3 and the counter becomes 3. Back in WalkRoot the loop steps to 4 and ends, each group
      // having been met once. Reading the type again matters, because the switch below decides by
      // it.
      s = console::GroupItem(console_.groupList, *counter + 1, &member);
      if (s.ok()) s = console::TypeName(member, &type);
    }
    if (!s.ok()) return s;

    // The first letter alone decides. A type that is still empty after the second reading falls to
    // the default case and the member is passed over.
    switch (type.empty() ? '\0' : type[0]) {
      case 'G': {
        if (report) {
          std::string name;
          s = console::Name(member, &name);
          if (!s.ok()) return s;
          topoNode* node = groups_.getNode(name, kTypeGroup, "");
          if (!node->marked() || (flags & command::kWalkReportMarked)) {
            node->mark();
            cb->CBgrp(node, member);
          }
          ORV_TRACE(kTraceLevel, kTraceCategory, "\n%swalkGroup:  group(0x%08x) = %s%s", indent.c_str(), node->id(),
                    name.c_str(), "");
          s = CallbackState(cb);
          if (!s.ok()) return s;
        }
        // Always descended into: the nested group's own groups follow it in the
        // group list, and the counter has to pass over them.
        ++*counter;
        // The counter is shared and not copied, so it comes back at the last nested group met
        // below this member, and the next sibling group is looked for right after that.
        s = walkGroup(member, counter, depth + 1, cb);
        break;
      }
      case 'S':
        if (report) s = ReportSystem(member, kTypeServer, indent, cb);
        // The server is reported before its own members, and a failed report keeps the walk from
        // entering it. Unlike a group, it is entered only when all depths are wanted.
        if (s.ok() && (flags & command::kWalkAllDepths)) s = walkGroup(member, counter, depth + 1, cb);
        break;
      case 'W':
        if (report) s = ReportSystem(member, kTypeWorkstation, indent, cb);
        break;
      default:
        break;
    }
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status LDdiscover::ReportSystem(const DispatchPtr& member, uint32_t type, const std::string& indent,
                                command::DiscCallback* cb) {
  const uint16_t flags = cb->walkFlags();
  std::string name, address;
  Status s = console::Name(member, &name);
  if (s.ok()) s = console::Address(member, &address);
  // Both values are read before a node is asked for, so a failed read leaves the stores as they
  // were.
  if (!s.ok()) return s;

  topoNode* system = systems_.getNode(name, type, address);
  // Filled in before the callback runs, so the callback sees the ID. An address the directory does
  // not know leaves 0, and the question is asked again at the next meeting.
  if (system->machineId() == 0) system->setMachineId(MachineIdForAddress(address));
  bool called = false;
  // A system that belongs to several groups is met several times; the mark set at the first report
  // holds back the later ones.
  if (!system->marked() || (flags & command::kWalkReportMarked)) {
    cb->CBaddr(system, member);
    system->mark();
    called = true;
  }
  ORV_TRACE(kTraceLevel, kTraceCategory, "\n%swalkGroup:  system(0x%08x) = %s%s", indent.c_str(), system->id(),
            address.c_str(), Suffix(called, ", CBaddr() called"));
  s = CallbackState(cb);
  // Workstations are finished here, and a failed callback must not get the group report that
  // follows for servers.
  if (!s.ok() || type != kTypeServer) return s;

  // A server is also a group: the workstations attached to it are its members.
  topoNode* group = groups_.getNode(name, kTypeServer, address);
  called = false;
  // The group node has its own mark, so a server already reported as a system can still be
  // reported as a group. Its server type and address are what WalkOne later uses to find it again
  // through the server finder instead of the group list.
  if (!group->marked() || (flags & command::kWalkReportMarked)) {
    cb->CBgrp(group, member);
    group->mark();
    called = true;
  }
  ORV_TRACE(kTraceLevel, kTraceCategory, "\n%swalkGroup:  group(0x%08x) = %s%s", indent.c_str(), group->id(),
            name.c_str(), Suffix(called, ", CBgrp() called"));
  return CallbackState(cb);
}

uint32_t LDdiscover::discoverStation(uint32_t systemId, command::DiscCallback* cb) {
  topoNode* node = systems_.lookup(systemId);
  // Rejected before any marks are cleared, so a bad ID leaves the state of earlier walks alone.
  if (!node || node->kind() != kKindSystem) return kInvalidSystemId;
  const uint16_t flags = cb->walkFlags();
  if (flags & command::kWalkClearSystemMarks) systems_.clearMarks();
  // Machine IDs are not stored; a system not walked since start-up learns its
  // own here, so its details do not depend on which command came first.
  if (node->machineId() == 0) node->setMachineId(MachineIdForAddress(node->address()));

  bool called = false;
  Status s;
  // A system already marked by an earlier walk is skipped without console access, and the result
  // is still 0.
  if (!node->marked() || (flags & command::kWalkReportMarked)) {
    {
      // Held for the lookup and the callback together, because the callback is given the console
      // object itself.
      MutexHold hold(mutex_.get());
      DispatchPtr entry;
      s = console::Find(console_.systemFinder, node->address(), &entry);
      if (s.ok()) {
        cb->CBaddr(node, entry);
        called = true;
        s = CallbackState(cb);
      }
    }
    // Depends on the callback having run, not on its success: a failed lookup leaves the system
    // unmarked, while a callback that ran and then failed leaves it marked.
    if (called) node->mark();
  }
  ORV_TRACE(kTraceLevel, kTraceCategory, "\ndiscoverStation: system(0x%08x) = %s%s", systemId, node->name().c_str(),
            Suffix(called, ", CBaddr() called"));
  if (!s.ok()) {
    ORV_TRACE(kErrorLevel, kTraceCategory, "\nError: discoverStation: system(0x%08x) ended: %s", systemId,
              s.ToString().c_str());
    return kAccessError;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Targets and alert sources.

uint32_t LDdiscover::resolveTargets(const protocol::TargetDescriptor& targets, std::unique_ptr<TargetArray>* out,
                                    bool checkUser) {
  *out = std::make_unique<TargetArray>();
  // The collector is built with no clear flags, so the marks must be cleared here, once, before
  // the first walk. An operationsScope of 0 takes in nested groups and server members; another
  // value stops at the direct members of a listed group.
  groups_.clearMarks();
  systems_.clearMarks();
  // Marks are kept across the listed groups and systems, so each system is
  // listed once.
  TargetCollector collector(out->get(), targets.operationsScope == 0 ? command::kWalkAllDepths : 0, checkUser,
                            console_.nodeCollection);
  uint32_t rc = 0;
  for (uint32_t id : targets.groupIDs) {
    rc = discoverGroup(id, &collector);
    if (rc != 0) break;
  }
  // Groups come first, so a system already collected through one of them is marked and adds
  // nothing when it is also listed by itself.
  if (rc == 0) {
    for (uint32_t id : targets.systemIDs) {
      rc = discoverStation(id, &collector);
      if (rc != 0) break;
    }
  }
  // The caller gets the complete list or a null pointer, not the part collected before a failure.
  if (rc != 0) out->reset();
  return rc;
}

uint32_t LDdiscover::resolveSystem(uint32_t systemId, std::unique_ptr<TargetArray>* out, bool checkUser) {
  *out = std::make_unique<TargetArray>();
  // Without this, a mark left by an earlier walk would make discoverStation skip the system and
  // return 0 with nothing collected.
  systems_.clearMarks();
  TargetCollector collector(out->get(), 0, checkUser, console_.nodeCollection);
  uint32_t rc = discoverStation(systemId, &collector);
  if (rc != 0) out->reset();
  return rc;
}

// Turns an alert's source text into a system ID, by machine ID if the text holds the marker and by
// system name otherwise; 0 means no such system.
uint32_t LDdiscover::systemIdForAlertSource(const std::string& text) {
  static constexpr char kDid[] = " DID:";
  const size_t at = text.find(kDid);
  if (at != std::string::npos) {
    // The hexadecimal machine ID right after the marker, up to the first other
    // character; a number too large for 32 bits reads as the largest.
    uint64_t value = 0;
    // The size of kDid counts its closing zero character, so one is taken off to land on the first
    // character after the marker.
    for (size_t p = at + sizeof kDid - 1; p < text.size(); ++p) {
      const char c = text[p];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else break;
      // "1F" gives 1, then 1 * 16 + 15 = 31. Capping at each step keeps the 64-bit product from
      // overflowing however many digits follow.
      value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(digit), std::numeric_limits<uint32_t>::max());
    }
    std::string address;
    // Once the marker is present there is no fallback to the name search; a machine ID without an
    // address ends in 0.
    if (!AddressForMachineId(static_cast<uint32_t>(value), &address)) return 0;
    topoNode* node = systems_.find(address);
    // The search covers systems already in the store and starts no walk, so a machine not recorded
    // there gives 0.
    return node ? node->id() : 0;
  }
  uint32_t id = 0;
  // Returning true goes on to the next node and false stops, so the first system whose name equals
  // the whole text wins.
  systems_.forEach([&](topoNode* node) {
    if (node->name() != text) return true;
    id = node->id();
    return false;
  });
  return id;
}

}  // namespace orv::discovery
