// The event log written from several threads at once: every message reaches the
// file whole, each thread's messages in its own order.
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

#include "diag/event_log.h"
#include "platform/export.h"
#include "util/testing/scoped_temp_dir.h"

// 3001 is not needed here: the log is destroyed without Close, so no stopping line is written.
ORV_EXPORT_TABLE const OrvStringResource OrvStringResources[] = {
    {3000, "Provider started.\n"},
    {3113, "Open status for Btrieve file %s = %d.\n"},
    {0, nullptr},
};

namespace orv::diag {
namespace {

namespace fs = std::filesystem;

TEST(EventLogThreadedTest, MessagesOfManyThreadsStayWholeAndInOrder) {
  constexpr int kThreads = 8;
  constexpr int kMessages = 300;
  // Threads with even `k` use this length and take the path that formats twice; the others, with
  // 8-character names, stay on the stack buffer.
  constexpr size_t kNameLength = 3000;  // longer than the stack buffer of the writer
  const orv::testing::ScopedTempDir tmp("orv-eventlog-mt");
  ASSERT_FALSE(tmp.path().empty());
  const fs::path& dir = tmp.fsPath();
  {
    EventLog log(nullptr, dir.string() + "/");
    EventLog::SetInstance(&log);
    log.Write(3000);
    // Holds every thread until all have started, so that their writes really overlap.
    std::latch go(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
      // `k` is captured by value because the loop goes on changing it.
      threads.emplace_back([&, k] {
        const std::string name(k % 2 == 0 ? kNameLength : 8, static_cast<char>('A' + k));
        go.arrive_and_wait();
        for (int i = 0; i < kMessages; ++i) {
          // Alternates the two entry points; both end in WriteV, so the numbers must still run on
          // without a gap.
          if (i % 2 == 0) {
            log.Write(3113, name.c_str(), i);
          } else {
            LogEvent(3113, name.c_str(), i);
          }
        }
      });
    }
    // Joining must come first: a LogEvent after the instance is cleared would lose its message.
    for (std::thread& t : threads) t.join();
    EventLog::SetInstance(nullptr);
  }

  std::ifstream in(dir / "Orv2Ld.log", std::ios::binary);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "Provider started.");
  std::map<char, int> next;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    const std::string lead = "Open status for Btrieve file ";
    ASSERT_EQ(line.compare(0, lead.size(), lead), 0) << line;
    const size_t eq = line.find(" = ", lead.size());
    ASSERT_NE(eq, std::string::npos) << line;
    const std::string name = line.substr(lead.size(), eq - lead.size());
    ASSERT_FALSE(name.empty());
    const char letter = name[0];
    ASSERT_TRUE(letter >= 'A' && letter < 'A' + kThreads) << line;
    const int k = letter - 'A';
    EXPECT_EQ(name, std::string(k % 2 == 0 ? kNameLength : 8, letter));
    // Counts start at 0 for each letter, so the third line of thread 'C' must end in " = 2.".
    EXPECT_EQ(line.substr(eq), " = " + std::to_string(next[letter]) + ".");
    ++next[letter];
  }
  // 8 * 300 = 2400 lines; the start message was read before the loop.
  EXPECT_EQ(lines, kThreads * kMessages);
}

}  // namespace
}  // namespace orv::diag
