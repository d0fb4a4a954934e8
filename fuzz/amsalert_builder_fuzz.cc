// amsalert's readers of what a person types (the value forms of the AMS fields)
// and its alert builder, from any bytes.
//
// The input is a list of fields: one byte choosing the reader (or raw bytes),
// two bytes of identifier, one byte of length, then that many bytes of value.
// Every value a reader takes must have its form (an IP address 4 bytes, a date
// " dd/mm/yyyy" whose numbers are a month and a day, ...); the fields taken are
// built into an alert, which must walk back field by field to the same
// identifiers and payloads and end in zeros.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "landesk/hook/ams_alert.h"

namespace {

using namespace orv;
using namespace orv::hook;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Digits(const std::string& s, size_t from, size_t n) {
  for (size_t i = from; i < from + n; ++i)
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AmsAlert alert;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> taken;
  size_t pos = 0;
  while (pos + 4 <= size) {
    const uint8_t kind = data[pos];
    const uint16_t id = static_cast<uint16_t>(data[pos + 1] | data[pos + 2] << 8);
    const size_t n = std::min<size_t>(data[pos + 3], size - pos - 4);
    const std::string value(reinterpret_cast<const char*>(data + pos + 4), n);
    pos += 4 + n;
    std::vector<uint8_t> bytes;
    std::string text;
    Status s;
    switch (kind % 9) {
      case 0:
        if ((s = ParseIp(value, &bytes)).ok()) Check(bytes.size() == 4);
        break;
      case 1:
        if ((s = ParseIpx(value, &bytes)).ok()) Check(bytes.size() == 12);
        break;
      case 2:
        if ((s = ParseEthernet(value, &bytes)).ok()) Check(bytes.size() == 6);
        break;
      case 3:
        if ((s = ParseHex(value, &bytes)).ok()) Check(bytes.size() <= value.size() / 2);
        break;
      case 4:
        if ((s = ParseDate(value, &text)).ok()) {
          Check(text.size() == 11 && text[0] == ' ' && Digits(text, 1, 2) && Digits(text, 4, 2) && Digits(text, 7, 4));
          const int day = std::stoi(text.substr(1, 2)), month = std::stoi(text.substr(4, 2));
          Check(day >= 1 && day <= 31 && month >= 1 && month <= 12);
        }
        break;
      case 5:
        if ((s = ParseTime(value, &text)).ok()) Check(text == value);
        break;
      case 6:
        if ((s = ParseSeverity(value, &text)).ok())
          Check(text == "Critical" || text == "Major" || text == "Normal" || text == "Information");
        break;
      case 7: {
        uint32_t number = 0;
        if ((s = ParseNumber(value, 0xFFFF, &number)).ok()) Check(number <= 0xFFFF);
        break;
      }
      default:
        bytes.assign(value.begin(), value.end());
        break;
    }
    if (!s.ok()) continue;
    if (!text.empty()) {
      bytes.assign(text.begin(), text.end());
      bytes.push_back(0);
    }
    if (alert.AddBytes(id, bytes).ok()) taken.emplace_back(id, bytes);
  }

  std::array<uint8_t, kAmsAlertSize> out;
  if (!alert.Build(&out).ok()) return 0;  // more than 640 bytes of fields
  Check(out[0] == taken.size());
  size_t at = 1;
  for (const auto& [id, payload] : taken) {
    const size_t length = out[at];
    Check(length == payload.size() + 2 && at + 1 + length <= out.size());
    Check(std::equal(payload.begin(), payload.end(), out.begin() + static_cast<long>(at) + 1));
    Check((out[at + length - 1] | out[at + length] << 8) == id);
    at += 1 + length;
  }
  for (; at < out.size(); ++at) Check(out[at] == 0);
  return 0;
}
