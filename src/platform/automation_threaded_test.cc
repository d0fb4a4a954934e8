/*
 * Puts creation and calls under load from kThreads threads, first with a fresh object in each
 * round, then with one object shared by all. Workers add to an atomic failure count instead of
 * asserting, and the main thread reads it after joining them. Each test ends by checking that the
 * server library is unmapped, which fails if an initialisation or an object reference was left
 * unbalanced.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation.h"
#include "platform/testdata/scoped_prefix.h"

namespace orv::platform {
namespace {

constexpr const char* kCalculatorClsid = "{5D1F7C2A-0B3E-4C8F-9A11-2E6B7D4C3F01}";
constexpr int kThreads = 8;
constexpr int kRounds = 40;

std::string ServerLib() { return testing::BuildDir() + "/testlibs/automation_server.so"; }

bool IsMapped(const std::string& hostPath) {
  void* h = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

// Every thread initialises, creates, calls and uninitialises over and over, so
// the server library is loaded and freed while other threads create objects.
TEST(AutomationThreadedTest, ThreadsInitialiseCreateAndCallConcurrently) {
  testing::ScopedPrefix prefix;
  ASSERT_TRUE(prefix.WriteRegistry(testing::RegisterServer("Test.Calculator", kCalculatorClsid, ServerLib())));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < kRounds; ++i) {
        // S_OK rather than S_FALSE is expected in every round, because initialisation is counted
        // per thread and the previous round ended with this thread's own uninitialise.
        if (CoInitialize() != S_OK) ++failures;
        {
          // The inner block destroys the object, the result and the child before CoUninitialize,
          // so no reference from this round outlives it.
          DispatchPtr obj;
          if (CoCreateInstance("Test.Calculator", &obj) != S_OK) {
            ++failures;
          } else {
            Variant r;
            // With i below 40 and steps of 100 per thread, each pair has its own result, for
            // example 3 * 100 - 7 = 293. An answer that belongs to another thread's call would be
            // noticed.
            if (Invoke(obj, 1, DISPATCH_METHOD, {Variant::I4(t * 100), Variant::I4(i)}, &r) != S_OK ||
                r.intValue() != t * 100 - i)
              ++failures;
            Variant child;
            if (InvokeByName(obj, u"Child", DISPATCH_METHOD, {}, &child) != S_OK ||
                InvokeByName(child.dispatch(), u"IsChild", DISPATCH_PROPERTYGET, {}, &r) != S_OK || !r.boolValue())
              ++failures;
          }
        }
        CoUninitialize();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(IsMapped(ServerLib()));
}

// One object shared by many threads: references taken and dropped concurrently
// neither leak it nor free it early.
TEST(AutomationThreadedTest, OneObjectSharedByThreads) {
  testing::ScopedPrefix prefix;
  ASSERT_TRUE(prefix.WriteRegistry(testing::RegisterServer("Test.Calculator", kCalculatorClsid, ServerLib())));
  ASSERT_EQ(CoInitialize(), S_OK);
  DispatchPtr obj;
  ASSERT_EQ(CoCreateInstance("Test.Calculator", &obj), S_OK);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The workers never initialise themselves; they only use an object that already exists.
    threads.emplace_back([&failures, obj] {  // each thread holds a copy
      for (int i = 0; i < kRounds * 10; ++i) {
        DispatchPtr mine = obj;
        Variant r;
        if (Invoke(mine, 2, DISPATCH_PROPERTYGET, {}, &r) != S_OK || r.bstr() != u"Grüße") ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  Variant live;
  ASSERT_EQ(Invoke(obj, 9, DISPATCH_PROPERTYGET, {}, &live), S_OK);
  // The 8 captured copies and the 400 temporary ones per thread are gone after the joins, leaving
  // obj as the only live object's holder.
  EXPECT_EQ(live.intValue(), 1);
  obj.Reset();
  CoUninitialize();
  EXPECT_FALSE(IsMapped(ServerLib()));
}

}  // namespace
}  // namespace orv::platform
