// The inventory database as a broker's load meets it: scripts/landscape builds
// the landscape's inventory files and installs the record manager beside the
// provider; the provider opens the files at load (events 3111, 3113) and closes
// them and stops the record manager at unload (3114, 3115), also when a file is
// missing or the database directory is elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/block.h"
#include "protocol/requests.h"
#include "tests/landscape_fixture.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::e2e {
namespace {

namespace fs = std::filesystem;

// Compares the event log's Btrieve lines, as a whole list, with the opens, closes and stop that a
// load and an unload must leave. A test sends one request before it reads the log, and looks for
// close lines only after host_.Unload(). The derived fixtures differ in what they change before
// the provider loads: a removed file, a registry override, or a landscape copy without its
// inventory. What the files hold is read from outside the provider, with the ldinv program. The
// last two tests load no provider and run the landscape script on input it must refuse.
const char kDatabase[] = "C:\\LANDesk\\Database\\";

// A final newline adds no empty line: "a\nb\n" gives two entries, so the lists compare exactly.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The event log lines of the inventory database (events 3111 to 3115), in order.
std::vector<std::string> DatabaseLines(const std::string& log) {
  std::vector<std::string> out;
  // The version and STOP lines hold the word as well, so they are part of each expected list;
  // lines about threads and consoles drop out, and the order of the log is kept.
  for (const std::string& l : Lines(log))
    if (l.find("Btrieve") != std::string::npos) out.push_back(l);
  return out;
}

// The directory ends in a backslash, so the file name is appended as it is: OpenLine("TYPES.DAT",
// 12) gives "Open status for Btrieve file C:\LANDesk\Database\TYPES.DAT = 12."
std::string OpenLine(const std::string& file, int status) {
  return "Open status for Btrieve file " + std::string(kDatabase) + file + " = " + std::to_string(status) + ".";
}
// Unlike the open line, the close line has the bare file name, which is why it stays the same when
// the database directory is elsewhere.
std::string CloseLine(const std::string& file, int status) {
  return "Close status for Btrieve file " + file + " = " + std::to_string(status) + ".";
}

std::string Ldinv() { return BuildDir() + "/bin/ldinv"; }

class InventoryE2eTest : public LandscapeTest {
 protected:
  // Any confirmed request: by then the load, and with it the opens, is done.
  void FirstRequest() {
    broker::Exchange x;
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // to its log comparison and fails there with the log printed.
    ASSERT_TRUE(Exchange(protocol::GetSupportedLanguagesRequest().Finish(), &x));
    EXPECT_EQ(protocol::hdr::kReturnCode.GetOr(protocol::ByteView(x.confirmation.data(), x.confirmation.size())), 0u)
        << "the inventory database never stops the provider";
  }
  std::string Get(const std::string& args) {
    std::string out;
    // The arguments go into the shell command unquoted, so a caller quotes its own values, as
    // "Full Name" needs. Error output is merged into the result and so shows up in the failure
    // message.
    const int status = RunCommand(ShellQuote(Ldinv()) + " get " +
                                      ShellQuote(landscape_->HostPath(kDatabase)) + " " + args + " 2>&1",
                                  &out);
    EXPECT_EQ(status, 0) << args << ": " << out;
    return out;
  }
};

TEST_F(InventoryE2eTest, TheLandscapesFilesAreOpenedAtLoadAndClosedAtUnload) {
  FirstRequest();
  // The log is read once before the unload and once after it: the first list shows that nothing is
  // closed early, the second that the closes follow in the order of the opens, with the stop last.
  EXPECT_EQ(DatabaseLines(landscape_->ReadEventLog()),
            (std::vector<std::string>{"Btrieve version is 6.15 N.", OpenLine("MACHINES.DAT", 0),
                                      OpenLine("TYPES.DAT", 0), OpenLine("VALUES.DAT", 0)}))
      << landscape_->ReadEventLog();
  host_.Unload();
  EXPECT_EQ(DatabaseLines(landscape_->ReadEventLog()),
            (std::vector<std::string>{"Btrieve version is 6.15 N.", OpenLine("MACHINES.DAT", 0),
                                      OpenLine("TYPES.DAT", 0), OpenLine("VALUES.DAT", 0), CloseLine("MACHINES.DAT", 0),
                                      CloseLine("TYPES.DAT", 0), CloseLine("VALUES.DAT", 0),
                                      "Btrieve STOP status = 0."}))
      << landscape_->ReadEventLog();
}

TEST_F(InventoryE2eTest, TheDatabaseHoldsTheLandscapesMachinesByAddress) {
  // What scripts/landscape imported from examples/landscape/inventory.json.
  struct Case {
    const char* address;
    const char* item;
    const char* value;
  } cases[] = {
      {"10.1.0.1", "LAN - Server Connection 1", "FS1/SYS"},
      {"10.1.0.2", "Full Name", "Jane Roe"},
      {"10.1.0.4", "Processor - Type", "Pentium II"},
      {"10.1.0.6", "Full Name", "Anna Weber"},
  };
  for (const Case& c : cases) {
    const std::string out = Get("--address " + ShellQuote(c.address) + " --item " + ShellQuote(c.item));
    // The comparison is exact: the value and one newline, with nothing before or after, so a
    // warning from ldinv would fail it too.
    EXPECT_EQ(out, std::string(c.value) + "\n") << c.address << " " << c.item;
  }
  // Get() expects exit status 0, so the query for an address without a machine runs the command
  // itself and expects any other status.
  std::string out;
  EXPECT_NE(RunCommand(ShellQuote(Ldinv()) + " get " + ShellQuote(landscape_->HostPath(kDatabase)) +
                           " --address 10.1.0.7 2>/dev/null",
                       &out),
            0)
      << "no seventh machine: " << out;
}

// The inventory folder lacks TYPES.DAT when the provider loads.
class MissingTypesE2eTest : public InventoryE2eTest {
 protected:
  // This replaces the inherited SetUp instead of calling it, because the file has to go after the
  // landscape is built and before the provider is loaded.
  void SetUp() override {
    Status s = Landscape::Make({}, &landscape_);
    ASSERT_TRUE(s.ok()) << s.ToString();
    // fs::remove returns false when there was nothing to remove, so this also shows that the
    // landscape had built the file.
    ASSERT_TRUE(fs::remove(landscape_->HostPath(std::string(kDatabase) + "TYPES.DAT")));
    s = LoadProvider();
    ASSERT_TRUE(s.ok()) << s.ToString() << "\n" << landscape_->ReadEventLog();
  }
};

TEST_F(MissingTypesE2eTest, OpeningStopsAtTypesAndAllThreeAreStillClosed) {
  FirstRequest();
  // Btrieve status 12 is "file not found". The list ends there because a failed open ends the
  // sequence, and VALUES.DAT gets no open line at all.
  const std::vector<std::string> atLoad = {"Btrieve version is 6.15 N.", OpenLine("MACHINES.DAT", 0),
                                           OpenLine("TYPES.DAT", 12)};
  EXPECT_EQ(DatabaseLines(landscape_->ReadEventLog()), atLoad) << "VALUES.DAT is never opened";
  host_.Unload();
  // The unload appends to the same log, so the expected list is the load's lines followed by the
  // closes. Status 3 is "file not open": TYPES.DAT failed to open and VALUES.DAT was never tried,
  // yet both are closed.
  std::vector<std::string> all = atLoad;
  // The explicit std::string gives the braced list one element type; a bare literal among the
  // strings would not compile here.
  for (const std::string& l : {CloseLine("MACHINES.DAT", 0), CloseLine("TYPES.DAT", 3), CloseLine("VALUES.DAT", 3),
                               std::string("Btrieve STOP status = 0.")})
    all.push_back(l);
  EXPECT_EQ(DatabaseLines(landscape_->ReadEventLog()), all) << landscape_->ReadEventLog();
}

// "Database Directory" points at a folder that does not exist: the first open
// fails, nothing else is opened, everything is closed at unload.
class ElsewhereE2eTest : public InventoryE2eTest {
 protected:
  LandscapeOptions Options() const override {
    // Backslashes are escaped twice, once for C++ and once for the registry text: four in the
    // source are two in the text and one in the value. The value ends in a backslash, as the file
    // name is put straight after it.
    return WithRegistry(
        "[HKEY_LOCAL_MACHINE\\Software\\Drevik\\ORV2LD Provider]\n"
        "\"Database Directory\"=\"C:\\\\LANDesk\\\\Nowhere\\\\\"\n");
  }
};

TEST_F(ElsewhereE2eTest, TheOverrideIsFollowedAndTheFirstOpenFails) {
  FirstRequest();
  host_.Unload();
  const std::vector<std::string> lines = DatabaseLines(landscape_->ReadEventLog());
  // Only the first open is logged, with 12 for the missing folder. No file is open at the unload,
  // so all three closes give 3, and the record manager is still stopped with 0.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Btrieve version is 6.15 N.", "Open status for Btrieve file C:\\LANDesk\\Nowhere\\MACHINES.DAT = 12.",
                       CloseLine("MACHINES.DAT", 3), CloseLine("TYPES.DAT", 3), CloseLine("VALUES.DAT", 3),
                       "Btrieve STOP status = 0."}))
      << landscape_->ReadEventLog();
  EXPECT_TRUE(fs::exists(landscape_->HostPath(std::string(kDatabase) + "MACHINES.DAT")))
      << "the files are still built in the base directory";
}

