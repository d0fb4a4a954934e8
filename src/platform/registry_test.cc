/*
 * Writes REGEDIT4 texts to system.reg in a temporary prefix, opens keys from them and compares the
 * values found by name, type and raw bytes. The fixture puts ORV_PREFIX into a fake environment
 * that is current during the test, which leads RegistryKey::Open to the file. WriteFile has to
 * come before the open that should see its text, since an opened key keeps what it read. The tests
 * go from single value lines through merged sections and key paths to unreadable and malformed
 * files.
 */
#include "platform/registry.h"

#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env_fake.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::platform {
namespace {

const char kKey[] = "Software\\Drevik\\ORV2LD Provider";

// Builds the four bytes low byte first, whatever the byte order of the host: 3600 is 0xE10 and
// becomes 10 0E 00 00.
std::string Dword(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// The NUL is added as a one-character string, because appending the literal "\0" would add
// nothing. An empty text therefore has one byte of data, not none.
std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// The fields of a registry value that the tests compare; a mismatch is printed through PrintTo
// below.
struct Expected {
  std::string name;
  uint32_t type;
  std::string data;
};

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(prefix_.path().empty());
    env_.SetEnv("ORV_PREFIX", prefix_.path());
  }

  void WriteFile(const std::string& text) {
    // Binary mode keeps the line ends as the test wrote them, "\r\n" included. The text replaces
    // the earlier file and is complete on return, when the stream closes.
    std::ofstream f(prefix_.File("system.reg"), std::ios::binary | std::ios::trunc);
    f << text;
  }

  // The values of `path` under `hive`, in enumeration order.
  std::vector<Expected> Values(Hive hive, const std::string& path) {
    RegistryKey key;
    Status s = RegistryKey::Open(hive, path, &key);
    // A failed open is recorded without stopping, since a function that returns a value cannot use
    // ASSERT; the comparison in the caller then runs as well.
    EXPECT_TRUE(s.ok()) << s.ToString();
    std::vector<Expected> out;
    RegistryValue v;
    // Stops at the first index that is refused; the check below ties that end to valueCount, so a
    // gap in the enumeration would show.
    for (uint32_t i = 0; key.EnumValue(i, &v); ++i) out.push_back({v.name, v.type, v.data});
    EXPECT_EQ(out.size(), key.valueCount());
    return out;
  }

  FakeEnv env_;
  // Holds the address of env_, so it must be declared after it: members are destroyed in reverse
  // order, and the environment then outlives its use here.
  ScopedCurrentEnv scoped_{&env_};
  orv::testing::ScopedTempDir prefix_{"orv-registry"};
};

// Compares the data byte for byte, including NULs inside or at the end. It stands in the namespace
// of Expected so that the comparison of whole vectors finds it.
bool operator==(const Expected& a, const Expected& b) {
  return a.name == b.name && a.type == b.type && a.data == b.data;
}

// googletest finds this by its name and argument type when a comparison fails. It gives the size
// of the data instead of the bytes, which may hold NULs or be no text.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << "{\"" << e.name << "\", type " << e.type << ", " << e.data.size() << " bytes}";
}

