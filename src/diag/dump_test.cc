// The command block dump, captured through the trace facility's file output.
#include "diag/dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "diag/trace.h"
#include "protocol/builder.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::diag {
namespace {

namespace fs = std::filesystem;
namespace p = orv::protocol;

// Formats an address as the dump does, keeping only the low 32 bits, so expected text matches on
// 64-bit hosts too. Callers that need the "0x" form of the hex lines drop the leading x with
// substr(1).
std::string Addr(const void* ptr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(ptr)));
  return buf;
}

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // Ends any trace still running, so that Capture starts from a stopped facility.
    Trace::End();
  }
  void TearDown() override {
    Trace::End();
    // Environment variables outlive the fixture, so they are removed to keep one test's settings
    // from reaching later tests in the same process.
    for (const char* v : {"ORV_DEBUG_TO_FILE", "ORV_DEBUG_FILENAME", "ORV_DEBUG_LEVEL", "ORV_DEBUG_CATEGORY",
                          "ORV_DEBUG_TO_SCREEN", "ORV_DEBUG_THREADID"})
      ::unsetenv(v);
  }

  // Everything `body` traces with the given settings.
  std::string Capture(uint32_t level, uint32_t category, const std::function<void()>& body) {
    const fs::path file = dir_.fsPath() / "dump.log";
    // A test may capture several times under the same file name. Removing the old file first keeps
    // earlier output out of the next result.
    fs::remove(file);
    char number[16];
    ::setenv("ORV_DEBUG_TO_FILE", "1", 1);
    ::setenv("ORV_DEBUG_TO_SCREEN", "0", 1);
    ::setenv("ORV_DEBUG_THREADID", "0", 1);
    ::setenv("ORV_DEBUG_FILENAME", file.c_str(), 1);
    std::snprintf(number, sizeof number, "0x%X", level);
    ::setenv("ORV_DEBUG_LEVEL", number, 1);
    std::snprintf(number, sizeof number, "0x%X", category);
    ::setenv("ORV_DEBUG_CATEGORY", number, 1);
    Trace::Start("dump.log");
    body();
    // Tracing ends before the file is opened for reading, so the result does not depend on output
    // still pending.
    Trace::End();
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The defaults, level 0x2 with categories 0x1 and 0x2 together, let every line of the dump
  // through. No limit is passed, so the block's own overallLen bounds the read.
  std::string Dump(const std::vector<uint8_t>& block, DumpForm form, uint32_t level = 0x2, uint32_t category = 0x3) {
    return Capture(level, category, [&] { DumpBlock(block.data(), form); });
  }

  orv::testing::ScopedTempDir dir_{"orv-dump"};
};

// A file query whose header fields hold distinct nonzero values, so that a field printed under the
// wrong label would show up. They are set before Finish, which yields the bytes.
std::vector<uint8_t> QueryRequest() {
  p::BlockBuilder b = p::FileQueryRequest(7, u"C:\\TEMP", {"admin", "Sw0rdFish", "LAB"});
  b.header().providerHandle = 3;
  b.header().correlatorId = 99;
  b.header().callBack = 0xABCD0123;
  b.header().brokerReserved = 4;
  return b.Finish();
}

// The exact header text for a block made by QueryRequest: 3, 99, xABCD0123 and 4 repeat the values
// set there, so the two must change together. Only the length comes from the block. The form tag
// follows the dashes directly because the dump traces it without a line break.
std::string HeaderLines(const std::vector<uint8_t>& block, const char* form) {
  return "\ncommandBlock --(" + Addr(block.data()) + ")---------------------------------------" + form +
         "\n\toverallLen           : " + std::to_string(block.size()) +
         "\n\tblockMajorVersion    : 1"
         "\n\tblockMinorVersion    : 0"
         "\n\theaderLen            : 44"
         "\n\tProviderHandle       : 3"
         "\n\tsubsystemID          : x00000003 (File Subsystem)"
         "\n\tsubsystemMajorVersion: 1"
         "\n\tsubsystemMinorVersion: 0"
         "\n\tcommandID            : x00000003 (ORV_FILE_QUERY)"
         "\n\tcorrelatorID         : 99"
         "\n\treturnCode           : 0 (Success)"
         "\n\tcallBack             : xABCD0123"
         "\n\tBrokerReserved       : 4";
}

