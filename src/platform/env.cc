// The Env in use, shared by both backends: Default() unless a test installed
// another one. Each backend defines Env::Default() itself.

#include "platform/env.h"

#include <atomic>

namespace orv::platform {

namespace {

std::atomic<Env*> g_current{nullptr};

}  // namespace

Env* Env::Current() {
  Env* env = g_current.load(std::memory_order_acquire);
  return env != nullptr ? env : Default();
}

void Env::SetCurrent(Env* env) { g_current.store(env, std::memory_order_release); }

}  // namespace orv::platform
