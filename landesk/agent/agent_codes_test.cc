// The Win32 codes of each file operation as Orv codes, and the Orv attribute
// and characteristic bits.
#include "landesk/agent/agent_codes.h"

#include <gtest/gtest.h>

#include "platform/win_files.h"

namespace orv::agent {
namespace {

TEST(AgentCodesTest, EachOperationHasItsOwnMapping) {
  struct Case {
    uint32_t win32, add, removeDir, removeFile, query;
  } cases[] = {
      {0, 0, 0, 0, 0},     {2, 2, 22, 21, 21},   {3, 50, 22, 50, 50}, {5, 24, 24, 24, 24},
      {145, 2, 47, 2, 2},  {183, 20, 2, 2, 2},   {80, 20, 2, 2, 2},   {267, 2, 22, 2, 2},
      {32, 2, 2, 2, 2},    {112, 2, 2, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddDirectoryCode(c.win32), c.add) << c.win32;
    EXPECT_EQ(DeleteDirectoryCode(c.win32), c.removeDir) << c.win32;
    EXPECT_EQ(DeleteFileCode(c.win32, false), c.removeFile) << c.win32;
    EXPECT_EQ(QueryCode(c.win32), c.query) << c.win32;
  }
  EXPECT_EQ(DeleteFileCode(5, true), kFileReadOnly) << "access denied on a read-only file";
  EXPECT_EQ(DeleteFileCode(2, true), kFileMissing);
}

TEST(AgentCodesTest, Attributes) {
  namespace p = platform;
  struct Case {
    uint32_t win32;
    const char* name;
    uint32_t orv;
  } cases[] = {
      {p::kFileAttributeArchive, "REPORT.TXT", 0x23},
      {0, "REPORT.TXT", 0x23},
      {p::kFileAttributeReadOnly, "REPORT.TXT", 0x21},
      {0, "HELLO.EXE", 0x27},
      {0, "go.cmd", 0x27},
      {0, "Setup.Com", 0x27},
      {0, "RUN.BAT", 0x27},
      {0, "EXE", 0x23},
      {0, "A.EXE.TXT", 0x23},
      {p::kFileAttributeDirectory, "TOOLS", 0x43},
      {p::kFileAttributeDirectory, "BIN.EXE", 0x43},
      {p::kFileAttributeDirectory | p::kFileAttributeReadOnly, "RO", 0x41},
      {p::kFileAttributeHidden | p::kFileAttributeSystem, "IO.SYS", 0x3B},
  };
  for (const Case& c : cases) EXPECT_EQ(OrvAttributes(c.win32, c.name), c.orv) << c.name << " " << c.win32;
}

TEST(AgentCodesTest, Characteristics) {
  EXPECT_EQ(OrvCharacteristics(0x2 | 0x4, false), kVolCasePreserving | kVolUnicode);
  EXPECT_EQ(OrvCharacteristics(0x2 | 0x4, true), kVolCasePreserving | kVolUnicode | kVolNetworkDrive);
  EXPECT_EQ(OrvCharacteristics(0x1 | 0x8000 | 0x80000, false), kVolCaseSensitive | kVolCompressed | kVolReadOnly);
  EXPECT_EQ(OrvCharacteristics(0x8 | 0x10, false), 0u) << "ACLs and file compression have no Orv bit";
}

}  // namespace
}  // namespace orv::agent