// One value line in the key's section, and what the key then holds.
TEST_F(RegistryTest, ReadsEachFormOfValueLine) {
  // The lines are escaped once for C++ and once for the file: four backslashes here are two in the
  // file and one in the value. Numbers after dword: are hexadecimal, so 00000e10 is 3600; one
  // digit is enough, but nine are refused. hex(2) keeps 2 as the type of the value, and each item
  // of a hex list has to fit in one byte, so 100 is refused.
  const struct {
    std::string line;
    std::vector<Expected> values;  // empty: the line is skipped
  } cases[] = {
      {"\"Database Directory\"=\"C:\\\\LANDesk\\\\Database\"",
       {{"Database Directory", REG_SZ, Sz("C:\\LANDesk\\Database")}}},
      {"\"Quote\"=\"say \\\"hi\\\"\"", {{"Quote", REG_SZ, Sz("say \"hi\"")}}},
      {"\"Lone\"=\"a\\b\"", {{"Lone", REG_SZ, Sz("a\\b")}}},  // not an escape: kept
      {"\"Empty\"=\"\"", {{"Empty", REG_SZ, Sz("")}}},
      {"\"Na\\\"me\"=\"x\"", {{"Na\"me", REG_SZ, Sz("x")}}},
      {"\"FileOps Timeout\"=dword:00000e10", {{"FileOps Timeout", REG_DWORD, Dword(3600)}}},
      {"\"Upper\"=DWORD:FFFFFFFF", {{"Upper", REG_DWORD, Dword(0xFFFFFFFF)}}},
      {"\"Short\"=dword:3", {{"Short", REG_DWORD, Dword(3)}}},
      {"@=\"default value\"", {{"", REG_SZ, Sz("default value")}}},
      {"\"Bytes\"=hex:01,ff,0A", {{"Bytes", REG_BINARY, std::string("\x01\xff\x0a", 3)}}},
      {"\"NoBytes\"=hex:", {{"NoBytes", REG_BINARY, ""}}},
      {"\"Expand\"=hex(2):41,00", {{"Expand", 2, std::string("A\0", 2)}}},
      {"  \"Spaced\" = \"v\"  ", {{"Spaced", REG_SZ, Sz("v")}}},
      // Malformed lines.
      {"\"TooLong\"=dword:123456789", {}},
      {"\"NotHex\"=dword:xyz", {}},
      {"\"NoDigits\"=dword:", {}},
      {"\"Unterminated\"=\"abc", {}},
      {"\"Trailing\"=\"abc\" junk", {}},
      {"\"BadByte\"=hex:1g", {}},
      {"\"BigByte\"=hex:100", {}},
      {"\"Gap\"=hex:01,,02", {}},
      {"\"NoEquals\" \"x\"", {}},
      {"\"Nothing\"=", {}},
      {"\"Word\"=string:abc", {}},
      {"\"Open", {}},
      {"; \"Commented\"=\"x\"", {}},
      {"Bare=\"x\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The line under test is followed by a good one. Finding "After" in each case shows that a
    // malformed line costs only itself, even when its quote is left open.
    WriteFile("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + std::string(kKey) + "]\n" + c.line + "\n\"After\"=\"ok\"\n");
    std::vector<Expected> want = c.values;
    want.push_back({"After", REG_SZ, Sz("ok")});
    EXPECT_EQ(Values(Hive::kLocalMachine, kKey), want);
  }
}

TEST_F(RegistryTest, ReadsAWholeFileInOrder) {
  // Two sections name the same key, the second by the short hive name, in other letter case and
  // with a backslash at the end; their values are joined in file order. The line before the first
  // section, the other key, the other hive and the "[-" section add nothing, and that last one
  // does not remove what was read before it. The blob runs over three lines, and 0x384 is 900.
  WriteFile(
      "REGEDIT4\r\n"
      "\r\n"
      "; the provider\r\n"
      "\"Stray\"=\"before any key\"\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Drevik\\ORV2LD Provider]\r\n"
      "\"FileOps DOS\"=\"RUVEVU16.EXE\"\r\n"
      "\"FileOps Idle Time\"=dword:00000384\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
      "\"Elsewhere\"=\"x\"\r\n"
      "[HKEY_CURRENT_USER\\Software\\Drevik\\ORV2LD Provider]\r\n"
      "\"Other hive\"=\"x\"\r\n"
      "[hklm\\SOFTWARE\\drevik\\orv2ld provider\\]\r\n"
      "\"Blob\"=hex:00,01,02,\\\r\n"
      "  03,04,\\\r\n"
      "  05\r\n"
      "\"FileOps Win32\"=\"REDID.EXE\"\r\n"
      "[-HKEY_LOCAL_MACHINE\\Software\\Drevik\\ORV2LD Provider]\r\n"
      "\"Deleted section\"=\"x\"\r\n");
  const std::vector<Expected> want = {
      {"FileOps DOS", REG_SZ, Sz("RUVEVU16.EXE")},
      {"FileOps Idle Time", REG_DWORD, Dword(900)},
      {"Blob", REG_BINARY, std::string("\0\1\2\3\4\5", 6)},
      {"FileOps Win32", REG_SZ, Sz("REDID.EXE")},
  };
  EXPECT_EQ(Values(Hive::kLocalMachine, kKey), want);
  // The path given by the caller is compared without regard to case as well.
  EXPECT_EQ(Values(Hive::kLocalMachine, "SOFTWARE\\DREVIK\\orv2ld provider"), want);
}

