#include <dlfcn.h>
#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/module.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::platform {
namespace {

std::string TestLib(const std::string& file) {
  const char* build = ::getenv("ORV_BUILD_DIR");
  return (build != nullptr ? std::string(build) + "/testlibs" : std::string(ORV_TESTLIBS_DIR)) + "/" + file;
}

// Threads load and free one library at once: the entry point must see attach
// and detach strictly in turn (never a second attach while attached, never a
// caller using the library before its attach has answered).
TEST(ModuleThreadedTest, ConcurrentLoadsAttachAndDetachInTurn) {
  const orv::testing::ScopedTempDir dir("orv-module-threads");
  ASSERT_FALSE(dir.path().empty());
  const std::string log = dir.File("events.log");
  ::setenv("ORV_TESTLIB_LOG", log.c_str(), 1);

  const std::string accept = TestLib("testlib_accept.so");
  const std::string refuse = TestLib("testlib_refuse.so");
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        ModuleHandle h = nullptr;
        if (t == 0) {  // one thread keeps trying the refusing library
          if (LoadLibrary(refuse, &h).code() != Status::kRefused || h != nullptr) ++failures;
          continue;
        }
        if (!LoadLibrary(accept, &h).ok()) {
          ++failures;
          continue;
        }
        auto state = reinterpret_cast<int (*)()>(GetProcAddress(h, "TestlibAcceptState"));
        if (state == nullptr || state() != 2) ++failures;  // loaded but not yet attached
        auto fn = reinterpret_cast<int (*)()>(GetProcAddress(h, 1u));
        if (fn == nullptr || fn() != 1 || ModuleOfAddress(reinterpret_cast<const void*>(fn)) != h) ++failures;
        FreeLibrary(h);
      }
    });
  }
  for (auto& th : threads) th.join();
  ::unsetenv("ORV_TESTLIB_LOG");
  EXPECT_EQ(failures.load(), 0);

  std::ifstream f(log);
  bool attached = false;
  int attaches = 0, refusals = 0;
  for (std::string line; std::getline(f, line);) {
    if (line == "refuse attach") {
      ++refusals;
      continue;
    }
    const bool isAttach = line.rfind("accept attach ", 0) == 0;
    ASSERT_TRUE(isAttach || line.rfind("accept detach ", 0) == 0) << line;
    ASSERT_NE(isAttach, attached) << "out of turn: " << line;
    attached = isAttach;
    attaches += isAttach;
  }
  EXPECT_FALSE(attached);
  EXPECT_GE(attaches, 1);
  EXPECT_EQ(refusals, 40);

  void* still = dlopen(accept.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still, nullptr);
  if (still != nullptr) dlclose(still);
}

}  // namespace
}  // namespace orv::platform
