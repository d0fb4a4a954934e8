// The Win32 codes of each file operation as Orv codes, and the Orv attribute
// and characteristic bits.
#include "landesk/agent/agent_codes.h"

#include <gtest/gtest.h>

#include "platform/win_files.h"

namespace orv::agent {
namespace {

// Each row sends one Win32 code through all four mappings, so an entry added to the wrong one
// shows up. Code 2 stays the general 2 for an add, but is 22 for a directory delete and 21 for a
// file or a query. Code 80 counts as an existing directory for the add, just as 183 does.
TEST(AgentCodesTest, EachOperationHasItsOwnMapping) {
  struct Case {
    uint32_t win32, add, removeDir, file, query;
  } cases[] = {
      {0, 0, 0, 0, 0},     {2, 2, 22, 21, 21},   {3, 50, 22, 50, 50}, {5, 24, 24, 24, 24},
      {145, 2, 47, 2, 2},  {183, 20, 2, 2, 2},   {80, 20, 2, 2, 2},   {267, 2, 22, 2, 2},
      {32, 2, 2, 2, 2},    {112, 2, 2, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddDirectoryCode(c.win32), c.add) << c.win32;
    EXPECT_EQ(DeleteDirectoryCode(c.win32), c.removeDir) << c.win32;
    EXPECT_EQ(FileCode(c.win32, false), c.file) << c.win32;
    EXPECT_EQ(QueryCode(c.win32), c.query) << c.win32;
  }
  // The read-only flag turns 5 into 45 instead of 24; a missing file stays 21 whatever the flag
  // says.
  EXPECT_EQ(FileCode(5, true), kFileReadOnly) << "access denied on a read-only file";
  EXPECT_EQ(FileCode(2, true), kFileMissing);
}

// Read-only comes from read without write: 0x21 is read and archive, so it gives read-only, while
// 0x23 adds write (0x02) and loses it. All bits set include write, so that row is not read-only
// either. In the round trip at the end archive is added to the expected value, because
// OrvAttributes reports it for every file: 0 goes out as 0x27 for A.EXE and comes back as archive.
TEST(AgentCodesTest, AttributesOfAPut) {
  namespace p = platform;
  struct Case {
    uint32_t orv;
    uint32_t win32;
  } cases[] = {
      {0x21, p::kFileAttributeReadOnly | p::kFileAttributeArchive},  // read, archive: read-only
      {0x23, p::kFileAttributeArchive},                              // read, write
      {0x01, p::kFileAttributeReadOnly},
      {0x02, 0},  // write without read: writable all the same
      {0x00, 0},
      {0x04 | 0x40, 0},  // execute and directory have no Win32 bit
      {0x3D, p::kFileAttributeReadOnly | p::kFileAttributeHidden | p::kFileAttributeSystem | p::kFileAttributeArchive},
      {0xFFFFFFFF, p::kFileAttributeHidden | p::kFileAttributeSystem | p::kFileAttributeArchive},
  };
  for (const Case& c : cases) EXPECT_EQ(Win32Attributes(c.orv), c.win32) << c.orv;
  // What a query reports of a file reads back as that file's attributes.
  for (uint32_t win32 : {0u, p::kFileAttributeReadOnly | p::kFileAttributeArchive, p::kFileAttributeArchive,
                         p::kFileAttributeHidden | p::kFileAttributeSystem | p::kFileAttributeArchive})
    EXPECT_EQ(Win32Attributes(OrvAttributes(win32, "A.EXE")), win32 | p::kFileAttributeArchive) << win32;
}

// A plain file is 0x23 (read, write, archive) and an executable name adds 0x04, giving 0x27. The
// dot is part of the ending, so "EXE" alone does not count. A folder gets neither execute nor
// archive, even when named BIN.EXE: 0x43 is directory, write and read.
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

// The Win32 flags can't be copied across as they are: Win32 0x8 and 0x10 are ACLs and file
// compression, while the same Orv values mean compressed volume and network drive.
TEST(AgentCodesTest, Characteristics) {
  EXPECT_EQ(OrvCharacteristics(0x2 | 0x4, false), kVolCasePreserving | kVolUnicode);
  // The network bit comes from the second argument alone; the volume flags are the same as above.
  EXPECT_EQ(OrvCharacteristics(0x2 | 0x4, true), kVolCasePreserving | kVolUnicode | kVolNetworkDrive);
  EXPECT_EQ(OrvCharacteristics(0x1 | 0x8000 | 0x80000, false), kVolCaseSensitive | kVolCompressed | kVolReadOnly);
  EXPECT_EQ(OrvCharacteristics(0x8 | 0x10, false), 0u) << "ACLs and file compression have no Orv bit";
}

}  // namespace
}  // namespace orv::agent
