/*
 * Carries out each inventory command inside a constructor: StartBlocks sets up the request and the
 * confirmation, then the handler reads the one and fills the other, return code included. Three
 * commands do real work, answering with the supported features, the layout of a DMI group or the
 * inventory of target systems; begin, end and refresh just answer ORV_INVALID_COMMAND_ID. During a
 * read the inventory hands back its results through AddSystemTable.
 */
#include "inventory/inv_commands.h"

#include <memory>

#include "diag/trace.h"
#include "discovery/ld_discover.h"
#include "discovery/target_collector.h"
#include "protocol/ids.h"

namespace orv::inventory {

namespace {

constexpr uint32_t kCategory = 0x100;  // inventory

// The database behind the context's inventory; null when there is none or it
// is not usable.
DmiGroups* UsableInventory(const command::HandlerContext& context) {
  return context.inventory != nullptr && context.inventory->usable() ? context.inventory : nullptr;
}

}  // namespace

OrvInvGetSupportedFeatures::OrvInvGetSupportedFeatures(const void* block, const command::HandlerContext& context) {
  ORV_TRACE(0x2, kCategory, "\nOrvInvGetSupportedFeatures constructed.");
  // When StartBlocks fails there is no confirmation to fill, so every handler returns before it
  // touches req_ or cnf_.
  if (!StartBlocks(block, &req_, &cnf_)) return;
  cnf_->SetFeatures(kInventoryFeatures);
  for (uint32_t id : {protocol::ORV_INV_GET_SUPPORTED_FEATURES, protocol::ORV_INV_GET_ATTRIBUTES_IN_GROUP,
                      protocol::ORV_INV_READ_DATA})
    cnf_->AddCommand(id);
  // Without a usable database the answer is still ORV_SUCCESS, with features and commands but no
  // group classes.
  if (DmiGroups* inventory = UsableInventory(context))
    for (size_t i = 0; i < inventory->numGroups(); ++i) cnf_->AddGroupClass(inventory->group(i).groupClass());
  cnf_->SetReturnCode(protocol::ORV_SUCCESS);
}

OrvInvGetAttributesInGroup::OrvInvGetAttributesInGroup(const void* block, const command::HandlerContext& context) {
  ORV_TRACE(0x2, kCategory, "\nOrvInvGetAttributesInGroup constructed.");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  // Success is set first so that a missing database gives empty lists, not an error; an unknown
  // class overwrites it below.
  cnf_->SetReturnCode(protocol::ORV_SUCCESS);
  DmiGroups* inventory = UsableInventory(context);
  if (inventory == nullptr) return;  // empty lists
  // The class exactly: no version-less form here.
  const Group* group = inventory->findGroupExactly(req_->groupClassString());
  if (group == nullptr) {
    cnf_->SetReturnCode(protocol::ORV_UNSUPPORTED_DMI_GROUP_CLASS);
    return;
  }
  // The template row lets a group that has no rows yet still describe its attributes.
  const Row& row = group->templateRow();
  // IDs and types take separate passes because each list must lie in one piece: for attributes 1
  // and 2 the block gets both IDs, then both types, then the keys.
  for (size_t i = 0; i < row.numAttributes(); ++i) cnf_->AddAttributeID(row.attr(i).dmiId());
  for (size_t i = 0; i < row.numAttributes(); ++i) cnf_->AddAttributeType(row.attr(i).valueType());
  for (uint32_t key : group->keys()) cnf_->AddKeyID(key);
}

OrvInvBeginRead::OrvInvBeginRead(const void* block, const command::HandlerContext&) {
  ORV_TRACE(0x2, kCategory, "\nOrvInvBeginRead constructed.");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  cnf_->SetReturnCode(protocol::ORV_INVALID_COMMAND_ID);
}

OrvInvEndRead::OrvInvEndRead(const void* block, const command::HandlerContext&) {
  ORV_TRACE(0x2, kCategory, "\nOrvInvEndRead constructed.");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  cnf_->SetReturnCode(protocol::ORV_INVALID_COMMAND_ID);
}

OrvInvRefreshDatabase::OrvInvRefreshDatabase(const void* block, const command::HandlerContext&) {
  ORV_TRACE(0x2, kCategory, "\nOrvInvRefreshDatabase constructed.");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  cnf_->SetReturnCode(protocol::ORV_INVALID_COMMAND_ID);
}

OrvInvReadData::OrvInvReadData(const void* block, const command::HandlerContext& context) {
  ORV_TRACE(0x2, kCategory, "\nOrvInvReadData constructed.");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  protocol::TargetDescriptor targets;
  if (!req_->targetSystems(&targets)) {
    cnf_->SetReturnCode(protocol::ORV_INVALID_PARAMETER);
    return;
  }
  ORV_TRACE(0x4, kCategory, "\nReadInventoryData for %ld groupIDs and %ld systemIDs",
            static_cast<long>(targets.groupIDs.size()), static_cast<long>(targets.systemIDs.size()));
  ORV_TRACE(0x4, kCategory, "\nReadInventoryData resolving targets");
  if (context.topology == nullptr) {
    cnf_->SetReturnCode(protocol::ORV_PROVIDER_ACCESS_ERROR);
    return;
  }
  std::unique_ptr<discovery::TargetArray> resolved;
  const uint32_t code = context.topology->resolveTargets(targets, &resolved, false);
  // `resolved` is dereferenced further down, so only a success code may pass this point.
  if (code != protocol::ORV_SUCCESS) {
    cnf_->SetReturnCode(code);
    return;
  }
  // This stays the answer when the context has no inventory. An inventory that exists is asked
  // without the usable() test, so the code is then whatever getIt returns.
  uint32_t rc = protocol::ORV_GENERAL_FAILURE;
  ORV_TRACE(0x2, kCategory, "Calling dmiGroups.getIt()\n");
  // `this` serves as the table sink, so AddSystemTable can be called before the constructor ends;
  // cnf_ must already be set, as it is here.
  if (context.inventory != nullptr) rc = context.inventory->getIt(*resolved, req_->attributeRequests(), this);
  ORV_TRACE(0x2, kCategory, "dmiGroups->getIt() returned rc=%d\n", static_cast<int>(rc));
  cnf_->SetReturnCode(rc);
}

void OrvInvReadData::AddSystemTable(OrvInvSysAttribTable table) { cnf_->AddSystemTable(std::move(table)); }

}  // namespace orv::inventory
