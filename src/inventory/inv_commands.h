// The command handlers of the Inventory subsystem (2), commands 0 to 5. Each
// handler's constructor does the whole command on the provider main thread and
// leaves a finished confirmation (ready 1); the dispatcher completes it, sends
// it and destroys the handler, which frees the request copy.
//
// The handlers reach the provider's DmiGroups (the inventory) and topology
// through the handler context; without an inventory they answer as for a
// database that is not usable, without a topology a read answers 14.
#ifndef ORV_INVENTORY_INV_COMMANDS_H_
#define ORV_INVENTORY_INV_COMMANDS_H_

#include <cstdint>

#include "command/disc_callback.h"
#include "command/handler_context.h"
#include "inventory/dmi_groups.h"
#include "inventory/inv_blocks.h"
#include "protocol/layout.h"

namespace orv::inventory {

// What the subsystem announces: the database read, and commands 0, 1 and 4.
inline constexpr uint32_t kInventoryFeatures = protocol::layout::inv::ORV_INV_DATABASE;

class OrvInvGetSupportedFeatures : public command::DiscCallback {
 public:
  OrvInvGetSupportedFeatures(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvInvGetFeaturesReq* req_ = nullptr;
  OrvInvGetFeaturesCnf* cnf_ = nullptr;
};

class OrvInvGetAttributesInGroup : public command::DiscCallback {
 public:
  OrvInvGetAttributesInGroup(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvInvGetAttributesInGroupReq* req_ = nullptr;
  OrvInvGetAttributesInGroupCnf* cnf_ = nullptr;
};

class OrvInvBeginRead : public command::DiscCallback {
 public:
  OrvInvBeginRead(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvInvReadBeginReq* req_ = nullptr;
  OrvInvReadBeginCnf* cnf_ = nullptr;
};

class OrvInvEndRead : public command::DiscCallback {
 public:
  OrvInvEndRead(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvInvReadEndReq* req_ = nullptr;
  OrvInvReadEndCnf* cnf_ = nullptr;
};

// Reads the inventory of the request's target systems: one system attribute
// table per system the inventory knows (and whose last request did not fail).
class OrvInvReadData : public command::DiscCallback, public SystemTableSink {
 public:
  OrvInvReadData(const void* requestBlock, const command::HandlerContext& context);
  void AddSystemTable(OrvInvSysAttribTable table) override;

 private:
  OrvInvReadReq* req_ = nullptr;
  OrvInvReadCnf* cnf_ = nullptr;
};

class OrvInvRefreshDatabase : public command::DiscCallback {
 public:
  OrvInvRefreshDatabase(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvInvRefreshReq* req_ = nullptr;
  OrvInvRefreshCnf* cnf_ = nullptr;
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_INV_COMMANDS_H_