TEST_F(DumpTest, RequestPrintsHeaderSubfunctionAndBody) {
  const std::vector<uint8_t> block = QueryRequest();
  const std::string out = Dump(block, DumpForm::kRequest);
  // Comparing the whole output also catches extra lines. The header takes 44 bytes, so the
  // subfunction block starts at offset 44 and its length is the block size less 44.
  EXPECT_EQ(out, HeaderLines(block, "(REQUEST)---") + "\n\t-subfunctionBlock --(" + Addr(block.data() + 44) +
                     ")--------------------------------"
                     "\n\t\tsubFuncLen       : " + std::to_string(block.size() - 44) +
                     "\n\t\tblockMajorVersion: 1"
                     "\n\t\tblockMinorVersion: 0"
                     "\n\t\tqosHint          : 0"
                     "\n\t\ttimeOut          : 0"
                     "\n\t\tSystemID         : 7"
                     "\n\t\tUserID           : admin"
                     "\n\t\tPassword         : ********"
                     "\n\t\tDomain           : LAB"
                     "\n\t\tFullyQualifiedPath: C:\\TEMP");
}

TEST_F(DumpTest, PasswordNeverAppears) {
  const std::vector<uint8_t> query = QueryRequest();
  p::FilePut put;
  put.credentials = {"u", "Sw0rdFish", "d"};
  p::ExecCommand exec;
  exec.credentials.password = "Sw0rdFish";
  // Four commands whose bodies carry credentials, so the mask is checked for each of these layouts
  // and not just for the query.
  for (const std::vector<uint8_t>& block :
       {query, p::FilePutRequest(put).Finish(), p::ExecRequest(p::ORV_EXEC_REMOTE, exec).Finish(),
        p::FileGetSystemInfoRequest(1, {p::Text(), "Sw0rdFish", p::Text()}).Finish()}) {
    // Level 0xFF includes bit 0x2, which both dumps need, and 0xEFFF includes the header and body
    // categories.
    const std::string out = Capture(0xFF, 0xEFFF, [&] {
      DumpBlock(block.data(), DumpForm::kRequest);
      HexDumpBlock(block.data());
    });
    EXPECT_NE(out.find("Password         : ********"), std::string::npos);
    EXPECT_EQ(out.find("Sw0rdFish"), std::string::npos);
  }
}

TEST_F(DumpTest, HeaderCategoryAloneShowsNoSubfunctionLines) {
  const std::vector<uint8_t> block = QueryRequest();
  // Lines that list flag names would pass with category 0x1 as well, but this request has none, so
  // the header lines are the entire output.
  EXPECT_EQ(Dump(block, DumpForm::kRequest, 0x2, 0x1), HeaderLines(block, "(REQUEST)---"));
}

TEST_F(DumpTest, BodyCategoryAloneShowsNoHeaderLines) {
  const std::vector<uint8_t> block = QueryRequest();
  const std::string out = Dump(block, DumpForm::kRequest, 0x2, 0x2);
  // Searching backwards from position 0 can only match at the start, so this proves that nothing
  // precedes the subfunction title.
  EXPECT_EQ(out.rfind("\n\t-subfunctionBlock --(", 0), 0u);
  EXPECT_EQ(out.find("overallLen"), std::string::npos);
  EXPECT_NE(out.find("\n\t\tFullyQualifiedPath: C:\\TEMP"), std::string::npos);
}

TEST_F(DumpTest, NothingWithoutLevelTwo) {
  const std::vector<uint8_t> block = QueryRequest();
  // Every category but the facility's own banners (0x1000).
  EXPECT_EQ(Dump(block, DumpForm::kRequest, 0x8 | 0x80 | 0x1, 0xEFFF), "");
  // 0xFD is 0xFF without bit 0x2, so every other low level bit is on and the hex dump still prints
  // nothing.
  EXPECT_EQ(Capture(0xFD, 0xEFFF, [&] { HexDumpBlock(block.data()); }), "");
}

// Sixteen extra bytes between the header and the subfunction block raise headerLen from 44 to 60.
// The dump shows them as one full hex row at offset 44, then finds the subfunction block at offset
// 60.
TEST_F(DumpTest, SlushSpaceOfSixteenBytes) {
  p::BlockBuilder b = p::FilePutEndRequest(5);
  b.SetSlush("0123456789ABCDEF");
  const std::vector<uint8_t> block = b.Finish();
  const std::string out = Dump(block, DumpForm::kRequest);
  const std::string slush = "\n\tBrokerReserved       : 0"
                            "\n\tSLUSH SPACE: 16 bytes----------------------"
                            "\n0x" + Addr(block.data() + 44).substr(1) +
                            "   30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 "
                            "\n\tSLUSH SPACE: ------------------------------"
                            "\n\t-subfunctionBlock --(" + Addr(block.data() + 60) + ")";
  EXPECT_NE(out.find(slush), std::string::npos) << out;
  EXPECT_NE(out.find("\n\theaderLen            : 60"), std::string::npos);
  EXPECT_NE(out.find("\n\t\tPut Handle       : 5"), std::string::npos);
}

