// The indication commands of the Required subsystem: ORV_INDICATION_ENUMERATE
// lists the alert types of the provider's AlertTypeTable (all 22, in table
// order); ORV_INDICATION_SUBSCRIBE subscribes the requester (its callback and
// ProviderHandle) to types of the table or cancels them. Both answer at once;
// a subscription's outcome is the confirmation's result code, the header's
// return code stays 0.
#ifndef ORV_ALERTS_ALERT_COMMANDS_H_
#define ORV_ALERTS_ALERT_COMMANDS_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "alerts/alert_type_table.h"
#include "command/disc_callback.h"
#include "command/handler_context.h"
#include "command/orv_blocks.h"
#include "protocol/alert_records.h"
#include "protocol/strings.h"

namespace orv::alerts {

class OrvIndicationEnumerateReq : public command::OrvRequest {
 public:
  OrvIndicationEnumerateReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvIndicationEnumerateCnf : public command::OrvConfirm {
 public:
  OrvIndicationEnumerateCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  // Writes the count and the type records (once).
  void SetTypes(const std::vector<protocol::AlertTypeRecord>& types);
};

class OrvIndicationSubscribeReq : public command::OrvRequest {
 public:
  OrvIndicationSubscribeReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  // The request as the type table takes it (strings outside the block: absent).
  SubscriptionRequest Read() const;

 private:
  std::optional<protocol::CountedString> ReadCounted(protocol::Field<uint32_t> field) const;
};

class OrvIndicationSubscribeCnf : public command::OrvConfirm {
 public:
  OrvIndicationSubscribeCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void SetResultCode(uint32_t code);
};

class OrvIndicationEnumerate : public command::DiscCallback {
 public:
  OrvIndicationEnumerate(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvIndicationEnumerateReq* req_;
  OrvIndicationEnumerateCnf* cnf_;
};

// A callback reference of 0, or one the frame does not know, is refused with 41
// before the table is asked. Without a type table (the provider has none) the
// confirmation carries return code 2.
class OrvIndicationSubscribe : public command::DiscCallback {
 public:
  OrvIndicationSubscribe(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvIndicationSubscribeReq* req_;
  OrvIndicationSubscribeCnf* cnf_;
};

}  // namespace orv::alerts

#endif  // ORV_ALERTS_ALERT_COMMANDS_H_
