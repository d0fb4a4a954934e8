// Automation on POSIX: the ProgID is resolved through the registry file, and
// the server library is loaded through the module loader and asked for the
// object through its OrvCreateObject export (automation.h).
#include "platform/automation.h"

#include "util/no_destructor.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/module.h"
#include "platform/registry.h"

namespace orv::platform {

namespace {

// What a server library exports to make objects, and (optionally) to say whether
// objects of it are still alive.
using CreateObjectFn = int32_t (*)(const char* clsid, IDispatch** out);
using CanUnloadNowFn = int32_t (*)();

// How many times the calling thread has initialised automation without
// uninitialising it again.
thread_local uint32_t t_initCount = 0;

// The process-wide state: the number of threads that are initialised, and the
// server libraries loaded for them, each once, keyed by the registry's
// InprocServer32 text. The modules stay loaded while any thread is initialised.
class ServerModules {
 public:
  void ThreadInitialised() {
    std::lock_guard<std::mutex> lock(mu_);
    ++threads_;
  }

  // The last initialised thread going away frees every server library that has
  // no live object left (a library without DllCanUnloadNow is freed regardless);
  // one that still has objects stays loaded until a later last thread goes.
  void ThreadUninitialised() {
    std::lock_guard<std::mutex> lock(mu_);
    if (threads_ > 0) --threads_;
    if (threads_ > 0) return;
    for (auto it = modules_.begin(); it != modules_.end();) {
      auto canUnload = reinterpret_cast<CanUnloadNowFn>(GetProcAddress(it->second.module, "DllCanUnloadNow"));
      if (canUnload && canUnload() != S_OK) {
        ++it;
        continue;
      }
      FreeLibrary(it->second.module);
      it = modules_.erase(it);
    }
  }

  // The creator export of the library `path`, loading it on first use.
  HRESULT CreatorOf(const std::string& path, CreateObjectFn* out) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = modules_.find(path);
    if (it == modules_.end()) {
      ModuleHandle module = nullptr;
      if (!LoadLibrary(path, &module).ok()) return CO_E_DLLNOTFOUND;
      auto create = reinterpret_cast<CreateObjectFn>(GetProcAddress(module, "OrvCreateObject"));
      if (!create) {
        FreeLibrary(module);
        return CO_E_DLLNOTFOUND;
      }
      it = modules_.emplace(path, Server{module, create}).first;
    }
    *out = it->second.create;
    return S_OK;
  }

 private:
  struct Server {
    ModuleHandle module;
    CreateObjectFn create;
  };
  std::mutex mu_;
  uint32_t threads_ = 0;
  std::map<std::string, Server> modules_;
};

// Lives for the whole process (never destroyed, so no exit-time ordering issue
// with threads that still use automation).
ServerModules& Servers() {
  static NoDestructor<ServerModules> servers;
  return *servers;
}

// The default value (@) of HKEY_CLASSES_ROOT\<path>; false when the key or the
// value is missing or the value is not a non-empty string.
bool ClassesRootDefault(const std::string& path, std::string* out) {
  RegistryKey key;
  if (!RegistryKey::Open(Hive::kClassesRoot, path, &key).ok()) return false;
  RegistryValue value;
  if (!key.QueryValue("", &value) || value.type != REG_SZ) return false;
  *out = value.text();
  return !out->empty();
}

}  // namespace

HRESULT CoInitialize() {
  if (t_initCount++ > 0) return S_FALSE;
  Servers().ThreadInitialised();
  return S_OK;
}

void CoUninitialize() {
  if (t_initCount == 0) return;
  if (--t_initCount > 0) return;
  Servers().ThreadUninitialised();
}

HRESULT CoCreateInstance(const std::string& progId, DispatchPtr* out) {
  if (!out) return E_INVALIDARG;
  out->Reset();
  if (t_initCount == 0) return CO_E_NOTINITIALIZED;

  std::string clsid;
  std::string library;
  if (progId.empty() || !ClassesRootDefault(progId + "\\CLSID", &clsid) ||
      !ClassesRootDefault("CLSID\\" + clsid + "\\InprocServer32", &library)) {
    return REGDB_E_CLASSNOTREG;
  }

  CreateObjectFn create = nullptr;
  HRESULT hr = Servers().CreatorOf(library, &create);
  if (!Succeeded(hr)) return hr;
  // The module cannot be freed from here on: this thread is initialised, so it
  // is not the last one to uninitialise.
  IDispatch* object = nullptr;
  hr = create(clsid.c_str(), &object);
  if (!Succeeded(hr)) {
    if (object) object->Release();
    return hr;
  }
  if (!object) return E_FAIL;
  *out = DispatchPtr::Adopt(object);
  return S_OK;
}

}  // namespace orv::platform