TEST_F(DumpTest, FlagNamesAndNestedRecords) {
  namespace q = p::layout::file::query_cnf;
  // The layout's fixed size counts from the start of the subfunction block, so the 16 bytes of its
  // header (4+2+2+4+4) are subtracted to get the size of the body.
  p::BlockBuilder b(p::ORV_FILE_SUBSYSTEM, p::ORV_FILE_QUERY, q::kFixedSize - 16);
  // This goes into the block header only. The body has a ReturnCode of its own, which stays 0 and
  // is printed separately.
  b.header().returnCode = 43;
  b.Set(q::kNumResponses, 1u);
  // One 48-byte response record: its length at 0, attributes at 4, a 28-character timestamp at 12
  // and a 64-bit file length at 40. The four bytes at 8 stay zero, which the dump prints as a
  // ResponseString of n/a.
  std::string rec(48, '\0');
  // The view points into the string's buffer, so the string must keep its size while the view is
  // in use.
  p::MutableByteView r(rec.data(), rec.size());
  r.PutU32(0, 48);
  // 0x41 is 0x40 plus 0x01, so exactly two flag names are expected below.
  r.PutU32(4, 0x41);
  r.PutBytes(12, "1997-06-30T14:05:09.250-0500", 28);
  r.PutU64(40, 12);
  b.Append(rec);
  const std::vector<uint8_t> block = b.Finish();
  const std::string out = Dump(block, DumpForm::kConfirm);
  EXPECT_NE(out.find("(CONFIRM)---"), std::string::npos);
  EXPECT_NE(out.find("\n\treturnCode           : 43 (Sub-provider not available on target end node)"),
            std::string::npos);
  EXPECT_NE(out.find("\n\t\tqosHint          : 0"
                     "\n\t\ttimeOut          : 0"
                     "\n\t\tReturnCode       : 0"
                     "\n\t\tNumResponses     : 1"
                     "\n\t\t[0]--------------------------------"
                     "\n\t\t\tFileAttributes   : x00000041"
                     "\n\t\t\t\t FILE_ATTR_READ_ACCESS"
                     "\n\t\t\t\t FILE_ATTR_DIRECTORY"
                     "\n\t\t\tResponseString   : n/a"
                     "\n\t\t\tTimeStamp        : 1997-06-30T14:05:09.250-0500"
                     "\n\t\t\tFileLength       : 12"),
            std::string::npos)
      << out;
  // The lists of flag names also come with the header category alone.
  const std::string headerOnly = Dump(block, DumpForm::kConfirm, 0x2, 0x1);
  EXPECT_EQ(headerOnly.find("subFuncLen"), std::string::npos);
  // Flag names are traced under both categories at once, so either one is enough to print them,
  // while the attribute value's own line needs 0x2.
  EXPECT_NE(headerOnly.find("\n\t\t\t\t FILE_ATTR_DIRECTORY"), std::string::npos);
}

TEST_F(DumpTest, AttributeValueRecordLines) {
  namespace d = p::layout::disc::details_cnf;
  p::BlockBuilder b(p::ORV_DISCOVERY_SUBSYSTEM, p::ORV_DISC_GET_SYSTEM_DETAILS, d::kFixedSize - 16);
  b.Set(d::kID, 9u);
  b.Set(d::kNumValues, 1u);
  // Offset of the first record within the subfunction block: 16 header bytes plus the three 32-bit
  // fields set here.
  b.Set(d::kFirstValue, 28u);
  // Four little-endian numbers: length 16, attribute 3, type 9 and a zero value. The explicit
  // count of 16 is needed because the string would otherwise end at its first zero byte.
  b.Append(std::string("\x10\0\0\0\x03\0\0\0\x09\0\0\0\0\0\0\0", 16));  // type 9: undefined
  const std::vector<uint8_t> block = b.Finish();
  const std::string out = Dump(block, DumpForm::kConfirm);
  EXPECT_NE(out.find("\n\t\tsystemID         : 9"
                     "\n\t\t[0]--------------------------------"
                     "\n\t\t\tlen_attrib_value : 16"
                     "\n\t\t\tattributeID      : 3"
                     "\n\t\t\torv_type         : 9 (Undefined Attrib Type)"
                     "\n\t\t\tvalue            : Unknown attrib value type"),
            std::string::npos)
      << out;
}

