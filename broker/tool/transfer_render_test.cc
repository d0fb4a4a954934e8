/*
 * Builds confirmation blocks byte by byte, runs them through DecodeFileAnswer, and compares the
 * text, JSON and failure line rendered from the result with literal expectations. The small
 * helpers compose from the inside out: response records go into a counted list, the list into a
 * block, and the decoded block into a PutOutcome or GetOutcome filled in by hand. A wrong
 * expectation can therefore come from the decoder as well as from the renderer. No file is sent or
 * saved; the paths and copy errors are plain data. The last test runs the decoder alone on blocks
 * that contradict themselves.
 */
#include "broker/tool/transfer_render.h"

#include <gtest/gtest.h>

#include "broker/tool/file_answer.h"
#include "protocol/body_testing.h"
#include "protocol/builder.h"
#include "protocol/ids.h"

namespace orv::broker::tool {
namespace {

using protocol::ByteView;
using protocol::body_testing::Bytes;

// Exactly 28 characters, the width of the time field, so it can be written raw into a body without
// padding.
constexpr const char* kStamp = "2026-12-16T08:45:59.570+0100";
constexpr uint32_t kNoSuchFile = 21;
constexpr uint32_t kNotAvailable = protocol::ORV_SUBPROVIDER_NOT_AVAILABLE;

// System 9 is left out on purpose: answers from it show how a system without a known name is
// rendered.
const SystemNames kNames = {{2, "ADMIN-PC"}, {7, "PC-GARCIA"}};

// A file confirmation whose body after the subfunction header is `body`.
std::vector<uint8_t> Confirmation(uint32_t command, const std::string& body, uint32_t returnCode = 0) {
  protocol::BlockBuilder b(protocol::ORV_FILE_SUBSYSTEM, command, 0);
  // The code goes into the header, independently of the body, so a refusal can still carry a
  // complete body.
  b.header().returnCode = returnCode;
  b.Append(body);
  return b.Finish();
}

// A put's response: length 12, SystemID, ReturnCode.
std::string PutResponse(uint32_t systemID, uint32_t code) { return Bytes().U32(12).U32(systemID).U32(code).str(); }
// A get's response: length 48, SystemID, ReturnCode, TimeDate (28 characters), Length.
std::string GetResponse(uint32_t systemID, uint32_t code, std::string stamp, uint64_t length) {
  // Pads or cuts to the fixed width, so that the record really is 4 + 4 + 4 + 28 + 8 = 48 bytes;
  // an empty stamp becomes 28 spaces.
  stamp.resize(28, ' ');
  return Bytes().U32(48).U32(systemID).U32(code).Raw(stamp).U64(length).str();
}
// NumResponses, then the records.
std::string Responses(const std::vector<std::string>& records) {
  Bytes b;
  // The count is taken from the list and so agrees with it; an empty list gives just a zero count.
  // A test that needs a wrong count has to write the body itself.
  b.U32(static_cast<uint32_t>(records.size()));
  for (const std::string& r : records) b.Raw(r);
  return b.str();
}

// Decodes a block that is expected to be well formed. A decoding error is recorded without
// stopping the test, because an ASSERT cannot be used in a function that returns a value. Callers
// pass temporaries, so the block's bytes are gone by the time the answer is rendered.
FileAnswer Decode(const std::vector<uint8_t>& block) {
  FileAnswer a;
  const Status s = DecodeFileAnswer(ByteView(block.data(), block.size()), &a);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return a;
}

// Derives the source path from the last part of the local name: "docs/report.txt" has its slash at
// 4, so the part from 5 on, "report.txt", is kept. Without a slash rfind gives npos, and npos + 1
// wraps to 0, which keeps the whole name. The default attributes 0x23 have three bits set and are
// shown as "-rw---a".
PutSent Sent(const std::string& local, const std::string& target, uint32_t attributes = 0x23) {
  return {local, "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\" + local.substr(local.rfind('/') + 1), target, attributes, kStamp};
}

TEST(TransferRenderTest, PutOfOneFileShowsWhatWentAndEachSystem) {
  PutOutcome o;
  o.files = {Sent("docs/report.txt", "C:\\DATA\\REPORT.TXT")};
  o.blocks = {Decode(Confirmation(protocol::ORV_FILE_PUT,
                                  Responses({PutResponse(2, 0), PutResponse(7, kNotAvailable), PutResponse(9, 0)})))};
  EXPECT_EQ(PutText(o, kNames),
            "ORV_FILE_PUT (File Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "docs/report.txt -> C:\\DATA\\REPORT.TXT (-rw---a, 2026-12-16T08:45:59.570+0100)\n"
            "3 systems\n"
            "  system 0x00000002 \"ADMIN-PC\": returnCode 0 (Success)\n"
            "  system 0x00000007 \"PC-GARCIA\": returnCode 43 (Sub-provider not available on target end node)\n"
            "  system 0x00000009: returnCode 0 (Success)\n");
  // The header code is 0 here, so the failure comes from the per-system codes: only system 7 of
  // the three answered something else.
  EXPECT_EQ(PutFailure(o), "ORV_FILE_PUT: the systems answered 1 of 3 puts with a return code other than 0");

  const nlohmann::json j = PutJson(o, kNames);
  EXPECT_EQ(j["command"], "ORV_FILE_PUT");
  // The top-level code looks at the headers only and stays 0 although system 7 answered 43; a
  // reader of the JSON must look into "systems" as well.
  EXPECT_EQ(j["returnCode"], 0);
  EXPECT_EQ(j["putHandle"], 0);
  ASSERT_EQ(j["confirmations"].size(), 1u);
  const nlohmann::json& c = j["confirmations"][0];
  // Comparing the whole object also catches a member that is added or missing, not just a changed
  // value.
  EXPECT_EQ(c["file"], (nlohmann::json{{"local", "docs/report.txt"},
                                       {"source", "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\report.txt"},
                                       {"target", "C:\\DATA\\REPORT.TXT"},
                                       {"attributes", 0x23},
                                       {"attributeNames", {"FILE_ATTR_READ_ACCESS", "FILE_ATTR_WRITE_ACCESS",
                                                           "FILE_ATTR_ARCHIVE"}},
                                       {"timeStamp", kStamp}}));
  ASSERT_EQ(c["systems"].size(), 3u);
  EXPECT_EQ(c["systems"][1], (nlohmann::json{{"systemID", 7},
                                             {"name", "PC-GARCIA"},
                                             {"returnCode", 43},
                                             {"returnMessage", "Sub-provider not available on target end node"}}));
  // For an unknown system the name is left out altogether, not given as an empty string.
  EXPECT_FALSE(c["systems"][2].contains("name"));
}

TEST(TransferRenderTest, PutSequenceShowsEveryConfirmationInOrder) {
  PutOutcome o;
  o.begin = Decode(Confirmation(protocol::ORV_FILE_PUT_BEGIN, Bytes().U32(0x1F).str()));
  // The two files differ in their attributes, so a confirmation paired with the wrong file would
  // show in the text.
  o.files = {Sent("a.bin", "C:\\APPS\\A.BIN", 0x01), Sent("b.bin", "C:\\APPS\\B.BIN")};
  o.blocks = {Decode(Confirmation(protocol::ORV_FILE_PUT, Responses({PutResponse(2, 0)}))),
              Decode(Confirmation(protocol::ORV_FILE_PUT, Responses({PutResponse(2, 0)})))};
  o.end = Decode(Confirmation(protocol::ORV_FILE_PUT_END, ""));
  EXPECT_EQ(o.begin->putHandle, 0x1Fu);
  EXPECT_EQ(PutText(o, kNames),
            "ORV_FILE_PUT_BEGIN (File Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "put handle: 0x0000001F\n"
            "ORV_FILE_PUT (File Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "a.bin -> C:\\APPS\\A.BIN (-r-----, 2026-12-16T08:45:59.570+0100)\n"
            "1 system\n"
            "  system 0x00000002 \"ADMIN-PC\": returnCode 0 (Success)\n"
            "ORV_FILE_PUT (File Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "b.bin -> C:\\APPS\\B.BIN (-rw---a, 2026-12-16T08:45:59.570+0100)\n"
            "1 system\n"
            "  system 0x00000002 \"ADMIN-PC\": returnCode 0 (Success)\n"
            "ORV_FILE_PUT_END (File Subsystem)\n"
            "returnCode: 0 (Success)\n");
  // Every header and every system answered 0, which is the case where the failure line must be
  // empty.
  EXPECT_EQ(PutFailure(o), "");
  const nlohmann::json j = PutJson(o, kNames);
  EXPECT_EQ(j["putHandle"], 0x1F);
  std::vector<std::string> commands;
  for (const auto& c : j["confirmations"]) commands.push_back(c["command"]);
  EXPECT_EQ(commands, (std::vector<std::string>{"ORV_FILE_PUT_BEGIN", "ORV_FILE_PUT", "ORV_FILE_PUT", "ORV_FILE_PUT_END"}));
  EXPECT_EQ(j["confirmations"][0]["putHandle"], 0x1F);

  // An end refused after good blocks (the provider lost the handle) is the failure.
  o.end = Decode(Confirmation(protocol::ORV_FILE_PUT_END, "", 4));
  EXPECT_EQ(PutFailure(o), "ORV_FILE_PUT_END answered with return code 4 (Invalid Handle)");
  EXPECT_EQ(PutJson(o, kNames)["returnCode"], 4);
}

TEST(TransferRenderTest, ARefusedBeginIsTheWholePut) {
  PutOutcome o;
  // The body still holds a handle field, with 0 in it, so the block decodes; because of the code
  // 13 neither the text nor the JSON shows that handle.
  o.begin = Decode(Confirmation(protocol::ORV_FILE_PUT_BEGIN, Bytes().U32(0).str(), protocol::ORV_INVALID_SYSTEM_ID));
  // Both files are listed but there are no blocks for them: files without a confirmation must not
  // appear in the output.
  o.files = {Sent("a.bin", "C:\\A.BIN"), Sent("b.bin", "C:\\B.BIN")};
  EXPECT_EQ(PutText(o),
            "ORV_FILE_PUT_BEGIN (File Subsystem)\n"
            "returnCode: 13 (Invalid System ID)\n");
  EXPECT_EQ(PutFailure(o), "ORV_FILE_PUT_BEGIN answered with return code 13 (Invalid System ID)");
  const nlohmann::json j = PutJson(o);
  EXPECT_EQ(j["returnCode"], 13);
  ASSERT_EQ(j["confirmations"].size(), 1u);
  EXPECT_FALSE(j["confirmations"][0].contains("putHandle"));

  // A put of one file to an unknown group: the head lines, no list.
  PutOutcome one;
  one.files = {Sent("a.bin", "C:\\A.BIN")};
  // The file's line is still shown since its confirmation came, while the zero count leaves out
  // both the "systems" line and the JSON member.
  one.blocks = {Decode(Confirmation(protocol::ORV_FILE_PUT, Responses({}), protocol::ORV_INVALID_GROUP_ID))};
  EXPECT_EQ(PutText(one),
            "ORV_FILE_PUT (File Subsystem)\n"
            "returnCode: 12 (Invalid Group ID)\n"
            "a.bin -> C:\\A.BIN (-rw---a, 2026-12-16T08:45:59.570+0100)\n");
  EXPECT_FALSE(PutJson(one)["confirmations"][0].contains("systems"));
}

TEST(TransferRenderTest, GetShowsEachSystemsFileAndWhereItsCopyWent) {
  GetOutcome o;
  o.source = "C:\\DATA\\REPORT.TXT";
  o.answer = Decode(Confirmation(protocol::ORV_FILE_GET,
                                 Responses({GetResponse(2, 0, kStamp, 47), GetResponse(7, kNoSuchFile, "", 0),
                                            GetResponse(9, 0, kStamp, 1)})));
  // Has to be an ASSERT: the elements are indexed below, and a shorter list would be read past its
  // end.
  ASSERT_EQ(o.answer.transfers.size(), 3u);
  EXPECT_EQ(o.answer.transfers[0].timeDate, kStamp);
  o.saved[2] = {"out/ADMIN-PC", ""};
  // An empty local path with an error stands for a copy that failed. System 7 gets no entry, as it
  // answered 21 and there is nothing to save.
  o.saved[9] = {"", "cannot copy: Win32 error 5"};
  EXPECT_EQ(GetText(o, kNames),
            "ORV_FILE_GET (File Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "3 systems\n"
            "  system 0x00000002 \"ADMIN-PC\": returnCode 0 (Success), 47 bytes, 2026-12-16T08:45:59.570+0100, "
            "saved as out/ADMIN-PC\n"
            "  system 0x00000007 \"PC-GARCIA\": returnCode 21 (File does not exist)\n"
            "  system 0x00000009: returnCode 0 (Success), 1 byte, 2026-12-16T08:45:59.570+0100, "
            "not saved: cannot copy: Win32 error 5\n");
  // A system's failure says more than a copy that could not be saved.
  EXPECT_EQ(GetFailure(o), "ORV_FILE_GET: 1 of 3 systems answered a return code other than 0");

  const nlohmann::json j = GetJson(o, kNames);
  EXPECT_EQ(j["source"], "C:\\DATA\\REPORT.TXT");
  ASSERT_EQ(j["systems"].size(), 3u);
  EXPECT_EQ(j["systems"][0], (nlohmann::json{{"systemID", 2},
                                             {"name", "ADMIN-PC"},
                                             {"returnCode", 0},
                                             {"returnMessage", "Success"},
                                             {"timeDate", kStamp},
                                             {"length", 47},
                                             {"savedAs", "out/ADMIN-PC"}}));
  EXPECT_FALSE(j["systems"][1].contains("length"));
  EXPECT_EQ(j["systems"][2]["notSaved"], "cannot copy: Win32 error 5");

  // Turns system 7 into a success in the decoded answer. With no system code left to report, the
  // failed copy of system 9 becomes the failure; giving that one a path too leaves nothing to
  // report.
  o.answer.transfers[1].returnCode = 0;
  o.saved[7] = {"out/PC-GARCIA", ""};
  EXPECT_EQ(GetFailure(o), "ORV_FILE_GET: 1 copy could not be saved");
  o.saved[9] = {"out/00000009", ""};
  EXPECT_EQ(GetFailure(o), "");
}

TEST(TransferRenderTest, GetSingleShowsTheOneFileOrTheCode) {
  GetOutcome o;
  o.source = "D:\\BACKUP\\ORDERS.BAK";
  // The body of this answer carries no system ID, only time and length, so the ID is set by hand;
  // it must match the key used in saved for the copy to be found.
  o.systemID = 7;
  // TimeDate (28 characters) and Length after the subfunction header.
  o.answer = Decode(Confirmation(protocol::ORV_FILE_GET_SINGLE, Bytes().Raw(kStamp).U64(2048).str()));
  EXPECT_EQ(o.answer.length, 2048u);
  o.saved[7] = {"orders.bak", ""};
  EXPECT_EQ(GetText(o, kNames),
            "ORV_FILE_GET_SINGLE (File Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "system 0x00000007 \"PC-GARCIA\": 2048 bytes, 2026-12-16T08:45:59.570+0100, saved as orders.bak\n");
  EXPECT_EQ(GetFailure(o), "");
  EXPECT_EQ(GetJson(o, kNames), (nlohmann::json{{"command", "ORV_FILE_GET_SINGLE"},
                                                {"subsystem", "File Subsystem"},
                                                {"returnCode", 0},
                                                {"returnMessage", "Success"},
                                                {"source", "D:\\BACKUP\\ORDERS.BAK"},
                                                {"systemID", 7},
                                                {"name", "PC-GARCIA"},
                                                {"timeDate", kStamp},
                                                {"length", 2048},
                                                {"savedAs", "orders.bak"}}));

  // Codes that refuse a get of one system, each with the only line that may follow the command
  // line.
  const struct {
    uint32_t code;
    const char* head;
  } failures[] = {{kNoSuchFile, "returnCode: 21 (File does not exist)\n"},
                  {kNotAvailable, "returnCode: 43 (Sub-provider not available on target end node)\n"}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.code);
    GetOutcome bad;
    bad.systemID = 7;
    // The body is complete, with a blank time and length 0, so decoding succeeds and it is the
    // return code alone that suppresses the file's details.
    bad.answer = Decode(Confirmation(protocol::ORV_FILE_GET_SINGLE, Bytes().Raw(std::string(28, ' ')).U64(0).str(),
                                     f.code));
    EXPECT_EQ(GetText(bad, kNames), std::string("ORV_FILE_GET_SINGLE (File Subsystem)\n") + f.head);
    EXPECT_FALSE(GetJson(bad, kNames).contains("length"));
    // rfind with position 0 can match only at the start, so this is a prefix test; the message
    // after the code is not compared.
    EXPECT_EQ(GetFailure(bad).rfind("ORV_FILE_GET_SINGLE answered with return code " + std::to_string(f.code), 0), 0u);
  }
}

TEST(TransferRenderTest, ConfirmationsThatDoNotHoldTogetherAreRefused) {
  // Each block has header code 0 and a body that ends too early: a get record of 12 bytes instead
  // of 48, a count of 2 with one record, a 28-character time without the 8 bytes of length, and 2
  // bytes of a 4-byte handle.
  const struct {
    const char* name;
    std::vector<uint8_t> block;
  } cases[] = {
      {"a get response shorter than its fields",
       Confirmation(protocol::ORV_FILE_GET, Responses({Bytes().U32(12).U32(2).U32(0).str()}))},
      {"more put responses than there are", Confirmation(protocol::ORV_FILE_PUT, Bytes().U32(2).Raw(PutResponse(2, 0)).str())},
      {"a get of one system without its length", Confirmation(protocol::ORV_FILE_GET_SINGLE, Bytes().Raw(kStamp).str())},
      {"a begin without its handle", Confirmation(protocol::ORV_FILE_PUT_BEGIN, Bytes().U16(1).str())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileAnswer a;
    // Calls the decoder directly, since the Decode helper would count the expected error as a test
    // failure.
    EXPECT_EQ(DecodeFileAnswer(ByteView(c.block.data(), c.block.size()), &a).code(), Status::kOutOfRange);
  }
}

}  // namespace
}  // namespace orv::broker::tool
