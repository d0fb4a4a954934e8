// OrvIndication: the ORV_INDICATION_CALLBACK block (Required subsystem 0xFFFF,
// command 3) that carries one alert to a subscriber. The provider originates it:
// a fresh header whose ProviderHandle is the subscriber's handle, the
// subfunction header and the 48-byte fixed part (Alert length, topology id,
// Alert Flags, the offsets of the architecture, UID and label, severity, the
// offset of the alert data); the three strings follow it, then the data — the
// cooked element list or the 640 raw bytes. Alert length is kept equal to the
// subfunction length after every append.
//
// Ownership is OrvCmd's (owner flag 0): GetBlock hands the block on, and an
// indication destroyed before that frees it.
#ifndef ORV_ALERTS_INDICATION_H_
#define ORV_ALERTS_INDICATION_H_

#include <cstdint>
#include <string_view>

#include "command/orv_cmd.h"

namespace orv::alerts {

class OrvIndication : public command::OrvCmd {
 public:
  explicit OrvIndication(uint32_t providerHandle);
  void RebindBody() override {}

  void SetTopologyId(uint32_t id);
  void SetAlertFlags(uint32_t flags);
  void SetSeverity(uint32_t severity);
  // Appends the architecture, UID and label as counted strings (once, before the data).
  void AppendStrings(std::u16string_view architecture, std::u16string_view uid, std::u16string_view label);
  // Where appended data will start, from the subfunction block.
  uint32_t dataOffset() const { return subfunctionLength(); }
  // Appends the alert data and points the data offset at it.
  void AppendData(std::string_view bytes);

  uint32_t alertLength() const;
  uint32_t alertFlags() const;

 private:
  void UpdateAlertLength();
};

}  // namespace orv::alerts

#endif  // ORV_ALERTS_INDICATION_H_
