/*
 * Builds, in place, the block that takes one alert to a subscriber. The constructor lays down the
 * header and the fixed part, the setters overwrite fields of that part, and the two append methods
 * grow the block behind it. Each append ends by rewriting the alert length from the new
 * subfunction length.
 */
#include "alerts/indication.h"

#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::alerts {

namespace ind = protocol::layout::alert::indication;

OrvIndication::OrvIndication(uint32_t providerHandle)
    : OrvCmd(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_INDICATION_CALLBACK, 0, command::kCmdInitialSize,
             command::kCmdGrowth) {
  if (!hasBuffer()) return;
  protocol::hdr::kProviderHandle.Put(used(), providerHandle);
  StartSubfunction(ind::kFixedSize);
  UpdateAlertLength();
}

void OrvIndication::SetTopologyId(uint32_t id) { ind::kTopologyID.Put(subfunction(), id); }
void OrvIndication::SetAlertFlags(uint32_t flags) { ind::kAlertFlags.Put(subfunction(), flags); }
void OrvIndication::SetSeverity(uint32_t severity) { ind::kSeverity.Put(subfunction(), severity); }
uint32_t OrvIndication::alertLength() const { return ind::kAlertLength.GetOr(subfunction()); }
uint32_t OrvIndication::alertFlags() const { return ind::kAlertFlags.GetOr(subfunction()); }

void OrvIndication::AppendStrings(std::u16string_view architecture, std::u16string_view uid,
                                  std::u16string_view label) {
  // All three are encoded first so that their total size is known and one Reserve call covers
  // them.
  const std::string a = protocol::EncodeCountedString(architecture);
  const std::string u = protocol::EncodeCountedString(uid);
  const std::string l = protocol::EncodeCountedString(label);
  Reserve(static_cast<uint32_t>(a.size() + u.size() + l.size()));
  uint32_t running = subfunctionLength();
  AppendString(a, &running, &ind::kArchitecture);
  AppendString(u, &running, &ind::kUID);
  AppendString(l, &running, &ind::kLabel);
  UpdateAlertLength();
}

void OrvIndication::AppendData(std::string_view bytes) {
  if (!hasBuffer()) return;
  // Taken before the append, because the subfunction length then moves past the start of the data:
  // with 200 bytes in place the offset is 200, whatever the size of the data.
  const uint32_t at = dataOffset();
  AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ind::kData.Put(subfunction(), at);
  UpdateAlertLength();
}

void OrvIndication::UpdateAlertLength() { ind::kAlertLength.Put(subfunction(), subfunctionLength()); }

}  // namespace orv::alerts
