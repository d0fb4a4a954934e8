// The model file read by several threads while it is replaced: every caller
// gets a whole model, never an older one than it had, and sees the last one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "landesk/console/console_model_file.h"
#include "landesk/console/dispids.h"
#include "landesk/console/sd_console.h"
#include "platform/automation.h"
#include "platform/dispatch_object.h"
#include "platform/env.h"
#include "platform/testdata/scoped_prefix.h"

namespace orv::console {
namespace {

using namespace platform;

constexpr int kVersions = 40;

// Version v: v groups, each named "v<v>".
std::string Version(int v) {
  std::string text = R"({"groups": [)";
  for (int i = 0; i < v; ++i) text += std::string(i ? "," : "") + R"({"name": "v)" + std::to_string(v) + R"("})";
  return text + "]}";
}

// The version a model is, or -1 when its groups disagree.
int VersionOf(const ConsoleModel& m) {
  const int v = static_cast<int>(m.groupCount());
  for (size_t i = 0; i < m.groupCount(); ++i)
    if (m.group(i)->name != "v" + std::to_string(v)) return -1;
  return v;
}

TEST(ConsoleModelFileThreadedTest, ReplacedWhileRead) {
  platform::testing::ScopedPrefix prefix;
  const std::string path = prefix.dir() + "/console.json";
  ConsoleModelFile file(&ConsoleModelFile::PrefixModelPath);
  DispatchPtr app = MakeConsoleApplication([&file] { return file.Current(); });

  auto reader = [&](bool throughObjects, std::vector<int>* seen) {
    DispatchPtr groups;
    if (throughObjects) {
      Variant r;
      if (Invoke(app, dispid::kGroupList, DISPATCH_METHOD, {}, &r) != S_OK) return;
      groups = r.dispatch();
    }
    for (int last = 0; last != kVersions;) {
      int v = -1;
      if (throughObjects) {
        Variant count;
        if (Invoke(groups, dispid::kCount, DISPATCH_METHOD, {}, &count) != S_OK) return;
        v = count.intValue();
      } else {
        v = VersionOf(*file.Current());
      }
      if (v != last) seen->push_back(v);
      if (v < last) return;  // went back: the check below reports it
      last = v;
    }
  };
  std::vector<int> seenByModel, seenByObjects;
  std::thread a(reader, false, &seenByModel);
  std::thread b(reader, true, &seenByObjects);
  // Replaced in one step, as the platform does it (a rename onto an existing
  // file: the C library's rename refuses that on Windows). Windows refuses to
  // replace a file while a reader has it open (access denied): a writer there
  // tries again.
  Status replaced;
  for (int v = 1; v <= kVersions && replaced.ok(); ++v) {
    const std::string next = path + ".new";
    {
      std::ofstream f(next, std::ios::binary | std::ios::trunc);
      f << Version(v);
    }
    for (int attempt = 0; attempt < 10000; ++attempt) {
      if ((replaced = Env::Current()->RenameFile(next, path)).ok()) break;
      std::this_thread::yield();
    }
  }
  if (!replaced.ok()) {
    // The readers wait for the last version.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << Version(kVersions);
  }
  a.join();
  b.join();
  ASSERT_TRUE(replaced.ok()) << replaced.ToString();
  for (const std::vector<int>* seen : {&seenByModel, &seenByObjects}) {
    ASSERT_FALSE(seen->empty());
    EXPECT_EQ(seen->back(), kVersions);
    for (size_t i = 1; i < seen->size(); ++i) EXPECT_LT((*seen)[i - 1], (*seen)[i]) << "versions only go forward";
    for (int v : *seen) EXPECT_GT(v, 0) << "a model made of parts of two versions";
  }
}

}  // namespace
}  // namespace orv::console
