// The provider against the agent's own fixtures (landesk/agent/testdata): for
// every case, the command file the provider writes for the request is the
// fixture's command file byte for byte, and the fixture's answer reads into the
// confirmation the case describes. The agent's tests run the same files through
// the agent, so the two sides cannot drift apart together.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileops/file_trans.h"
#include "fileops/fileops_testing.h"
#include "fileops/put_tran.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "protocol/strings.h"

namespace orv::fileops {
namespace {

namespace f = protocol::layout::file;
namespace x = protocol::layout::exec;

// Binary mode keeps carriage returns as they stand in the file, which the byte-for-byte comparison
// needs. A file that cannot be opened reads as an empty string, so a caller has to check for that
// itself.
std::string Fixture(const std::string& name, const char* file) {
  std::ifstream in(std::string(ORV_AGENT_FIXTURES_DIR) + "/" + name + "/" + file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the confirmation holds after the answer is read: the header's code, the
// body's code (path kinds and query), and the responses' names (query), or
// (return code, status) of an execution.
struct Want {
  uint32_t header = 0;
  uint32_t body = 0;
  std::vector<std::u16string> names;
  uint32_t execReturnCode = 0;
  uint32_t execStatus = 0;
};

struct Case {
  const char* name;
  uint32_t command;  // ORV_FILE_* or, for the execution, 100
  // For an execution, path holds the program to run; the other two texts are used by executions
  // only.
  protocol::Text path, workingDirectory, commandLine;
  Want want;
};

// Shares a switch with the ORV_FILE_* values, so it must differ from those used as case labels
// there.
constexpr uint32_t kExec = 100;

class AgentFixturesTest : public ::testing::TestWithParam<Case> {
 protected:
  // System 26 is 1A in hexadecimal, the number in the fixtures' file names 0000001A.Q00 and
  // 0000001A.A00. The requests below carry the same 26.
  AgentFixturesTest() : config_("C:\\Orv2Ld\\") { nodes_.Add(26, "FS1"); }
  command::ProviderConfig config_;
  testing::Nodes nodes_;
};

// Walks the response records of a query confirmation. Records vary in length, so each one's own
// length field leads to the next, and the view is cut to start at the current record because the
// field offsets count from there. A name that cannot be read is left out, which makes the list
// shorter than expected and fails the comparison.
std::vector<std::u16string> QueryNames(protocol::ByteView sub) {
  std::vector<std::u16string> names;
  size_t pos = f::query_cnf::kFirstResponse;
  for (uint32_t i = 0; i < f::query_cnf::kNumResponses.GetOr(sub); ++i) {
    const protocol::ByteView r(sub.data() + pos, sub.size() - pos);
    protocol::CountedString s;
    if (protocol::ReadCountedString(r, f::query_rec::kResponseString.GetOr(r), &s)) names.push_back(s.text());
    pos += f::query_rec::kLen.GetOr(r);
  }
  return names;
}

// Runs one case in both directions with the same transaction: the request becomes command text
// that must equal the fixture, then the fixture's answer is scanned into the confirmation, whose
// finished block is checked field by field.
TEST_P(AgentFixturesTest, CommandFileAndAnswer) {
  const Case& c = GetParam();
  const std::string command = Fixture(c.name, "0000001A.Q00");
  const std::string answer = Fixture(c.name, "0000001A.A00");
  // A missing fixture reads as empty; stopping here reports that directly instead of as a
  // difference in the texts.
  ASSERT_FALSE(command.empty()) << c.name;
  ASSERT_FALSE(answer.empty()) << c.name;

  std::vector<uint8_t> block;
  if (c.command == kExec) {
    // The request takes the working directory before the program, the reverse of their order in
    // Case.
    block = protocol::ExecRequest(protocol::ORV_EXEC_REMOTE, {{}, c.workingDirectory, c.path, c.commandLine, {}})
                .Finish();
  } else if (c.command == protocol::ORV_FILE_GET_SYSTEM_INFO) {
    block = protocol::FileGetSystemInfoRequest(26).Finish();
  } else {
    block = protocol::FilePathRequest(c.command, 26, c.path).Finish();
  }
  // Both wrappers are built over the same block whatever the command is. The switch hands the
  // transaction the one that fits; the system information transaction takes neither.
  OrvSystemPathReq pathReq(block.data(), command::OrvCmd::kWrapRequest, 1, 1);
  OrvExecReq execReq(block.data(), command::OrvCmd::kWrapRequest, 1, 1);
  // The transaction gets a plain pointer to the confirmation, so cnf is declared first: locals are
  // destroyed in reverse order, and the transaction goes before the object it points to.
  std::unique_ptr<command::OrvCmd> cnf;
  std::unique_ptr<OrvTran> tran;
  switch (c.command) {
    case kExec: {
      auto e = std::make_unique<OrvExecCnf>(block.data(), command::OrvCmd::kStartConfirm, 1, 0);
      // The transaction needs the concrete confirmation type, so the pointer is taken before e
      // moves into the base-class cnf. The move passes on ownership only; the object keeps its
      // address.
      tran = std::make_unique<OrvExecRemoteTran>(nodes_.targets, config_, &execReq, e.get());
      cnf = std::move(e);
      break;
    }
    case protocol::ORV_FILE_QUERY: {
      auto q = std::make_unique<OrvFileSystemQueryCnf>(block.data(), command::OrvCmd::kStartConfirm, 1, 0);
      tran = std::make_unique<OrvFileQueryTran>(nodes_.targets, config_, &pathReq, q.get());
      cnf = std::move(q);
      break;
    }
    case protocol::ORV_FILE_GET_SYSTEM_INFO: {
      auto i = std::make_unique<OrvGetFileSystemInfoCnf>(block.data(), command::OrvCmd::kStartConfirm, 1, 0);
      tran = std::make_unique<OrvFileGetSystemInfoTran>(nodes_.targets, config_, i.get());
      cnf = std::move(i);
      break;
    }
    default: {
      // The three commands that answer with a bare result code share one transaction class and
      // differ in the type passed to it. A command that is neither directory add nor directory
      // delete ends up as a file delete, so a new kind of command needs its own case above.
      const uint32_t type = c.command == protocol::ORV_DIRECTORY_ADD      ? kTranDirectoryAdd
                            : c.command == protocol::ORV_DIRECTORY_DELETE ? kTranDirectoryDelete
                                                                          : kTranFileDelete;
      auto r = std::make_unique<OrvResultCnf>(block.data(), command::OrvCmd::kStartConfirm, 1, 0);
      tran = std::make_unique<OrvPathResultTran>(type, nodes_.targets, config_, &pathReq, r.get());
      cnf = std::move(r);
    }
  }
  std::string text;
  // Zero means the text was written; only then is the comparison worthwhile.
  ASSERT_EQ(tran->WriteCommandText(&text, 0), 0u);
  EXPECT_EQ(text, command) << c.name;

  AnswerFile file(answer);
  tran->ReconScanAnswerFile(file, 0);
  // The finished block belongs to the test from here on and is released with std::free at the end.
  uint8_t* out = cnf->GetBlock();
  ASSERT_NE(out, nullptr);
  const protocol::ByteView sub = testing::Subfunction(out);
  // The header's code stands apart from the operation's own result: add_dir_exists expects 0 here
  // and 20 in the body.
  EXPECT_EQ(testing::HeaderReturnCode(out), c.want.header) << c.name;
  switch (c.command) {
    case kExec: {
      // An execution reports its result inside its single response record, so the code and the
      // status are read from there and Want::body plays no part.
      ASSERT_EQ(f::responses::kNumResponses.GetOr(sub), 1u);
      const protocol::ByteView r(sub.data() + f::responses::kFirstResponse, x::rec::kSize);
      EXPECT_EQ(x::rec::kReturnCode.GetOr(r), c.want.execReturnCode) << c.name;
      EXPECT_EQ(x::rec::kOperationStatus.GetOr(r), c.want.execStatus) << c.name;
      break;
    }
    case protocol::ORV_FILE_QUERY:
      EXPECT_EQ(f::query_cnf::kReturnCode.GetOr(sub), c.want.body) << c.name;
      EXPECT_EQ(QueryNames(sub), c.want.names) << c.name;
      break;
    case protocol::ORV_FILE_GET_SYSTEM_INFO:
      // Only the number of responses is compared for this kind; the figures inside the response
      // are not checked.
      EXPECT_EQ(f::responses::kNumResponses.GetOr(sub), 1u) << c.name;
      break;
    default: EXPECT_EQ(f::kResultReturnCode.GetOr(sub), c.want.body) << c.name;
  }
  std::free(out);
}

// The last braces fill Want in order: header code, body code, names, execution return code,
// execution status. In remote_exit_5, {0, 0, {}, 0, 5} expects return code 0 with status 5, while
// remote_missing_program expects return code 23 with status 0. In query_file the request is in
// lower case but the expected name is REPORT.TXT, since names are taken from the answer and not
// from the request.
const Case kCases[] = {
    {"add_dir_created", protocol::ORV_DIRECTORY_ADD, "C:\\DATA\\NEW", {}, {}, {0, 0}},
    {"add_dir_exists", protocol::ORV_DIRECTORY_ADD, "C:\\DATA", {}, {}, {0, 20}},
    {"add_dir_path_not_found", protocol::ORV_DIRECTORY_ADD, "C:\\NOPE\\NEW", {}, {}, {0, 50}},
    {"add_dir_comment", protocol::ORV_DIRECTORY_ADD, {}, {}, {}, {0, 50}},
    {"delete_dir_removed", protocol::ORV_DIRECTORY_DELETE, "C:\\DATA\\OLD", {}, {}, {0, 0}},
    {"delete_dir_missing", protocol::ORV_DIRECTORY_DELETE, "C:\\NOPE", {}, {}, {0, 22}},
    {"delete_dir_not_empty", protocol::ORV_DIRECTORY_DELETE, "C:\\DATA", {}, {}, {0, 47}},
    {"delete_file_removed", protocol::ORV_FILE_DELETE, "C:\\DATA\\REPORT.TXT", {}, {}, {0, 0}},
    {"delete_file_missing", protocol::ORV_FILE_DELETE, "C:\\DATA\\GONE.TXT", {}, {}, {0, 21}},
    {"delete_file_read_only", protocol::ORV_FILE_DELETE, "C:\\DATA\\LOCKED.TXT", {}, {}, {0, 45}},
    {"query_folder", protocol::ORV_FILE_QUERY, "C:\\DATA", {}, {}, {0, 0, {u"ARCHIVE", u"BUDGET.XLS", u"REPORT.TXT"}}},
    {"query_file", protocol::ORV_FILE_QUERY, "c:\\data\\report.txt", {}, {}, {0, 0, {u"REPORT.TXT"}}},
    {"query_pattern", protocol::ORV_FILE_QUERY, "C:\\DATA\\*.TXT", {}, {}, {0, 0, {u"REPORT.TXT"}}},
    {"query_missing", protocol::ORV_FILE_QUERY, "C:\\DATA\\NONE.TXT", {}, {}, {0, 21}},
    {"query_missing_path", protocol::ORV_FILE_QUERY, "C:\\NOPE\\NONE.TXT", {}, {}, {0, 50}},
    {"file_system_info", protocol::ORV_FILE_GET_SYSTEM_INFO, {}, {}, {}, {0}},
    {"remote_exit_5", kExec, "C:\\TOOLS\\EXIT5.EXE", "C:\\TOOLS", "-a b", {0, 0, {}, 0, 5}},
    {"remote_missing_program", kExec, "C:\\TOOLS\\NONE.EXE", "C:\\TOOLS", "", {0, 0, {}, 23, 0}},
    {"remote_missing_folder", kExec, "C:\\TOOLS\\EXIT5.EXE", "C:\\NOPE", "", {0, 0, {}, 22, 0}},
    {"remote_comment", kExec, "C:\\TOOLS\\EXIT5.EXE", {}, {}, {0, 0, {}, 0, 5}},
};

// The case name serves both as the fixture's folder and as the test's suffix, so it must be unique
// and hold only letters, digits and underscores, as GoogleTest demands of parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, AgentFixturesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// --- puts and gets: their texts name the servers, so the transaction has its
// server and file blocks as BuildTran makes them (one target on FS1, the primary).

class AgentFixturesPutGetTest : public ::testing::Test {
 protected:
  AgentFixturesPutGetTest() : config_("C:\\Orv2Ld\\") {
    config_.binDirectory = "\\\\FS1\\SYS\\FILEOPS\\BIN\\";
    config_.tranDirectory = "\\\\FS1\\SYS\\FILEOPS\\TRAN\\";
    nodes_.Add(26, "FS1");
  }
  // The blocks BuildTran would make for the one target on the primary server.
  static void Place(OrvTran& tran) {
    // The order matters: entry 0 of ServerStatusBlocks is written straight after the call that
    // sets the array up. The name and extension given to the file block are those of the fixture
    // files.
    tran.InitServerStatusBlockArray();
    tran.ServerStatusBlocks[0].State = CONNECTED_READY;
    tran.InitAgentStatusBlockArray();
    tran.AddFileStatusBlock(0, "0000001A", "00", FILE_READY, 0);
  }
  command::ProviderConfig config_;
  testing::Nodes nodes_;
};

class FixtureHandler : public command::DiscCallback {
 public:
  // EXPECT_TRUE is used because GoogleTest's fatal assertions cannot stand in a constructor. The
  // two pointers get their nullptr before this body runs, so what StartBlocks stores in them is
  // kept.
  explicit FixtureHandler(const std::vector<uint8_t>& block) { EXPECT_TRUE(StartBlocks(block.data(), &req, &cnf)); }
  OrvFileSystemPutReq* req = nullptr;
  OrvFileSystemPutCnf* cnf = nullptr;
};

// Delivers into a list, freed at the end.
class Collecting : public TranServices {
 public:
  explicit Collecting(const command::ProviderConfig& c) : config_(c) {}
  ~Collecting() override {
    // Delivered blocks become the receiver's property and are released with std::free.
    for (void* b : blocks) std::free(b);
  }
  const command::ProviderConfig& config() const override { return config_; }
  bool StartAgent(const discovery::topoNode&, const std::string&) override { return false; }
  void Deliver(uint32_t, void* block) override { blocks.push_back(block); }
  bool stopRequested() const override { return false; }
  // Returns at once, so a wait asked for by a transaction costs the test no real time.
  void WaitSeconds(uint32_t) override {}
  std::vector<void*> blocks;

 private:
  const command::ProviderConfig& config_;
};

// Two puts share one transaction: a single command file and a single answer file cover both, yet
// each put gets its own confirmation block.
TEST_F(AgentFixturesPutGetTest, PutTwoBlocks) {
  config_.putDelay = 1;
  Collecting services(config_);
  OrvFilePutTran tran(kTranFilePut, 0, nodes_.targets, config_, &services);
  // Keeps the request bytes alive while the handlers are in use. When the outer vector grows it
  // moves the inner ones, and a moved vector keeps its buffer, so the data() pointers handed out
  // earlier stay valid.
  std::vector<std::vector<uint8_t>> blocks;
  const struct {
    const char* source;
    const char* target;
    uint32_t attributes;
    const char* stamp;
  } puts[] = {{"D:\\EXPORT\\DATA.BIN", "C:\\APPS\\DATA.BIN", 35, "2026-03-01T08:30:00.000+0000"},
              {"README.TXT", "C:\\APPS\\README.TXT", 33, "2025-12-24T18:00:00.500+0000"}};
  for (const auto& p : puts) {
    blocks.push_back(protocol::FilePutRequest({0, {}, p.source, p.target, p.attributes, p.stamp, {}}).Finish());
    auto handler = std::make_unique<FixtureHandler>(blocks.back());
    // Both pointers are read out first because the handler is given away in the AddPutBlock call.
    OrvFileSystemPutReq* req = handler->req;
    OrvFileSystemPutCnf* cnf = handler->cnf;
    tran.AddPutBlock(std::move(handler), *req, cnf);
  }
  Place(tran);
  std::string text;
  ASSERT_EQ(tran.WriteCommandText(&text, 0), 0u);
  EXPECT_EQ(text, Fixture("put_two_blocks", "0000001A.Q00"));
  AnswerFile file(Fixture("put_two_blocks", "0000001A.A00"));
  tran.ReconScanAnswerFile(file, 0);
  // Scanning comes first, as it records the results; this call then passes the confirmations to
  // services, one for each put.
  tran.ReconConfirmationCallBack(&services);
  ASSERT_EQ(services.blocks.size(), 2u);
  for (void* b : services.blocks) {
    const protocol::ByteView sub = testing::Subfunction(b);
    ASSERT_EQ(f::responses::kNumResponses.GetOr(sub), 1u);
    const protocol::ByteView r = sub.From(f::responses::kFirstResponse);
    // Each block holds one response of its own, for system 26, rather than both results together.
    EXPECT_EQ(f::put_rec::kSystemID.GetOr(r), 26u);
    EXPECT_EQ(f::put_rec::kReturnCode.GetOr(r), 0u);
  }
}

// Each case has its own request, confirmation and transaction, so nothing carries over from the
// successful get to the failing one.
TEST_F(AgentFixturesPutGetTest, Gets) {
  const struct {
    const char* name;
    const char* source;
    uint32_t code;
    uint64_t length;
    const char* stamp;
  } cases[] = {
      {"get_file", "C:\\DATA\\REPORT.TXT", 0, 1200, "2026-01-14T08:30:00.000+0000"},
      {"get_missing_source", "C:\\DATA\\GONE.TXT", 21, 0, "                            "},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> block = protocol::FileGetRequest({}, c.source, "\\\\FS1\\DATA").Finish();
    OrvFileSystemGetReq req(block.data(), command::OrvCmd::kWrapRequest, 1, 1);
    OrvFileSystemGetCnf cnf(block.data(), command::OrvCmd::kStartConfirm, 1, 0);
    OrvFileGetTran tran(nodes_.targets, config_, &req, &cnf);
    Place(tran);
    std::string text;
    ASSERT_EQ(tran.WriteCommandText(&text, 0), 0u);
    EXPECT_EQ(text, Fixture(c.name, "0000001A.Q00")) << c.name;
    AnswerFile file(Fixture(c.name, "0000001A.A00"));
    tran.ReconScanAnswerFile(file, 0);
    Collecting services(config_);
    tran.ReconConfirmationCallBack(&services);
    ASSERT_EQ(services.blocks.size(), 1u);
    const protocol::ByteView sub = testing::Subfunction(services.blocks[0]);
    ASSERT_EQ(f::responses::kNumResponses.GetOr(sub), 1u) << c.name;
    const protocol::ByteView r = sub.From(f::responses::kFirstResponse);
    EXPECT_EQ(f::get_rec::kReturnCode.GetOr(r), c.code) << c.name;
    EXPECT_EQ(f::get_rec::kLength.GetOr(r), c.length) << c.name;
    // The stamp is a fixed field of 28 characters, so it is compared by length and not as a
    // terminated string. For the missing source it must be 28 blanks.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + f::get_rec::kTimeDate, 28), c.stamp) << c.name;
  }
}

}  // namespace
}  // namespace orv::fileops
