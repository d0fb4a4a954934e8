// LDdiscover: the provider's topology object. It owns the group store
// ("LDgroup.orv") and the system store ("LDsystem.orv"), walks the console's
// group tree reporting groups and systems to a DiscCallback, resolves a
// request's targets into systems, and finds the system an alert comes from.
//
// Created once by the provider context on the main thread (after the inventory
// object, which it borrows to find machine IDs), used only on that thread, and
// destroyed at shutdown, which saves both stores. Walks over the console are
// serialised with other processes and threads by the system-wide named mutex
// "Orv2LdOleMutex"; it is never left held, also when a console call fails.
//
// Return codes are Orv return codes: 0, 12 (invalid group ID), 13 (invalid
// system ID), 14 (a console or Desktop Manager call failed, or a callback
// reported a failure; traced).
#ifndef ORV_DISCOVERY_LD_DISCOVER_H_
#define ORV_DISCOVERY_LD_DISCOVER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "discovery/ld_topo.h"
#include "discovery/machine_directory.h"
#include "discovery/target_collector.h"
#include "command/alert_source_lookup.h"
#include "command/disc_callback.h"
#include "platform/automation.h"
#include "platform/env.h"
#include "platform/mutex.h"
#include "protocol/target.h"

namespace orv::discovery {

inline constexpr const char* kOleMutexName = "Orv2LdOleMutex";

// The console objects the topology works with (any may be empty when the
// console did not start; calls on them then fail).
struct ConsoleObjects {
  platform::DispatchPtr groupList;       // application method 0x13
  platform::DispatchPtr serverFinder;    // application method 0x14
  platform::DispatchPtr systemFinder;    // application method 0x16
  platform::DispatchPtr nodeCollection;  // Desktop Manager, the main thread's
};

class LDdiscover : public command::AlertSourceLookup {
 public:
  // Loads the group store, then the system store; creates "Orv2LdOleMutex"
  // owned, walks the console once without giving IDs (warm-up) and releases it.
  // `machines` (borrowed, may be null: no machine IDs then) outlives the object;
  // `env` null means Env::Current().
  LDdiscover(ConsoleObjects console, MachineDirectory* machines, const std::string& groupFile,
             const std::string& systemFile, platform::Env* env = nullptr);
  // Saves the system store, then the group store.
  ~LDdiscover() override;
  LDdiscover(const LDdiscover&) = delete;
  LDdiscover& operator=(const LDdiscover&) = delete;

  // Walks group `groupId` (0: the root) reporting to `cb` by its walk flags;
  // saves both stores at the end.
  uint32_t discoverGroup(uint32_t groupId, command::DiscCallback* cb);
  // Reports system `systemId` to `cb` (unless marked, without flag 0x20).
  uint32_t discoverStation(uint32_t systemId, command::DiscCallback* cb);
  // The systems of a target descriptor; on a nonzero code *out is null.
  uint32_t resolveTargets(const protocol::TargetDescriptor& targets, std::unique_ptr<TargetArray>* out,
                          bool checkUser);
  // The one system `systemId`; on a nonzero code *out is null.
  uint32_t resolveSystem(uint32_t systemId, std::unique_ptr<TargetArray>* out, bool checkUser);
  // The system ID of an alert source text (" DID:<hex machine ID>" or a system
  // name); 0 when nothing matches.
  uint32_t systemIdForAlertSource(const std::string& text) override;

  LDtopo& groups() { return groups_; }
  LDtopo& systems() { return systems_; }
  const platform::DispatchPtr& nodeCollection() const { return console_.nodeCollection; }
  // The inventory's answers about machines; null when the provider has none.
  MachineDirectory* machines() const { return machines_; }

 protected:
  // The inventory lookups of the walk and of the alert lookup (through the
  // machine directory; 0 / false without one). Tests substitute their own.
  virtual uint32_t MachineIdForAddress(const std::string& address);
  virtual bool AddressForMachineId(uint32_t machineId, std::string* address);

 private:
  class MutexHold;

  // Reports the members of `entry` (see docs/topology.md, "Walk"); `counter` is
  // the position in the group list of the group being walked.
  Status walkGroup(const platform::DispatchPtr& entry, int32_t* counter, int depth, command::DiscCallback* cb);
  Status WalkRoot(command::DiscCallback* cb);
  Status WalkOne(topoNode* group, command::DiscCallback* cb);
  Status ReportSystem(const platform::DispatchPtr& member, uint32_t type, const std::string& indent,
                      command::DiscCallback* cb);
  // The warm-up traversal: every entry and member once, nothing given or reported.
  Status WarmUp();
  Status WarmMembers(const platform::DispatchPtr& entry, int32_t* counter);
  // A bound of a console list, cut to what 16-bit indexes reach.
  static int32_t IndexBound(int32_t count, const char* list);
  void SaveStores(bool systemsFirst);

  ConsoleObjects console_;
  MachineDirectory* machines_;
  LDtopo groups_;
  LDtopo systems_;
  std::unique_ptr<platform::NamedMutex> mutex_;
};

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_LD_DISCOVER_H_
