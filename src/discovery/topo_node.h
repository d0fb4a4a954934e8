// topoNode: one group or one system of the console tree, with the identifier
// the provider gave it. Nodes are created by their store (ld_topo.h), which owns
// them until shutdown; everyone else keeps plain pointers.
//
// kind, id, type and address never change after creation. The fields that the
// main thread rewrites while other threads (the transaction engine) may read
// them — name, server name, osType, flags, last user check, machine ID — are
// kept under the node's own lock and read as copies.
#ifndef ORV_DISCOVERY_TOPO_NODE_H_
#define ORV_DISCOVERY_TOPO_NODE_H_

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/env.h"

namespace orv::discovery {

// Kinds: the store a node belongs to.
inline constexpr uint16_t kKindGroup = 1;
inline constexpr uint16_t kKindSystem = 2;

// Types.
inline constexpr uint32_t kTypeServer = 0;
inline constexpr uint32_t kTypeGroup = 4;
inline constexpr uint32_t kTypeWorkstation = 7;

// Flags.
inline constexpr uint16_t kNodeVisited = 0x1;
inline constexpr uint16_t kNodeLoggedOn = 0x4;

// osType values.
inline constexpr uint32_t kOsNone = 0;
inline constexpr uint32_t kOsDos = 1;
inline constexpr uint32_t kOsWin95 = 2;
inline constexpr uint32_t kOsWinNt = 3;
inline constexpr uint32_t kOsOs2 = 4;

// The last user check of a node never asked: 1961-01-25 12:34:56 local time,
// so that its first check is always due.
platform::TimePoint NeverChecked();

class topoNode {
 public:
  // A new node: flags 0, last user check NeverChecked(), empty server name,
  // osType 0, machine ID 0.
  topoNode(uint16_t kind, uint32_t id, uint32_t type, std::string name, std::string address);
  // The same with the last user check given: a store makes many nodes and works
  // out NeverChecked() (a local-time conversion) once.
  topoNode(uint16_t kind, uint32_t id, uint32_t type, std::string name, std::string address,
           platform::TimePoint lastUserCheck);
  topoNode(const topoNode&) = delete;
  topoNode& operator=(const topoNode&) = delete;

  uint16_t kind() const { return kind_; }
  uint32_t id() const { return id_; }
  uint32_t type() const { return type_; }
  const std::string& address() const { return address_; }

  std::string name() const;
  void setName(std::string name);
  std::string serverName() const;
  void setServerName(std::string name);
  uint32_t osType() const;
  void setOsType(uint32_t osType);
  uint16_t flags() const;
  void setFlags(uint16_t flags);
  platform::TimePoint lastUserCheck() const;
  void setLastUserCheck(platform::TimePoint t);
  uint32_t machineId() const;
  void setMachineId(uint32_t machineId);

  // The visited mark (flag 0x1).
  bool marked() const { return (flags() & kNodeVisited) != 0; }
  void mark();
  // Clears the visited mark only; the logged-on bit stays until the next check.
  void clearMark();
  bool loggedOn() const { return (flags() & kNodeLoggedOn) != 0; }

  // All rewritable fields at one moment.
  struct Snapshot {
    std::string name;
    std::string serverName;
    uint32_t osType = 0;
    uint16_t flags = 0;
    platform::TimePoint lastUserCheck;
    uint32_t machineId = 0;
  };
  Snapshot snapshot() const;

 private:
  const uint16_t kind_;
  const uint32_t id_;
  const uint32_t type_;
  const std::string address_;

  mutable std::mutex mu_;
  std::string name_;
  std::string serverName_;
  uint32_t osType_ = kOsNone;
  uint16_t flags_ = 0;
  platform::TimePoint lastUserCheck_;
  uint32_t machineId_ = 0;
};

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_TOPO_NODE_H_
