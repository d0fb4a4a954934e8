// The loader on the system's own: LoadLibraryExW, FreeLibrary, GetProcAddress,
// GetModuleFileNameW, GetModuleHandleExW and LoadStringW.
//
// A module handle is the HMODULE. The system keeps the reference counts and calls
// the entry point (DllMain, with the system's calling convention: export.h);
// a DllMain that answers 0 to the attach makes LoadLibraryExW fail with
// ERROR_DLL_INIT_FAILED after the system has unloaded the library, which is
// Status::Refused. The other failures take the kinds the POSIX loader gives:
// a library that is not there is NotFound, a file that is there and does not
// load (not a library, a dependency missing, another architecture) IoError.
//
// Names: a path is used as given ("/" read as "\\"), a bare name goes through
// the system's search (the program's folder, the system folders, the current
// folder, PATH). The dependencies of a library given by an absolute path are
// looked for in its own folder first, as the POSIX loader's runpath does.
//
// Ordinals are the linker's, from the library's module-definition file; string
// resources are the RT_STRING table windres compiled from its resource script,
// read in place (LoadStringW with no buffer) and handed out as UTF-8.
#include "platform/win32/win32.h"

#include <cstring>
#include <string>

#include "platform/module.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

HMODULE AsModule(ModuleHandle module) { return static_cast<HMODULE>(module); }

bool HasFolder(const std::wstring& name) {
  return name.find(L'\\') != std::wstring::npos || (name.size() >= 2 && name[1] == L':');
}

// "C:\..." or "\\server\share\...": the only names for which the folder of the
// library is searched for its dependencies (LOAD_WITH_ALTERED_SEARCH_PATH).
bool IsAbsolute(const std::wstring& name) {
  if (name.size() >= 3 && name[1] == L':' && name[2] == L'\\') return true;
  return name.size() >= 2 && name[0] == L'\\' && name[1] == L'\\';
}

std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result = "error " + std::to_string(code);
  if (n > 0 && text != nullptr) {
    std::wstring message(text, n);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
      message.pop_back();
    result += " (" + Narrow(message) + ")";
  }
  if (text != nullptr) ::LocalFree(text);
  return result;
}

}  // namespace

Status LoadLibrary(const std::string& name, ModuleHandle* out) {
  *out = nullptr;
  if (name.empty()) return Status::InvalidArgument("empty library name");
  // The loader wants backslashes (a folder given with "/" is not searched for
  // the library's dependencies).
  std::wstring wide = Wide(name);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  HMODULE module = ::LoadLibraryExW(wide.c_str(), nullptr, IsAbsolute(wide) ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
  if (module != nullptr) {
    *out = module;
    return Status::Ok();
  }
  const DWORD code = ::GetLastError();
  const std::string why = name + ": " + ErrorText(code);
  switch (code) {
    case ERROR_DLL_INIT_FAILED:
      return Status::Refused(name + ": the library refused to load");
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return Status::NotFound(why);
    case ERROR_MOD_NOT_FOUND: {
      // The system answers this for the library asked for and for a dependency
      // of it alike: a library whose file is there failed to load.
      if (HasFolder(wide) && ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return Status::IoError(why);
      return Status::NotFound(why);
    }
    default:
      return Status::IoError(why);
  }
}

void FreeLibrary(ModuleHandle module) {
  // During another thread's detach the loader's lock is that thread's.
  if (module != nullptr && !InAnotherThreadsDetach()) ::FreeLibrary(AsModule(module));
}

void* GetProcAddress(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(AsModule(module), name));
}

void* GetProcAddress(ModuleHandle module, uint32_t ordinal) {
  // An ordinal is a 16-bit number; a larger one would be read as a name's address.
  if (module == nullptr || ordinal == 0 || ordinal > 0xFFFF) return nullptr;
  return reinterpret_cast<void*>(
      ::GetProcAddress(AsModule(module), MAKEINTRESOURCEA(static_cast<WORD>(ordinal))));
}

std::string GetModuleFileName(ModuleHandle module) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(AsModule(module), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return Narrow(std::wstring_view(buf.data(), n));
    if (buf.size() >= 32768) return {};  // the longest name the system has
    buf.resize(buf.size() * 2);
  }
}

std::string GetModuleHostPath(ModuleHandle module) { return GetModuleFileName(module); }

ModuleHandle ModuleOfAddress(const void* address) {
  if (address == nullptr) return nullptr;
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

int LoadString(ModuleHandle module, uint32_t id, char* buf, size_t size) {
  if (buf == nullptr || size == 0) return 0;
  buf[0] = '\0';
  if (id > 0xFFFF) return 0;
  HMODULE owner = module != nullptr ? AsModule(module) : ::GetModuleHandleW(nullptr);
  // With no buffer, LoadStringW points at the text in the resource itself (not
  // NUL-terminated) and answers its length.
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(owner, id, reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || text == nullptr) return 0;
  const std::string utf8 = Narrow(std::wstring_view(text, static_cast<size_t>(length)));
  size_t n = utf8.size();
  if (n > size - 1) {
    n = size - 1;
    // Never a part of a UTF-8 character: back to the start of the one cut.
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buf, utf8.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace orv::platform
