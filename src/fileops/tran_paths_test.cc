/*
 * Pins the string rules of the transaction path helpers with tables of literal inputs and results.
 * Each test calls its helper directly, so no file, server or network is needed.
 */
#include "fileops/tran_paths.h"

#include <gtest/gtest.h>

namespace orv::fileops {
namespace {

TEST(TranPathsTest, MakeWorkerPathSplitsServerAndRelativePath) {
  struct Case {
    const char* path;
    const char* relative;
    const char* server;
  } cases[] = {
      {"\\\\FS1\\SYS\\FILEOPS\\BIN\\", "\\SYS\\FILEOPS\\BIN\\", "FS1"},
      {"\\\\FS1\\SYS\\FILEOPS\\TRAN\\", "\\SYS\\FILEOPS\\TRAN\\", "FS1"},
      {"F:\\FILEOPS\\BIN\\", "\\FILEOPS\\BIN\\", ""},
      {"\\\\FS1\\TRAN\\", "\\TRAN\\", "FS1"},
      {"\\\\FS1", "\\", ""},  // no backslash after the server: nothing is taken
      {"FILEOPS\\BIN\\", "\\", ""},
      {"F:FILEOPS\\", "\\FILEOPS\\", ""},
  };
  for (const Case& c : cases) {
    // Starts non-empty so that the cases expecting "" prove MakeWorkerPath clears the output
    // instead of leaving it alone.
    std::string server = "stale";
    EXPECT_EQ(MakeWorkerPath(c.path, &server), c.relative) << c.path;
    EXPECT_EQ(server, c.server) << c.path;
  }
}

TEST(TranPathsTest, DataFileDirectorySitsBesideTran) {
  // The last component is swapped, not appended to; "TRAN\\" shows that a leading backslash is
  // added when nothing precedes it.
  EXPECT_EQ(DataFilePath("\\SYS\\FILEOPS\\TRAN\\"), "\\SYS\\FILEOPS\\xferTemp\\");
  EXPECT_EQ(DataFilePath("\\\\FS1\\SYS\\FILEOPS\\TRAN\\"), "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\");
  EXPECT_EQ(DataFilePath("\\TRAN\\"), "\\xferTemp\\");
  EXPECT_EQ(DataFilePath("TRAN\\"), "\\xferTemp\\");
}

TEST(TranPathsTest, MakeServerPathMovesAPathOntoAServer) {
  struct Case {
    const char* path;
    const char* moved;
  } cases[] = {
      {"\\\\FS1\\VOL\\DIR\\F.TXT", "\\\\FS2\\VOL\\DIR\\F.TXT"},
      {"VOL\\DIR\\F.TXT", "\\\\FS2\\VOL\\DIR\\F.TXT"},
      {"\\DIR\\F.TXT", "\\\\FS2\\DIR\\F.TXT"},
      {"\\\\FS1", "\\\\FS2\\"},
      {"C:\\DATA", "\\\\FS2\\C:\\DATA"},
  };
  // An old server name is replaced, but a drive letter is kept as an ordinary component.
  for (const Case& c : cases) EXPECT_EQ(MakeServerPath(c.path, "FS2"), c.moved) << c.path;
}

TEST(TranPathsTest, StemIsEightUpperCaseHexDigits) {
  // 26 is 0x1A, padded with zeros to eight digits.
  EXPECT_EQ(StemOf(26), "0000001A");
  EXPECT_EQ(StemOf(0xABCDEF12), "ABCDEF12");
  EXPECT_EQ(StemOf(0), "00000000");
}

TEST(TranPathsTest, ServerNamesCompareWithoutCase) {
  EXPECT_TRUE(SameServerName("FS1", "fs1"));
  EXPECT_TRUE(SameServerName("", ""));
  EXPECT_FALSE(SameServerName("FS1", "FS2"));
  // Guards against a comparison that stops at the shorter name.
  EXPECT_FALSE(SameServerName("FS1", "FS10"));
}

}  // namespace
}  // namespace orv::fileops
