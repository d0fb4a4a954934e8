/*
 * Reads an Intel AMS alert and rewrites it as the labelled elements of an indication. The
 * constructor pads the raw bytes to a fixed size, splits them into fields and builds the uid. The
 * severity and topology lookups then search those fields by id, while WriteCooked goes through
 * them in order and encodes each by its kind. Date and time are held back until the end, where
 * they become one element.
 */
#include "alerts/alert.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "protocol/strings.h"

namespace orv::alerts {
namespace {

struct FieldLabel {
  uint16_t id;
  const char* label;
};

// Searched from the top, so the entries needn't be sorted. Labels aren't unique: 109 and 0x2006
// are both "Severity". An id without an entry, such as 17, is labelled "Unknown".
constexpr FieldLabel kFieldLabels[] = {
    {1, "Name"},
    {2, "Description"},
    {3, "Location"},
    {4, "Alert ID"},
    {5, "Event Name"},
    {6, "Application Name"},
    {7, "Contact Person"},
    {8, "Building Name"},
    {9, "Room Number"},
    {10, "Street Address"},
    {11, "City"},
    {12, "State"},
    {13, "Zip"},
    {14, "Phone Number"},
    {15, "Contact"},
    {16, "Current Time"},
    {18, "Database Name"},
    {101, "Component"},
    {102, "Solution"},
    {103, "System"},
    {104, "Subsystem"},
    {105, "Group"},
    {106, "Message"},
    {107, "Data"},
    {108, "Statekey"},
    {109, "Severity"},
    {200, "Alert Origin"},
    {201, "Product ID"},
    {202, "Device ID"},
    {203, "Alias"},
    {204, "App Code Version"},
    {205, "RBL Version"},
    {206, "ROM Version"},
    {207, "Network Type"},
    {208, "Up Time"},
    {209, "Server Name"},
    {301, "Alert Server"},
    {302, "User Name"},
    {303, "File Name"},
    {304, "Node Address"},
    {0x2001, "Generic Name"},
    {0x2002, "Generic Description"},
    {0x2003, "Generic Location"},
    {0x2004, "Time of Alert"},
    {0x2005, "Date of Alert"},
    {0x2006, "Severity"},
    {0x4000, "Ethernet Address"},
    {0x4001, "IPX Address"},
    {0x4002, "IP Address"},
    {0x4003, "Token Ring Address"},
};

constexpr char kUnknown[] = "Unknown";
// Least payload sizes in bytes. A shorter payload gives no element; bytes beyond the size are
// ignored.
constexpr size_t kEthernetSize = 6;
constexpr size_t kIpxSize = 12;
constexpr size_t kIpSize = 4;
constexpr size_t kAlertIdSize = 2;

// The date-time template and where its characters come from.
constexpr char kDateTimeTemplate[] = "yyyy-mm-ddThh:mm:ss.000+0000";
// Copies n characters from position `from` of the source text to position `to` of the template.
struct Take {
  size_t to, from, n;
};
// The date text "?AB/CD/EFGH" becomes "EFGH-CD-AB"; its first character and the separators are not
// read.
constexpr Take kFromDate[] = {{0, 7, 4}, {5, 4, 2}, {8, 1, 2}};
// Hours, minutes and seconds are taken from a text like "hh:mm:ss". The fraction and the zone keep
// the template's zeros.
constexpr Take kFromTime[] = {{11, 0, 2}, {14, 3, 2}, {17, 6, 2}};
constexpr size_t kDateTextNeeded = 11;  // characters 7..10 are read
constexpr size_t kTimeTextNeeded = 8;   // characters 6..7 are read

std::u16string Wide(const char* text) { return protocol::AnsiToUtf16(text); }

// Gives exactly kAmsAlertSize bytes: a shorter alert is filled up with zeros, a longer one is cut.
std::vector<uint8_t> PaddedAlert(protocol::ByteView alert) {
  std::vector<uint8_t> data(protocol::kAmsAlertSize, 0);
  const size_t n = std::min<size_t>(alert.size(), data.size());
  if (n) std::copy(alert.data(), alert.data() + n, data.begin());
  return data;
}

// The value record of field `f`, or nothing when it gives no element.
std::optional<std::string> FieldValue(const protocol::AmsField& f) {
  const uint8_t* p = f.payload.data();
  const size_t n = f.payload.size();
  char buf[64];
  switch (f.id) {
    case ams::kAlertId:
      if (n < kAlertIdSize) return std::nullopt;
      // The low byte comes first: 0x34 0x12 is 0x1234.
      return protocol::EncodeCookedUShort(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    case ams::kEthernetAddress:
    case ams::kTokenRingAddress:
      if (n < kEthernetSize) return std::nullopt;
      return protocol::EncodeCookedOctets(std::string_view(reinterpret_cast<const char*>(p), kEthernetSize));
    case ams::kIpxAddress:
      if (n < kIpxSize) return std::nullopt;
      // Network, node and socket as 4, 6 and 2 bytes. The text takes 26 characters and its
      // terminator, well within buf.
      std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X:%02X%02X%02X%02X%02X%02X:%02X%02X", p[0], p[1], p[2], p[3],
                    p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]);
      return protocol::EncodeCookedString(Wide(buf));
    case ams::kIpAddress:
      if (n < kIpSize) return std::nullopt;
      std::snprintf(buf, sizeof buf, "%X.%X.%X.%X", p[0], p[1], p[2], p[3]);
      return protocol::EncodeCookedString(Wide(buf));
    default: return protocol::EncodeCookedString(protocol::AnsiToUtf16(protocol::AmsPayloadText(f.payload)));
  }
}

// The date-time string of an alert's date and time texts; nothing when either
// is too short for the characters taken from it.
std::optional<std::string> AlertDateTime(const std::string& date, const std::string& time) {
  // Without this test, replace would throw for a start beyond the text, or copy too few characters
  // and shift the rest of the template.
  if (date.size() < kDateTextNeeded || time.size() < kTimeTextNeeded) return std::nullopt;
  std::string out = kDateTimeTemplate;
  // Each step replaces n characters by n others, so the positions of the later steps stay right.
  for (const Take& t : kFromDate) out.replace(t.to, t.n, date, t.from, t.n);
  for (const Take& t : kFromTime) out.replace(t.to, t.n, time, t.from, t.n);
  return out;
}

}  // namespace

