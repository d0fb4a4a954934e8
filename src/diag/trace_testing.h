// TraceCapture: what the trace facility writes (to standard output) with the
// given level and category masks, between construction and Stop(). The trace is
// configured through a FakeEnv's variables, so the process environment is never
// touched; afterwards the facility is left started and ended with tracing off.
#ifndef ORV_DIAG_TRACE_TESTING_H_
#define ORV_DIAG_TRACE_TESTING_H_

#include <string>

#include <gtest/gtest.h>

#include "diag/trace.h"
#include "platform/env_fake.h"

namespace orv::diag::testing {

class TraceCapture {
 public:
  TraceCapture(platform::FakeEnv* env, const char* level, const char* category) : env_(env) {
    diag::Trace::End();
    env_->SetEnv("ORV_DEBUG_LEVEL", level);
    env_->SetEnv("ORV_DEBUG_CATEGORY", category);
    env_->SetEnv("ORV_DEBUG_TO_SCREEN", "1");
    env_->SetEnv("ORV_DEBUG_TO_FILE", "0");
    env_->UnsetEnv("ORV_DEBUG_THREADID");
    ::testing::internal::CaptureStdout();
    diag::Trace::Start(nullptr);
  }
  ~TraceCapture() {
    if (!stopped_) Stop();
  }
  std::string Stop() {
    stopped_ = true;
    std::string out = ::testing::internal::GetCapturedStdout();
    diag::Trace::End();
    // Start and end once more with tracing off, so that later code traces nothing.
    env_->SetEnv("ORV_DEBUG_LEVEL", "0");
    env_->SetEnv("ORV_DEBUG_TO_SCREEN", "0");
    diag::Trace::Start(nullptr);
    diag::Trace::End();
    return out;
  }

 private:
  platform::FakeEnv* env_;
  bool stopped_ = false;
};

}  // namespace orv::diag::testing

#endif  // ORV_DIAG_TRACE_TESTING_H_
