// AlertTypeTable: the alert types the provider can deliver and their
// subscribers. One instance, owned by the provider context and used on the main
// thread only (subscriptions and alert delivery both run there).
//
// The table holds 22 types of architecture "IntelAMSV1" in a fixed order: the
// catch-all "*" (non-predicated: it takes the alerts of its architecture that
// no predicated type names) and 21 predicated types named by their UID. Each
// type has one subscriber at most; a later subscription replaces it.
#ifndef ORV_ALERTS_ALERT_TYPE_TABLE_H_
#define ORV_ALERTS_ALERT_TYPE_TABLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/strings.h"

namespace orv::alerts {

// Type flags of an entry (and subscriber flags: what the subscriber asked for).
inline constexpr uint32_t kTypeCooked = 0x1;
inline constexpr uint32_t kTypeValidSystemId = 0x2;
inline constexpr uint32_t kTypeNonPredicated = 0x4;

// Subscription codes; bit 31 adds the non-predicated types.
inline constexpr uint32_t kSubscribe = 0;
inline constexpr uint32_t kSubscribeAll = 1;
inline constexpr uint32_t kCancel = 2;
inline constexpr uint32_t kCancelAll = 4;
inline constexpr uint32_t kSubscribeArchitecture = 5;
inline constexpr uint32_t kCancelArchitecture = 6;
inline constexpr uint32_t kAndNonPredicated = 0x80000000u;

// Subscription results (Orv return codes).
inline constexpr uint32_t kResultFlagsMismatch = 37;
inline constexpr uint32_t kResultNoArchitecture = 38;
inline constexpr uint32_t kResultNoUid = 39;
inline constexpr uint32_t kResultInvalidCode = 40;
inline constexpr uint32_t kResultInvalidCallback = 41;

struct AlertTypeEntry {
  std::u16string architecture;
  std::u16string uid;
  std::u16string label;
  uint32_t typeFlags = 0;
  uint32_t subscriberFlags = 0;
  uint32_t subscribed = 0;
  uint32_t callback = 0;  // the subscriber's callback reference
  uint32_t handle = 0;    // the subscriber's ProviderHandle
};

// A subscription request as the subscribe command reads it. The architecture
// and UID are the counted strings as received (absent: nullopt).
struct SubscriptionRequest {
  uint32_t code = 0;
  uint32_t callback = 0;
  uint32_t alertFlags = 0;
  uint32_t handle = 0;
  std::optional<protocol::CountedString> architecture;
  std::optional<protocol::CountedString> uid;
};

class AlertTypeTable {
 public:
  AlertTypeTable();
  // A table of other types (tests).
  explicit AlertTypeTable(std::vector<AlertTypeEntry> entries) : entries_(std::move(entries)) {}
  AlertTypeTable(const AlertTypeTable&) = delete;
  AlertTypeTable& operator=(const AlertTypeTable&) = delete;

  const std::vector<AlertTypeEntry>& entries() const { return entries_; }

  // Applies a subscription whose callback the caller found registered; the
  // result code (0 or 37..40). A request that fails with 37, 38 or 39 changes
  // nothing; one refused with 40 only because bit 31 came with a code that
  // names types one by one keeps what its first pass did.
  uint32_t Subscribe(const SubscriptionRequest& request);

  // Where an alert of `architecture` and `uid` goes: the first predicated entry
  // with both, else (only then) the first non-predicated entry with the
  // architecture. `predicated` tells which search found it.
  struct Route {
    const AlertTypeEntry* entry = nullptr;
    bool predicated = false;
  };
  Route Find(std::u16string_view architecture, std::u16string_view uid) const;

 private:
  std::vector<AlertTypeEntry> entries_;
};

}  // namespace orv::alerts

#endif  // ORV_ALERTS_ALERT_TYPE_TABLE_H_
