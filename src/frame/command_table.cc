#include "frame/command_table.h"

#include "discovery/disc_commands.h"
#include "frame/languages.h"
#include "protocol/ids.h"

namespace orv::frame {
namespace {

using namespace protocol;  // command identifiers

const CommandEntry kCommands[] = {
    // subsystem, command, handler, checkBody, factory
    {ORV_REQUIRED_SUBSYSTEM, ORV_GET_SUPPORTED_LANGUAGES, "OrvGetSupportedLanguages", false,
     MakeHandler<OrvGetSupportedLanguages>},
    {ORV_REQUIRED_SUBSYSTEM, ORV_SET_RESPONSE_LANGUAGE, "OrvSetResponseLanguage", true,
     MakeHandler<OrvSetResponseLanguage>},
    {ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SUPPORTED_FEATURES, "OrvDiscGetSupportedFeatures", false,
     MakeHandler<discovery::OrvDiscGetSupportedFeatures>},
    {ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUPS, "OrvDiscGetGroups", true, MakeHandler<discovery::OrvDiscGetGroups>},
    {ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SYSTEMS_BY_GROUP, "OrvDiscGetSystemsByGroup", true,
     MakeHandler<discovery::OrvDiscGetSystemsByGroup>},
    {ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS, "OrvDiscGetSystemsBySubsystems", true,
     MakeHandler<discovery::OrvDiscGetSystemsBySubsystems>},
    {ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUP_DETAILS, "OrvDiscGetGroupDetails", true,
     MakeHandler<discovery::OrvDiscGetGroupDetails>},
    {ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SYSTEM_DETAILS, "OrvDiscGetSystemDetails", true,
     MakeHandler<discovery::OrvDiscGetSystemDetails>},
    {ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUP_DETAIL_DESC, "OrvDiscGetGroupDetailDesc", true,
     MakeHandler<discovery::OrvDiscGetGroupDetailDesc>},
    {ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_SYSTEM_DETAIL_DESC, "OrvDiscGetSystemDetailDesc", true,
     MakeHandler<discovery::OrvDiscGetSystemDetailDesc>},
};

}  // namespace

const CommandEntry* FindCommand(uint32_t subsystemId, uint32_t commandId) {
  for (const auto& c : kCommands)
    if (c.subsystemId == subsystemId && c.commandId == commandId) return &c;
  return nullptr;
}

}  // namespace orv::frame
