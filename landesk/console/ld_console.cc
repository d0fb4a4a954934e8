// The exports of the console stand-in library (LdConsole.dll, libLdConsole.so):
// automation asks it for the application objects by CLSID (clsids.h), and
// whether it may be unloaded; on Windows it is an in-process COM server
// (com_server.h) whose class factories ask OrvCreateObject.
#include <cstdint>
#include <string_view>

#include "landesk/console/clsids.h"
#include "landesk/console/console_model.h"
#include "landesk/console/desktop_manager.h"
#include "landesk/console/sd_console.h"
#include "platform/automation.h"
#include "platform/com_server.h"
#include "platform/export.h"

namespace {

using orv::platform::HRESULT;

bool SameClsid(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Makes the application object of `clsid` (compared without regard to letter
// case): S_OK with the object, REGDB_E_CLASSNOTREG for a class this library does
// not serve, E_FAIL when the object cannot be made.
ORV_EXPORT int32_t OrvCreateObject(const char* clsid, orv::platform::IDispatch** out) {
  using namespace orv;
  if (!clsid || !out) return platform::E_INVALIDARG;
  *out = nullptr;
  try {
    if (SameClsid(clsid, console::kDesktopManagerClsid)) {
      *out = console::MakeDesktopManagerApplication(&console::ConsoleModel::Load).Detach();
    } else if (SameClsid(clsid, console::kSdConsoleClsid) || SameClsid(clsid, console::kSdConsoleApplicationClsid)) {
      *out = console::MakeConsoleApplication(&console::ConsoleModel::Load).Detach();
    } else {
      return platform::REGDB_E_CLASSNOTREG;
    }
  } catch (...) {
    return platform::E_FAIL;
  }
  return *out ? platform::S_OK : platform::E_FAIL;
}

// DllGetClassObject (Windows) and DllCanUnloadNow: S_OK when nothing of this
// library is alive.
ORV_COM_SERVER_EXPORTS(OrvCreateObject)