// A landscape without inventory.json: the three files are made empty.
class NoInventoryE2eTest : public InventoryE2eTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(copy_.root().empty());
    // The file must be gone before the inherited SetUp runs, since that builds the landscape from
    // the folder Options() names.
    fs::remove(copy_.dir() + "/inventory.json");
    InventoryE2eTest::SetUp();
  }
  LandscapeOptions Options() const override {
    LandscapeOptions o;
    o.landscape = copy_.dir();
    return o;
  }
  // A member rather than a local of SetUp, so that the folder Options() names outlives the set-up.
  LandscapeCopy copy_;
};

TEST_F(NoInventoryE2eTest, EmptyFilesAreMadeAndOpened) {
  FirstRequest();
  EXPECT_EQ(DatabaseLines(landscape_->ReadEventLog()),
            (std::vector<std::string>{"Btrieve version is 6.15 N.", OpenLine("MACHINES.DAT", 0),
                                      OpenLine("TYPES.DAT", 0), OpenLine("VALUES.DAT", 0)}));
  std::string out;
  // In the full landscape this address belongs to a machine; here the same query must fail, which
  // shows that the files are empty and not merely present.
  EXPECT_NE(RunCommand(ShellQuote(Ldinv()) + " get " + ShellQuote(landscape_->HostPath(kDatabase)) +
                           " --address 10.1.0.1 2>/dev/null",
                       &out),
            0)
      << "no machine: " << out;
}

