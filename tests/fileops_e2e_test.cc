// File operations and remote execution as a broker meets them: the provider
// loaded into a landscape of its own with two file servers (FS1, the primary,
// and FS2) and managed systems behind both, real agents started through the
// console stand-in's run-application, requests sent through orv_Receive and
// the confirmations taken from the callback, from the engine thread.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "broker/callback_router.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "protocol/strings.h"
#include "platform/clock.h"
#include "tests/landscape_fixture.h"

namespace orv::e2e {
namespace {

namespace f = protocol::layout::file;
namespace x = protocol::layout::exec;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the host file `path` holds; empty when it cannot be read.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Group 1 "Office": PC-A (FS1), PC-B (FS2), PC-C (fs1, the primary under
// another spelling), PC-D (no agent for its operating system), PC-E (FS2, its
// system cannot reach the file servers: its agent never answers).
const char kConsole[] = R"({
  "groups": [{"name": "Office", "members": [
    {"workstation": "PC-A", "address": "10.3.0.1"},
    {"workstation": "PC-B", "address": "10.3.0.2"},
    {"workstation": "PC-C", "address": "10.3.0.3"},
    {"workstation": "PC-D", "address": "10.3.0.4"},
    {"workstation": "PC-E", "address": "10.3.0.5"}]}],
  "nodes": {
    "10.3.0.1": {"name": "PC-A", "agent": 1, "values": {"DOSVersion": "WIN NT", "ServerName1": "FS1"},
                 "runApplication": true, "system": "pca"},
    "10.3.0.2": {"name": "PC-B", "agent": 1, "values": {"DOSVersion": "WIN NT", "ServerName1": "FS2"},
                 "runApplication": true, "system": "pcb"},
    "10.3.0.3": {"name": "PC-C", "agent": 1, "values": {"DOSVersion": "WIN95", "ServerName1": "fs1"},
                 "runApplication": true, "system": "pcc"},
    "10.3.0.4": {"name": "PC-D", "agent": 1, "values": {"DOSVersion": "UNIX", "ServerName1": "FS1"},
                 "runApplication": true, "system": "pcd"},
    "10.3.0.5": {"name": "PC-E", "agent": 1, "values": {"DOSVersion": "WIN NT", "ServerName1": "FS2"},
                 "runApplication": true, "system": "pce"}}
})";

// The agents' timings; "FileOps Timeout" is added by each suite.
const char kRegistry[] = R"([HKEY_LOCAL_MACHINE\Software\Drevik\ORV2LD Provider]
"FileOps Directory"="\\\\FS1\\SYS\\FILEOPS\\"
"FileOps Idle Time"=dword:00000002
"FileOps Poll Time"=dword:00000001
"FileOps Loop Delay"=dword:00000000
)";

class FileOpsE2eTest : public LandscapeTest {
 protected:
  LandscapeOptions Options() const override {
    copy_.Write("console.json", kConsole);
    copy_.Write("fileservers/FS1/SYS/PUBLIC/README.TXT", "on the primary\n");
    copy_.Write("fileservers/FS2/SYS/PUBLIC/README.TXT", "on the second server\n");
    // EXIT5.EXE records its arguments in ran.txt and ends with status 5: a
    // script here, under Wine a Windows program doing the same.
    const std::string exit5 = UnderWine() ? ReadWhole(WindowsBuildDir() + "/bin/record_and_exit.exe")
                                          : "#!/bin/sh\necho \"$@\" > ran.txt\nexit 5\n";
    EXPECT_FALSE(exit5.empty()) << "record_and_exit.exe of the Windows build";
    for (const char* system : {"pca", "pcb", "pcc", "pcd", "pce"}) {
      copy_.Write(std::string("systems/") + system + "/c/DATA/REPORT.TXT", "quarterly figures\n");
      copy_.Write(std::string("systems/") + system + "/c/TOOLS/EXIT5.EXE", exit5);
    }
    LandscapeOptions o;
    o.landscape = copy_.dir();
    o.registry = std::string(kRegistry) + "\"FileOps Timeout\"=dword:" + TimeoutDword() + "\n";
    return o;
  }
  // Twenty seconds: room for agents started on a loaded machine to answer.
  virtual const char* TimeoutDword() const { return "00000014"; }

