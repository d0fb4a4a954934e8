// AlertTypeTable: the alert types the provider can deliver and their
// subscribers. One instance, owned by the provider context.
#ifndef ORV_ALERTS_ALERT_TYPE_TABLE_H_
#define ORV_ALERTS_ALERT_TYPE_TABLE_H_

namespace orv::alerts {

class AlertTypeTable {
 public:
  AlertTypeTable() = default;
};

}  // namespace orv::alerts

#endif  // ORV_ALERTS_ALERT_TYPE_TABLE_H_
