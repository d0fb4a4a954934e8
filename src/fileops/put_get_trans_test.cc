// Puts and gets carried through their whole life against file servers in a
// temporary prefix (FS1 the primary, FS2 another), with the agents played by
// the test: the command texts byte for byte, the data files sent to the other
// servers and removed again, the fetched files moved to where the request asks,
// and the answers in the confirmations.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "diag/trace_testing.h"
#include "fileops/file_trans.h"
#include "fileops/fileops_testing.h"
#include "fileops/put_registry.h"
#include "fileops/put_tran.h"
#include "platform/win_files.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"

namespace orv::fileops {
namespace {

using testing::FileServers;
using testing::HeaderReturnCode;
using testing::Nodes;
using testing::RecordingServices;
using testing::Subfunction;
namespace f = protocol::layout::file;

// Exactly 28 characters, the width that the get helpers read from a confirmation's time field, so
// it can be compared whole without trimming.
const std::string kStamp = "2026-12-15T11:44:17.000+0100";
const std::string kPriData = "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\";
const std::string kFs2Data = "\\\\FS2\\SYS\\FILEOPS\\xferTemp\\";

// Used on agent command lines, where w[3] is the transaction directory and w[4] the stem; paths
// must therefore contain no blanks.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A handler as the put commands make it: it owns its request and confirmation.
class TestHandler : public command::DiscCallback {
 public:
  // The request and confirmation types are deduced from the caller's pointers, which StartBlocks
  // fills. The objects belong to the handler, so the pointers stay good when the unique_ptr is
  // moved into a transaction and end with the handler. EXPECT is used because a fatal gtest
  // assertion cannot return from a constructor.
  template <typename Req, typename Cnf>
  TestHandler(const std::vector<uint8_t>& block, Req** req, Cnf** cnf) {
    EXPECT_TRUE(StartBlocks(block.data(), req, cnf));
  }
};

struct PutResponse {
  uint32_t systemId, returnCode;
  bool operator==(const PutResponse&) const = default;
};

// Steps from record to record by each record's own length. A confirmation without responses gives
// an empty vector, which is what a discarded sequence is checked for.
std::vector<PutResponse> PutResponses(const void* block) {
  const protocol::ByteView sub = Subfunction(block);
  std::vector<PutResponse> out;
  size_t pos = f::responses::kFirstResponse;
  for (uint32_t i = 0, n = f::responses::kNumResponses.GetOr(sub); i < n; ++i) {
    const protocol::ByteView r = sub.From(pos);
    out.push_back({f::put_rec::kSystemID.GetOr(r), f::put_rec::kReturnCode.GetOr(r)});
    pos += f::put_rec::kLen.GetOr(r);
  }
  return out;
}

struct GetResponse {
  uint32_t systemId, returnCode;
  std::string timeDate;
  uint64_t length;
  bool operator==(const GetResponse&) const = default;
};

std::vector<GetResponse> GetResponses(const void* block) {
  const protocol::ByteView sub = Subfunction(block);
  std::vector<GetResponse> out;
  size_t pos = f::responses::kFirstResponse;
  for (uint32_t i = 0, n = f::responses::kNumResponses.GetOr(sub); i < n; ++i) {
    const protocol::ByteView r = sub.From(pos);
    // The time is read with an explicit length because the field has a fixed width and is not
    // ended by a null. A file that was not found therefore compares as 28 blanks, not as an empty
    // string.
    out.push_back({f::get_rec::kSystemID.GetOr(r), f::get_rec::kReturnCode.GetOr(r),
                   std::string(reinterpret_cast<const char*>(r.data()) + f::get_rec::kTimeDate, 28),
                   f::get_rec::kLength.GetOr(r)});
    pos += f::get_rec::kLen.GetOr(r);
  }
  return out;
}

class PutGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(servers.dir().empty());
    env.SetFixedTime(platform::Clock::now());
    // Shadowing makes no directories on the primary, so the test has to provide the primary's
    // data-file directory itself.
    servers.Host(kPriData, true);
  }