  void SetUp() override {
    LandscapeTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* system : {"pca", "pcb", "pcc", "pcd", "pce"})
      ::chmod(SystemFile(system, "TOOLS/EXIT5.EXE").c_str(), 0755);
    // PC-E's system sees a file server of its own instead of the shared ones: its
    // agent starts, finds no TRAN directory and ends without an answer.
    const std::string unc = landscape_->prefix() + "/systems/pce/dosdevices/unc";
    fs::remove(unc);
    fs::create_directories(unc + "/fs2/sys/FILEOPS/BIN");
    std::error_code ec;
    fs::copy_file(landscape_->HostPath("\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE"),
                  unc + "/fs2/sys/FILEOPS/BIN/REDID.EXE", ec);
    ASSERT_FALSE(ec) << ec.message();
  }

  // The host path of `path` ("DATA/NEW") on drive C: of the managed system `system`.
  std::string SystemFile(const std::string& system, std::string path) const {
    for (char& c : path)
      if (c == '/') c = '\\';
    return landscape_->SystemPath(system, "C:\\" + path);
  }

  // Walks the root (the group gets its ID, 1) and then the group (its systems
  // get theirs), as a broker finds its way to the systems.
  bool Discover() {
    return !Send(protocol::DiscGetSystemsByGroupRequest(0, {})).empty() &&
           !Send(protocol::DiscGetSystemsByGroupRequest(1, {})).empty();
  }
  // The system ID of a workstation once Discover has run.
  uint32_t SystemId(const std::string& name);

  std::vector<uint8_t> Send(const protocol::BlockBuilder& request, std::chrono::milliseconds timeout = 60s) {
    broker::Exchange ex;
    if (!Exchange(request.Finish(), &ex, timeout)) return {};
    return ex.confirmation;
  }

  mutable LandscapeCopy copy_;
};

protocol::ByteView Sub(const std::vector<uint8_t>& block) {
  const uint32_t headerLen = protocol::hdr::kHeaderLen.GetOr(protocol::ByteView(block.data(), block.size()));
  return protocol::ByteView(block.data() + headerLen, block.size() - headerLen);
}

uint32_t HeaderCode(const std::vector<uint8_t>& block) {
  return protocol::hdr::kReturnCode.GetOr(protocol::ByteView(block.data(), block.size()));
}

uint32_t FileOpsE2eTest::SystemId(const std::string& name) {
  // Systems get their IDs in walk order once their group (ID 1) has been
  // walked: PC-A .. PC-E are 1 .. 5 in the system store.
  static const char* const kOrder[] = {"PC-A", "PC-B", "PC-C", "PC-D", "PC-E"};
  for (uint32_t i = 0; i < 5; ++i)
    if (name == kOrder[i]) return i + 1;
  return 0;
}

TEST_F(FileOpsE2eTest, DirectoryAddBehindBothServers) {
  // Walking the group first gives the systems their IDs.
  ASSERT_TRUE(Discover());
  // A folder of its own on each (under Wine the systems are one machine).
  const struct {
    const char* name;
    const char* system;
    const char* folder;
  } targets[] = {{"PC-A", "pca", "NEW"}, {"PC-B", "pcb", "NEWB"}, {"PC-C", "pcc", "NEWC"}};
  for (const auto& t : targets) {
    const std::vector<uint8_t> c =
        Send(protocol::DirectoryAddRequest(SystemId(t.name), std::string("C:\\DATA\\") + t.folder));
    ASSERT_FALSE(c.empty()) << t.name;
    EXPECT_EQ(HeaderCode(c), 0u) << t.name;
    EXPECT_EQ(f::kResultReturnCode.GetOr(Sub(c)), 0u) << t.name;
    EXPECT_TRUE(fs::is_directory(SystemFile(t.system, std::string("DATA/") + t.folder))) << t.name;
  }
  // FS2 got the agent programs; "fs1" was taken as the primary: nothing made there.
  EXPECT_TRUE(fs::exists(landscape_->HostPath("\\\\FS2\\SYS\\FILEOPS\\BIN\\REDID.EXE")));
  EXPECT_FALSE(fs::exists(landscape_->prefix() + "/dosdevices/unc/fs1/sys/FILEOPS/xferTemp"));

  const std::vector<uint8_t> again = Send(protocol::DirectoryAddRequest(SystemId("PC-B"), "C:\\DATA\\NEWB"));
  EXPECT_EQ(f::kResultReturnCode.GetOr(Sub(again)), 20u);  // "Directory already exists"
}

