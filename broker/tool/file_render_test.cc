/*
 * Builds confirmation blocks, decodes them with DecodeFileAnswer and compares the rendered text
 * and JSON with exact expectations, so the decoder and the renderer are tested together. Volume,
 * Entry and Execution lay out single records; WithResponses, QueryConfirmation and
 * ResultConfirmation put a header and fixed body around them, and Decode yields the FileAnswer.
 * The helper functions share no state, so each test stands alone. The last test damages
 * well-formed blocks and checks which status code refuses them.
 */
#include "broker/tool/file_render.h"

#include <gtest/gtest.h>

#include "broker/tool/file_answer.h"
#include "protocol/body_testing.h"
#include "protocol/builder.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

namespace f = protocol::layout::file;
using protocol::ByteView;
using protocol::body_testing::Bytes;

// Exactly 28 characters, the full width of the TimeStamp field, so Entry neither pads nor cuts it.
constexpr const char* kStamp = "1997-06-30T14:05:09.250-0500";

// Return codes of file and execute answers.
constexpr uint32_t kDirectoryExists = 20;
constexpr uint32_t kNoSuchDirectory = 22;
constexpr uint32_t kUnknownExecutable = 23;
// Printed as 43 in the expected texts below.
constexpr uint32_t kNotAvailable = protocol::ORV_SUBPROVIDER_NOT_AVAILABLE;

ByteView View(const std::vector<uint8_t>& v) { return ByteView(v.data(), v.size()); }

// The records, field by field. A volume: length, VolumeRoot offset, delimiter
// (2 bytes and 2 reserved), VolumeName offset, TotalSize, FreeSpace,
// MaxComponentLength, Characteristics, FileSystem offset, then the strings
// (offsets from the record's start).
std::string Volume(std::u16string_view root, std::u16string_view label, uint64_t total, uint64_t free,
                   uint32_t characteristics, std::u16string_view fileSystem) {
  // The size of the fixed part: 4 + 4 + 2 + 2 + 4 + 8 + 8 + 4 + 4 + 4 = 44 bytes. The first string
  // starts right after it.
  const uint32_t rootAt = 44;
  // Each offset is the previous one plus the counted size of the string there, so the strings must
  // be appended in this same order: root, label, file system.
  const uint32_t labelAt = rootAt + protocol::CountedStringSizeOf(root);
  const uint32_t fsAt = labelAt + protocol::CountedStringSizeOf(label);
  Bytes b;
  // The leading 0 holds the place of the record length, which is known only once the strings are
  // in and is patched below. The delimiter is a fixed backslash and MaxComponentLength a fixed
  // 255, the values the JSON test expects.
  b.U32(0).U32(rootAt).U16(u'\\').U16(0).U32(labelAt).U64(total).U64(free).U32(255).U32(characteristics).U32(fsAt);
  b.Str(root).Str(label).Str(fileSystem);
  return b.Patch(0, b.size()).str();
}

// An entry: length, FileAttributes, ResponseString offset, TimeStamp (28
// characters), FileLength, then the name.
std::string Entry(uint32_t attributes, std::u16string_view name, std::string stamp, uint64_t length) {
  // Blanks fill a short stamp and a longer one is cut, so the fields after it keep their places.
  // An empty stamp becomes 28 blanks, which the renderer shows as "-".
  stamp.resize(28, ' ');
  Bytes b;
  // The name sits at 48 = 4 + 4 + 4 + 28 + 8, directly after the fixed fields.
  b.U32(0).U32(attributes).U32(48).Raw(stamp).U64(length).Str(name);
  return b.Patch(0, b.size()).str();
}

// A system's execution: length, SystemID, OperationStatus, ReturnCode.
std::string Execution(uint32_t systemID, uint32_t operationStatus, uint32_t returnCode) {
  // Four fields of 4 bytes make the constant length of 16; with no strings there is nothing to
  // patch.
  return Bytes().U32(16).U32(systemID).U32(operationStatus).U32(returnCode).str();
}

