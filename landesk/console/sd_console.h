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

// A new application object whose objects answer from the model `source`
// gives at each call of a top-level object (the group list, the finders); the entries and
// nodes it hands out keep the model they were found in. The pointer holds the
// object's only reference.
platform::DispatchPtr MakeConsoleApplication(ModelSource source);
// The same over one fixed model.
platform::DispatchPtr MakeConsoleApplication(std::shared_ptr<const ConsoleModel> model);

}  // namespace orv::console

#endif  // ORV_CONSOLE_SD_CONSOLE_H_