// The decoder answers kNotFound for this pair, and the dump then returns without an error line,
// leaving timeOut as the last thing printed.
TEST_F(DumpTest, PairWithoutLayoutStopsAfterTheSubfunctionHeader) {
  const std::vector<uint8_t> block = p::EmptyRequest(p::ORV_REQUIRED_SUBSYSTEM, p::ORV_SUBSYSTEM_RESET).Finish();
  const std::string out = Dump(block, DumpForm::kRequest);
  const std::string last = "\n\t\ttimeOut          : 0";
  // Guards the subtraction below, which would wrap around if the output were shorter than the
  // expected ending.
  ASSERT_GE(out.size(), last.size());
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

TEST_F(DumpTest, NullBlock) {
  EXPECT_EQ(Capture(0x2, 0x1, [] { DumpBlock(nullptr, DumpForm::kConfirm); }),
            "\ncommandBlock --(x00000000)---------------------------------------(CONFIRM)---\n\tNULL");
}

TEST_F(DumpTest, BodyReachingOutsideTheBlockIsCutShort) {
  std::vector<uint8_t> block = QueryRequest();
  // The path offset points past overallLen.
  p::MutableByteView(block.data(), block.size())
      .PutU32(44 + p::layout::file::system_req::kFullyQualifiedPath.offset, 5000);
  const std::string out = Dump(block, DumpForm::kRequest);
  // Fields decoded before the bad offset are still printed, and the error line follows the last of
  // them. The decoder's message is left out of the comparison.
  EXPECT_NE(out.find("\n\t\tDomain           : LAB\n\t\t*** body not shown further: "), std::string::npos) << out;
  EXPECT_EQ(out.find("\n\t\tFullyQualifiedPath"), std::string::npos);
}

TEST_F(DumpTest, ReadsNoFurtherThanOverallLenOrLimit) {
  // overallLen claims 1000 bytes but only 64 exist: with limit 64 the dump stays inside.
  std::vector<uint8_t> block = p::FilePutEndRequest(5).Finish();
  // 64 bytes are exactly what this request needs: 44 of header, 16 of subfunction header and 4 for
  // the handle. The handle can therefore still be printed below.
  block.resize(64);
  p::MutableByteView(block.data(), block.size()).PutU32(0, 1000);
  const std::string out = Capture(0x2, 0x3, [&] {
    DumpBlock(block.data(), DumpForm::kRequest, 64);
    HexDumpBlock(block.data(), 64);
  });
  EXPECT_NE(out.find("\n\t\tPut Handle       : 5"), std::string::npos);

  // A block that ends inside its own header shows the fields it has.
  std::vector<uint8_t> tiny(10, 0);
  // Sets the little-endian overallLen to 10. The length and the two version fields end at byte 8
  // and are shown, but headerLen would end at byte 12, so it must not appear.
  tiny[0] = 10;
  const std::string cut = Capture(0x2, 0x3, [&] { DumpBlock(tiny.data(), DumpForm::kRequest); });
  EXPECT_NE(cut.find("\n\toverallLen           : 10\n\tblockMajorVersion    : 0\n\tblockMinorVersion    : 0"
                     "\n\t*** block ends after 10 bytes, inside its header"),
            std::string::npos)
      << cut;
  EXPECT_EQ(cut.find("headerLen"), std::string::npos);
}

TEST_F(DumpTest, HexDumpFormat) {
  const std::vector<uint8_t> block = p::FilePutEndRequest(0x01020304).Finish();
  const std::string out = Capture(0x2, 0x3, [&] { HexDumpBlock(block.data()); });
  // Builds one expected hex row of n bytes starting at offset from: the address, three spaces,
  // then each byte followed by a space, including the last.
  auto line = [&](size_t from, size_t n) {
    std::string s = "\n0x" + Addr(block.data() + from).substr(1) + "   ";
    char buf[4];
    for (size_t i = from; i < from + n; ++i) {
      std::snprintf(buf, sizeof buf, "%02X ", block[i]);
      s += buf;
    }
    return s;
  };
  // The block is 64 bytes long. The 44 header bytes give rows of 16, 16 and 12, and the
  // subfunction block starts a new row at its own address, giving 16 and 4.
  const std::string expected = "\ncommandBlock --(" + Addr(block.data()) + ")---------------------------------------" +
                               line(0, 16) + line(16, 16) + line(32, 12) + "\n" + "\n  -subfunctionBlock --(" +
                               Addr(block.data() + 44) + ")--------------------------------" + line(44, 16) +
                               line(60, 4) + "\n";
  EXPECT_EQ(out, expected);
  // The handle 0x01020304 is stored with its low byte first, so the final row reads 04 03 02 01.
  EXPECT_NE(out.find("04 03 02 01 \n"), std::string::npos);
  // The subfunction title needs category 0x2; the hex lines any category.
  const std::string headerCategory = Capture(0x2, 0x1, [&] { HexDumpBlock(block.data()); });
  EXPECT_EQ(headerCategory.find("subfunctionBlock"), std::string::npos);
  EXPECT_NE(headerCategory.find(line(60, 4)), std::string::npos);
}

}  // namespace
}  // namespace orv::diag