// A confirmation with NumResponses at 16 and the records after it.
std::vector<uint8_t> WithResponses(uint32_t subsystem, uint32_t command, const std::vector<std::string>& records,
                                   uint32_t returnCode = 0) {
  // The layout's fixed size includes the subfunction header, while the builder is given only the
  // size of what follows it, hence the subtraction.
  protocol::BlockBuilder b(subsystem, command, f::responses::kFixedSize - protocol::kSubFuncHeaderSize);
  b.header().returnCode = returnCode;
  // The count comes from the records themselves, so it agrees with them. A test that needs a wrong
  // count has to overwrite it in the finished block.
  b.Set(f::responses::kNumResponses, static_cast<uint32_t>(records.size()));
  for (const std::string& r : records) b.Append(r);
  return b.Finish();
}

// Two codes travel in this block: `result` goes into the body as the target's own answer,
// `returnCode` into the header. They are easy to swap in a call, as both are plain uint32_t.
std::vector<uint8_t> QueryConfirmation(uint32_t result, const std::vector<std::string>& entries,
                                       uint32_t returnCode = 0) {
  protocol::BlockBuilder b(protocol::ORV_FILE_SUBSYSTEM, protocol::ORV_FILE_QUERY,
                           f::query_cnf::kFixedSize - protocol::kSubFuncHeaderSize);
  b.header().returnCode = returnCode;
  b.Set(f::query_cnf::kReturnCode, result);
  b.Set(f::query_cnf::kNumResponses, static_cast<uint32_t>(entries.size()));
  for (const std::string& e : entries) b.Append(e);
  return b.Finish();
}

// The shape shared by mkdir, rmdir and rm: a body holding one return code and no records. As
// above, `result` belongs to the body and `returnCode` to the header.
std::vector<uint8_t> ResultConfirmation(uint32_t command, uint32_t result, uint32_t returnCode = 0) {
  protocol::BlockBuilder b(protocol::ORV_FILE_SUBSYSTEM, command, f::kResultFixedSize - protocol::kSubFuncHeaderSize);
  b.header().returnCode = returnCode;
  b.Set(f::kResultReturnCode, result);
  return b.Finish();
}

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. After a
// failed decode the caller therefore goes on with whatever the answer holds.
FileAnswer Decode(const std::vector<uint8_t>& block) {
  FileAnswer a;
  const Status s = DecodeFileAnswer(View(block), &a);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return a;
}

// The second volume has an empty label, no free space and bit 0x80, which has no name, so quoting,
// the "0 B" form and the hex fallback are all covered in one table.
TEST(FileRenderTest, VolumesInAlignedColumnsWithSizesAndFlags) {
  const FileAnswer a = Decode(WithResponses(
      protocol::ORV_FILE_SUBSYSTEM, protocol::ORV_FILE_GET_SYSTEM_INFO,
      {Volume(u"C:\\", u"SYSTEM", 42003038208ull, 13207024640ull,
              f::FILE_CASE_PRESERVIING | f::FILE_UNICODE_SUPPORTED, u"NTFS"),
       Volume(u"A:\\", u"", 1457664, 0, f::FILE_REMOVABLE_MEDIA | 0x80, u"FAT")}));
  EXPECT_EQ(FileAnswerText(a),
            "ORV_FILE_GET_SYSTEM_INFO (File Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "2 volumes\n"
            "  root  label     file system  size      free      flags\n"
            "  C:\\   \"SYSTEM\"  NTFS         39.1 GiB  12.3 GiB  case-preserving, unicode\n"
            "  A:\\   \"\"        FAT          1.4 MiB   0 B       removable, 0x00000080\n");

  const nlohmann::json j = FileAnswerJson(a);
  EXPECT_EQ(j["command"], "ORV_FILE_GET_SYSTEM_INFO");
  EXPECT_EQ(j["subsystem"], "File Subsystem");
  ASSERT_EQ(j["volumes"].size(), 2u);
  // Sizes stay exact byte counts here, where the text rounds them to 39.1 and 12.3 GiB. The
  // characteristics 6 are the two flags 2 and 4 combined.
  EXPECT_EQ(j["volumes"][0], (nlohmann::json{{"root", "C:\\"},
                                             {"delimiter", "\\"},
                                             {"label", "SYSTEM"},
                                             {"fileSystem", "NTFS"},
                                             {"totalSize", 42003038208ull},
                                             {"freeSpace", 13207024640ull},
                                             {"maxComponentLength", 255},
                                             {"characteristics", 6},
                                             {"characteristicNames", {"FILE_CASE_PRESERVIING", "FILE_UNICODE_SUPPORTED"}}}));
  // The same bit 0x80 that the text shows in hex is given a generic name by the protocol's table.
  EXPECT_EQ(j["volumes"][1]["characteristicNames"],
            (nlohmann::json{"FILE_REMOVABLE_MEDIA", "Undefined File Characteristic"}));
}