// The script refuses what it cannot build, saying why.
TEST(InventoryLandscapeScriptTest, ABadInventoryStopsTheScriptWithLdinvsMessage) {
  LandscapeCopy copy;
  ASSERT_FALSE(copy.root().empty());
  {
    // The inner scope closes the stream, so the text is on disk before the script reads it; trunc
    // drops the inventory that was copied.
    std::ofstream json(copy.dir() + "/inventory.json", std::ios::trunc);
    // The description has 53 characters, well over the thirty-nine it speaks of; the rest of the
    // inventory is well formed, so the refusal can only come from it.
    json << R"({"machines": [{"machineID": 1, "address": "10.1.0.1",
                "items": {"A description much longer than thirty-nine characters": "x"}}]})";
  }
  LandscapeOptions o;
  o.landscape = copy.dir();
  std::unique_ptr<Landscape> l;
  // Make reports the script's failure through its status, and the text has to name the file at
  // fault, not just say that the build failed.
  const Status s = Landscape::Make(o, &l);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.ToString().find("inventory.json"), std::string::npos) << s.ToString();
}

TEST(InventoryLandscapeScriptTest, ABuildWithoutLdinvIsRefused) {
  // A build folder with everything the script needs but ldinv.
  LandscapeCopy scratch;
  ASSERT_FALSE(scratch.root().empty());
  const std::string build = scratch.root() + "/build";
  fs::create_directories(build + "/lib");
  fs::create_directories(build + "/bin");
  // The four libraries are linked from the real build while bin stays empty, so ldinv is the one
  // thing the script can miss.
  for (const char* lib : {"libOrv2Ld.so", "libLdConsole.so", "libwbtrv32.so", "libLdHook.so"})
    fs::create_symlink(BuildDir() + "/lib/" + lib, build + "/lib/" + lib);
  const std::string prefix = scratch.root() + "/prefix";
  std::string out;
  // The variable is set for this one command only. Status 1 is checked exactly, because a shell
  // that cannot find or run the script gives 127 or 126 instead.
  const int status = RunCommand("ORV_BUILD_DIR=" + ShellQuote(build) + " " +
                                    ShellQuote(SourceDir() + "/scripts/landscape") + " " + ShellQuote(prefix) + " 2>&1",
                                &out);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("ldinv"), std::string::npos) << out;
}

}  // namespace
}  // namespace orv::e2e
