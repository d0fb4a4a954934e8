/*
 * Turns requested detail IDs into values appended to a group or system record, and finds the
 * string resources that describe a detail. For systems, AddDetails walks the IDs in order and
 * passes each to AddDetail, which draws on the node, its Desktop Manager node or the machine
 * values. A value that cannot be found is left out, while a failed Desktop Manager call stops the
 * walk. The user check is not cached: availability and the subsystem list each run it anew.
 */
#include "discovery/detail_catalogue.h"

#include "discovery/console_access.h"
#include "discovery/node_ops.h"
#include "protocol/ids.h"

namespace orv::discovery {
namespace {

constexpr DetailDescription kGroupDescriptions[] = {
    {kGroupDetailLabel, 154, 155},
    {kGroupDetailType, 158, 159},
};

// Holds the same details in the same order as kSupportedSystemDetails. AddDetail also answers the
// TCP and NetBIOS addresses, which have no row here, so a lookup for 7 or 9 gives null.
constexpr DetailDescription kSystemDescriptions[] = {
    {kSystemDetailLabel, 100, 101},
    {kSystemDetailDescription, 102, 103},
    {kSystemDetailType, 104, 105},
    {kSystemDetailAvailability, 106, 107},
    {kSystemDetailSubsystems, 110, 111},
    {kSystemDetailIpxAddress, 116, 117},
    {kSystemDetailDomain, 126, 127},
    {kSystemDetailProcessorFamily, 152, 153},
    {kSystemDetailOperatingSystem, 144, 145},
};

// Takes the array by reference, so its length comes from the type and one function serves both
// tables. The result points into a constant table and stays valid for the whole run.
template <size_t N>
const DetailDescription* FindIn(const DetailDescription (&table)[N], uint32_t detail) {
  for (const auto& d : table)
    if (d.detail == detail) return &d;
  return nullptr;
}

}  // namespace

const DetailDescription* FindGroupDetailDescription(uint32_t detail) { return FindIn(kGroupDescriptions, detail); }
const DetailDescription* FindSystemDetailDescription(uint32_t detail) { return FindIn(kSystemDescriptions, detail); }

// Looks for a family name anywhere in the text, and case matters: "80486DX" contains "486" and
// gives resource 162, while "Alpha" matches none and gives 163. All four names lead to the same
// string, so their order has no effect.
std::string ProcessorFamily(const command::HandlerContext& context, const std::string& processorType) {
  for (const char* family : {"Pentium", "486", "386", "286"})
    if (processorType.find(family) != std::string::npos) return context.ResourceString(kResourceProcessorIx86);
  return context.ResourceString(kResourceProcessorUnknown);
}

// Nothing filters duplicates: an ID requested twice is added twice.
void AddGroupDetails(const topoNode& node, std::span<const uint32_t> detailIds, command::OrvGroupDetailList* out) {
  for (uint32_t detail : detailIds) {
    switch (detail) {
      case kGroupDetailLabel: out->AddString(detail, node.name().c_str()); break;
      case kGroupDetailType: out->AddULong(detail, node.type()); break;
      default: break;  // not served: no value
    }
  }
}

Status SystemDetailSource::LoggedOn(bool* loggedOn) {
  *loggedOn = false;
  // Without a Desktop Manager node hasUser is not called; the answer is a plain "no", not a
  // failure.
  if (!dmNode_) return Status::Ok();
  return hasUser(node_, dmNode_, loggedOn);
}

// Applies the same conditions as the kSystemDetailSubsystems case of AddDetail, so change both
// together. An unknown ID gives false with an Ok status; only the file and execute subsystems can
// fail, through LoggedOn.
Status SystemDetailSource::Supports(uint32_t subsystemId, bool* supported) {
  *supported = false;
  switch (subsystemId) {
    case protocol::ORV_DISCOVERY_SUBSYSTEM: *supported = true; return Status::Ok();
    case protocol::ORV_INVENTORY_SUBSYSTEM: *supported = node_->machineId() != 0; return Status::Ok();
    case protocol::ORV_FILE_SUBSYSTEM:
    case protocol::ORV_EXECUTE_SUBSYSTEM: return LoggedOn(supported);
    default: return Status::Ok();
  }
}

bool SystemDetailSource::MachineValue(int wellKnown, std::string* value) const {
  // Read once, so the test for 0 and the query use the same ID.
  const uint32_t machineId = node_->machineId();
  // Both the pointer and the function behind it are tested, because calling an empty std::function
  // throws.
  if (machineId == 0 || !machineValue_ || !*machineValue_) return false;
  // Cleared so that old text cannot pass for an answer if the function returns 0 without writing.
  value->clear();
  return (*machineValue_)(machineId, wellKnown, value) == 0 && !value->empty();
}

Status SystemDetailSource::AddDetails(std::span<const uint32_t> detailIds, command::OrvSystemDetailList* out) {
  for (uint32_t detail : detailIds) {
    Status s = AddDetail(detail, out);
    // Values added before the failing detail stay in the list, so after a failure `out` holds a
    // partial record.
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status SystemDetailSource::AddDetail(uint32_t detail, command::OrvSystemDetailList* out) {
  std::string text;
  switch (detail) {
    case kSystemDetailLabel: out->AddString(detail, node_->name().c_str()); return Status::Ok();
    case kSystemDetailDescription:
      if (MachineValue(MachineDirectory::kFullName, &text)) out->AddString(detail, text.c_str());
      return Status::Ok();
    case kSystemDetailType: out->AddULong(detail, node_->type()); return Status::Ok();
    case kSystemDetailAvailability: {
      bool user = false;
      Status s = LoggedOn(&user);
      if (!s.ok()) return s;
      out->AddULong(detail, user ? kAvailabilityUser : kAvailabilityNoUser);
      return Status::Ok();
    }
    case kSystemDetailSubsystems: {
      // One value per subsystem, all under the same detail ID: with a machine ID and a user the
      // list gains 1, 2, 3 and 4. The first two are added before the user check, so they remain if
      // that check fails.
      out->AddULong(detail, protocol::ORV_DISCOVERY_SUBSYSTEM);
      if (node_->machineId() != 0) out->AddULong(detail, protocol::ORV_INVENTORY_SUBSYSTEM);
      bool user = false;
      Status s = LoggedOn(&user);
      if (!s.ok()) return s;
      if (user) {
        out->AddULong(detail, protocol::ORV_FILE_SUBSYSTEM);
        out->AddULong(detail, protocol::ORV_EXECUTE_SUBSYSTEM);
      }
      return Status::Ok();
    }
    case kSystemDetailTcpAddress:
    case kSystemDetailIpxAddress:
    case kSystemDetailNetbiosAddress: {
      if (!dmNode_) return Status::Ok();
      Status s = detail == kSystemDetailTcpAddress   ? console::TcpAddress(dmNode_, &text)
                 : detail == kSystemDetailIpxAddress ? console::IpxAddress(dmNode_, &text)
                                                     : console::NetbiosAddress(dmNode_, &text);
      if (!s.ok()) return s;
      if (text.empty()) return Status::Ok();
      // The NetBIOS address goes out as counted bytes, and size() leaves out the terminating null;
      // the other two go out as strings.
      if (detail == kSystemDetailNetbiosAddress)
        out->AddOctet(detail, text.c_str(), static_cast<uint32_t>(text.size()));
      else
        out->AddString(detail, text.c_str());
      return Status::Ok();
    }
    case kSystemDetailDomain:
      if (MachineValue(MachineDirectory::kServerConnection, &text)) out->AddString(detail, text.c_str());
      return Status::Ok();
    case kSystemDetailOperatingSystem:
      // The osType the last user check left in the node; no check of its own.
      if (const char* name = OsTypeName(node_->osType())) out->AddString(detail, name);
      return Status::Ok();
    case kSystemDetailProcessorFamily:
      // ProcessorFamily takes its strings from the context, so without one the detail is left out.
      if (context_ && MachineValue(MachineDirectory::kProcessorType, &text)) out->AddString(detail, ProcessorFamily(*context_, text).c_str());
      return Status::Ok();
    default: return Status::Ok();  // not served: no value
  }
}

}  // namespace orv::discovery
