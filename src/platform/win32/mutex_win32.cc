// Mutexes on Win32: the system's own mutex objects, unnamed and named (a named
// one is system-wide by nature). Owned by a thread and recursive for it, as
// the interface says. An abandoned mutex (its owner ended without releasing
// it) is owned by the waiter that gets it, as Windows hands it over.
#include "platform/win32/win32.h"

#include "platform/mutex.h"

namespace orv::platform {
namespace {

DWORD Millis(std::chrono::milliseconds timeout) {
  if (timeout.count() < 0) return INFINITE;
  if (timeout.count() >= static_cast<int64_t>(INFINITE)) return INFINITE - 1;
  return static_cast<DWORD>(timeout.count());
}

bool WaitFor(HANDLE h, std::chrono::milliseconds timeout) {
  const DWORD r = ::WaitForSingleObject(h, Millis(timeout));
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

}  // namespace

struct Mutex::Impl {
  HANDLE handle = nullptr;
};

Mutex::Mutex() : impl_(std::make_unique<Impl>()) { impl_->handle = ::CreateMutexA(nullptr, FALSE, nullptr); }

Mutex::~Mutex() {
  if (impl_->handle) ::CloseHandle(impl_->handle);
}

bool Mutex::Wait(std::chrono::milliseconds timeout) { return impl_->handle && WaitFor(impl_->handle, timeout); }

void Mutex::Release() {
  if (impl_->handle) ::ReleaseMutex(impl_->handle);
}

struct NamedMutex::Impl {
  HANDLE handle = nullptr;
  std::string name;
};

Status NamedMutex::Create(const std::string& name, bool initiallyOwned, std::unique_ptr<NamedMutex>* out) {
  out->reset();
  if (name.empty()) return Status::InvalidArgument("a named mutex needs a name");
  HANDLE h = ::CreateMutexA(nullptr, FALSE, name.c_str());
  if (!h) return Status::IoError("CreateMutex " + name + " failed (error " + std::to_string(::GetLastError()) + ")");
  auto m = std::unique_ptr<NamedMutex>(new NamedMutex);
  m->impl_ = std::make_unique<Impl>();
  m->impl_->handle = h;
  m->impl_->name = name;
  // Owning it on return must not depend on whether this open made the mutex.
  if (initiallyOwned && !WaitFor(h, kInfinite)) return Status::IoError("waiting for mutex " + name + " failed");
  *out = std::move(m);
  return Status::Ok();
}

NamedMutex::~NamedMutex() {
  if (impl_ && impl_->handle) ::CloseHandle(impl_->handle);
}

bool NamedMutex::Wait(std::chrono::milliseconds timeout) { return WaitFor(impl_->handle, timeout); }

void NamedMutex::Release() { ::ReleaseMutex(impl_->handle); }

const std::string& NamedMutex::name() const { return impl_->name; }

}  // namespace orv::platform