TEST_F(FileOpsE2eTest, QueryDeleteAndInformation) {
  ASSERT_TRUE(Discover());
  const uint32_t a = SystemId("PC-A");
  const std::vector<uint8_t> q = Send(protocol::FileQueryRequest(a, "C:\\DATA"));
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(f::query_cnf::kReturnCode.GetOr(Sub(q)), 0u);
  std::map<std::u16string, uint64_t> listed;  // name → length
  size_t pos = f::query_cnf::kFirstResponse;
  for (uint32_t i = 0, n = f::query_cnf::kNumResponses.GetOr(Sub(q)); i < n; ++i) {
    const protocol::ByteView r = Sub(q).From(pos);
    protocol::CountedString name;
    ASSERT_TRUE(protocol::ReadCountedString(r, f::query_rec::kResponseString.GetOr(r), &name)) << i;
    listed[name.text()] = f::query_rec::kFileLength.GetOr(r);
    const uint32_t len = f::query_rec::kLen.GetOr(r);
    ASSERT_GT(len, 0u) << i;
    pos += len;
  }
  EXPECT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[u"REPORT.TXT"], 18u);

  EXPECT_EQ(f::kResultReturnCode.GetOr(Sub(Send(protocol::FileDeleteRequest(a, "C:\\DATA\\REPORT.TXT")))), 0u);
  EXPECT_FALSE(fs::exists(SystemFile("pca", "DATA/REPORT.TXT")));
  EXPECT_EQ(f::kResultReturnCode.GetOr(Sub(Send(protocol::DirectoryDeleteRequest(a, "C:\\NOPE")))), 22u);

  const std::vector<uint8_t> info = Send(protocol::FileGetSystemInfoRequest(a));
  EXPECT_EQ(HeaderCode(info), 0u);
  EXPECT_GE(f::responses::kNumResponses.GetOr(Sub(info)), 1u);
}

// The shortest time-out (5 s), for a target whose agent never answers.
class FileOpsTimeoutE2eTest : public FileOpsE2eTest {
 protected:
  const char* TimeoutDword() const override { return "00000005"; }
  void SetUp() override {
    FileOpsE2eTest::SetUp();
    // The agents that must answer do so well within the time-out, also where
    // each system's Wine would otherwise start with its agent.
    if (!HasFatalFailure()) landscape_->StartSystems();
  }
};

TEST_F(FileOpsTimeoutE2eTest, RemoteExecutionOnAGroup) {
  ASSERT_TRUE(Discover());
  protocol::TargetDescriptor targets;
  targets.groupIDs = {1};
  const std::vector<uint8_t> c =
      Send(protocol::ExecRequest(protocol::ORV_EXEC_REMOTE, {targets, "C:\\TOOLS", "C:\\TOOLS\\EXIT5.EXE", "-a b", {}}));
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(HeaderCode(c), 0u);
  const protocol::ByteView sub = Sub(c);
  ASSERT_EQ(f::responses::kNumResponses.GetOr(sub), 5u);
  struct Want {
    uint32_t id, status, code;
  } want[] = {{1, 5, 0}, {2, 5, 0}, {3, 5, 0}, {4, 43, 43}, {5, 43, 43}};  // PC-D has no agent, PC-E timed out
  size_t pos = f::responses::kFirstResponse;
  for (const Want& w : want) {
    const protocol::ByteView r(sub.data() + pos, x::rec::kSize);
    EXPECT_EQ(x::rec::kSystemID.GetOr(r), w.id);
    EXPECT_EQ(x::rec::kOperationStatus.GetOr(r), w.status) << w.id;
    EXPECT_EQ(x::rec::kReturnCode.GetOr(r), w.code) << w.id;
    pos += x::rec::kSize;
  }
  std::ifstream ran(SystemFile("pcb", "TOOLS/ran.txt"));
  std::string line;
  std::getline(ran, line);
  EXPECT_EQ(line, "-a b");
}

TEST_F(FileOpsE2eTest, AnsweredAtOnce) {
  ASSERT_TRUE(Discover());
  EXPECT_EQ(HeaderCode(Send(protocol::DirectoryAddRequest(999, "C:\\X"))), protocol::ORV_INVALID_SYSTEM_ID);
  for (uint32_t command : {protocol::ORV_EXEC_REMOTE_NOWAIT, protocol::ORV_EXEC_REMOTE_USERID,
                           protocol::ORV_EXEC_REMOTE_USERID_NOWAIT})
    EXPECT_EQ(HeaderCode(Send(protocol::ExecRequest(command, {}))), protocol::ORV_INVALID_COMMAND_ID);
  // No transaction ran: no command file was written anywhere.
  EXPECT_FALSE(fs::exists(landscape_->prefix() + "/dosdevices/unc/fs1/sys/FILEOPS/TRAN/000003E7.Q00"));
}