  // The agents: each reads its command file when started and answers what
  // `answer` makes of it (nothing when it returns nullopt).
  void Agents(std::function<std::optional<std::string>(const std::string& stem, const std::string& commandText)> answer) {
    // Everything happens inside the start call. The command file is read as Q00, so it has to be
    // queued before any start, and FS2's directory is noted before the answer is written, which
    // shows whether the data files arrived ahead of the agent. With nullopt the start still
    // succeeds, but no A00 appears and the loop has to time out.
    services.onStart = [this, answer](const discovery::topoNode&, const std::string& cmdLine) {
      const std::vector<std::string> w = Words(cmdLine);
      const std::string tran = w[3], stem = w[4];
      startsSawFs2Copies.push_back(Fs2Copies());
      const std::optional<std::string> a = answer(stem, servers.Read(tran + stem + ".Q00"));
      if (a) servers.Write(tran + stem + ".A00", *a);
      return true;
    };
  }

  // The names in FS2's data-file directory.
  std::vector<std::string> Fs2Copies() const {
    std::vector<std::string> names;
    const std::string dir = servers.Host(kFs2Data);
    if (!std::filesystem::exists(dir)) return names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A put block's request, its handler, added to `tran`.
  void AddBlock(OrvFilePutTran& tran, protocol::FilePut put) {
    blocks.push_back(protocol::FilePutRequest(put).Finish());
    OrvFileSystemPutReq* req = nullptr;
    OrvFileSystemPutCnf* cnf = nullptr;
    auto handler = std::make_unique<TestHandler>(blocks.back(), &req, &cnf);
    tran.AddPutBlock(std::move(handler), *req, cnf);
  }

  // The transactions are locals of the tests and so are destroyed before these members. That
  // matters because a put transaction may still deliver confirmations through services from its
  // destructor.
  FileServers servers;
  platform::FakeEnv env;
  platform::ScopedCurrentEnv current{&env};
  RecordingServices services{servers.config(), &env};
  Nodes nodes;
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<std::vector<std::string>> startsSawFs2Copies;
};

// --- puts -------------------------------------------------------------------------

TEST_F(PutGetTest, PutOfTwoBlocksToTwoServers) {
  // Above the limit: the command text below shows 600, so the delay is cut and not passed on as
  // configured.
  servers.config().putDelay = 900;
  nodes.Add(0x1A, "FS1");
  nodes.Add(0x1B, "FS2");
  servers.Write(kPriData + "A.BIN", "first data file");
  servers.Write(kPriData + "B.BIN", "second");
  std::map<std::string, std::string> commandFiles;
  // Each agent answers both blocks in one file, a return-code section per block in the order of
  // the put sections: 0 for A.BIN, 45 for B.BIN.
  Agents([&](const std::string& stem, const std::string& text) {
    commandFiles[stem] = text;
    return "@RC@\r\n0\r\n@END@\r\n@RC@\r\n45\r\n@END@\r\n";
  });
  auto tran = std::make_unique<OrvFilePutTran>(kTranFilePutBlock, 1, nodes.targets, servers.config(), &services);
  // The agent is given the last part of the source path under its server's data directory, so
  // C:\SOURCE\A.BIN becomes A.BIN there. The attributes are written as a signed decimal: 0x21
  // gives 33, and 0xFFFFFFFF in the next block gives -1. That block also lacks a target path, so a
  // remark takes the line's place and the lines after it keep their positions.
  AddBlock(*tran, {1, {}, "C:\\SOURCE\\A.BIN", "C:\\APPS\\A.BIN", 0x21, kStamp, {}});
  AddBlock(*tran, {1, {}, "\\\\X\\Y\\B.BIN", {}, 0xFFFFFFFF, kStamp, {}});
  blocks.push_back(protocol::FilePutEndRequest(1).Finish());
  OrvFileSystemPutEndReq* endReq = nullptr;
  OrvFileSystemPutEndCnf* endCnf = nullptr;
  // The end request has a confirmation of its own. It is handed over before Process so that it can
  // be delivered after those of the blocks.
  tran->SetPutEnd(std::make_unique<TestHandler>(blocks.back(), &endReq, &endCnf));
  tran->Process(&services);

  const std::string sections =
      "@PUT_FILE@\r\n%DATA%A.BIN\r\nC:\\APPS\\A.BIN\r\n33\r\n" + kStamp + "\r\n@END@\r\n@DELAY@\r\n600\r\n@END@\r\n"
      "@PUT_FILE@\r\n%DATA%B.BIN\r\n; Broker error. Missing target path string.\r\n-1\r\n" + kStamp +
      "\r\n@END@\r\n@DELAY@\r\n600\r\n@END@\r\n";
  // Both servers get the same text except for the data directory, so one template serves for both.
  // The loop ends because the inserted path does not contain the marker again.
  auto with = [&](const std::string& data) {
    std::string s = sections;
    for (size_t p; (p = s.find("%DATA%")) != std::string::npos;) s.replace(p, 6, data);
    return s;
  };
  EXPECT_EQ(commandFiles["0000001A"], with(kPriData));
  EXPECT_EQ(commandFiles["0000001B"], with(kFs2Data));
  // The data files were on FS2 while the agents worked, and are gone from there
  // afterwards; the primary's stay.
  ASSERT_FALSE(startsSawFs2Copies.empty());
  EXPECT_EQ(startsSawFs2Copies.back(), (std::vector<std::string>{"A.BIN", "B.BIN"}));
  EXPECT_TRUE(Fs2Copies().empty());
  EXPECT_EQ(servers.Read(kPriData + "A.BIN"), "first data file");

  // One confirmation per block, a response per target in each, the end's last.
  ASSERT_EQ(services.delivered.size(), 3u);
  // The answers arrive per target but are confirmed per block, so each agent's two codes are
  // spread over two confirmations. The 45 stays in the responses; the header still reports 0, as
  // the command itself was carried out.
  EXPECT_EQ(PutResponses(services.delivered[0]), (std::vector<PutResponse>{{0x1A, 0}, {0x1B, 0}}));
  EXPECT_EQ(PutResponses(services.delivered[1]), (std::vector<PutResponse>{{0x1A, 45}, {0x1B, 45}}));
  for (void* b : services.delivered) EXPECT_EQ(HeaderReturnCode(b), 0u);
  EXPECT_EQ(Subfunction(services.delivered[2]).size(), protocol::kSubFuncHeaderSize);
  // The destructor confirms whatever is still owed. After a complete Process that must be nothing,
  // or the broker would get a second confirmation for the same command.
  tran.reset();
  EXPECT_EQ(services.delivered.size(), 3u);  // nothing more is owed
}

TEST_F(PutGetTest, DataFilesThatAreNotThere) {
  // A missing data file fails FS2 (its target is 43 for every block); the
  // primary's target gets its command file and the agent's answer. A name that
  // names no file is sent nowhere and answered as not there (21).
  struct Case {
    const char* source;
    const char* primaryLine;  // the data-file line the FS1 target gets
    uint32_t primaryCode;     // FS1 target's code, the agent answering 50
  } cases[] = {
      {"C:\\GONE.BIN", "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\GONE.BIN", 50},
      {"C:\\DIR\\..", "; Broker error. Missing source path string.", 21},
      {"C:\\DIR\\.", "; Broker error. Missing source path string.", 21},
      {"C:\\DIR\\", "; Broker error. Missing source path string.", 21},
      {"..\\..\\FILEOPS/BIN", "; Broker error. Missing source path string.", 21},
  };
  for (const Case& c : cases) {
    services.ClearDelivered();
    // The targets are made anew in each round; adding to the fixture's nodes would give the later
    // cases duplicate systems.
    Nodes targets;
    targets.Add(0x1A, "FS1");
    targets.Add(0x1B, "FS2");
    servers.Write(kPriData + "OK.BIN", "ok");
    std::string primaryText;
    Agents([&](const std::string& stem, const std::string& text) {
      if (stem == "0000001A") primaryText = text;
      return "@RC@\r\n0\r\n@END@\r\n@RC@\r\n50\r\n@END@\r\n";
    });
    OrvFilePutTran tran(kTranFilePut, 0, targets.targets, servers.config(), &services);
    AddBlock(tran, {0, {}, "C:\\OK.BIN", "C:\\OK.BIN", 0, kStamp, {}});
    AddBlock(tran, {0, {}, c.source, "C:\\X.BIN", 0, kStamp, {}});
    tran.Process(&services);
    // The search takes in the line break before the data-file line and the target line after it,
    // so it matches that line as a whole and in its place within the second block's section.
    EXPECT_NE(primaryText.find(std::string("\r\n") + c.primaryLine + "\r\nC:\\X.BIN\r\n"), std::string::npos)
        << c.source << "\n" << primaryText;
    ASSERT_EQ(services.delivered.size(), 2u);
    // The good block is 43 for 0x1B as well. A server that lacks one data file is failed as a
    // whole, so its target is not given part of the sequence.
    EXPECT_EQ(PutResponses(services.delivered[0]), (std::vector<PutResponse>{{0x1A, 0}, {0x1B, 43}})) << c.source;
    EXPECT_EQ(PutResponses(services.delivered[1]), (std::vector<PutResponse>{{0x1A, c.primaryCode}, {0x1B, 43}}))
        << c.source;
    EXPECT_EQ(tran.ServerStatusBlocks[1].State, SERVER_FAILED);
    // The copy of the good block that made it to FS2 is gone again; nothing
    // outside the data-file directories was touched.
    EXPECT_TRUE(Fs2Copies().empty()) << c.source;
    EXPECT_TRUE(servers.Exists("\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE"));
    EXPECT_TRUE(servers.Exists(kPriData + "OK.BIN"));
  }
}

TEST_F(PutGetTest, CopiesGoAlsoWhenTheAgentsNeverAnswer) {
  // The shortest time-out, as the silent agent makes the loop run all the way to it.
  servers.config().timeout = 5;
  nodes.Add(0x1B, "FS2");
  servers.Write(kPriData + "A.BIN", "data");
  Agents([](const std::string&, const std::string&) { return std::nullopt; });
  OrvFilePutTran tran(kTranFilePut, 0, nodes.targets, servers.config(), &services);
  AddBlock(tran, {0, {}, "A.BIN", "C:\\A.BIN", 0, kStamp, {}});
  tran.Process(&services);
  ASSERT_FALSE(startsSawFs2Copies.empty());
  // The copy was there when the agent started and is gone after the time-out, so the removal does
  // not depend on an answer having come in.
  EXPECT_EQ(startsSawFs2Copies[0], std::vector<std::string>{"A.BIN"});
  EXPECT_TRUE(Fs2Copies().empty());
  ASSERT_EQ(services.delivered.size(), 1u);
  EXPECT_EQ(PutResponses(services.delivered[0]), (std::vector<PutResponse>{{0x1B, 43}}));
}

TEST_F(PutGetTest, PutAnswersBlockByBlock) {
  nodes.Add(0x1A, "FS1");
  // Sections are matched to blocks by position. A file with one section answers block A and leaves
  // B and C at 43. In the last case the first section closes without a code: A becomes 43, but the
  // section still counts, so 5 and 6 go to B and C and do not move up.
  struct Case {
    const char* answer;
    std::vector<uint32_t> codes;
  } cases[] = {
      {"@RC@\r\n0\r\n@END@\r\n@RC@\r\n21\r\n@END@\r\n@RC@\r\n24\r\n@END@\r\n", {0, 21, 24}},
      {"@RC@\r\n0\r\n@END@\r\n", {0, 43, 43}},                             // the file ends early
      {"no return-code block at all\r\n", {43, 43, 43}},
      {"@RC@\r\n@END@\r\n@RC@\r\n5\r\n@END@\r\n@RC@\r\n6\r\n@END@\r\n", {43, 5, 6}},  // the first lacks its code
  };
  for (const Case& c : cases) {
    services.ClearDelivered();
    OrvFilePutTran tran(kTranFilePut, 0, nodes.targets, servers.config(), &services);
    for (const char* name : {"A", "B", "C"}) AddBlock(tran, {0, {}, name, name, 0, kStamp, {}});
    // The answer is fed straight to the scan for target 0 and then delivered, without servers or a
    // loop, so the codes depend on this text alone.
    AnswerFile file(c.answer);
    tran.ReconScanAnswerFile(file, 0);
    tran.ReconConfirmationCallBack(&services);
    ASSERT_EQ(services.delivered.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
      EXPECT_EQ(PutResponses(services.delivered[k]), (std::vector<PutResponse>{{0x1A, c.codes[k]}})) << c.answer;
  }
}

TEST_F(PutGetTest, DestroyedSequencesConfirmWhatTheyOwe) {
  nodes.Add(0x1A, "FS1");
  diag::testing::TraceCapture capture(&env, "0x2", "0x4000");
  {
    // Unloaded before the end: 42 for every block.
    OrvFilePutTranQ registry;
    auto tran = std::make_unique<OrvFilePutTran>(kTranFilePutBlock, registry.nextHandle(), nodes.targets,
                                                 servers.config(), &services);
    // Register takes over ownership, so the plain pointer is kept for adding blocks; it is valid
    // while the registry lives. The handle is read before registration and must equal what
    // Register returns, here 1, after which the next one is 2.
    OrvFilePutTran* sequence = tran.get();
    EXPECT_EQ(registry.Register(std::move(tran)), 1u);
    EXPECT_EQ(registry.nextHandle(), 2u);
    AddBlock(*sequence, {1, {}, "A", "A", 0, kStamp, {}});
    AddBlock(*sequence, {1, {}, "B", "B", 0, kStamp, {}});
  }
  // Read after the scope has closed, because the expected line is written by the registry's
  // destructor.
  const std::string trace = capture.Stop();
  EXPECT_NE(trace.find("\nExit:  OrvFilePutTranQ::-OrvFilePutTranQ.\n       Total transactions discarded= 1"),
            std::string::npos)
      << trace;
  ASSERT_EQ(services.delivered.size(), 2u);
  for (void* b : services.delivered) {
    // The reason stands in the header and the response list is empty: nothing was sent to a
    // target, so there is nothing to report per system.
    EXPECT_EQ(HeaderReturnCode(b), protocol::ORV_PUT_END_MISSING);
    EXPECT_TRUE(PutResponses(b).empty());
  }
  services.ClearDelivered();
  {
    // Its end had come: 1 for the block and for the end.
    OrvFilePutTran tran(kTranFilePutBlock, 2, nodes.targets, servers.config(), &services);
    AddBlock(tran, {2, {}, "A", "A", 0, kStamp, {}});
    blocks.push_back(protocol::FilePutEndRequest(2).Finish());
    OrvFileSystemPutEndReq* req = nullptr;
    OrvFileSystemPutEndCnf* cnf = nullptr;
    // With the end present the sequence is complete, so its destruction reports a general
    // exception instead of a missing end. The end's own confirmation is owed too, which makes two
    // deliveries for one block.
    tran.SetPutEnd(std::make_unique<TestHandler>(blocks.back(), &req, &cnf));
  }
  ASSERT_EQ(services.delivered.size(), 2u);
  for (void* b : services.delivered) EXPECT_EQ(HeaderReturnCode(b), protocol::ORV_GENERAL_EXCEPTION);
}

// --- gets ---------------------------------------------------------------------------

// An agent that fetches: it writes "<stem>'s file" to the target line of its
// command file and answers success with the length and `kStamp`.
std::optional<std::string> Fetch(const FileServers& servers, const std::string& stem, const std::string& text) {
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> l;
    std::istringstream in(text);
    for (std::string s; std::getline(in, s);) l.push_back(s.substr(0, s.find('\r')));
    return l;
  }();
  // An eight-digit stem and seven more characters make 15, the length expected in the
  // confirmations.
  const std::string content = stem + "'s file";
  servers.Write(lines.at(2), content);
  return "@RC@\r\n0," + std::to_string(content.size()) + "," + kStamp + "\r\n@END@\r\n";
}

TEST_F(PutGetTest, GetFromThreeSystemsOnTwoServers) {
  nodes.Add(0x1A, "FS1");
  nodes.Add(0x1B, "FS2");
  nodes.Add(0x1C, "FS2");
  servers.Host("\\\\FS1\\DATA\\", true);  // FS2 has no DATA folder: the get makes it for its agents
  std::map<std::string, std::string> commandFiles;
  Agents([&](const std::string& stem, const std::string& text) {
    commandFiles[stem] = text;
    return Fetch(servers, stem, text);
  });
  blocks.push_back(
      protocol::FileGetRequest({0, {}, {0x1A, 0x1B, 0x1C}}, "C:\\LOGS\\RUN.LOG", "\\\\FS1\\DATA").Finish());
  OrvFileSystemGetReq* req = nullptr;
  OrvFileSystemGetCnf* cnf = nullptr;
  auto handler = std::make_unique<TestHandler>(blocks.back(), &req, &cnf);
  // The transaction gets plain pointers to the request and confirmation, and SetCommand then gives
  // it the handler that owns them, so they live as long as the transaction needs them.
  OrvFileGetTran tran(nodes.targets, servers.config(), req, cnf);
  tran.SetCommand(std::move(handler));
  tran.Process(&services);

  // The request names a folder, and each system's file takes its stem as name, so three copies of
  // RUN.LOG do not overwrite each other. The server in the path is replaced by the agent's own:
  // 0x1B writes to FS2, and the transaction moves the file to FS1 afterwards.
  EXPECT_EQ(commandFiles["0000001A"], "@GET_FILE@\r\nC:\\LOGS\\RUN.LOG\r\n\\\\FS1\\DATA\\0000001A\r\n@END@\r\n");
  EXPECT_EQ(commandFiles["0000001B"], "@GET_FILE@\r\nC:\\LOGS\\RUN.LOG\r\n\\\\FS2\\DATA\\0000001B\r\n@END@\r\n");
  for (const char* stem : {"0000001A", "0000001B", "0000001C"}) {
    EXPECT_EQ(servers.Read("\\\\FS1\\DATA\\" + std::string(stem)), std::string(stem) + "'s file");
    EXPECT_FALSE(servers.Exists("\\\\FS2\\DATA\\" + std::string(stem)));  // moved on
  }
  EXPECT_FALSE(servers.Exists("\\\\FS2\\DATA"));  // and the folder made for them is gone
  ASSERT_EQ(services.delivered.size(), 1u);
  EXPECT_EQ(HeaderReturnCode(services.delivered[0]), 0u);
  EXPECT_EQ(GetResponses(services.delivered[0]),
            (std::vector<GetResponse>{{0x1A, 0, kStamp, 15}, {0x1B, 0, kStamp, 15}, {0x1C, 0, kStamp, 15}}));
}

TEST_F(PutGetTest, GetCopyBackFailuresAndMissingFiles) {
  nodes.Add(0x1A, "FS2");
  nodes.Add(0x1B, "FS2");
  nodes.Add(0x1C, "FS2");
  servers.Host("\\\\FS1\\DATA\\", true);
  servers.Host("\\\\FS2\\DATA\\", true);
  Agents([&](const std::string& stem, const std::string& text) -> std::optional<std::string> {
    if (stem == "0000001C") return "@RC@\r\n21,0," + std::string(28, ' ') + "\r\n@END@\r\n";
    return Fetch(servers, stem, text);
  });
  // The failure is tied to the destination path of one file, so the copy for 0x1A goes through and
  // shows that one failed file does not hold up the others.
  env.FailFsCall(platform::FsOp::kCopy, "\\\\FS1\\DATA\\0000001B", platform::kErrorAccessDenied);
  blocks.push_back(
      protocol::FileGetRequest({0, {}, {0x1A, 0x1B, 0x1C}}, "C:\\RUN.LOG", "\\\\FS1\\DATA").Finish());
  OrvFileSystemGetReq* req = nullptr;
  OrvFileSystemGetCnf* cnf = nullptr;
  auto handler = std::make_unique<TestHandler>(blocks.back(), &req, &cnf);
  OrvFileGetTran tran(nodes.targets, servers.config(), req, cnf);
  tran.SetCommand(std::move(handler));
  tran.Process(&services);
  ASSERT_EQ(services.delivered.size(), 1u);
  const std::string blanks(28, ' ');
  // For 0x1B the copy error replaces the agent's 0, but the time and length it reported are kept,
  // as they still describe the fetched file. For 0x1C the agent's 21 is passed on with a blank
  // time and a length of 0, and no copy is expected.
  EXPECT_EQ(GetResponses(services.delivered[0]),
            (std::vector<GetResponse>{{0x1A, 0, kStamp, 15},
                                      {0x1B, protocol::ORV_FILE_COPY_ERROR, kStamp, 15},
                                      {0x1C, protocol::ORV_FILE_DOES_NOT_EXIST, blanks, 0}}));
  EXPECT_TRUE(servers.Exists("\\\\FS1\\DATA\\0000001A"));
  EXPECT_FALSE(servers.Exists("\\\\FS2\\DATA\\0000001A"));
  // The file whose copy failed stays on its server.
  EXPECT_EQ(servers.Read("\\\\FS2\\DATA\\0000001B"), "0000001B's file");
}

TEST_F(PutGetTest, GetSingle) {
  // A single get names the complete target file and reports its code in the header, since there is
  // no response list. The cases are: fetched on another server, fetched on the target's own
  // server, a copy that fails, a file the agent did not find, and a request without a target.
  struct Case {
    const char* server;
    protocol::Text target;
    bool failCopy;
    const char* answer;  // null: the agent fetches
    uint32_t header;
    const char* landsAt;  // where the file is afterwards (null: nowhere)
    const char* leftAt;   // the fetched file still on the server (null: none)
  } cases[] = {
      {"FS2", "\\\\FS1\\OUT\\R.TXT", false, nullptr, 0, "\\\\FS1\\OUT\\R.TXT", nullptr},
      {"FS1", "\\\\FS1\\OUT\\R.TXT", false, nullptr, 0, "\\\\FS1\\OUT\\R.TXT", nullptr},
      {"FS2", "\\\\FS1\\OUT\\R.TXT", true, nullptr, protocol::ORV_FILE_COPY_ERROR, nullptr, "\\\\FS2\\OUT\\R.TXT"},
      {"FS2", "\\\\FS1\\OUT\\R.TXT", false, "@RC@\r\n21,0,\r\n@END@\r\n", 21, nullptr, nullptr},
      {"FS2", {}, false, "@RC@\r\n0,4," "2026-12-15T11:44:17.000+0100" "\r\n@END@\r\n", 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    services.ClearDelivered();
    // Clears the copy failure set by an earlier case, and the next lines remove what that case
    // left on both servers; otherwise a file from before could be taken for this case's result.
    env.ClearFsFailures();
    std::filesystem::remove_all(servers.Host("\\\\FS1\\OUT\\"));
    std::filesystem::remove_all(servers.Host("\\\\FS2\\OUT\\"));
    servers.Host("\\\\FS1\\OUT\\", true);
    if (c.failCopy) env.FailFsCall(platform::FsOp::kCopy, "\\\\FS1\\OUT\\R.TXT", platform::kErrorDiskFull);
    Nodes one;
    one.Add(0x1A, c.server);
    std::string commandText;
    Agents([&](const std::string& stem, const std::string& text) -> std::optional<std::string> {
      commandText = text;
      // A fixed answer means that no file is written. The case without a target depends on this,
      // because its third command line is a remark and not a path.
      if (c.answer) return std::string(c.answer);
      return Fetch(servers, stem, text);
    });
    blocks.push_back(protocol::FileGetSingleRequest(0x1A, "C:\\R.TXT", c.target).Finish());
    OrvFileSystemGetSingleReq* req = nullptr;
    OrvFileSystemGetSingleCnf* cnf = nullptr;
    auto handler = std::make_unique<TestHandler>(blocks.back(), &req, &cnf);
    OrvFileGetSingleTran tran(one.targets, servers.config(), req, cnf);
    tran.SetCommand(std::move(handler));
    tran.Process(&services);
    const bool hasTarget = c.target.present();
    const std::string where = std::string(c.server) + (hasTarget ? "" : " without target");
    if (hasTarget) {
      // The target path is given to the agent with its own server's name in front. For FS1 that is
      // the requested path itself, so the file lands in place and needs no copy.
      EXPECT_EQ(commandText, std::string("@GET_FILE@\r\nC:\\R.TXT\r\n\\\\") + c.server + "\\OUT\\R.TXT\r\n@END@\r\n")
          << where;
    } else {
      EXPECT_EQ(commandText, "@GET_FILE@\r\nC:\\R.TXT\r\n; Broker error. Target path string is missing.\r\n@END@\r\n");
    }
    ASSERT_EQ(services.delivered.size(), 1u);
    EXPECT_EQ(HeaderReturnCode(services.delivered[0]), c.header) << where;
    const protocol::ByteView sub = Subfunction(services.delivered[0]);
    // This also covers the failed copy: its header holds the copy error, while the agent's time
    // and the length of 15 are still reported.
    if (!c.answer) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(sub.data()) + f::get_single_cnf::kTimeDate, 28), kStamp);
      EXPECT_EQ(f::get_single_cnf::kLength.GetOr(sub), 15u);
    }
    if (c.landsAt) {
      EXPECT_EQ(servers.Read(c.landsAt), "0000001A's file") << where;
    }
    const bool onFs2 = servers.Exists("\\\\FS2\\OUT\\R.TXT");
    EXPECT_EQ(onFs2, c.leftAt != nullptr) << where;
    // Where the file did not arrive, nothing may stand under the requested name, so a caller does
    // not mistake a leftover for the result.
    if (!c.landsAt && std::string(c.server) == "FS2") {
      EXPECT_FALSE(servers.Exists("\\\\FS1\\OUT\\R.TXT")) << where;
    }
  }
}

}  // namespace
}  // namespace orv::fileops
