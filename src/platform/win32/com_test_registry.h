// Test helper of the Win32 automation tests: the test server libraries
// (testdata/automation_server.cc and automation_noexport.cc, built beside the
// test programs) registered under HKEY_CLASSES_ROOT with the system's registry
// calls, as a GoogleTest environment that removes the keys again; and whether
// the server library is loaded. Include after "platform/win32/win32.h".
#ifndef ORV_PLATFORM_WIN32_COM_TEST_REGISTRY_H_
#define ORV_PLATFORM_WIN32_COM_TEST_REGISTRY_H_

#include <gtest/gtest.h>

#include <string>

namespace orv::platform::testing {

inline constexpr const wchar_t* kCalculatorClsid = L"{5D1F7C2A-0B3E-4C8F-9A11-2E6B7D4C3F01}";
inline constexpr const wchar_t* kRefusingClsid = L"{5D1F7C2A-0B3E-4C8F-9A11-2E6B7D4C3F02}";
inline constexpr const wchar_t* kUnknownToServerClsid = L"{00000000-0000-0000-0000-000000000001}";
inline constexpr const wchar_t* kMissingClsid = L"{00000000-0000-0000-0000-000000000002}";
inline constexpr const wchar_t* kNoExportClsid = L"{00000000-0000-0000-0000-000000000003}";
inline constexpr const wchar_t* kUnservedClsid = L"{00000000-0000-0000-0000-000000000004}";
inline constexpr const wchar_t* kServerDll = L"automation_server.dll";

// The folder of the test program, where the build puts the test servers.
inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

inline bool ServerLoaded() { return ::GetModuleHandleW(kServerDll) != nullptr; }

// True under Wine (its ntdll exports wine_get_version).
inline bool UnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

inline bool SetDefault(const std::wstring& key, const std::wstring& value, const wchar_t* name = nullptr) {
  HKEY k = nullptr;
  if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LSTATUS set = ::RegSetValueExW(k, name, 0, 1 /* REG_SZ */, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(k);
  return set == ERROR_SUCCESS;
}

// Registers `progId` as `clsid`; `library` empty leaves the class without
// InprocServer32.
inline bool Register(const std::wstring& progId, const std::wstring& clsid, const std::wstring& library) {
  if (!SetDefault(progId + L"\\CLSID", clsid)) return false;
  if (library.empty()) return SetDefault(L"CLSID\\" + clsid, L"unserved");
  const std::wstring server = L"CLSID\\" + clsid + L"\\InprocServer32";
  return SetDefault(server, library) && SetDefault(server, L"Apartment", L"ThreadingModel");
}

inline void Unregister(const std::wstring& progId, const std::wstring& clsid) {
  ::RegDeleteTreeW(HKEY_CLASSES_ROOT, progId.c_str());
  ::RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid).c_str());
}

struct Registration {
  const wchar_t* progId;
  const wchar_t* clsid;
  const wchar_t* library;  // in the program's folder; empty: no InprocServer32
};
inline const Registration kRegistrations[] = {
    {L"Test.Calculator", kCalculatorClsid, kServerDll},
    {L"Test.Refusing", kRefusingClsid, kServerDll},
    {L"Test.UnknownToServer", kUnknownToServerClsid, kServerDll},
    {L"Test.Missing", kMissingClsid, L"no_such_library.dll"},
    {L"Test.NoExport", kNoExportClsid, L"automation_noexport.dll"},
    {L"Test.Unserved", kUnservedClsid, L""},
};

// The test servers registered for the whole program, and removed again at its
// end (a GoogleTest environment).
class ComTestRegistry : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const Registration& r : kRegistrations) {
      const std::wstring library = *r.library ? ProgramFolder() + r.library : std::wstring();
      ASSERT_TRUE(Register(r.progId, r.clsid, library)) << "cannot write HKEY_CLASSES_ROOT";
    }
  }
  void TearDown() override {
    for (const Registration& r : kRegistrations) Unregister(r.progId, r.clsid);
  }
};

}  // namespace orv::platform::testing

#endif  // ORV_PLATFORM_WIN32_COM_TEST_REGISTRY_H_
