#include "frame/command_table.h"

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
};

}  // namespace

const CommandEntry* FindCommand(uint32_t subsystemId, uint32_t commandId) {
  for (const auto& c : kCommands)
    if (c.subsystemId == subsystemId && c.commandId == commandId) return &c;
  return nullptr;
}

}  // namespace orv::frame
