// The model file of the prefix: read when it changes, kept when it does not,
// the empty console (reported once) when it is missing or malformed.
#include "landesk/console/console_model_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/paths.h"
#include "platform/testdata/scoped_prefix.h"

namespace orv::console {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// One top-level group named `name`.
std::string OneGroup(const std::string& name) { return R"({"groups": [{"name": ")" + name + R"("}]})"; }

// Each test has its own prefix and its own ConsoleModelFile, so no stamp or model carries over
// from one test to the next.
class ConsoleModelFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& text) {
    std::ofstream f(prefix_.dir() + "/console.json", std::ios::binary | std::ios::trunc);
    f << text;
    ASSERT_TRUE(f.good());
  }
  // The name of the model's only group; "" for the empty console.
  static std::string GroupOf(const std::shared_ptr<const ConsoleModel>& m) {
    EXPECT_LE(m->groupCount(), 1u);
    return m->groupCount() == 1 ? m->group(0)->name : "";
  }

  platform::testing::ScopedPrefix prefix_;
  ConsoleModelFile file_{&ConsoleModelFile::PrefixModelPath};
};

TEST_F(ConsoleModelFileTest, MissingFileIsTheEmptyConsoleWithoutComplaint) {
  CaptureStderr();
  std::shared_ptr<const ConsoleModel> m = file_.Current();
  // The stamp says that the file does not exist, so Reload stores an empty model and returns
  // before the code that reads and reports.
  EXPECT_EQ(GetCapturedStderr(), "");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->groupCount(), 0u);
  EXPECT_EQ(m->nodeCount(), 0u);
}

TEST_F(ConsoleModelFileTest, ChangesAreSeenByTheNextCall) {
  Write(OneGroup("First"));
  std::shared_ptr<const ConsoleModel> first = file_.Current();
  EXPECT_EQ(GroupOf(first), "First");
  // The pointers are compared, not the contents. Even while the stamp is unsettled and the file is
  // read again, equal text keeps the model.
  EXPECT_EQ(file_.Current(), first) << "an unchanged file gives the model made before";

  // Same size, written at once: the stamp may not have moved.
  Write(OneGroup("Other"));
  // "First" and "Other" both have five letters, so the size stays equal. If the modification time
  // is equal too, the comparison with the kept text is what finds the change.
  std::shared_ptr<const ConsoleModel> other = file_.Current();
  EXPECT_EQ(GroupOf(other), "Other");
  EXPECT_EQ(GroupOf(first), "First") << "a model handed out never changes";

  Write(OneGroup("A longer name"));
  EXPECT_EQ(GroupOf(file_.Current()), "A longer name");

  // Without the file the stamp falls back to its defaults, which differ from the stored one, so
  // the next call reloads.
  ASSERT_EQ(std::remove((prefix_.dir() + "/console.json").c_str()), 0);
  EXPECT_EQ(GroupOf(file_.Current()), "") << "without the file the console is empty";
  Write(OneGroup("Back"));
  EXPECT_EQ(GroupOf(file_.Current()), "Back");
}

TEST_F(ConsoleModelFileTest, MalformedFileIsTheEmptyConsoleReportedOncePerChange) {
  Write(OneGroup("Good"));
  EXPECT_EQ(GroupOf(file_.Current()), "Good");

  Write(R"({"groups": [{"name": "Bad", "colour": "red"}]})");
  CaptureStderr();
  EXPECT_EQ(GroupOf(file_.Current()), "");
  // The first call reported the fault and kept the empty model with the file's stamp and text. The
  // repeated calls find both unchanged, so they neither parse nor report again.
  EXPECT_EQ(GroupOf(file_.Current()), "");
  EXPECT_EQ(GroupOf(file_.Current()), "");
  const std::string report = GetCapturedStderr();
  EXPECT_NE(report.find(platform::PrefixDir() + "/console.json"), std::string::npos) << report;
  EXPECT_NE(report.find("groups[0]: unknown key \"colour\""), std::string::npos) << report;
  EXPECT_EQ(report.find('\n'), report.size() - 1) << "one line: " << report;

  Write(R"({"groups": [)");
  CaptureStderr();
  EXPECT_EQ(GroupOf(file_.Current()), "");
  EXPECT_NE(GetCapturedStderr().find("not JSON"), std::string::npos) << "a new fault is reported again";

  Write(OneGroup("Mended"));
  CaptureStderr();
  EXPECT_EQ(GroupOf(file_.Current()), "Mended");
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(ConsoleModelFileTest, UnreadableFileIsTheEmptyConsole) {
  // A folder in place of the file still has a stamp and counts as existing. The read then fails,
  // which is reported, unlike a missing file.
  ASSERT_TRUE(std::filesystem::create_directory(prefix_.dir() + "/console.json"));
  CaptureStderr();
  EXPECT_EQ(GroupOf(file_.Current()), "");
  EXPECT_NE(GetCapturedStderr().find("console.json"), std::string::npos);
}

TEST_F(ConsoleModelFileTest, TheFileFollowsThePrefix) {
  Write(OneGroup("Here"));
  EXPECT_EQ(GroupOf(file_.Current()), "Here");
  {
    // The inner prefix changes the path that PrefixModelPath gives, and a changed path alone
    // forces a reload. Leaving the block changes it back, so the first file is read again.
    platform::testing::ScopedPrefix other;
    EXPECT_EQ(GroupOf(file_.Current()), "");
  }
  EXPECT_EQ(GroupOf(file_.Current()), "Here");
}

TEST_F(ConsoleModelFileTest, LoadReadsThePrefixFile) {
  Write(OneGroup("Prefix"));
  // Load() goes through the static object of OfPrefix(), not file_. That object outlives a test,
  // and its path check is what notices a new prefix.
  EXPECT_EQ(GroupOf(ConsoleModel::Load()), "Prefix");
  // Beside the file, as the system writes the prefix's path.
  EXPECT_EQ(ConsoleModel::Load()->runLog(), platform::PrefixDir() + "/run/console-run.log");
  EXPECT_EQ(ConsoleModel::Load()->systemsDir(), platform::PrefixDir() + "/systems");
  // "Again!" is as long as "Prefix", six characters, so the size cannot give the change away here
  // either.
  Write(OneGroup("Again!"));
  EXPECT_EQ(GroupOf(ConsoleModel::Load()), "Again!");
}

}  // namespace
}  // namespace orv::console