const char* AmsFieldLabel(uint16_t id) {
  for (const FieldLabel& l : kFieldLabels)
    if (l.id == id) return l.label;
  return kUnknown;
}

// Copies the bytes, so the caller's buffer may go away afterwards.
Alert::Alert(protocol::ByteView data, std::u16string architecture)
    : data_(data.data(), data.data() + data.size()), architecture_(std::move(architecture)) {}

// The order matters: the fields are read from the padded copy, and FieldText needs the fields to
// build the uid. Application "Backup" with event "Failed" gives "Backup.Failed"; an absent field
// counts as "Unknown", but one that is present and empty stays empty.
IntelAmsAlert::IntelAmsAlert(protocol::ByteView alert) : Alert(protocol::ByteView(), kIntelAmsArchitecture) {
  data_ = PaddedAlert(alert);
  fields_ = protocol::ReadAmsFields(data());
  const std::string application = FieldText(ams::kApplicationName).value_or(kUnknown);
  const std::string event = FieldText(ams::kEventName).value_or(kUnknown);
  uid_ = protocol::AnsiToUtf16(application + "." + event);
}

// The first field with the id wins if it occurs more than once.
std::optional<std::string> IntelAmsAlert::FieldText(uint16_t id) const {
  for (const protocol::AmsField& f : fields_)
    if (f.id == id) return protocol::AmsPayloadText(f.payload);
  return std::nullopt;
}

// Goes by the severity text, matched exactly and with case. An absent or different text gives 0.
uint32_t IntelAmsAlert::GetSeverity() const {
  const auto text = FieldText(ams::kSeverityText);
  if (!text) return 0;
  if (*text == "Critical") return kSeverityCritical;
  if (*text == "Major") return kSeverityMajor;
  if (*text == "Normal") return kSeverityNormal;
  if (*text == "Information") return kSeverityInformation;
  return 0;
}

uint32_t IntelAmsAlert::GetTopologyID(command::AlertSourceLookup* lookup) const {
  if (!lookup) return 0;
  // The location is tried before the alert server. A lookup result of 0 means no system was found
  // and moves on to the next field.
  for (const uint16_t id : {ams::kLocation, ams::kAlertServer}) {
    const auto text = FieldText(id);
    if (!text) continue;
    if (const uint32_t system = lookup->systemIdForAlertSource(*text)) return system;
  }
  return 0;
}

// Appends the elements to the indication and returns the number of bytes by which its used length
// grew.
uint32_t IntelAmsAlert::WriteCooked(OrvIndication* indication) const {
  protocol::CookedListBuilder list(indication->dataOffset());
  std::optional<std::string> date, time;
  for (const protocol::AmsField& f : fields_) {
    switch (f.id) {
      case 0:
      case ams::kCurrentTime:
      case ams::kSeverityCode:
      case ams::kSeverityText: continue;
      // Kept for the combined element after the loop; if the field is repeated, the last one
      // counts, unlike in FieldText.
      case ams::kTimeOfAlert: time = protocol::AmsPayloadText(f.payload); continue;
      case ams::kDateOfAlert: date = protocol::AmsPayloadText(f.payload); continue;
      default: break;
    }
    const auto value = FieldValue(f);
    if (!value) continue;
    const std::u16string label = Wide(AmsFieldLabel(f.id));
    list.Add(label, label, *value, 0);
  }
  // One text without the other gives no element, nor does a pair in which either is too short.
  if (date && time) {
    if (const auto dateTime = AlertDateTime(*date, *time))
      list.Add(u"Date and time", u"Date and time of alert", protocol::EncodeCookedDateTime(*dateTime), 0);
  }
  const uint32_t before = indication->usedLength();
  indication->AppendData(list.bytes());
  return indication->usedLength() - before;
}

}  // namespace orv::alerts
