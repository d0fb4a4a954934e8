// Each kind's command text byte for byte, and each kind's answer read into its
// confirmation, from answers written out by hand.
#include "fileops/file_trans.h"

#include <gtest/gtest.h>

#include "fileops/fileops_testing.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "protocol/strings.h"

namespace orv::fileops {
namespace {

using testing::Nodes;
namespace f = protocol::layout::file;
namespace x = protocol::layout::exec;

// It is 28 characters long, the length QueryAnswerEntries reads back from a record, and holds no
// comma, so it can stand as one field of a comma-separated answer line.
const std::string kStamp = "2026-12-15T11:44:17.000+0000";

// A request and confirmation of one kind, and the transaction over them.
template <typename Req, typename Cnf>
struct Blocks {
  // Both wrappers are built over the finished request bytes: the request to read them, the
  // confirmation to answer them.
  explicit Blocks(const protocol::BlockBuilder& builder)
      : block(builder.Finish()),
        req(block.data(), command::OrvCmd::kWrapRequest, 1, 1),
        cnf(block.data(), command::OrvCmd::kStartConfirm, 1, 0) {}
  ~Blocks() {
    // The confirmation block is the broker's once handed on; here it is ours.
    if (handedOn) std::free(handedOn);
  }
  // Call this after the transaction has filled in the confirmation and before sub(). It takes the
  // block out of cnf and keeps the pointer, which the checks read and the destructor frees. If it
  // is not called, handedOn stays null and nothing is freed.
  uint8_t* Finish() { return handedOn = cnf.GetBlock(); }
  protocol::ByteView sub() const { return testing::Subfunction(handedOn); }
  // Must stay declared ahead of req and cnf: members are constructed in order of declaration, and
  // both of those take block.data().
  std::vector<uint8_t> block;
  Req req;
  Cnf cnf;
  uint8_t* handedOn = nullptr;
};

class FileTransTest : public ::testing::Test {
 protected:
  // The single target has ID 26 and sits at index 0, which is why the tests pass 0 wherever a
  // transaction asks for a target index.
  FileTransTest() : config_("C:\\Orv2Ld\\") { nodes_.Add(26, "FS1"); }
  // Asks the transaction for its text directly, so no server, command file or agent is involved. A
  // return of 0 means the text was made.
  std::string Text(OrvTran& tran) {
    std::string text;
    EXPECT_EQ(tran.WriteCommandText(&text, 0), 0u);
    return text;
  }
  command::ProviderConfig config_;
  Nodes nodes_;
};

TEST_F(FileTransTest, PathCommandTexts) {
  using B = Blocks<OrvSystemPathReq, OrvResultCnf>;
  // The transaction type is listed beside the protocol command because one class,
  // OrvPathResultTran, serves several commands and is told its type by the caller.
  struct Case {
    uint32_t command;
    uint32_t type;
    // An absent path ({}) and an empty one ("") are different inputs. The first yields a "; Broker
    // error" line in place of the path, the second an empty line.
    protocol::Text path;
    const char* text;
  } cases[] = {
      {protocol::ORV_DIRECTORY_ADD, kTranDirectoryAdd, "C:\\NEW DIR", "@ADD_DIR@\r\nC:\\NEW DIR\r\n@END@\r\n"},
      {protocol::ORV_DIRECTORY_ADD, kTranDirectoryAdd, {},
       "@ADD_DIR@\r\n; Broker error. Directory path string is missing.\r\n@END@\r\n"},
      {protocol::ORV_DIRECTORY_ADD, kTranDirectoryAdd, "", "@ADD_DIR@\r\n\r\n@END@\r\n"},  // present, empty
      {protocol::ORV_DIRECTORY_DELETE, kTranDirectoryDelete, "C:\\OLD", "@DELETE_DIR@\r\nC:\\OLD\r\n@END@\r\n"},
      {protocol::ORV_DIRECTORY_DELETE, kTranDirectoryDelete, {},
       "@DELETE_DIR@\r\n; Broker error. Directory path string is missing.\r\n@END@\r\n"},
      {protocol::ORV_FILE_DELETE, kTranFileDelete, "C:\\A.TXT", "@FILE_DELETE@\r\nC:\\A.TXT\r\n@END@\r\n"},
      {protocol::ORV_FILE_DELETE, kTranFileDelete, {},
       "@FILE_DELETE@\r\n; Broker error. File path string is missing.\r\n@END@\r\n"},
      {protocol::ORV_FILE_DELETE, kTranFileDelete, "C:\\A\r\n@END@",  // a line end cannot split the line
       "@FILE_DELETE@\r\nC:\\A  @END@\r\n@END@\r\n"},
  };
  for (const Case& c : cases) {
    // Each case needs its own blocks, since a confirmation carries the result of one transaction.
    // In the last case the CR and the LF each turn into a space, so "C:\A", CR, LF, "@END@" stays
    // on one line as "C:\A  @END@" and cannot close the command early.
    B b(protocol::FilePathRequest(c.command, 26, c.path));
    OrvPathResultTran tran(c.type, nodes_.targets, config_, &b.req, &b.cnf);
    EXPECT_EQ(Text(tran), c.text);
  }
  // The wildcard goes into the text unchanged; expanding it is not the transaction's work.
  Blocks<OrvSystemPathReq, OrvFileSystemQueryCnf> q(protocol::FileQueryRequest(26, "C:\\DATA\\*.*"));
  OrvFileQueryTran query(nodes_.targets, config_, &q.req, &q.cnf);
  EXPECT_EQ(Text(query), "@INFO_QUERY@\r\nC:\\DATA\\*.*\r\n@END@\r\n");
  Blocks<OrvSystemPathReq, OrvFileSystemQueryCnf> absent(protocol::FileQueryRequest(26, {}));
  OrvFileQueryTran absentQuery(nodes_.targets, config_, &absent.req, &absent.cnf);
  EXPECT_EQ(Text(absentQuery), "@INFO_QUERY@\r\n; Broker error. Directory path string is missing.\r\n@END@\r\n");
  // This kind has no path to write, so its transaction takes only the confirmation and its text is
  // just the two marker lines.
  Blocks<OrvSystemPathReq, OrvGetFileSystemInfoCnf> i(protocol::FileGetSystemInfoRequest(26));
  OrvFileGetSystemInfoTran info(nodes_.targets, config_, &i.cnf);
  EXPECT_EQ(Text(info), "@GET_FILE_INFO@\r\n@END@\r\n");
}

TEST_F(FileTransTest, RemoteExecutionTexts) {
  struct Case {
    // The command line is split at spaces into one line per argument, and runs of spaces leave no
    // empty lines: "  -a  b" becomes "-a" and "b". A tab does not split, so "a", tab, "b c" gives
    // two lines. A command line of spaces alone counts as present and adds no line, while an
    // absent one is reported as missing.
    protocol::Text workingDirectory, program, commandLine;
    const char* text;
  } cases[] = {
      {"D:\\WORK", "D:\\BIN\\TOOL.EXE", "  -a  b", "@REMOTE@\r\nD:\\WORK\r\nD:\\BIN\\TOOL.EXE\r\n-a\r\nb\r\n@END@\r\n"},
      {"D:\\WORK", "D:\\BIN\\TOOL.EXE", "   ", "@REMOTE@\r\nD:\\WORK\r\nD:\\BIN\\TOOL.EXE\r\n@END@\r\n"},
      {"D:\\WORK", "T.EXE", "a\tb c", "@REMOTE@\r\nD:\\WORK\r\nT.EXE\r\na\tb\r\nc\r\n@END@\r\n"},
      {{}, {}, {},
       "@REMOTE@\r\n; Broker error. Working directory is missing.\r\n; Broker error. Application string is "
       "missing.\r\n; Broker error. Command line string is missing.\r\n@END@\r\n"},
  };
  for (const Case& c : cases) {
    Blocks<OrvExecReq, OrvExecCnf> b(
        protocol::ExecRequest(protocol::ORV_EXEC_REMOTE, {{}, c.workingDirectory, c.program, c.commandLine, {}}));
    OrvExecRemoteTran tran(nodes_.targets, config_, &b.req, &b.cnf);
    EXPECT_EQ(Text(tran), c.text);
  }
}

TEST_F(FileTransTest, CredentialsNeverReachACommandFile) {
  // The last group holds the credentials. The other values share no text with them, so a hit in
  // the search below can only come from a credential.
  protocol::ExecCommand e{{}, "D:\\", "T.EXE", "x", {"admin", "s3cret", "CORP"}};
  Blocks<OrvExecReq, OrvExecCnf> b(protocol::ExecRequest(protocol::ORV_EXEC_REMOTE, e));
  OrvExecRemoteTran tran(nodes_.targets, config_, &b.req, &b.cnf);
  const std::string text = Text(tran);
  for (const char* secret : {"admin", "s3cret", "CORP"}) EXPECT_EQ(text.find(secret), std::string::npos);
}

TEST_F(FileTransTest, PathResultAnswers) {
  struct Case {
    const char* answer;
    // A code that was read, such as 22, goes into the body and leaves the header at 0. When the
    // block is missing or holds no value, the header carries 43 and the body stays 0, so a caller
    // can tell a failed operation from an unreadable answer.
    uint32_t header, body;
  } cases[] = {
      {"@RC@\r\n22\r\n@END@\r\n", 0, 22},
      {"@RC@\r\n0\r\n@END@\r\n", 0, 0},
      {"@RC@\r\n@END@\r\n", 43, 0},
      {"no block at all\r\n", 43, 0},
  };
  for (const Case& c : cases) {
    Blocks<OrvSystemPathReq, OrvResultCnf> b(protocol::DirectoryDeleteRequest(26, "C:\\X"));
    OrvPathResultTran tran(kTranDirectoryDelete, nodes_.targets, config_, &b.req, &b.cnf);
    AnswerFile file(c.answer);
    // The scan writes into b.cnf through the pointer given to the transaction, so it has to run
    // before Finish takes the block away.
    tran.ReconScanAnswerFile(file, 0);
    b.Finish();
    EXPECT_EQ(testing::HeaderReturnCode(b.handedOn), c.header) << c.answer;
    EXPECT_EQ(f::kResultReturnCode.GetOr(b.sub()), c.body) << c.answer;
  }
}

TEST_F(FileTransTest, QueryAnswerEntries) {
  Blocks<OrvSystemPathReq, OrvFileSystemQueryCnf> b(protocol::FileQueryRequest(26, "C:\\DATA"));
  OrvFileQueryTran tran(nodes_.targets, config_, &b.req, &b.cnf);
  // Each line after the code holds attributes, length, time stamp and name. The name ends at the
  // first space, so "MY FILE.TXT" is expected back as "MY".
  AnswerFile file("@RC@\r\n0\r\n1,1024," + kStamp + ",A.TXT\r\n32,10," + kStamp + ",MY FILE.TXT\r\n@END@\r\n");
  tran.ReconScanAnswerFile(file, 0);
  b.Finish();
  const protocol::ByteView sub = b.sub();
  EXPECT_EQ(testing::HeaderReturnCode(b.handedOn), 0u);
  EXPECT_EQ(f::query_cnf::kReturnCode.GetOr(sub), 0u);
  // Fatal on a mismatch, because the loop below walks exactly two records and would otherwise read
  // past the ones present.
  ASSERT_EQ(f::query_cnf::kNumResponses.GetOr(sub), 2u);
  size_t pos = f::query_cnf::kFirstResponse;
  const struct {
    uint32_t attributes;
    uint64_t length;
    const char16_t* name;
  } want[] = {{1, 1024, u"A.TXT"}, {32, 10, u"MY"}};
  for (const auto& w : want) {
    // Offsets stored inside a record count from the record's own start, so the view is moved to
    // that start before any field is read.
    const protocol::ByteView r(sub.data() + pos, sub.size() - pos);
    EXPECT_EQ(f::query_rec::kFileAttributes.GetOr(r), w.attributes);
    EXPECT_EQ(f::query_rec::kFileLength.GetOr(r), w.length);
    // The stamp is compared by its fixed length, without relying on a terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + f::query_rec::kTimeStamp, 28), kStamp);
    protocol::CountedString name;
    ASSERT_TRUE(protocol::ReadCountedString(r, f::query_rec::kResponseString.GetOr(r), &name));
    EXPECT_EQ(name.text(), w.name);
    // Records vary in size with their names, so the next one is found through the length stored in
    // this one.
    pos += f::query_rec::kLen.GetOr(r);
  }
}

TEST_F(FileTransTest, FileSystemInformationAnswers) {
  {
    // The return code is the header's; no volume lines, no responses.
    Blocks<OrvSystemPathReq, OrvGetFileSystemInfoCnf> b(protocol::FileGetSystemInfoRequest(26));
    OrvFileGetSystemInfoTran tran(nodes_.targets, config_, &b.cnf);
    AnswerFile file("@RC@\r\n22\r\n@END@\r\n");
    tran.ReconScanAnswerFile(file, 0);
    b.Finish();
    EXPECT_EQ(testing::HeaderReturnCode(b.handedOn), 22u);
    EXPECT_EQ(f::responses::kNumResponses.GetOr(b.sub()), 0u);
  }
  Blocks<OrvSystemPathReq, OrvGetFileSystemInfoCnf> b(protocol::FileGetSystemInfoRequest(26));
  OrvFileGetSystemInfoTran tran(nodes_.targets, config_, &b.cnf);
  // The fields in order: root, component delimiter, label, total size, free space, longest
  // component, characteristics and file system.
  AnswerFile file("@RC@\r\n0\r\nC:\\,\\,SYSTEM,1000000,250000,255,6,NTFS\r\n@END@\r\n");
  tran.ReconScanAnswerFile(file, 0);
  b.Finish();
  const protocol::ByteView sub = b.sub();
  ASSERT_EQ(f::responses::kNumResponses.GetOr(sub), 1u);
  const protocol::ByteView r(sub.data() + f::responses::kFirstResponse, sub.size() - f::responses::kFirstResponse);
  EXPECT_EQ(f::volume::kComponentDelimiter.GetOr(r), u'\\');
  EXPECT_EQ(f::volume::kTotalSize.GetOr(r), 1000000u);
  EXPECT_EQ(f::volume::kFreeSpace.GetOr(r), 250000u);
  EXPECT_EQ(f::volume::kMaxComponentLength.GetOr(r), 255u);
  EXPECT_EQ(f::volume::kCharacteristics.GetOr(r), 6u);
  protocol::CountedString fs;
  ASSERT_TRUE(protocol::ReadCountedString(r, f::volume::kFileSystem.GetOr(r), &fs));
  EXPECT_EQ(fs.text(), u"NTFS");
}

TEST_F(FileTransTest, ExecutionAnswers) {
  struct Case {
    const char* answer;
    // The answer gives the return code first and the status second, the reverse of the order here:
    // "0,5" means return code 0 and status 5. A missing status reads as 0. An answer without
    // values puts 43 into the record's return code.
    uint32_t operationStatus, returnCode;
  } cases[] = {
      {"@RC@\r\n0,5\r\n@END@\r\n", 5, 0},
      {"@RC@\r\n23,0\r\n@END@\r\n", 0, 23},
      {"@RC@\r\n7\r\n@END@\r\n", 0, 7},  // the status is missing
      {"@RC@\r\n@END@\r\n", 0, 43},      // the answer lacks its block
      {"", 0, 43},
  };
  for (const Case& c : cases) {
    // The request is left empty, so the 26 expected below has to come from the transaction's
    // target.
    Blocks<OrvExecReq, OrvExecCnf> b(protocol::ExecRequest(protocol::ORV_EXEC_REMOTE, {}));
    OrvExecRemoteTran tran(nodes_.targets, config_, &b.req, &b.cnf);
    AnswerFile file(c.answer);
    tran.ReconScanAnswerFile(file, 0);
    b.Finish();
    const protocol::ByteView sub = b.sub();
    // One response per target is expected even when the answer file is empty, so the caller still
    // learns which system failed.
    ASSERT_EQ(f::responses::kNumResponses.GetOr(sub), 1u);
    const protocol::ByteView r(sub.data() + f::responses::kFirstResponse, x::rec::kSize);
    EXPECT_EQ(x::rec::kSystemID.GetOr(r), 26u);
    EXPECT_EQ(x::rec::kOperationStatus.GetOr(r), c.operationStatus) << c.answer;
    EXPECT_EQ(x::rec::kReturnCode.GetOr(r), c.returnCode) << c.answer;
  }
}

}  // namespace
}  // namespace orv::fileops
