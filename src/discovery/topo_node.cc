/*
 * Holds the state of one system, which one thread updates while another may read it. Kind, id,
 * type and address are set by the constructor and not changed here; the other fields are read and
 * written under mu_. Getters return copies, so nothing a caller holds depends on the lock.
 */
#include "discovery/topo_node.h"

#include <utility>

#include "platform/clock.h"

namespace orv::discovery {

// A fixed moment far enough back that a workstation starting with it is due for a check at once.
// Being the same value on each call, it can also be compared for equality.
platform::TimePoint NeverChecked() {
  platform::LocalTime lt;
  lt.year = 1961;
  lt.month = 1;
  lt.day = 25;
  lt.hour = 12;
  lt.minute = 34;
  lt.second = 56;
  return platform::FromLocalTime(lt);
}

topoNode::topoNode(uint16_t kind, uint32_t id, uint32_t type, std::string name, std::string address)
    : topoNode(kind, id, type, std::move(name), std::move(address), NeverChecked()) {}

topoNode::topoNode(uint16_t kind, uint32_t id, uint32_t type, std::string name, std::string address,
                   platform::TimePoint lastUserCheck)
    : kind_(kind), id_(id), type_(type), address_(std::move(address)), name_(std::move(name)),
      lastUserCheck_(lastUserCheck) {}

std::string topoNode::name() const {
  std::lock_guard<std::mutex> lock(mu_);
  return name_;
}

void topoNode::setName(std::string name) {
  std::lock_guard<std::mutex> lock(mu_);
  name_ = std::move(name);
}

std::string topoNode::serverName() const {
  std::lock_guard<std::mutex> lock(mu_);
  return serverName_;
}

void topoNode::setServerName(std::string name) {
  std::lock_guard<std::mutex> lock(mu_);
  serverName_ = std::move(name);
}

uint32_t topoNode::osType() const {
  std::lock_guard<std::mutex> lock(mu_);
  return osType_;
}

void topoNode::setOsType(uint32_t osType) {
  std::lock_guard<std::mutex> lock(mu_);
  osType_ = osType;
}

uint16_t topoNode::flags() const {
  std::lock_guard<std::mutex> lock(mu_);
  return flags_;
}

void topoNode::setFlags(uint16_t flags) {
  std::lock_guard<std::mutex> lock(mu_);
  flags_ = flags;
}

platform::TimePoint topoNode::lastUserCheck() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lastUserCheck_;
}

void topoNode::setLastUserCheck(platform::TimePoint t) {
  std::lock_guard<std::mutex> lock(mu_);
  lastUserCheck_ = t;
}

uint32_t topoNode::machineId() const {
  std::lock_guard<std::mutex> lock(mu_);
  return machineId_;
}

void topoNode::setMachineId(uint32_t machineId) {
  std::lock_guard<std::mutex> lock(mu_);
  machineId_ = machineId;
}

// Changes one bit within a single lock. Calling flags() and then setFlags() would lock twice, and
// a write in between would be lost.
void topoNode::mark() {
  std::lock_guard<std::mutex> lock(mu_);
  flags_ |= kNodeVisited;
}

void topoNode::clearMark() {
  std::lock_guard<std::mutex> lock(mu_);
  flags_ &= static_cast<uint16_t>(~kNodeVisited);
}

// One lock covers all the copies, so the fields belong to the same moment. It reads the members
// directly because the getters would lock mu_ again, which a std::mutex does not allow.
topoNode::Snapshot topoNode::snapshot() const {
  std::lock_guard<std::mutex> lock(mu_);
  Snapshot s;
  s.name = name_;
  s.serverName = serverName_;
  s.osType = osType_;
  s.flags = flags_;
  s.lastUserCheck = lastUserCheck_;
  s.machineId = machineId_;
  return s;
}

}  // namespace orv::discovery
