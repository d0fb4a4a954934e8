// AmsAlert: an Intel AMS alert as the alert hook hands it on, built field by
// field (the raising side: amsalert and the tests).
//
// The alert is 640 bytes: byte 0 is the number of fields (signed 8-bit), then
// the fields one after another, each a length byte L followed by L bytes: L - 2
// payload bytes, then the field's identifier (uint16, little-endian). Text
// payloads end with a NUL. The bytes after the last field are zero.
//
// The value forms the fields take (the converter reads them this way):
//   date   0x2005  " dd/mm/yyyy": one leading character, then day, month, year
//                  at characters 1-2, 4-5 and 7-10
//   time   0x2004  "hh:mm:ss"
//   IPX    0x4001  12 bytes: network (4), node (6), socket (2)
//   IP     0x4002  4 bytes, Ethernet 0x4000 6 bytes, Alert ID 4 2 bytes (LE)
#ifndef ORV_LANDESK_HOOK_AMS_ALERT_H_
#define ORV_LANDESK_HOOK_AMS_ALERT_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "util/status.h"

namespace orv::hook {

inline constexpr size_t kAmsAlertSize = 640;
inline constexpr size_t kMaxFieldPayload = 253;  // a length byte counts the identifier too

inline constexpr uint16_t kFieldLocation = 3;
inline constexpr uint16_t kFieldAlertId = 4;
inline constexpr uint16_t kFieldEventName = 5;
inline constexpr uint16_t kFieldApplicationName = 6;
inline constexpr uint16_t kFieldAlertServer = 301;
inline constexpr uint16_t kFieldTime = 0x2004;
inline constexpr uint16_t kFieldDate = 0x2005;
inline constexpr uint16_t kFieldSeverityText = 0x2011;
inline constexpr uint16_t kFieldEthernet = 0x4000;
inline constexpr uint16_t kFieldIpx = 0x4001;
inline constexpr uint16_t kFieldIp = 0x4002;

class AmsAlert {
 public:
  // A field whose payload is `text` and its NUL.
  Status AddText(uint16_t id, const std::string& text);
  // A field whose payload is `bytes` as they are.
  Status AddBytes(uint16_t id, const std::vector<uint8_t>& bytes);
  size_t fieldCount() const { return fields_; }
  // The 640 bytes. OutOfRange when the fields do not fit.
  Status Build(std::array<uint8_t, kAmsAlertSize>* out) const;

 private:
  std::vector<uint8_t> body_;  // the fields, without the count
  size_t fields_ = 0;
};

// The value forms of the fields, from what a person types. Each answers
// InvalidArgument for a text of another form.
// "Critical", "Major", "Normal" or "Information" (any letter case) in its exact form.
Status ParseSeverity(const std::string& text, std::string* out);
// "yyyy-mm-dd" → " dd/mm/yyyy".
Status ParseDate(const std::string& text, std::string* out);
// "hh:mm:ss", checked.
Status ParseTime(const std::string& text, std::string* out);
// "a.b.c.d" → 4 bytes.
Status ParseIp(const std::string& text, std::vector<uint8_t>* out);
// "xx:xx:xx:xx:xx:xx" (or "-" between) → 6 bytes.
Status ParseEthernet(const std::string& text, std::vector<uint8_t>* out);
// "NNNNNNNN:NNNNNNNNNNNN:NNNN" (hex network, node, socket) → 12 bytes.
Status ParseIpx(const std::string& text, std::vector<uint8_t>* out);
// Hex digits in pairs (spaces and ':' between pairs allowed) → bytes.
Status ParseHex(const std::string& text, std::vector<uint8_t>* out);
// A decimal or 0x-hex number up to `max`.
Status ParseNumber(const std::string& text, uint32_t max, uint32_t* out);

}  // namespace orv::hook

#endif  // ORV_LANDESK_HOOK_AMS_ALERT_H_
