// The group and system detail catalogues of the discovery subsystem: which
// details the provider serves, how each one's values are found for a group or a
// system node, and the label and description strings (string resources of the
// provider's module) that describe them.
//
// Values are appended in request order; a detail the catalogue does not serve
// adds nothing. System details read the node (under its lock, topo_node.h), the
// system's Desktop Manager node and the inventory's machine values; a Desktop
// Manager call that fails ends the record with that failure.
#ifndef ORV_DISCOVERY_DETAIL_CATALOGUE_H_
#define ORV_DISCOVERY_DETAIL_CATALOGUE_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "discovery/machine_directory.h"
#include "discovery/topo_node.h"
#include "command/attrib_value.h"
#include "command/handler_context.h"
#include "platform/automation.h"
#include "util/status.h"

namespace orv::discovery {

// Group details.
inline constexpr uint32_t kGroupDetailLabel = 0;
inline constexpr uint32_t kGroupDetailType = 2;
// System details.
inline constexpr uint32_t kSystemDetailLabel = 0;
inline constexpr uint32_t kSystemDetailDescription = 1;
inline constexpr uint32_t kSystemDetailType = 2;
inline constexpr uint32_t kSystemDetailAvailability = 3;
inline constexpr uint32_t kSystemDetailSubsystems = 5;
inline constexpr uint32_t kSystemDetailTcpAddress = 7;
inline constexpr uint32_t kSystemDetailIpxAddress = 8;
inline constexpr uint32_t kSystemDetailNetbiosAddress = 9;
inline constexpr uint32_t kSystemDetailDomain = 13;
inline constexpr uint32_t kSystemDetailOperatingSystem = 22;
inline constexpr uint32_t kSystemDetailProcessorFamily = 26;

// Availability values (system detail 3).
inline constexpr uint32_t kAvailabilityUser = 3;
inline constexpr uint32_t kAvailabilityNoUser = 2;

// What ORV_DISC_GET_SUPPORTED_FEATURES announces, in its order.
inline constexpr uint32_t kSupportedCommands[] = {0, 1, 2, 3, 4, 5, 6, 7};
inline constexpr uint32_t kSupportedGroupDetails[] = {0, 2};
inline constexpr uint32_t kSupportedSystemDetails[] = {0, 1, 2, 3, 5, 8, 13, 26, 22};
inline constexpr uint32_t kCommandFeaturesSupported = 3;

// String resources used by the catalogue.
inline constexpr uint32_t kResourceProcessorIx86 = 162;
inline constexpr uint32_t kResourceProcessorUnknown = 163;

// The label and description resource IDs of one supported detail.
struct DetailDescription {
  uint32_t detail;
  uint32_t label;
  uint32_t description;
};
// The description of a supported group or system detail; null for any other.
const DetailDescription* FindGroupDetailDescription(uint32_t detail);
const DetailDescription* FindSystemDetailDescription(uint32_t detail);

// A machine's value of a well-known inventory item (0 "Full Name", 1 "LAN -
// Server Connection 1", 2 "Processor - Type"): the status (0 when found) and
// the text.
using MachineValueFn = std::function<uint16_t(uint32_t machineId, int wellKnown, std::string* value)>;

// The values of the requested group details of `node`.
void AddGroupDetails(const topoNode& node, std::span<const uint32_t> detailIds, command::OrvGroupDetailList* out);

// One system as a record is built for it: the node, its Desktop Manager node
// (empty when Desktop Manager has none for its address), the machine values and
// the context whose string resources name processor families.
class SystemDetailSource {
 public:
  SystemDetailSource(topoNode* node, platform::DispatchPtr dmNode, const MachineValueFn* machineValue,
                     const command::HandlerContext* context)
      : node_(node), dmNode_(std::move(dmNode)), machineValue_(machineValue), context_(context) {}

  // Whether a user is logged on (hasUser, node_ops.h); a system without a
  // Desktop Manager node has none. Fails when Desktop Manager fails.
  Status LoggedOn(bool* loggedOn);
  // Whether the system supports Orv subsystem `subsystemId`: 1 always, 2 with a
  // machine ID, 3 and 4 with a user logged on, any other never.
  Status Supports(uint32_t subsystemId, bool* supported);
  // Appends the values of the requested system details, in request order.
  Status AddDetails(std::span<const uint32_t> detailIds, command::OrvSystemDetailList* out);

 private:
  // The machine's value of a well-known item, when the node has a machine ID,
  // the inventory answers 0 and the text is not empty.
  bool MachineValue(int wellKnown, std::string* value) const;
  Status AddDetail(uint32_t detail, command::OrvSystemDetailList* out);

  topoNode* node_;
  platform::DispatchPtr dmNode_;
  const MachineValueFn* machineValue_;
  const command::HandlerContext* context_;
};

// The processor family text (resource 162 or 163 of the context's module) of a
// "Processor - Type" value.
std::string ProcessorFamily(const command::HandlerContext& context, const std::string& processorType);

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_DETAIL_CATALOGUE_H_