TEST_F(RegistryTest, ValueNamesMatchExactly) {
  // The names differ in case and in a blank at the end, so they stay two values, and a lookup has
  // to give the exact spelling of one of them.
  WriteFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Key]\n\"Timeout\"=dword:00000005\n\"timeout \"=dword:6\n");
  RegistryKey key;
  ASSERT_TRUE(RegistryKey::Open(Hive::kLocalMachine, "Key", &key).ok());
  RegistryValue v;
  ASSERT_TRUE(key.QueryValue("Timeout", &v));
  EXPECT_EQ(v.type, REG_DWORD);
  EXPECT_EQ(v.dword(), 5u);
  ASSERT_TRUE(key.QueryValue("timeout ", &v));
  EXPECT_EQ(v.dword(), 6u);
  EXPECT_FALSE(key.QueryValue("timeout", &v));
  EXPECT_FALSE(key.QueryValue("TIMEOUT", &v));
  // The key holds two values, so 2 is the first index past the end.
  EXPECT_FALSE(key.EnumValue(2, &v));
}

TEST_F(RegistryTest, LaterLinesForTheSameValueReplaceItInPlace) {
  // Unlike a lookup, a later line finds its earlier value without regard to case. "a" gives "A" a
  // new type and data but leaves its place and spelling, "=-" removes "Gone", and "C" is new and
  // goes to the end: A, B, C.
  WriteFile(
      "REGEDIT4\n"
      "[HKEY_LOCAL_MACHINE\\Key]\n\"A\"=\"1\"\n\"B\"=\"2\"\n\"Gone\"=\"3\"\n"
      "[HKEY_LOCAL_MACHINE\\Key]\n\"a\"=dword:00000007\n\"C\"=\"4\"\n\"gone\"=-\n");
  const std::vector<Expected> want = {{"A", REG_DWORD, Dword(7)}, {"B", REG_SZ, Sz("2")}, {"C", REG_SZ, Sz("4")}};
  EXPECT_EQ(Values(Hive::kLocalMachine, "Key"), want);
}

TEST_F(RegistryTest, ClassesRootIsTheClassesKeyOfTheMachine) {
  // HKEY_CLASSES_ROOT, HKCR and Software\Classes under the machine hive name the same place, so
  // sections written either way are joined and can be read either way.
  WriteFile(
      "REGEDIT4\n"
      "[HKEY_CLASSES_ROOT\\DTM.Application\\CLSID]\n@=\"{1}\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Classes\\DTM.Application\\CLSID]\n\"Extra\"=\"x\"\n"
      "[HKCR\\SDConsole\\CLSID]\n@=\"{2}\"\n");
  const std::vector<Expected> dtm = {{"", REG_SZ, Sz("{1}")}, {"Extra", REG_SZ, Sz("x")}};
  EXPECT_EQ(Values(Hive::kClassesRoot, "dtm.application\\CLSID"), dtm);
  EXPECT_EQ(Values(Hive::kLocalMachine, "Software\\Classes\\DTM.Application\\CLSID"), dtm);
  EXPECT_EQ(Values(Hive::kClassesRoot, "SDConsole\\CLSID"), std::vector<Expected>({{"", REG_SZ, Sz("{2}")}}));
  RegistryKey key;
  // Without Software\Classes in front, the same path names nothing in the machine hive.
  EXPECT_EQ(RegistryKey::Open(Hive::kLocalMachine, "DTM.Application\\CLSID", &key).code(), Status::kNotFound);
}

TEST_F(RegistryTest, KeysWithoutSectionsOfTheirOwn) {
  WriteFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Drevik\\ORV2LD Provider]\n\"V\"=\"x\"\n");
  RegistryKey key;
  // A key above a section exists, with no values.
  ASSERT_TRUE(RegistryKey::Open(Hive::kLocalMachine, "Software\\Drevik", &key).ok());
  EXPECT_EQ(key.valueCount(), 0u);
  // An empty path opens the hive itself.
  ASSERT_TRUE(RegistryKey::Open(Hive::kLocalMachine, "", &key).ok());
  // "Software\Drev" is the beginning of a key path in the file but ends inside a name; only whole
  // names count.
  EXPECT_EQ(RegistryKey::Open(Hive::kLocalMachine, "Software\\Drev", &key).code(), Status::kNotFound);
  EXPECT_EQ(RegistryKey::Open(Hive::kLocalMachine, "Software\\Drevik\\ORV2LD Provider\\Sub", &key).code(),
            Status::kNotFound);
  // Under this hive the path means Software\Classes\Software\Drevik, which the file does not have.
  EXPECT_EQ(RegistryKey::Open(Hive::kClassesRoot, "Software\\Drevik", &key).code(), Status::kNotFound);
}

