// The request and confirmation block classes of the six inventory commands.
// Requests read their bodies through bounds-checked accessors; confirmations
// write their fixed part at construction and append the rest (orv_blocks.h).
#ifndef ORV_INVENTORY_INV_BLOCKS_H_
#define ORV_INVENTORY_INV_BLOCKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "command/orv_blocks.h"
#include "inventory/inv_tables.h"
#include "protocol/target.h"

namespace orv::inventory {

// ---------------------------------------------------------------------------
// Requests.

class OrvInvGetFeaturesReq : public command::OrvRequest {
 public:
  OrvInvGetFeaturesReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvInvGetAttributesInGroupReq : public command::OrvRequest {
 public:
  OrvInvGetAttributesInGroupReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  std::u16string groupClassString() const;
};

class OrvInvReadBeginReq : public command::OrvRequest {
 public:
  OrvInvReadBeginReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvInvReadEndReq : public command::OrvRequest {
 public:
  OrvInvReadEndReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvInvReadReq : public command::OrvRequest {
 public:
  OrvInvReadReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  // The target descriptor; false when it reaches outside the block.
  bool targetSystems(protocol::TargetDescriptor* out) const;
  // The attribute request texts, in order.
  std::vector<std::u16string> attributeRequests() const;
};

class OrvInvRefreshReq : public command::OrvRequest {
 public:
  OrvInvRefreshReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

// ---------------------------------------------------------------------------
// Confirmations.

class OrvInvGetFeaturesCnf : public command::OrvConfirm {
 public:
  OrvInvGetFeaturesCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void SetFeatures(uint32_t bits);
  void AddCommand(uint32_t commandId);
  void AddGroupClass(const std::u16string& groupClass);
};

class OrvInvGetAttributesInGroupCnf : public command::OrvConfirm {
 public:
  OrvInvGetAttributesInGroupCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void AddAttributeID(uint32_t id);
  // The type list has no count of its own: its length follows the ID list's.
  void AddAttributeType(uint32_t type);
  void AddKeyID(uint32_t id);

 private:
  uint32_t numTypes_ = 0;
};

class OrvInvReadBeginCnf : public command::OrvConfirm {
 public:
  OrvInvReadBeginCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvInvReadEndCnf : public command::OrvConfirm {
 public:
  OrvInvReadEndCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

// The read's system tables are kept until the confirmation is completed, and
// written into the block then, in the order they were added.
class OrvInvReadCnf : public command::OrvConfirm {
 public:
  OrvInvReadCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void AddSystemTable(OrvInvSysAttribTable table);
  void MarkComplete() override;
  size_t numTables() const { return tables_.size(); }

 private:
  std::vector<OrvInvSysAttribTable> tables_;
};

class OrvInvRefreshCnf : public command::OrvConfirm {
 public:
  OrvInvRefreshCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

}  // namespace orv::inventory

#endif  // ORV_INVENTORY_INV_BLOCKS_H_
