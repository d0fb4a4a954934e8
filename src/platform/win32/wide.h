// UTF-8 (the platform interface's strings) to and from UTF-16 (the W calls of
// the Win32 API), for the Win32 backend's files.
#ifndef ORV_PLATFORM_WIN32_WIDE_H_
#define ORV_PLATFORM_WIN32_WIDE_H_

#include <string>
#include <string_view>

namespace orv::platform {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_WIN32_WIDE_H_
