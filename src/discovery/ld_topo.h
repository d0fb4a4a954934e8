// LDtopo: a store of topology nodes of one kind — the groups (file "LDgroup.orv",
// kind 1, keyed by name) or the systems (file "LDsystem.orv", kind 2, keyed by
// address) — persisted as a whole so that identifiers stay the same across
// restarts. IDs start at 1, are never reused, and nodes are never removed.
//
// The store owns its nodes. It is used on the provider main thread only (the
// nodes themselves may be read from other threads, see topo_node.h).
//
// The file holds next ID, kind and one record per node (ID, name, address, kind,
// type); its bytes are the identifier store format of src/protocol/id_store.h.
// Records are written in the store's scan order: ascending (ID >> 4) % 257, and
// among equal values the node most recently entered first (loading enters nodes
// in file order). A reader accepts any order. docs/topology.md has the details.
#ifndef ORV_DISCOVERY_LD_TOPO_H_
#define ORV_DISCOVERY_LD_TOPO_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "discovery/topo_node.h"
#include "platform/env.h"
#include "util/status.h"

namespace orv::discovery {

inline constexpr size_t kTopoBuckets = 257;

class LDtopo {
 public:
  // `path` is in Windows form (mapped to the prefix's drives) or a host path.
  // Loads the store from `path` through `env` (Env::Current() when null). A file
  // that cannot be read gives an empty store with next ID 1 and `kind`. A file
  // that ends early or is malformed keeps every record read whole; next ID is
  // then above every loaded ID. Of records with the same ID or key the first
  // one counts; a record with ID 0 or 0xFFFFFFFF is dropped. Loading never fails
  // the caller and never marks the store dirty; problems are traced.
  LDtopo(std::string path, uint16_t kind, platform::Env* env = nullptr);
  ~LDtopo();
  LDtopo(const LDtopo&) = delete;
  LDtopo& operator=(const LDtopo&) = delete;

  // The node for (name, type, address): in the group store the node with this
  // name, in the system store the node with this address — whose name is
  // replaced while it is empty, "NOT_LOGGED_IN" or "NOT-LOGGED-IN". A new node
  // takes the next ID. Marks the store dirty when anything changed.
  topoNode* getNode(const std::string& name, uint32_t type, const std::string& address);
  uint32_t getID(const std::string& name, uint32_t type, const std::string& address) {
    return getNode(name, type, address)->id();
  }
  // The node with this ID; null when there is none.
  topoNode* lookup(uint32_t id) const;
  // The node with this key (name or address by kind); null when there is none.
  topoNode* find(const std::string& key) const;
  // Clears the visited mark of every node.
  void clearMarks();
  // Calls fn for every node in scan order (the order of the file's records);
  // stops when fn returns false.
  void forEach(const std::function<bool(topoNode*)>& fn) const;

  // Writes the whole store when it is dirty: into "<file>.new", then put in the
  // file's place. The dirty flag is cleared only after a complete write; a failed
  // write leaves it dirty for the next save and the file as the last save left it.
  Status Save();
  // Makes the next Save write the whole store even when nothing changed (to put
  // back a file that was lost or found damaged).
  void markDirty() { dirty_ = true; }

  const std::string& path() const { return path_; }
  uint16_t kind() const { return kind_; }
  uint32_t nextId() const { return nextId_; }
  size_t size() const { return nodes_.size(); }
  bool dirty() const { return dirty_; }

 private:
  // Enters a node in both indexes (the newest first in its bucket).
  topoNode* Enter(std::unique_ptr<topoNode> node);
  void Load();
  std::string KeyOf(const topoNode& n) const;
  // The whole store in the file's form.
  std::string Encode() const;
  static size_t Bucket(uint32_t id) { return (id >> 4) % kTopoBuckets; }
  platform::Env* env() const { return env_ ? env_ : platform::Env::Current(); }
  // The lowest ID no node has, for a store whose next ID has reached the end of
  // the number space (only a damaged file can bring it there).
  uint32_t UnusedId() const;

  std::string path_;      // as configured: Windows form (the provider's) or a host path
  std::string hostPath_;  // what the Env opens
  uint16_t kind_;
  uint32_t nextId_ = 1;
  bool dirty_ = false;
  platform::Env* env_;
  // NeverChecked() in the time zone of the store's construction, for its new nodes.
  const platform::TimePoint neverChecked_;
  std::vector<std::unique_ptr<topoNode>> nodes_;
  // Scan order: per bucket of the ID, in the order entered (scanned newest first).
  std::array<std::vector<topoNode*>, kTopoBuckets> byId_;
  // Lookups by ID and by key (name or address, by the node's kind).
  std::unordered_map<uint32_t, topoNode*> idIndex_;
  std::unordered_map<std::string, topoNode*> keyIndex_;
};

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_LD_TOPO_H_
