// The Desktop Manager automation server's objects: the application
// ("DTM.Application"), its node collection and the nodes, all answering from a
// ConsoleModel. Members and forms are listed in dispids.h and docs/console.md.
#ifndef ORV_CONSOLE_DESKTOP_MANAGER_H_
#define ORV_CONSOLE_DESKTOP_MANAGER_H_

#include <memory>

#include "landesk/console/console_model.h"
#include "platform/automation.h"

namespace orv::console {

// A new application object whose objects answer from the model `source`
// gives at each call of a top-level object (the node collection); the entries and
// nodes it hands out keep the model they were found in. The pointer holds the
// object's only reference.
platform::DispatchPtr MakeDesktopManagerApplication(ModelSource source);
// The same over one fixed model.
platform::DispatchPtr MakeDesktopManagerApplication(std::shared_ptr<const ConsoleModel> model);

}  // namespace orv::console

#endif  // ORV_CONSOLE_DESKTOP_MANAGER_H_
