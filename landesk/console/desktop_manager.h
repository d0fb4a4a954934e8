// The Desktop Manager automation server's objects: the application
// ("DTM.Application"), its node collection and the nodes, all answering from a
// ConsoleModel. Members and forms are listed in dispids.h and docs/console.md.
#ifndef ORV_CONSOLE_DESKTOP_MANAGER_H_
#define ORV_CONSOLE_DESKTOP_MANAGER_H_

#include <memory>

#include "landesk/console/console_model.h"
#include "platform/automation.h"

namespace orv::console {

// A new application object over `model`; the pointer holds its only reference.
platform::DispatchPtr MakeDesktopManagerApplication(std::shared_ptr<const ConsoleModel> model);

}  // namespace orv::console

#endif  // ORV_CONSOLE_DESKTOP_MANAGER_H_
