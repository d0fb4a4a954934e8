// The loader on dlopen.
//
// A module handle is the dlopen handle of the library, so the handle that
// LoadLibrary returns, the one ModuleOfAddress finds and the one DllMain receives
// are the same pointer. The main program's handle is dlopen(nullptr).
//
// Reference counts: every LoadLibrary that succeeds adds one to the library's
// count and every FreeLibrary takes one away, as on Windows; DllMain is called
// with attach when the count goes from 0 to 1 and with detach when it goes back
// to 0. Each successful LoadLibrary holds one dlopen reference, which its
// FreeLibrary drops. The counts live in one table under a recursive mutex that is
// held while an entry point runs (the loader lock): a second thread loading the
// same library waits until the first attach has answered, and an entry point may
// itself load and free libraries. dlclose runs outside the lock. FreeLibrary of a
// handle that LoadLibrary did not return (e.g. the main program's) does nothing.
// The table belongs to this copy of the platform layer, and every library of the
// system links its own copy: a library loaded both by the broker and by the
// provider is counted, and attached, once by each.
//
// Names (module.h): a name with a folder is looked up in that folder only (a
// relative one from the current folder, "\" read as "/"), and a file found there
// that dlopen cannot load is an I/O error, not NotFound. A bare name is looked up
// in the folder of the library this copy of the loader is linked into, then
// handed, form by form, to dlopen's own search (LD_LIBRARY_PATH, runpath, cache).
// The path given to dlopen is absolute, so the module's file name stays right
// when the current folder changes.
//
// Exports: a name is looked up with dlsym and accepted only when the symbol is
// defined by the module itself, not by a library it depends on; so a library
// without DllMain never has its dependency's DllMain called in its name. The
// entry point of the library asked for is the only one called: the libraries it
// depends on load as plain shared objects.
//
// ModuleOfAddress adds no reference (like GetModuleHandleEx with an unchanged
// count): the handle stays valid while the library stays loaded.

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/module.h"
#include "platform/paths.h"

