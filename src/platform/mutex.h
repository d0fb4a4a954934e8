// Mutexes with Win32 semantics: owned by a thread, recursive for their owner.
// A named mutex is system-wide: two processes (or two opens in one process) using
// one name exclude each other. It is an advisory lock on the file
// "$ORV_PREFIX/run/<name>.lock".
#ifndef ORV_PLATFORM_MUTEX_H_
#define ORV_PLATFORM_MUTEX_H_

#include <chrono>
#include <memory>
#include <string>

#include "util/status.h"

namespace orv::platform {

inline constexpr std::chrono::milliseconds kInfinite{-1};

class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  // Waits until the calling thread owns the mutex (kInfinite: no limit); false on time-out.
  bool Wait(std::chrono::milliseconds timeout = kInfinite);
  void Release();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class NamedMutex {
 public:
  // Opens (creating when needed) the mutex `name`; with initiallyOwned the
  // calling thread owns it on return.
  static Status Create(const std::string& name, bool initiallyOwned, std::unique_ptr<NamedMutex>* out);
  ~NamedMutex();
  bool Wait(std::chrono::milliseconds timeout = kInfinite);
  void Release();
  const std::string& name() const;

 private:
  struct Impl;
  NamedMutex() = default;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_MUTEX_H_