TEST_F(RegistryTest, TheFileIsReadAtEachOpen) {
  WriteFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Key]\n\"V\"=\"old\"\n");
  RegistryKey key;
  ASSERT_TRUE(RegistryKey::Open(Hive::kLocalMachine, "Key", &key).ok());
  WriteFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Key]\n\"V\"=\"new\"\n");
  RegistryValue v;
  ASSERT_TRUE(key.QueryValue("V", &v));
  EXPECT_EQ(v.text(), "old");  // an open key keeps what it read
  // Reopening into the same object has to replace its values. QueryValue takes the first match, so
  // added values would still answer "old".
  ASSERT_TRUE(RegistryKey::Open(Hive::kLocalMachine, "Key", &key).ok());
  ASSERT_TRUE(key.QueryValue("V", &v));
  EXPECT_EQ(v.text(), "new");
}

TEST_F(RegistryTest, FailsWithoutAReadableRegistryFile) {
  RegistryKey key;
  // No file has been written yet, so the missing file itself is what gives NotFound.
  EXPECT_EQ(RegistryKey::Open(Hive::kLocalMachine, kKey, &key).code(), Status::kNotFound);

  WriteFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Key]\n\"V\"=\"x\"\n");
  env_.FailOpen(RegistryFilePath());
  Status s = RegistryKey::Open(Hive::kLocalMachine, "Key", &key);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.code(), Status::kNotFound) << "the file is there but cannot be read";
  // A failed open leaves no values in the key.
  EXPECT_EQ(key.valueCount(), 0u);
  // Without this the opens below would still fail on the simulated error instead of on the text of
  // the file.
  env_.ClearFailures();

  WriteFile("[HKEY_LOCAL_MACHINE\\Key]\n\"V\"=\"x\"\n");  // no header
  EXPECT_FALSE(RegistryKey::Open(Hive::kLocalMachine, "Key", &key).ok());
  WriteFile("");
  EXPECT_FALSE(RegistryKey::Open(Hive::kLocalMachine, "Key", &key).ok());
  // A UTF-8 byte order mark in front of the header is accepted, whereas a missing header or an
  // empty file is not.
  WriteFile("\xEF\xBB\xBFREGEDIT4\n[HKEY_LOCAL_MACHINE\\Key]\n\"V\"=\"x\"\n");
  EXPECT_TRUE(RegistryKey::Open(Hive::kLocalMachine, "Key", &key).ok());
  EXPECT_EQ(RegistryFilePath(), prefix_.File("system.reg"));
}

TEST_F(RegistryTest, ValueAccessors) {
  RegistryValue v;
  v.data = Sz("text");
  EXPECT_EQ(v.text(), "text");
  // Without a NUL the text is the whole data.
  v.data = "no nul";
  EXPECT_EQ(v.text(), "no nul");
  // The bytes are 78 56 34 12; dword() shifts byte i left by 8 * i and so puts the number together
  // again.
  v.data = Dword(0x12345678);
  EXPECT_EQ(v.dword(), 0x12345678u);
  v.data = std::string("\x01", 1);
  EXPECT_EQ(v.dword(), 1u);  // short data: the bytes there are
}

TEST_F(RegistryTest, GarbageNeverCrashes) {
  // After a line that ends in a backslash the reader expects more bytes. When a section or another
  // value comes instead, that line still has to be read for itself, and the unfinished value is
  // dropped whole: "d" is not kept as the single byte 02.
  WriteFile(
      "REGEDIT4\n[\n]\n[]\n[HKEY_LOCAL_MACHINE\n[\\\\]\n\"\n@\n@=\n=\n\"a\"=hex(\n\"b\"=hex(zz):00\n"
      "\"c\"=hex:01,\\\n[HKEY_LOCAL_MACHINE\\Key]\n\"d\"=hex:02,\\\n\"e\"=hex:03\n\"f\"=hex:04,\\");
  // "c", "d" and "f" end in a continuation that does not come; the section and "e" are read.
  const std::vector<Expected> want = {{"e", REG_BINARY, std::string("\3", 1)}};
  EXPECT_EQ(Values(Hive::kLocalMachine, "Key"), want);
}

}  // namespace
}  // namespace orv::platform
