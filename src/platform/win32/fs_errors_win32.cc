// Win32 codes to FsResult for the Win32 backend: the code is passed on as it
// is; only the message is made here.

#include "platform/win32/win32.h"

#include "platform/win32/fs_errors_win32.h"

#include "platform/win32/wide.h"
#include "platform/win_files.h"

namespace orv::platform::win32 {

std::string Win32ErrorText(uint32_t code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, which is why it is released with LocalFree. Inserts such as
  // %1 stay in the text because no arguments are given for them, and the width mask leaves out the
  // message's own soft line breaks.
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                   nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                   reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n > 0 && buffer != nullptr) text = Narrow(std::wstring_view(buffer, n));
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
  if (text.empty()) text = "Win32 error " + std::to_string(code);
  return text;
}

FsResult FsError(uint32_t code, const std::string& path) {
  return FsResult::Error(code, path + ": " + Win32ErrorText(code));
}

FsResult LastFsError(const std::string& path) {
  // Read before anything else is called, since building the message may itself change the thread's
  // last error.
  const DWORD code = ::GetLastError();
  // A code of 0 means success and must not become an error, so kErrorGenFailure takes its place.
  return FsError(code != 0 ? code : kErrorGenFailure, path);
}

}  // namespace orv::platform::win32