// The third entry gathers the edge cases: all seven letters plus a bit outside them, a line break
// in the name, a blank stamp, and a length of 2^32 + 1, which would come out as 1 if it were cut
// to 32 bits.
TEST(FileRenderTest, QueryEntriesAndTheSystemsOwnReturnCode) {
  FileAnswer a = Decode(QueryConfirmation(
      0, {Entry(f::FILE_ATTR_DIRECTORY, u"TOOLS", kStamp, 0),
          Entry(f::FILE_ATTR_READ_ACCESS | f::FILE_ATTR_WRITE_ACCESS | f::FILE_ATTR_ARCHIVE, u"READ ME.TXT",
                "2001-01-02T03:04:05.006+0100", 1024),
          Entry(0x7F | 0x100, u"odd\nname", "", 4294967297ull)}));
  // The ten digits of 4294967297 set the width of the length column, so 0 gets nine blanks before
  // it. No result line appears, because the system's own code is 0.
  EXPECT_EQ(FileAnswerText(a),
            "ORV_FILE_QUERY (File Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "3 entries\n"
            "  d------            0  1997-06-30T14:05:09.250-0500  TOOLS\n"
            "  -rw---a         1024  2001-01-02T03:04:05.006+0100  READ ME.TXT\n"
            "  drwxhsa+  4294967297  -                             odd\\x0Aname\n");
  nlohmann::json j = FileAnswerJson(a);
  // The JSON does carry the zero result that the text leaves out.
  EXPECT_EQ(j["result"], (nlohmann::json{{"returnCode", 0}, {"returnMessage", "Success"}}));
  ASSERT_EQ(j["entries"].size(), 3u);
  EXPECT_EQ(j["entries"][1], (nlohmann::json{{"name", "READ ME.TXT"},
                                             {"attributes", 0x23},
                                             {"attributeNames", {"FILE_ATTR_READ_ACCESS", "FILE_ATTR_WRITE_ACCESS",
                                                                 "FILE_ATTR_ARCHIVE"}},
                                             {"timeStamp", "2001-01-02T03:04:05.006+0100"},
                                             {"length", 1024}}));
  // The line break is kept as it is in the JSON value; only the text form turns it into \x0A.
  EXPECT_EQ(j["entries"][2]["name"], "odd\nname");

  // The system's own code comes before the entries when it is not 0.
  a = Decode(QueryConfirmation(kNoSuchDirectory, {}));
  // A failed query still has a result, because the header's code is 0 and only the body's code is
  // not. For the same reason the empty list is shown, as "0 entries".
  EXPECT_TRUE(HasResult(a));
  EXPECT_EQ(FileAnswerText(a),
            "ORV_FILE_QUERY (File Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "result: 22 (Directory does not exist)\n"
            "0 entries\n");
  j = FileAnswerJson(a);
  EXPECT_EQ(j["result"]["returnCode"], kNoSuchDirectory);
  EXPECT_TRUE(j["entries"].empty());
}

