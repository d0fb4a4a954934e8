// The class IDs the console stand-in serves, as console.reg.in registers them.
#ifndef ORV_CONSOLE_CLSIDS_H_
#define ORV_CONSOLE_CLSIDS_H_

namespace orv::console {

inline constexpr const char* kDesktopManagerClsid = "{A1B198E4-05DC-4A42-92F8-A5E63EB7E487}";  // "DTM.Application"
inline constexpr const char* kSdConsoleClsid = "{06DCC16D-D262-482F-8CDF-EBC8A836D8DB}";       // "SDConsole"
inline constexpr const char* kSdConsoleApplicationClsid =
    "{77FB9911-0AC3-4A84-A712-0453D9DE7E97}";  // "SDConsole.Application"

}  // namespace orv::console

#endif  // ORV_CONSOLE_CLSIDS_H_
