// Alert: one alert as the provider delivers it, and IntelAmsAlert, the Intel AMS
// alert the alert hook captures (640 bytes of fields, see
// protocol/alert_records.h).
//
// An Alert owns a copy of its raw data, its architecture code and its UID; it
// tells its severity and the system it comes from, and writes its cooked
// element list into an indication. Alerts live on the main thread only.
#ifndef ORV_ALERTS_ALERT_H_
#define ORV_ALERTS_ALERT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "alerts/indication.h"
#include "command/alert_source_lookup.h"
#include "protocol/alert_records.h"
#include "protocol/le.h"

namespace orv::alerts {

inline constexpr char16_t kIntelAmsArchitecture[] = u"IntelAMSV1";

// Severities as an indication carries them.
inline constexpr uint32_t kSeverityCritical = 16;
inline constexpr uint32_t kSeverityMajor = 32;
inline constexpr uint32_t kSeverityNormal = 4;
inline constexpr uint32_t kSeverityInformation = 2;

class Alert {
 public:
  virtual ~Alert() = default;
  Alert(const Alert&) = delete;
  Alert& operator=(const Alert&) = delete;

  virtual uint32_t GetSeverity() const = 0;
  virtual const std::u16string& GetUID() const = 0;
  virtual const std::u16string& GetArchitecture() const = 0;
  // Appends the cooked element list to `indication` and points its data offset
  // at it; the bytes added.
  virtual uint32_t WriteCooked(OrvIndication* indication) const = 0;
  // The system the alert comes from, as `lookup` finds it (null: none); 0 when unknown.
  virtual uint32_t GetTopologyID(command::AlertSourceLookup* lookup) const = 0;

  // The raw data as received.
  protocol::ByteView data() const { return protocol::ByteView(data_.data(), data_.size()); }
  uint32_t dataLength() const { return static_cast<uint32_t>(data_.size()); }

 protected:
  Alert(protocol::ByteView data, std::u16string architecture);

  std::vector<uint8_t> data_;
  std::u16string architecture_;
  std::u16string uid_;
};

// The label of an AMS field identifier ("Unknown" for any it does not know).
const char* AmsFieldLabel(uint16_t id);

// AMS field identifiers the conversion treats on their own.
namespace ams {
inline constexpr uint16_t kLocation = 3;
inline constexpr uint16_t kAlertId = 4;
inline constexpr uint16_t kEventName = 5;
inline constexpr uint16_t kApplicationName = 6;
inline constexpr uint16_t kCurrentTime = 16;
inline constexpr uint16_t kSeverityCode = 109;
inline constexpr uint16_t kAlertServer = 301;
inline constexpr uint16_t kTimeOfAlert = 0x2004;
inline constexpr uint16_t kDateOfAlert = 0x2005;
inline constexpr uint16_t kSeverityText = 0x2011;
inline constexpr uint16_t kEthernetAddress = 0x4000;
inline constexpr uint16_t kIpxAddress = 0x4001;
inline constexpr uint16_t kIpAddress = 0x4002;
inline constexpr uint16_t kTokenRingAddress = 0x4003;
}  // namespace ams

class IntelAmsAlert : public Alert {
 public:
  // `alert` is the alert as the window received it: the first 640 bytes are
  // kept (shorter data is zero-padded to 640).
  explicit IntelAmsAlert(protocol::ByteView alert);

  uint32_t GetSeverity() const override;
  const std::u16string& GetUID() const override { return uid_; }
  const std::u16string& GetArchitecture() const override { return architecture_; }
  // Every field in order becomes an element, except 0, 16 (Current Time), 109
  // and 0x2011 (severity), and the date (0x2005) and time (0x2004) of the
  // alert, which together become one "Date and time" element after the others.
  // A field whose payload is shorter than its value's form (the Alert ID's 2
  // bytes, an address's 4, 6 or 12) gives no element; a date or time text
  // shorter than the characters the date-time takes from it gives no date-time.
  uint32_t WriteCooked(OrvIndication* indication) const override;
  uint32_t GetTopologyID(command::AlertSourceLookup* lookup) const override;

  const std::vector<protocol::AmsField>& fields() const { return fields_; }
  // The text of the first field with `id`; nullopt when there is none.
  std::optional<std::string> FieldText(uint16_t id) const;

 private:
  std::vector<protocol::AmsField> fields_;  // point into data_
};

}  // namespace orv::alerts

#endif  // ORV_ALERTS_ALERT_H_
