// The Software Distribution Console automation server's objects: the
// application ("SDConsole", "SDConsole.Application"), the group list, the
// entries (groups, servers, workstations) and the server and system finders, all
// answering from a ConsoleModel. Members and forms are listed in dispids.h and
// docs/console.md.
#ifndef ORV_CONSOLE_SD_CONSOLE_H_
#define ORV_CONSOLE_SD_CONSOLE_H_

#include <memory>

#include "landesk/console/console_model.h"
#include "platform/automation.h"

namespace orv::console {

// A new application object over `model`; the pointer holds its only reference.
platform::DispatchPtr MakeConsoleApplication(std::shared_ptr<const ConsoleModel> model);

}  // namespace orv::console

#endif  // ORV_CONSOLE_SD_CONSOLE_H_