TEST_F(FileOpsE2eTest, UnloadingConfirmsATransactionInFlight) {
  ASSERT_TRUE(Discover());
  // PC-E's agent never answers: the transaction waits for its time-out when the
  // broker stops waiting and unloads the provider.
  broker::SendOptions options;
  options.timeout = 300ms;
  broker::Exchange ex;
  EXPECT_EQ(host_.Send(protocol::DirectoryAddRequest(SystemId("PC-E"), "C:\\X").Finish(), options, &ex).code(),
            Status::kTimedOut);
  // The host stops taking blocks for itself when it unloads: the confirmation
  // (43, no answer), coming during the unload, reaches the broker as an orphan
  // (counted where the broker is this process).
  const uint64_t orphans = broker::CallbackRouter::Instance().orphans();
  host_.Unload();
  if (host_.inProcess()) {
    EXPECT_EQ(broker::CallbackRouter::Instance().orphans(), orphans + 1);
  }
  EXPECT_FALSE(fs::exists(landscape_->HostPath("\\\\FS2\\SYS\\FILEOPS\\TRAN\\00000005.Q00")));
}

// --- puts and gets ---------------------------------------------------------------

const char kPriData[] = "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\";

class PutGetE2eTest : public FileOpsE2eTest {
 protected:
  // Places a data file in the primary server's data-file directory, where a
  // broker leaves it for the provider.
  void PlaceDataFile(const std::string& name, const std::string& bytes) {
    const std::string host = landscape_->HostPath(std::string(kPriData) + name);
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  static std::string ReadHost(const std::string& host) { return ReadWhole(host); }
  // The names in a server's data-file directory.
  std::vector<std::string> DataFiles(const std::string& server) const {
    std::vector<std::string> names;
    const std::string dir = landscape_->HostPath("\\\\" + server + "\\SYS\\FILEOPS\\xferTemp\\");
    if (!fs::exists(dir)) return names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  static protocol::TargetDescriptor Systems(std::vector<uint32_t> ids) {
    protocol::TargetDescriptor t;
    t.systemIDs = std::move(ids);
    return t;
  }
  protocol::FilePut Put(uint32_t handle, const protocol::TargetDescriptor& targets, const std::string& name,
                        const std::string& target) const {
    return {handle, targets, "C:\\MINE\\" + name, target, 0x23, platform::DateTimeString(platform::Clock::now()), {}};
  }
  // Hands over a block whose confirmation comes later (one of a put sequence);
  // Confirmation takes it.
  SuiteBroker::Posted Post(const protocol::BlockBuilder& request) {
    SuiteBroker::Posted posted;
    broker::SendOptions options;
    options.timeout = 120s;
    const Status s = host_.Post(request.Finish(), options, &posted);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return posted;
  }
  std::vector<uint8_t> Confirmation(SuiteBroker::Posted* posted) {
    broker::Exchange ex;
    return host_.Await(posted, &ex).ok() ? ex.confirmation : std::vector<uint8_t>();
  }
  static std::vector<std::pair<uint32_t, uint32_t>> PutResponses(const std::vector<uint8_t>& c) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    if (c.empty()) return out;
    const protocol::ByteView sub = Sub(c);
    size_t pos = f::responses::kFirstResponse;
    for (uint32_t i = 0, n = f::responses::kNumResponses.GetOr(sub); i < n; ++i) {
      const protocol::ByteView r = sub.From(pos);
      out.emplace_back(f::put_rec::kSystemID.GetOr(r), f::put_rec::kReturnCode.GetOr(r));
      pos += f::put_rec::kLen.GetOr(r);
    }
    return out;
  }
};

TEST_F(PutGetE2eTest, PutHandleSequenceBehindBothServers) {
  ASSERT_TRUE(Discover());
  PlaceDataFile("ONE.TXT", "first block\n");
  PlaceDataFile("TWO.TXT", "second block\n");
  const protocol::TargetDescriptor targets = Systems({SystemId("PC-A"), SystemId("PC-B")});
  const std::vector<uint8_t> begin = Send(protocol::FilePutBeginRequest(targets));
  ASSERT_FALSE(begin.empty());
  EXPECT_EQ(HeaderCode(begin), 0u);
  EXPECT_EQ(f::kPutHandle.GetOr(Sub(begin)), 1u);  // the first of this load

  SuiteBroker::Posted first = Post(protocol::FilePutRequest(Put(1, {}, "ONE.TXT", "C:\\DATA\\ONE.TXT")));
  SuiteBroker::Posted second = Post(protocol::FilePutRequest(Put(1, {}, "TWO.TXT", "C:\\DATA\\TWO.TXT")));
  const std::vector<uint8_t> end = Send(protocol::FilePutEndRequest(1), 120s);
  ASSERT_FALSE(end.empty());
  EXPECT_EQ(HeaderCode(end), 0u);
  EXPECT_EQ(Sub(end).size(), protocol::kSubFuncHeaderSize);
  const std::vector<uint8_t> one = Confirmation(&first), two = Confirmation(&second);
  const std::vector<std::pair<uint32_t, uint32_t>> ok = {{1, 0}, {2, 0}};
  EXPECT_EQ(PutResponses(one), ok);
  EXPECT_EQ(PutResponses(two), ok);
  for (const char* system : {"pca", "pcb"}) {
    EXPECT_EQ(ReadHost(SystemFile(system, "DATA/ONE.TXT")), "first block\n") << system;
    EXPECT_EQ(ReadHost(SystemFile(system, "DATA/TWO.TXT")), "second block\n") << system;
  }
  // FS2 got the data files for its agent and lost them again; the primary keeps its own.
  EXPECT_TRUE(DataFiles("FS2").empty());
  EXPECT_EQ(DataFiles("FS1").size(), 2u);

  // The sequence is over: a block for it is refused with 36, its end with 4.
  EXPECT_EQ(HeaderCode(Send(protocol::FilePutRequest(Put(1, {}, "ONE.TXT", "C:\\X")))),
            protocol::ORV_INVALID_PUT_HANDLE);
  EXPECT_EQ(HeaderCode(Send(protocol::FilePutEndRequest(1))), protocol::ORV_INVALID_HANDLE);
}

TEST_F(PutGetE2eTest, HandlesAreNumberedPerLoad) {
  ASSERT_TRUE(Discover());
  PlaceDataFile("ONE.TXT", "one\n");
  protocol::TargetDescriptor unknownGroup;
  unknownGroup.groupIDs = {77};
  EXPECT_EQ(HeaderCode(Send(protocol::FilePutBeginRequest(unknownGroup))), protocol::ORV_INVALID_GROUP_ID);
  const std::vector<uint8_t> a = Send(protocol::FilePutBeginRequest(Systems({SystemId("PC-A")})));
  const std::vector<uint8_t> b = Send(protocol::FilePutBeginRequest(Systems({SystemId("PC-C")})));
  EXPECT_EQ(f::kPutHandle.GetOr(Sub(a)), 1u);  // the refused begin used no handle
  EXPECT_EQ(f::kPutHandle.GetOr(Sub(b)), 2u);
  // Ending the second, empty sequence leaves the first open.
  EXPECT_EQ(HeaderCode(Send(protocol::FilePutEndRequest(2), 120s)), 0u);
  SuiteBroker::Posted block = Post(protocol::FilePutRequest(Put(1, {}, "ONE.TXT", "C:\\DATA\\ONE.TXT")));
  EXPECT_EQ(HeaderCode(Send(protocol::FilePutEndRequest(1), 120s)), 0u);
  EXPECT_EQ(PutResponses(Confirmation(&block)), (std::vector<std::pair<uint32_t, uint32_t>>{{SystemId("PC-A"), 0}}));
  EXPECT_EQ(ReadHost(SystemFile("pca", "DATA/ONE.TXT")), "one\n");
}

TEST_F(PutGetE2eTest, SinglePutAndAMissingDataFile) {
  ASSERT_TRUE(Discover());
  PlaceDataFile("SOLO.TXT", "by itself\n");
  const protocol::TargetDescriptor targets = Systems({SystemId("PC-A"), SystemId("PC-B")});
  const std::vector<uint8_t> c = Send(protocol::FilePutRequest(Put(0, targets, "SOLO.TXT", "C:\\DATA\\SOLO.TXT")), 120s);
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(HeaderCode(c), 0u);
  EXPECT_EQ(PutResponses(c), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {2, 0}}));
  EXPECT_EQ(ReadHost(SystemFile("pcb", "DATA/SOLO.TXT")), "by itself\n");
  EXPECT_TRUE(DataFiles("FS2").empty());
  // A data file that is not there: FS2 cannot get it (43); the primary's system
  // is told to copy it and finds nothing (21).
  const std::vector<uint8_t> missing =
      Send(protocol::FilePutRequest(Put(0, targets, "NONE.TXT", "C:\\DATA\\NONE.TXT")), 120s);
  EXPECT_EQ(PutResponses(missing),
            (std::vector<std::pair<uint32_t, uint32_t>>{{1, protocol::ORV_FILE_DOES_NOT_EXIST},
                                                        {2, protocol::ORV_SUBPROVIDER_NOT_AVAILABLE}}));
}

