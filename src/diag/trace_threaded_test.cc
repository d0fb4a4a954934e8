// The trace facility used from several threads at once: the first messages race
// to start it, messages of different threads must reach the file whole, and a
// facility ended and restarted under running threads must stay consistent.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diag/trace.h"
#include "platform/env_fake.h"
#include "platform/thread.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::diag {
namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 8;
constexpr int kMessages = 200;
constexpr size_t kPayload = 300;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class TraceThreadedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trace::End();
    ASSERT_FALSE(dir_.path().empty());
    env_.UnsetEnvWithPrefix("ORV_DEBUG_");
    env_.SetEnv("ORV_DEBUG_FILENAME", file().string());
    env_.SetEnv("ORV_DEBUG_TO_FILE", "1");
    env_.SetEnv("ORV_DEBUG_THREADID", "1");
    env_.SetEnv("ORV_DEBUG_LEVEL", "0x5");
    env_.SetEnv("ORV_DEBUG_CATEGORY", "0x5000");
    platform::Env::SetCurrent(&env_);
  }
  void TearDown() override {
    Trace::End();
    platform::Env::SetCurrent(nullptr);
  }
  fs::path file() const { return dir_.fsPath() / "mt.log"; }

  // Checks that every message line of the file is whole: "<id>:T<k> #<seq> <payload>"
  // with thread k's id and kPayload copies of thread k's letter, and that each
  // thread's messages appear in order (all of them when `all`, else possibly with
  // gaps). Returns the number of messages seen per thread.
  static std::map<int, int> CheckMessages(const std::string& text, const std::vector<platform::ThreadId>& ids,
                                          bool all) {
    std::map<int, int> seen;
    std::map<int, int> next;
    for (const std::string& line : Lines(text)) {
      const size_t t = line.find(":T");
      if (t == std::string::npos) continue;  // a line of the facility's own
      int k = -1, seq = -1;
      char payload[kPayload + 2] = {0};
      if (std::sscanf(line.c_str() + t, ":T%d #%d %301s", &k, &seq, payload) != 3 || k < 0 || k >= kThreads) {
        ADD_FAILURE() << "broken line: " << line;
        continue;
      }
      EXPECT_EQ(std::stoul(line.substr(0, t)), ids[k]) << line;
      EXPECT_EQ(std::string(payload), std::string(kPayload, static_cast<char>('a' + k))) << line;
      if (all) {
        EXPECT_EQ(seq, next[k]) << line;
      } else {
        EXPECT_GE(seq, next[k]) << line;
      }
      next[k] = seq + 1;
      ++seen[k];
    }
    return seen;
  }

  platform::FakeEnv env_;
  orv::testing::ScopedTempDir dir_{"orv-trace-mt"};
};

TEST_F(TraceThreadedTest, FirstMessagesRaceToStartAndEveryMessageStaysWhole) {
  std::vector<platform::ThreadId> ids(kThreads);
  std::latch go(kThreads);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] {
      ids[k] = platform::CurrentThreadId();
      const std::string payload(kPayload, static_cast<char>('a' + k));
      go.arrive_and_wait();
      for (int i = 0; i < kMessages; ++i) {
        if (i == 0) {
          Trace::Print("\nT%d #%d %s", k, i, payload.c_str());  // ungated: starts the facility
        } else {
          ORV_TRACE(0x4, 0x4000, "\nT%d #%d %s", k, i, payload.c_str());
        }
        ORV_TRACE(0x2, 0x4000, "\nnever written");
      }
    });
  }
  for (std::thread& t : threads) t.join();
  Trace::End();

  const std::string text = ReadAll(file());
  const std::string banner = "/" + std::string(78, '-') + "\\";
  EXPECT_EQ(text.find(banner), text.rfind(banner)) << "started more than once";
  EXPECT_EQ(text.find("never written"), std::string::npos);
  std::map<int, int> seen = CheckMessages(text, ids, /*all=*/true);
  for (int k = 0; k < kThreads; ++k) EXPECT_EQ(seen[k], kMessages) << "thread " << k;
}

TEST_F(TraceThreadedTest, EndAndRestartWhileOthersTrace) {
  std::vector<platform::ThreadId> ids(kThreads);
  std::latch go(kThreads + 1);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] {
      ids[k] = platform::CurrentThreadId();
      const std::string payload(kPayload, static_cast<char>('a' + k));
      go.arrive_and_wait();
      // Ungated, so that every message restarts the facility if it finds it ended.
      for (int i = 0; i < kMessages; ++i) Trace::Print("\nT%d #%d %s", k, i, payload.c_str());
    });
  }
  go.arrive_and_wait();
  for (int i = 0; i < 50; ++i) {
    Trace::End();
    Trace::Start(nullptr);
    (void)Trace::level();
  }
  for (std::thread& t : threads) t.join();
  Trace::End();

  // Messages may be lost while the facility is ended, but none is broken or
  // out of order.
  std::map<int, int> seen = CheckMessages(ReadAll(file()), ids, /*all=*/false);
  EXPECT_FALSE(seen.empty());
}

}  // namespace
}  // namespace orv::diag
