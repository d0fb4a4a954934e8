#include "broker/tool/progress_line.h"

#include <gtest/gtest.h>

namespace orv::broker::tool {
namespace {

using namespace std::chrono_literals;

std::string Slurp(FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

TEST(ProgressLineTest, TimesInSeconds) {
  const struct {
    std::chrono::milliseconds ms;
    const char* text;
  } cases[] = {{600000ms, "600 s"}, {0ms, "0 s"}, {1500ms, "1.5 s"}, {50ms, "0.05 s"}, {1001ms, "1.001 s"}};
  for (const auto& c : cases) EXPECT_EQ(SecondsText(c.ms), c.text) << c.ms.count();
}

TEST(ProgressLineTest, WaitingTextKeepsItsTimesWithinTheWidth) {
  const std::string what = "3 systems to answer ORV_EXEC_REMOTE";
  EXPECT_EQ(WaitingText(what, 12999ms, 600000ms), "waiting for 3 systems to answer ORV_EXEC_REMOTE (12 s, timeout 600 s)");
  EXPECT_EQ(WaitingText(what, 999ms, 2500ms, 80), "waiting for 3 systems to answer ORV_EXEC_REMOTE (0 s, timeout 2.5 s)");

  // Too wide: what is waited for is shortened, the times stay; the line ends one
  // column short of the edge, where a terminal would wrap it.
  const std::string cut = WaitingText(what, 12000ms, 600000ms, 50);
  EXPECT_EQ(cut, "waiting for 3 systems to... (12 s, timeout 600 s)") << cut;
  EXPECT_EQ(cut.size(), 49u);
  // Narrower than the times: nothing of `what` is left, ProgressLine cuts the rest.
  EXPECT_EQ(WaitingText(what, 1000ms, 600000ms, 20), "waiting for ... (1 s, timeout 600 s)");
}

TEST(ProgressLineTest, EachTextOverwritesTheLastAndClearingLeavesNothing) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    ProgressLine line(f, 10);
    line.Show("abcdef");
    line.Show("xy");          // blanks over what the longer text left
    line.Show("0123456789ABC");  // cut one short of the width
    line.Clear();
    line.Clear();  // nothing more
    line.Show("q");
  }  // the destructor clears what is shown
  EXPECT_EQ(Slurp(f), "\rabcdef\rxy    \r012345678\r         \r\rq\r \r");
  std::fclose(f);

  // Nothing shown, nothing written.
  f = std::tmpfile();
  { ProgressLine line(f); }
  EXPECT_EQ(Slurp(f), "");
  std::fclose(f);
}

}  // namespace
}  // namespace orv::broker::tool