TEST_F(PutGetE2eTest, GetFromThreeSystemsAndAMissingSingle) {
  ASSERT_TRUE(Discover());
  const std::string out = "\\\\FS1\\SYS\\OUT";
  fs::create_directories(landscape_->HostPath(out + "\\"));
  const std::vector<uint8_t> c = Send(
      protocol::FileGetRequest(Systems({SystemId("PC-A"), SystemId("PC-B"), SystemId("PC-C")}), "C:\\DATA\\REPORT.TXT",
                               out),
      120s);
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(HeaderCode(c), 0u);
  const protocol::ByteView sub = Sub(c);
  ASSERT_EQ(f::responses::kNumResponses.GetOr(sub), 3u);
  size_t pos = f::responses::kFirstResponse;
  for (uint32_t id = 1; id <= 3; ++id) {
    const protocol::ByteView r = sub.From(pos);
    EXPECT_EQ(f::get_rec::kSystemID.GetOr(r), id);
    EXPECT_EQ(f::get_rec::kReturnCode.GetOr(r), 0u) << id;
    EXPECT_EQ(f::get_rec::kLength.GetOr(r), 18u) << id;
    pos += f::get_rec::kLen.GetOr(r);
    char stem[9];
    std::snprintf(stem, sizeof stem, "%08X", id);
    EXPECT_EQ(ReadHost(landscape_->HostPath(out + "\\" + stem)), "quarterly figures\n") << stem;
  }
  // PC-B's file went through FS2 and is gone from there.
  EXPECT_FALSE(fs::exists(landscape_->HostPath("\\\\FS2\\SYS\\OUT\\00000002")));

  const std::vector<uint8_t> single =
      Send(protocol::FileGetSingleRequest(SystemId("PC-B"), "C:\\DATA\\NOPE.TXT", out + "\\NOPE.TXT"), 120s);
  ASSERT_FALSE(single.empty());
  EXPECT_EQ(HeaderCode(single), protocol::ORV_FILE_DOES_NOT_EXIST);
  EXPECT_FALSE(fs::exists(landscape_->HostPath(out + "\\NOPE.TXT")));
  const std::vector<uint8_t> found =
      Send(protocol::FileGetSingleRequest(SystemId("PC-B"), "C:\\DATA\\REPORT.TXT", out + "\\B.TXT"), 120s);
  EXPECT_EQ(HeaderCode(found), 0u);
  EXPECT_EQ(f::get_single_cnf::kLength.GetOr(Sub(found)), 18u);
  EXPECT_EQ(ReadHost(landscape_->HostPath(out + "\\B.TXT")), "quarterly figures\n");
}

TEST_F(PutGetE2eTest, UnloadingConfirmsAnOpenSequence) {
  ASSERT_TRUE(Discover());
  PlaceDataFile("ONE.TXT", "one\n");
  EXPECT_EQ(f::kPutHandle.GetOr(Sub(Send(protocol::FilePutBeginRequest(Systems({SystemId("PC-A")}))))), 1u);
  SuiteBroker::Posted put = Post(protocol::FilePutRequest(Put(1, {}, "ONE.TXT", "C:\\DATA\\ONE.TXT")));
  host_.Unload();  // the sequence has no end: the unload confirms the put, still awaited
  const std::vector<uint8_t> c = Confirmation(&put);
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(HeaderCode(c), protocol::ORV_PUT_END_MISSING);
  EXPECT_FALSE(fs::exists(SystemFile("pca", "DATA/ONE.TXT")));  // never sent
}

}  // namespace
}  // namespace orv::e2e
