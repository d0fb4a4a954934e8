/*
 * Runs each discovery command from request block to return code inside a handler's constructor.
 * The constructors stop at once if StartBlocks refuses; otherwise they read the request and, for
 * the list commands and system details, pass themselves to the topology as the callback of a walk.
 * The walk calls CBgrp or CBaddr while the constructor is still running, so the members those
 * callbacks read must be set before it starts. Callbacks collect in records_, which reaches the
 * confirmation after the walk has ended without failure. The feature and description commands do
 * no walk.
 */
#include "discovery/disc_commands.h"

#include <memory>
#include <optional>
#include <utility>

#include "diag/trace.h"
#include "discovery/console_access.h"
#include "discovery/detail_catalogue.h"
#include "discovery/ld_discover.h"
#include "discovery/topo_node.h"
#include "command/attrib_value.h"
#include "protocol/ids.h"

namespace orv::discovery {
namespace {

// Category bit passed with each trace here. With level 0x2 and category 0x80 enabled, the opening
// line of every handler is printed.
constexpr uint32_t kTraceCategory = 0x80;
using command::OrvCmd;

// The Desktop Manager node of a system node (empty when Desktop Manager has none).
Status FindDesktopManagerNode(const DiscoveryServices& services, const topoNode& node, platform::DispatchPtr* dm) {
  // The lookup key is the address string. A system without a node is an OK status with an empty
  // *dm, so such systems are still listed.
  return console::FindNode(services.nodeCollection, node.address(), dm);
}

void TraceFailure(const char* where, const Status& s) {
  ORV_TRACE(0x1, kTraceCategory, "\nError: %s - %s", where, s.ToString().c_str());
}

// The return code of a walk that reported to `cb`: a failure in a callback is an
// access error, whatever the walk answered.
uint32_t WalkResult(uint32_t walkCode, const command::DiscCallback& cb) {
  return cb.failed() ? protocol::ORV_PROVIDER_ACCESS_ERROR : walkCode;
}

// Sets the return code; only a successful command carries its records, so a
// failure part way through a walk answers nothing half-done.
template <typename Cnf>
void FinishList(uint32_t code, const std::vector<command::OrvDetailList>& records, Cnf* cnf) {
  if (code == protocol::ORV_SUCCESS)
    for (const auto& r : records) cnf->AddRecord(r);
  cnf->SetReturnCode(code);
}

// Walks `groupID` with the handler as callback and finishes its list
// confirmation; without a topology the provider cannot answer (14).
template <typename Cnf>
void WalkAndFinish(LDdiscover* topology, uint32_t groupID, command::DiscCallback* handler,
                   const std::vector<command::OrvDetailList>& records, Cnf* cnf) {
  if (!topology) {
    cnf->SetReturnCode(protocol::ORV_PROVIDER_ACCESS_ERROR);
    return;
  }
  // The walk is an argument of WalkResult, so it has finished before failed() is read. `records`
  // refers to the handler's own vector and therefore shows what the callbacks appended meanwhile.
  FinishList(WalkResult(topology->discoverGroup(groupID, handler), *handler), records, cnf);
}

// The record of one system a walk reached: its Desktop Manager node, then the
// requested details in request order. With `subsystem`, only a system that
// supports it gets a record (*record stays empty otherwise). A failing console
// call is traced under `where` and recorded on `handler`, which the walk then
// ends with 14.
void BuildSystemRecord(command::DiscCallback* handler, const char* where, DiscoveryServices& services, topoNode* node,
                       const std::vector<uint32_t>& details, const uint32_t* subsystem,
                       std::optional<command::OrvSystemDetailList>* record) {
  platform::DispatchPtr dm;
  // Each later step runs only while s is OK, so the first failing call decides the status that is
  // traced and recorded.
  Status s = FindDesktopManagerNode(services, *node, &dm);
  SystemDetailSource source(node, dm, &services.machineValue, services.context);
  // Starts true so that a command without a subsystem filter keeps every system.
  bool supported = true;
  if (s.ok() && subsystem) s = source.Supports(*subsystem, &supported);
  command::OrvSystemDetailList values(node->id());
  // Details are fetched after the filter, so a system that is left out costs no detail calls and
  // cannot fail the command through one.
  if (s.ok() && supported) s = source.AddDetails(details, &values);
  if (!s.ok()) {
    // Traced first, because the next line moves the status away.
    TraceFailure(where, s);
    handler->Fail(std::move(s));
    return;
  }
  // An unsupported system is no error: asked for subsystem 4, a system that offers only 1 leaves
  // *record empty and the walk goes on.
  if (supported) record->emplace(std::move(values));
}

}  // namespace

// ---------------------------------------------------------------------------
// 0: ORV_DISC_GET_SUPPORTED_FEATURES.

OrvDiscGetSupportedFeatures::OrvDiscGetSupportedFeatures(const void* block, const command::HandlerContext&) {
  // This line shows no request field, so it can be traced before the blocks exist; the other
  // handlers must first read the IDs they print.
  ORV_TRACE(0x2, kTraceCategory, "\n***** OrvDiscGetSupportedFeatures.");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  cnf_->WriteFeatures();
  cnf_->SetReturnCode(protocol::ORV_SUCCESS);
}

// ---------------------------------------------------------------------------
// 1: ORV_DISC_GET_GROUPS.

OrvDiscGetGroups::OrvDiscGetGroups(const void* block, const command::HandlerContext& context) {
  // A local is enough here, since CBgrp fills its records from the node alone. The system handlers
  // keep services_ as a member for the console calls in CBaddr.
  const DiscoveryServices services = DiscoveryServices::From(context);
  if (!StartBlocks(block, &req_, &cnf_)) return;
  groupID_ = req_->parentGroupID();
  ORV_TRACE(0x2, kTraceCategory, "\n***** OrvDiscGetGroups: groupID = 0x%08x", groupID_);
  details_ = req_->detailIds();
  setWalkFlags(command::kWalkClearGroupMarks);
  // Passing `this` from the constructor works because the object already has this class's type, so
  // the virtual call reaches the CBgrp below. An override in a further derived class would not be
  // reached.
  WalkAndFinish(services.topology, groupID_, this, records_, cnf_);
}

void OrvDiscGetGroups::CBgrp(topoNode* node, const platform::DispatchPtr&) {
  // Once the handler has failed, FinishList drops the records, so further nodes need no work.
  if (failed()) return;
  command::OrvGroupDetailList record(node->id());
  AddGroupDetails(*node, details_, &record);
  records_.push_back(std::move(record));
}

// ---------------------------------------------------------------------------
// 2: ORV_DISC_GET_SYSTEMS_BY_GROUP.

OrvDiscGetSystemsByGroup::OrvDiscGetSystemsByGroup(const void* block, const command::HandlerContext& context)
    : services_(DiscoveryServices::From(context)) {
  if (!StartBlocks(block, &req_, &cnf_)) return;
  groupID_ = req_->parentGroupID();
  ORV_TRACE(0x2, kTraceCategory, "\n***** OrvDiscGetSystemsByGroup: groupID = 0x%08x", groupID_);
  details_ = req_->detailIds();
  setWalkFlags(command::kWalkClearGroupMarks | command::kWalkClearSystemMarks);
  WalkAndFinish(services_.topology, groupID_, this, records_, cnf_);
}

void OrvDiscGetSystemsByGroup::CBaddr(topoNode* node, const platform::DispatchPtr&) {
  if (failed()) return;
  std::optional<command::OrvSystemDetailList> record;
  // The null subsystem means no filter, so an empty record can only come from a failure that
  // BuildSystemRecord has already recorded.
  BuildSystemRecord(this, "OrvDiscGetSystemsByGroup::CBaddr", services_, node, details_, nullptr, &record);
  if (record) records_.push_back(std::move(*record));
}

// ---------------------------------------------------------------------------
// 3: ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS.

OrvDiscGetSystemsBySubsystems::OrvDiscGetSystemsBySubsystems(const void* block, const command::HandlerContext& context)
    : services_(DiscoveryServices::From(context)) {
  if (!StartBlocks(block, &req_, &cnf_)) return;
  groupID_ = req_->parentGroupID();
  // CBaddr reads this during the walk through a pointer, so it has to be set before WalkAndFinish.
  subsystemID_ = req_->subsystemID();
  ORV_TRACE(0x2, kTraceCategory, "\n***** OrvDiscGetSystemsBySubsystems: groupID = 0x%08x, subsystem = 0x%08x",
            groupID_, subsystemID_);
  details_ = req_->detailIds();
  setWalkFlags(command::kWalkClearGroupMarks | command::kWalkClearSystemMarks);
  WalkAndFinish(services_.topology, groupID_, this, records_, cnf_);
}

void OrvDiscGetSystemsBySubsystems::CBaddr(topoNode* node, const platform::DispatchPtr&) {
  if (failed()) return;
  std::optional<command::OrvSystemDetailList> record;
  // The filter is passed as a pointer, not a value, so that subsystem 0 still filters: a request
  // for 0 finds no supporting system instead of listing the whole group.
  BuildSystemRecord(this, "OrvDiscGetSystemsBySubsystems::CBaddr", services_, node, details_, &subsystemID_,
                    &record);
  if (record) records_.push_back(std::move(*record));
}

// ---------------------------------------------------------------------------
// 4: ORV_DISC_GET_GROUP_DETAILS.

OrvDiscGetGroupDetails::OrvDiscGetGroupDetails(const void* block, const command::HandlerContext& context) {
  const DiscoveryServices services = DiscoveryServices::From(context);
  if (!StartBlocks(block, &req_, &cnf_)) return;
  const uint32_t groupID = req_->groupID();
  ORV_TRACE(0x2, kTraceCategory, "\n***** OrvDiscGetGroupDetails: groupID = 0x%08x", groupID);
  // Set before any check, so answers with an error code carry the requested ID too. Command 5
  // differs: its ID stays 0 unless it succeeds.
  cnf_->SetID(groupID);
  // Tested ahead of the topology, so group 0 answers success even when there is no topology.
  if (groupID == 0) {  // the root has no details
    cnf_->SetReturnCode(protocol::ORV_SUCCESS);
    return;
  }
  if (!services.topology) {
    cnf_->SetReturnCode(protocol::ORV_PROVIDER_ACCESS_ERROR);
    return;
  }
  // The store alone answers; the console is not asked.
  const topoNode* node = services.topology->groups().lookup(groupID);
  // kind() is the node's role in the store, not its type detail: a server recorded as a group
  // passes here and then reports type 0, where a true group reports 4.
  if (!node || node->kind() != kKindGroup) {
    cnf_->SetReturnCode(protocol::ORV_INVALID_GROUP_ID);
    return;
  }
  command::OrvGroupDetailList values(groupID);
  AddGroupDetails(*node, req_->detailIds(), &values);
  cnf_->AddValues(values);
  cnf_->SetReturnCode(protocol::ORV_SUCCESS);
}

// ---------------------------------------------------------------------------
// 5: ORV_DISC_GET_SYSTEM_DETAILS.

OrvDiscGetSystemDetails::OrvDiscGetSystemDetails(const void* block, const command::HandlerContext& context)
    : services_(DiscoveryServices::From(context)) {
  if (!StartBlocks(block, &req_, &cnf_)) return;
  systemID_ = req_->systemID();
  ORV_TRACE(0x2, kTraceCategory, "\n***** OrvDiscGetSystemDetails: systemID = 0x%08x", systemID_);
  details_ = req_->detailIds();
  setWalkFlags(command::kWalkReportMarked);
  // Checked here because this confirmation holds one ID with its values, not the record list that
  // WalkAndFinish fills.
  if (!services_.topology) {
    cnf_->SetReturnCode(protocol::ORV_PROVIDER_ACCESS_ERROR);
    return;
  }
  // The walk's own code passes through when no callback failed, for example 13 for an unknown
  // system ID.
  const uint32_t code = WalkResult(services_.topology->discoverStation(systemID_, this), *this);
  // back() needs a non-empty vector, and a walk that succeeds without reporting a system would
  // leave none.
  if (code == protocol::ORV_SUCCESS && !records_.empty()) {
    cnf_->SetID(records_.back().id());
    cnf_->AddValues(records_.back());
  }
  cnf_->SetReturnCode(code);
}

void OrvDiscGetSystemDetails::CBaddr(topoNode* node, const platform::DispatchPtr&) {
  if (failed()) return;
  std::optional<command::OrvSystemDetailList> values;
  BuildSystemRecord(this, "OrvDiscGetSystemDetails::CBaddr", services_, node, details_, nullptr, &values);
  if (!values) return;
  // The answer has room for one system, so a later report replaces an earlier one.
  records_.clear();
  records_.push_back(std::move(*values));
}

// ---------------------------------------------------------------------------
// 6 and 7: ORV_DISC_GET_GROUP_DETAIL_DESC and ORV_DISC_GET_SYSTEM_DETAIL_DESC.

namespace {

template <typename Cnf>
void Describe(const command::HandlerContext& context, const DetailDescription* d, Cnf* cnf) {
  // A null description means the detail is not in the table; the confirmation then keeps its three
  // string offsets at 0.
  if (!d) {
    cnf->SetReturnCode(protocol::ORV_GENERAL_FAILURE);
    return;
  }
  // The third string is empty but still written, as 6 bytes: a count of 1 and the NUL unit.
  cnf->SetStrings(context.ResourceString(d->label).c_str(), context.ResourceString(d->description).c_str(), "");
  cnf->SetReturnCode(protocol::ORV_SUCCESS);
}

}  // namespace

OrvDiscGetGroupDetailDesc::OrvDiscGetGroupDetailDesc(const void* block, const command::HandlerContext& context) {
  if (!StartBlocks(block, &req_, &cnf_)) return;
  const uint32_t detail = req_->groupDetailAttrib();
  ORV_TRACE(0x2, kTraceCategory, "\n***** OrvDiscGetGroupDetailDesc: groupDetailAttrib = 0x%08x", detail);
  Describe(context, FindGroupDetailDescription(detail), cnf_);
}

OrvDiscGetSystemDetailDesc::OrvDiscGetSystemDetailDesc(const void* block, const command::HandlerContext& context) {
  if (!StartBlocks(block, &req_, &cnf_)) return;
  const uint32_t detail = req_->systemDetailAttrib();
  ORV_TRACE(0x2, kTraceCategory, "\n***** OrvDiscGetSystemDetailDesc: systemDetailAttrib = 0x%08x", detail);
  // Groups and systems have separate tables: detail 3 has a description here but is a general
  // failure in the group command.
  Describe(context, FindSystemDetailDescription(detail), cnf_);
}

}  // namespace orv::discovery
