// FakeEnv: an Env for tests that forwards to a real one (Env::Default() unless
// told otherwise) and injects faults on request:
//
//   FailOpen(path)          NewWritableFile and ReadFileToString of exactly that
//                           path, and RenameFile onto it, fail with an I/O
//                           error, as a locked file would;
//   FailEveryOpen()         the same for every path, as on a medium that refuses
//                           all access (both until ClearFailures);
//   SetDiskFullAfter(n)     after n bytes in all through files this Env opened,
//                           the disk is full: an Append that does not fit writes
//                           the part that fits and fails with an I/O error
//                           ("No space left on device"), later ones write nothing;
//   SetClockOffset(d)       Now() is the target's time moved by d;
//   SetFixedTime(t)         Now() is t (until AdvanceTime or ClearFixedTime);
//   SetEnv(name, value)     GetEnv(name) answers value;
//   UnsetEnv(name)          GetEnv(name) answers nullopt whatever the process has;
//   UnsetEnvWithPrefix(p)   GetEnv answers nullopt for every name that begins with
//                           p (a whole family, such as "ORV_DEBUG_"), except the
//                           names SetEnv gives a value, before or after; all
//                           three until ClearEnvOverrides.
//
// Every knob may be turned while other threads use the Env. ScopedCurrentEnv
// installs an Env as Env::Current() for one scope.
#ifndef ORV_PLATFORM_ENV_FAKE_H_
#define ORV_PLATFORM_ENV_FAKE_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/env.h"

namespace orv::platform {

class FakeEnv : public EnvWrapper {
 public:
  explicit FakeEnv(Env* target = Env::Default()) : EnvWrapper(target) {}

  void FailOpen(const std::string& path);
  void FailEveryOpen();
  void ClearFailures();

  // No limit when never called; SetDiskFullAfter(0) makes every write fail.
  void SetDiskFullAfter(uint64_t bytes);
  void ClearDiskFull();
  // Bytes written through files of this Env so far.
  uint64_t BytesWritten() const;

  void SetClockOffset(Clock::duration offset);
  void SetFixedTime(TimePoint t);
  void AdvanceTime(Clock::duration d);  // moves the fixed time, or the offset when no time is fixed
  void ClearFixedTime();

  void SetEnv(const std::string& name, const std::string& value);
  void UnsetEnv(const std::string& name);
  void UnsetEnvWithPrefix(const std::string& prefix);
  void ClearEnvOverrides();

  Status NewWritableFile(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>* out) override;
  Status ReadFileToString(const std::string& path, std::string* out) override;
  Status RenameFile(const std::string& from, const std::string& to) override;
  std::optional<std::string> GetEnv(const std::string& name) override;
  TimePoint Now() override;

  // Used by the files this Env opens: how many of `n` bytes may still be written.
  uint64_t ReserveBytes(uint64_t n);

 private:
  bool Fails(const std::string& path) const;

  mutable std::mutex mu_;
  std::set<std::string> failing_;
  bool failEvery_ = false;
  std::optional<uint64_t> diskLimit_;
  uint64_t written_ = 0;
  Clock::duration offset_{0};
  std::optional<TimePoint> fixed_;
  std::map<std::string, std::optional<std::string>> envOverrides_;
  std::set<std::string> hiddenPrefixes_;
};

// Installs `env` as Env::Current() and puts the previous one back on exit.
class ScopedCurrentEnv {
 public:
  explicit ScopedCurrentEnv(Env* env) : previous_(Env::Current()) { Env::SetCurrent(env); }
  ~ScopedCurrentEnv() { Env::SetCurrent(previous_ == Env::Default() ? nullptr : previous_); }
  ScopedCurrentEnv(const ScopedCurrentEnv&) = delete;
  ScopedCurrentEnv& operator=(const ScopedCurrentEnv&) = delete;

 private:
  Env* previous_;
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_ENV_FAKE_H_
