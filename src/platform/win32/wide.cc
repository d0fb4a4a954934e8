/*
 * Converts text by way of the protocol's UTF-8/UTF-16 converters, with a char16_t string in
 * between.
 */
#include "platform/win32/wide.h"

#include "protocol/strings.h"

namespace orv::platform {

std::wstring Wide(std::string_view utf8) {
  const std::u16string u = protocol::Utf8ToUtf16(utf8);
  // wchar_t is 16 bits on Windows, so surrogate pairs copy unit by unit.
  return std::wstring(u.begin(), u.end());
}

std::string Narrow(std::wstring_view utf16) {
  return protocol::Utf16ToUtf8(std::u16string(utf16.begin(), utf16.end()));
}

}  // namespace orv::platform