namespace orv::platform {

namespace {

struct LoaderState {
  std::recursive_mutex mu;
  std::map<void*, int> counts;  // LoadLibrary references per handle
};

LoaderState& Loader() {
  // Never destroyed, since libraries may be freed by static destructors at exit;
  // built in static storage rather than on the heap, so that unloading a library
  // that carries this loader leaks nothing once its counts are back to none.
  alignas(LoaderState) static unsigned char storage[sizeof(LoaderState)];
  static LoaderState* const state = new (storage) LoaderState;
  return *state;
}

void* MainProgram() {
  static void* const handle = dlopen(nullptr, RTLD_NOW);
  return handle;
}

struct link_map* LinkMapOf(void* handle) {
  struct link_map* map = nullptr;
  if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

struct link_map* LinkMapOfAddress(const void* address) {
  Dl_info info;
  struct link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
  return map;
}

std::string LastDlError() {
  const char* e = dlerror();
  return e != nullptr ? e : "unknown error";
}

// The symbol `name` defined by `module` itself.
void* OwnSymbol(void* module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  void* symbol = dlsym(module, name);
  if (symbol == nullptr) return nullptr;
  struct link_map* owner = LinkMapOfAddress(symbol);
  return owner != nullptr && owner == LinkMapOf(module) ? symbol : nullptr;
}

std::string HostPathOfLinkMap(struct link_map* map) {
  char buf[PATH_MAX];
  if (map == LinkMapOf(MainProgram())) {
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
  }
  if (map->l_name == nullptr || map->l_name[0] == '\0') return {};
  if (::realpath(map->l_name, buf) == nullptr) return map->l_name;
  return buf;
}

// The folder of the library this loader is linked into, which is the calling
// library: each library of the system carries its own copy of the platform.
std::string CallingLibraryDir() {
  struct link_map* map = LinkMapOfAddress(reinterpret_cast<const void*>(&CallingLibraryDir));
  if (map == nullptr) return {};
  std::string path = HostPathOfLinkMap(map);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool EndsWithDll(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".dll";
}

// The file names tried for `base`, in order.
std::vector<std::string> CandidateNames(const std::string& base) {
  if (!EndsWithDll(base)) return {base};
  const std::string stem = base.substr(0, base.size() - 4);
  return {stem + ".so", "lib" + stem + ".so", base};
}

// The first candidate found in `dir` (exactly, or without regard to case), as
// an absolute path; empty when none is there.
std::string FindInDir(const std::string& dir, const std::vector<std::string>& names) {
  if (dir.empty()) return {};
  std::string absDir = dir;
  if (absDir[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
    absDir = std::string(cwd) + "/" + absDir;
  }
  for (const std::string& name : names) {
    std::string found = FindEntryIgnoringCase(absDir, name);
    if (!found.empty()) return (absDir == "/" ? "" : absDir) + "/" + found;
  }
  return {};
}

// dlopen under the loader lock, so that the loader's own reads of the dynamic
// linker's records (ModuleOfAddress, GetModuleHostPath) are ordered after the
// load that made them.
void* OpenLocked(const char* path, int flags) {
  std::lock_guard<std::recursive_mutex> lock(Loader().mu);
  return dlopen(path, flags);
}

DllMainFn EntryPoint(void* handle) { return reinterpret_cast<DllMainFn>(OwnSymbol(handle, "DllMain")); }

// Counts a new reference to the freshly dlopened `handle` and attaches it when
// it is the first.
Status Attach(void* handle, const std::string& name, ModuleHandle* out) {
  LoaderState& loader = Loader();
  {
    std::lock_guard<std::recursive_mutex> lock(loader.mu);
    if (++loader.counts[handle] > 1) {
      *out = handle;
      return Status::Ok();
    }
    DllMainFn entry = EntryPoint(handle);
    if (entry == nullptr || entry(handle, DLL_PROCESS_ATTACH, nullptr) != 0) {
      *out = handle;
      return Status::Ok();
    }
    loader.counts.erase(handle);
  }
  dlclose(handle);
  return Status::Refused(name + ": the library refused to load");
}

}  // namespace

Status LoadLibrary(const std::string& name, ModuleHandle* out) {
  *out = nullptr;
  if (name.empty()) return Status::InvalidArgument("empty library name");
  std::string host = IsWindowsPath(name) ? ToHostPath(name) : name;
  // A relative name may be written with Windows separators.
  if (host[0] != '/')
    for (char& c : host)
      if (c == '\\') c = '/';

  const size_t slash = host.rfind('/');
  const std::vector<std::string> names = CandidateNames(host.substr(slash == std::string::npos ? 0 : slash + 1));
  void* handle = nullptr;
  if (slash != std::string::npos) {
    const std::string dir = slash == 0 ? "/" : host.substr(0, slash);
    const std::string path = FindInDir(dir, names);
    if (path.empty()) return Status::NotFound(name + ": no such library");
    dlerror();
    handle = OpenLocked(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return Status::IoError(name + ": " + LastDlError());
  } else {
    const std::string path = FindInDir(CallingLibraryDir(), names);
    if (!path.empty()) {
      dlerror();
      handle = OpenLocked(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) return Status::IoError(name + ": " + LastDlError());
    } else {
      std::string error;
      for (const std::string& candidate : names) {
        dlerror();
        handle = OpenLocked(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) break;
        error = LastDlError();
      }
      if (handle == nullptr) return Status::NotFound(name + ": " + error);
    }
  }
  return Attach(handle, name, out);
}

void FreeLibrary(ModuleHandle module) {
  if (module == nullptr) return;
  LoaderState& loader = Loader();
  {
    std::lock_guard<std::recursive_mutex> lock(loader.mu);
    auto it = loader.counts.find(module);
    if (it == loader.counts.end()) return;
    if (--it->second == 0) {
      loader.counts.erase(it);
      if (DllMainFn entry = EntryPoint(module)) entry(module, DLL_PROCESS_DETACH, nullptr);
    }
  }
  dlclose(module);
}

void* GetProcAddress(ModuleHandle module, const char* name) { return OwnSymbol(module, name); }

void* GetProcAddress(ModuleHandle module, uint32_t ordinal) {
  if (ordinal == 0) return nullptr;
  const auto* table = static_cast<const OrvOrdinalEntry*>(OwnSymbol(module, "OrvOrdinals"));
  if (table == nullptr) return nullptr;
  for (const OrvOrdinalEntry* e = table; e->name != nullptr; ++e)
    if (e->ordinal == ordinal) return OwnSymbol(module, e->name);
  return nullptr;
}

std::string GetModuleHostPath(ModuleHandle module) {
  std::lock_guard<std::recursive_mutex> lock(Loader().mu);
  struct link_map* map = LinkMapOf(module != nullptr ? module : MainProgram());
  return map != nullptr ? HostPathOfLinkMap(map) : std::string();
}

std::string GetModuleFileName(ModuleHandle module) {
  std::string host = GetModuleHostPath(module);
  return host.empty() ? host : ToWindowsPath(host);
}

ModuleHandle ModuleOfAddress(const void* address) {
  std::lock_guard<std::recursive_mutex> lock(Loader().mu);
  struct link_map* map = LinkMapOfAddress(address);
  if (map == nullptr) return nullptr;
  if (map == LinkMapOf(MainProgram())) return MainProgram();
  if (map->l_name == nullptr || map->l_name[0] == '\0') return nullptr;
  void* handle = dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  dlclose(handle);  // RTLD_NOLOAD counted a reference; the caller takes none
  return handle;
}

int LoadString(ModuleHandle module, uint32_t id, char* buf, size_t size) {
  if (buf == nullptr || size == 0) return 0;
  buf[0] = '\0';
  void* owner = module != nullptr ? module : MainProgram();
  const auto* table = static_cast<const OrvStringResource*>(OwnSymbol(owner, "OrvStringResources"));
  if (table == nullptr) return 0;
  for (const OrvStringResource* e = table; e->text != nullptr; ++e) {
    if (e->id != id) continue;
    size_t n = std::strlen(e->text);
    if (n > size - 1) {
      n = size - 1;
      // Never a part of a UTF-8 character: back to the start of the one cut.
      while (n > 0 && (static_cast<unsigned char>(e->text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(buf, e->text, n);
    buf[n] = '\0';
    return static_cast<int>(n);
  }
  return 0;
}

}  // namespace orv::platform
