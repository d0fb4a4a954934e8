// Automation through the system's COM from several threads at once, under
// Wine: each thread is an apartment of its own that makes, calls and releases
// objects of the test server library, so the library's factories and objects
// come and go while other threads create theirs.
#include "platform/win32/win32.h"
#include "platform/win32/com.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/automation.h"
#include "platform/win32/com_test_registry.h"

namespace orv::platform {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 20;

const auto* const kRegistry = ::testing::AddGlobalTestEnvironment(new testing::ComTestRegistry);

TEST(AutomationWin32ThreadedTest, ApartmentsCreateAndCallConcurrently) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < kRounds; ++i) {
        if (CoInitialize() != S_OK) {
          ++failures;
          continue;
        }
        {
          DispatchPtr obj;
          if (CoCreateInstance("Test.Calculator", &obj) != S_OK) {
            ++failures;
          } else {
            Variant r;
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
  EXPECT_FALSE(testing::ServerLoaded()) << "the server library stayed loaded after the last apartment";
}

}  // namespace
}  // namespace orv::platform