TEST(FileRenderTest, PathCommandsShowTheSystemsResultOnlyWhenItAnswered) {
  // `hasResult` is checked twice below, against HasResult and against the "result" member of the
  // JSON, so text, JSON and predicate cannot drift apart unnoticed.
  const struct {
    const char* name;
    std::vector<uint8_t> block;
    const char* text;
    bool hasResult;
  } cases[] = {
      {"made", ResultConfirmation(protocol::ORV_DIRECTORY_ADD, 0),
       "ORV_DIRECTORY_ADD (File Subsystem)\nreturnCode: 0 (Success)\nresult: 0 (Success)\n", true},
      {"exists", ResultConfirmation(protocol::ORV_DIRECTORY_ADD, kDirectoryExists),
       "ORV_DIRECTORY_ADD (File Subsystem)\nreturnCode: 0 (Success)\nresult: 20 (Directory already exists)\n", true},
      {"removed", ResultConfirmation(protocol::ORV_DIRECTORY_DELETE, 0),
       "ORV_DIRECTORY_DELETE (File Subsystem)\nreturnCode: 0 (Success)\nresult: 0 (Success)\n", true},
      {"no file", ResultConfirmation(protocol::ORV_FILE_DELETE, 21),
       "ORV_FILE_DELETE (File Subsystem)\nreturnCode: 0 (Success)\nresult: 21 (File does not exist)\n", true},
      // The agent did not answer: the body's 0 is no answer of the system's.
      {"no agent", ResultConfirmation(protocol::ORV_FILE_DELETE, 0, kNotAvailable),
       "ORV_FILE_DELETE (File Subsystem)\nreturnCode: 43 (Sub-provider not available on target end node)\n", false},
      {"no agent, query", QueryConfirmation(0, {}, kNotAvailable),
       "ORV_FILE_QUERY (File Subsystem)\nreturnCode: 43 (Sub-provider not available on target end node)\n", false},
      {"no agent, volumes",
       WithResponses(protocol::ORV_FILE_SUBSYSTEM, protocol::ORV_FILE_GET_SYSTEM_INFO, {}, kNotAvailable),
       "ORV_FILE_GET_SYSTEM_INFO (File Subsystem)\n"
       "returnCode: 43 (Sub-provider not available on target end node)\n",
       false},
      // Refused before any transaction: the subfunction header alone.
      {"unknown system",
       [] {
         // No body size is passed, so the block ends after the header and the decoder finds no
         // body to read.
         protocol::BlockBuilder b(protocol::ORV_FILE_SUBSYSTEM, protocol::ORV_DIRECTORY_ADD);
         b.header().returnCode = protocol::ORV_INVALID_SYSTEM_ID;
         return b.Finish();
       }(),
       "ORV_DIRECTORY_ADD (File Subsystem)\nreturnCode: 13 (Invalid System ID)\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileAnswer a = Decode(c.block);
    EXPECT_EQ(FileAnswerText(a), c.text);
    EXPECT_EQ(HasResult(a), c.hasResult);
    const nlohmann::json j = FileAnswerJson(a);
    EXPECT_EQ(j.contains("result"), c.hasResult) << j.dump();
    // No case here may show a list: mkdir, rmdir and rm have none, and the query and the volumes
    // come with a non-zero header code and no records.
    EXPECT_FALSE(j.contains("volumes") || j.contains("entries")) << j.dump();
  }
}

TEST(FileRenderTest, ExecutionsShowEachSystemAndTheExitStatusOfAProgramThatRan) {
  // System 5 repeats 43 as its operation status, so a renderer that printed the status without
  // looking at the return code would show a false exit status of 43.
  const FileAnswer a = Decode(WithResponses(
      protocol::ORV_EXECUTE_SUBSYSTEM, protocol::ORV_EXEC_REMOTE,
      {Execution(2, 3, 0), Execution(5, kNotAvailable, kNotAvailable), Execution(7, 0, kUnknownExecutable)}));
  // System 5 is left out on purpose, to cover a line and a JSON object without a name.
  const SystemNames names = {{2, "ADMIN-PC"}, {7, "PC-ROE"}};
  EXPECT_EQ(FileAnswerText(a, names),
            "ORV_EXEC_REMOTE (Execute Subsystem)\n"
            "returnCode: 0 (Success)\n"
            "3 systems\n"
            "  system 0x00000002 \"ADMIN-PC\": returnCode 0 (Success), exit status 3\n"
            "  system 0x00000005: returnCode 43 (Sub-provider not available on target end node)\n"
            "  system 0x00000007 \"PC-ROE\": returnCode 23 (Unknown executable)\n");
  const nlohmann::json j = FileAnswerJson(a, names);
  EXPECT_EQ(j["subsystem"], "Execute Subsystem");
  ASSERT_EQ(j["systems"].size(), 3u);
  EXPECT_EQ(j["systems"][0], (nlohmann::json{{"systemID", 2},
                                             {"name", "ADMIN-PC"},
                                             {"returnCode", 0},
                                             {"returnMessage", "Success"},
                                             {"operationStatus", 3}}));
  EXPECT_FALSE(j["systems"][1].contains("name"));
  // Programs still get the operation status of a system that ran nothing, so they have to look at
  // its returnCode first.
  EXPECT_EQ(j["systems"][1]["operationStatus"], kNotAvailable);

  // No engine, or no such group: the head alone; no systems answered at all: none listed.
  protocol::BlockBuilder refused(protocol::ORV_EXECUTE_SUBSYSTEM, protocol::ORV_EXEC_REMOTE);
  // A non-zero header code and no systems hide the list altogether, so not even "0 systems" is
  // printed.
  refused.header().returnCode = protocol::ORV_GENERAL_FAILURE;
  FileAnswer none = Decode(refused.Finish());
  EXPECT_EQ(FileAnswerText(none), "ORV_EXEC_REMOTE (Execute Subsystem)\nreturnCode: 2 (General Failure)\n");
  EXPECT_FALSE(FileAnswerJson(none).contains("systems"));
  // With a header code of 0 the same empty list is shown, as a count of zero.
  none = Decode(WithResponses(protocol::ORV_EXECUTE_SUBSYSTEM, protocol::ORV_EXEC_REMOTE, {}));
  EXPECT_EQ(FileAnswerText(none), "ORV_EXEC_REMOTE (Execute Subsystem)\nreturnCode: 0 (Success)\n0 systems\n");
}

TEST(FileRenderTest, SizesAttributesAndCharacteristicsInWords) {
  // The values sit on the edges: 1023 is the last plain byte count and 1024 the first with a
  // decimal. For 1048575 the loop sees 1023.999, divides once more and prints 0.999999 as "1.0
  // MiB".
  const struct {
    uint64_t bytes;
    const char* text;
  } sizes[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1048575, "1.0 MiB"},  // 1023.999 KiB rounds up: the next unit says it
      {42003038208ull, "39.1 GiB"},
      {~0ull, "16.0 EiB"},
  };
  for (const auto& c : sizes) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;

  // The last row sets only a bit outside the table, so seven dashes are followed by "+".
  const struct {
    uint32_t bits;
    const char* letters;
  } attributes[] = {
      {0, "-------"},
      {f::FILE_ATTR_DIRECTORY, "d------"},
      {f::FILE_ATTR_READ_ACCESS | f::FILE_ATTR_EXECUTE_ACCESS, "-r-x---"},
      {f::FILE_ATTR_HIDDEN | f::FILE_ATTR_SYSTEM, "----hs-"},
      {0x80000000u, "-------+"},
  };
  for (const auto& c : attributes) EXPECT_EQ(AttributeLetters(c.bits), c.letters) << c.bits;

  EXPECT_EQ(CharacteristicsText(0), "-");
  // Bits 0 to 6 together give all seven names, in bit order. The next check adds 0x400, which is
  // bit 10 and so appears in hex.
  EXPECT_EQ(CharacteristicsText(0x7F),
            "case-sensitive, case-preserving, unicode, compressed, network, removable, read-only");
  EXPECT_EQ(CharacteristicsText(f::FILE_READ_ONLY | 0x400), "read-only, 0x00000400");
}

