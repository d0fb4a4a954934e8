#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

// Threads that start programs at the same moment each learn their own
// program's fate: a child forked by one thread holds the other threads'
// report pipes only until its exec, so no answer is lost or crossed.
TEST(ProcessThreadedTest, ConcurrentStartsEachGetTheirOwnAnswer) {
  orv::testing::ScopedTempDir dir("orv-process-threads");
  ASSERT_FALSE(dir.path().empty());
  const std::string script = dir.File("exit.sh");
  std::ofstream(script) << "#!/bin/sh\nexit \"$1\"\n";
  fs::permissions(script, fs::perms::owner_all);

  const int kThreads = 4, kRounds = 8;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const int want = t * 16 + i;
        int exitCode = -1;
        Status s = RunProcess({script, {std::to_string(want)}, "", {}}, &exitCode);
        if (!s.ok() || exitCode != want)
          failures[t] += "run " + std::to_string(want) + ": " + s.ToString() + " " + std::to_string(exitCode) + "\n";
        s = SpawnDetached({dir.File("missing-" + std::to_string(t)), {}, "", {}});
        if (s.code() != Status::kNotFound) failures[t] += "spawn of a missing program: " + s.ToString() + "\n";
        s = SpawnDetached({script, {"0"}, "", {}});
        if (!s.ok()) failures[t] += "spawn: " + s.ToString() + "\n";
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

}  // namespace
}  // namespace orv::platform