// Each block starts out well formed and is then damaged in one place, or names a command or
// subsystem the decoder does not handle, so that a refusal can be put down to that one cause.
TEST(FileAnswerTest, MalformedConfirmationsAreRefusedWithTheReason) {
  std::vector<uint8_t> cut = QueryConfirmation(0, {Entry(0, u"A", kStamp, 1)});
  cut.resize(cut.size() - 4);  // overallLen says more than there is

  std::vector<uint8_t> moreEntries = QueryConfirmation(0, {Entry(0, u"A", kStamp, 1)});
  // Raises the count from 1 to 2 while the block still holds a single entry. The layout's offset
  // does not include the leading header, so kHeaderSize is added to reach the field.
  protocol::MutableByteView(moreEntries.data(), moreEntries.size())
      .Write<uint32_t>(protocol::kHeaderSize + f::query_cnf::kNumResponses.offset, 2u);

  std::string nameOutside = Entry(0, u"A", kStamp, 1);
  // Bytes 8 to 11 hold the name's offset, after the length and the attributes. 0x10000 lies far
  // beyond this small block.
  nameOutside.replace(8, 4, Bytes().U32(0x10000).str());

  std::string shortVolume = Volume(u"C:\\", u"", 1, 1, 0, u"NTFS");
  // Overwrites the record length with 40, which is less than the 44 bytes of fixed fields.
  shortVolume.replace(0, 4, Bytes().U32(40).str());  // shorter than a volume's head

  // Counts, offsets and lengths that do not fit the data give kOutOfRange; a truncated block and
  // an unsupported command or subsystem give kInvalidArgument. The execution record claims 64
  // bytes but supplies only 8.
  const struct {
    const char* name;
    std::vector<uint8_t> block;
    Status::Code code;
  } cases[] = {
      {"more entries than there are", moreEntries, Status::kOutOfRange},
      {"name outside the block", QueryConfirmation(0, {nameOutside}), Status::kOutOfRange},
      {"volume shorter than its head",
       WithResponses(protocol::ORV_FILE_SUBSYSTEM, protocol::ORV_FILE_GET_SYSTEM_INFO, {shortVolume}),
       Status::kOutOfRange},
      {"execution longer than the block",
       WithResponses(protocol::ORV_EXECUTE_SUBSYSTEM, protocol::ORV_EXEC_REMOTE, {Bytes().U32(64).U32(2).str()}),
       Status::kOutOfRange},
      {"cut short", cut, Status::kInvalidArgument},
      {"a command the file subsystem does not have",
       WithResponses(protocol::ORV_FILE_SUBSYSTEM, protocol::ORV_FILE_GET_SINGLE + 1, {}), Status::kInvalidArgument},
      {"another subsystem",
       protocol::BlockBuilder(protocol::ORV_INVENTORY_SUBSYSTEM, protocol::ORV_INV_GET_SUPPORTED_FEATURES).Finish(),
       Status::kInvalidArgument},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh answer for each case, so nothing decoded from an earlier block can reach the
    // rendering check below.
    FileAnswer a;
    const Status s = DecodeFileAnswer(View(c.block), &a);
    EXPECT_EQ(s.code(), c.code) << s.ToString();
    EXPECT_FALSE(s.message().empty());
    // Whatever was refused, showing the answer is safe.
    EXPECT_FALSE(FileAnswerText(a).empty());
  }
}

}  // namespace
}  // namespace orv::broker::tool
