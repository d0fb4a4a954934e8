// The record manager library as its callers see it: wbtrv32 loaded by the
// platform loader, BTRCALL found as ordinal 1.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "landesk/recordmgr/btrieve.h"
#include "landesk/recordmgr/inventory_files.h"
#include "landesk/recordmgr/test_util.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "protocol/le.h"

namespace orv::recordmgr {
namespace {

using Block = std::array<uint8_t, kPositionBlockSize>;

uint32_t U32At(const uint8_t* p) {
  uint32_t v = 0;
  protocol::ByteView(p, 4).U32(0, &v);
  return v;
}

// The library is loaded once for the suite, while each test gets its own directory with freshly
// written inventory files. The tests rely on the exact records and on the order in which SetUp
// adds them: equal keys come back in insertion order.
class RecordManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(platform::LoadLibrary(ORV_RECORDMGR_WBTRV32, &module_).ok());
    btrcall_ = reinterpret_cast<BtrCallFn>(platform::GetProcAddress(module_, kBtrCallOrdinal));
  }
  static void TearDownTestSuite() { platform::FreeLibrary(module_); }

  void SetUp() override {
    ASSERT_NE(btrcall_, nullptr);
    ASSERT_FALSE(dir_.path().empty());
    std::unique_ptr<InventoryStore> store;
    ASSERT_TRUE(InventoryStore::Create(dir_.path(), &store).ok());
    // OpenStatuses looks this type up again by its number, 42.
    ASSERT_TRUE(store->DeclareType(42, 9, "Lotus Notes").ok());
    // Machine 3 holds the text "10.1.0.7" as a server name before machine 7 has it as its address.
    ASSERT_TRUE(store->AddAddress(3, "10.0.0.3").ok());
    // Shares its text with machine 7's address below but is inserted first, so a search by
    // description must reach this one first.
    ASSERT_TRUE(store->AddItem(3, "LAN - Server Connection 1", "10.1.0.7").ok());
    ASSERT_TRUE(store->AddItem(3, "Full Name", "Ann Lee").ok());
    ASSERT_TRUE(store->AddAddress(7, "10.1.0.7").ok());
    ASSERT_TRUE(store->AddItem(7, "Full Name", "Jane Roe").ok());
    ASSERT_TRUE(store->AddItem(7, "Lotus Notes", "4.5").ok());
    ASSERT_TRUE(store->AddAttribute(7, 3, "12").ok());
    // Added after machine 7 on purpose: a walk by machine number must still give 5 before 7, which
    // insertion order would not.
    ASSERT_TRUE(store->AddAddress(5, "10.0.0.5").ok());
    // The store chose these two type numbers, so the tests ask for them instead of fixing them.
    ASSERT_TRUE(store->TypeIdFor("Full Name", 0, &fullName_).ok());
    ASSERT_TRUE(store->TypeIdFor("LAN - Server Connection 1", 0, &server_).ok());
  }
  // The library stays loaded between tests, so files left open are closed here, before dir_ goes
  // away. The zeroed block is accepted because B_STOP does not look at it.
  void TearDown() override {
    uint32_t len = 0;
    Block pb{};
    EXPECT_EQ(Call(B_STOP, pb.data(), nullptr, &len, nullptr, 0), kStatusOk);
  }

  // Takes the key number before the key length, the reverse of BTRCALL, so that the length can
  // default to 255, the largest value a uint8_t holds.
  uint16_t Call(uint16_t op, uint8_t* pb, void* data, uint32_t* len, void* key, int8_t keyNumber,
                uint8_t keyLength = 255) {
    return btrcall_(op, pb, data, len, key, keyLength, keyNumber);
  }
  // B_OPEN takes the path in the key buffer. path.data() ends in a NUL, which must fall within the
  // default 255 bytes for the name to be accepted.
  uint16_t Open(Block* pb, const std::string& name) {
    std::string path = dir_.File(name);
    uint32_t len = 0;
    char data[1];
    return Call(B_OPEN, pb->data(), data, &len, path.data(), 0);
  }

  static platform::ModuleHandle module_;
  static BtrCallFn btrcall_;
  testing::TempDir dir_;
  uint32_t fullName_ = 0, server_ = 0;
};

platform::ModuleHandle RecordManagerTest::module_ = nullptr;
BtrCallFn RecordManagerTest::btrcall_ = nullptr;

TEST_F(RecordManagerTest, VersionAndExports) {
  // The export must be the same function whether it is found by ordinal or by name.
  EXPECT_EQ(reinterpret_cast<void*>(btrcall_), platform::GetProcAddress(module_, "BTRCALL"));
  uint8_t data[255] = {};
  uint32_t len = sizeof data;
  uint8_t key[255];
  Block pb{};
  ASSERT_EQ(Call(B_VERSION, pb.data(), data, &len, key, 0), kStatusOk);
  EXPECT_EQ(len, 5u);
  // Major and minor are two little-endian 16-bit numbers, so the bytes 6, 0, 15, 0 read as 6 and
  // 15; the revision letter is the fifth byte.
  EXPECT_EQ(data[0] | data[1] << 8, 6);
  EXPECT_EQ(data[2] | data[3] << 8, 15);
  EXPECT_EQ(data[4], 'N');
  // One byte less than the five that the answer needs.
  len = 4;
  EXPECT_EQ(Call(B_VERSION, pb.data(), data, &len, key, 0), kStatusDataBufferTooShort);
  EXPECT_EQ(Call(99, pb.data(), data, &len, key, 0), kStatusInvalidOperation);
}

TEST_F(RecordManagerTest, OpenStatuses) {
  Block pb{};
  EXPECT_EQ(Open(&pb, "NOSUCH.DAT"), kStatusFileNotFound);
  EXPECT_EQ(Open(&pb, ""), kStatusFileNotFound);  // the directory itself
  // A path without a NUL inside the key length.
  std::string path = dir_.File(kTypesFileName);
  uint32_t len = 0;
  EXPECT_EQ(Call(B_OPEN, pb.data(), nullptr, &len, path.data(), 0, static_cast<uint8_t>(path.size())),
            kStatusInvalidFileName);
  // A Windows path (on POSIX, drive Z: is the host's root).
  std::string windows = platform::ToWindowsPath(dir_.File(kTypesFileName));
  // Makes sure the path really is in Windows form, or the open below would prove nothing about the
  // conversion.
  ASSERT_NE(windows.find('\\'), std::string::npos) << windows;
  ASSERT_EQ(Call(B_OPEN, pb.data(), nullptr, &len, windows.data(), 0), kStatusOk);
  uint8_t data[48];
  len = sizeof data;
  // Number 42 as a little-endian 32-bit key.
  uint8_t key[4] = {42, 0, 0, 0};
  ASSERT_EQ(Call(B_GET_EQUAL, pb.data(), data, &len, key, 0), kStatusOk);
  EXPECT_STREQ(reinterpret_cast<char*>(data + 8), "Lotus Notes");
}

TEST_F(RecordManagerTest, GetEqualReturnsRecordLengthAndKey) {
  Block machines{}, values{};
  ASSERT_EQ(Open(&machines, kMachinesFileName), kStatusOk);
  ASSERT_EQ(Open(&values, kValuesFileName), kStatusOk);
  uint8_t data[255];
  uint32_t len = sizeof data;
  uint8_t key[255];
  // Key 5 has two parts: the machine number in bytes 0 to 3 and the component type in bytes 4 to
  // 7.
  protocol::MutableByteView(key, 8).PutU32(0, 7);
  protocol::MutableByteView(key, 8).PutU32(4, fullName_);
  ASSERT_EQ(Call(B_GET_EQUAL, machines.data(), data, &len, key, 5), kStatusOk);
  EXPECT_EQ(len, kMachineRecordLength);
  EXPECT_EQ(U32At(data), 7u);
  EXPECT_EQ(U32At(data + 8), fullName_);
  EXPECT_EQ(U32At(key), 7u);
  EXPECT_EQ(U32At(key + 4), fullName_);

  uint8_t value[kValueRecordLength];
  len = sizeof value;
  // Joins the two files: bytes 4 to 7 of the machine record are the number under which the values
  // file keeps the text, its key 0.
  std::memcpy(key, data + 4, 4);  // componentID
  ASSERT_EQ(Call(B_GET_EQUAL, values.data(), value, &len, key, 0), kStatusOk);
  EXPECT_EQ(len, kValueRecordLength);
  EXPECT_STREQ(reinterpret_cast<char*>(value + 8), "Jane Roe");

  // Bytes 0 to 3 of the key now hold the component number copied above, and no record has type
  // 9999, so the pair matches nothing.
  protocol::MutableByteView(key, 8).PutU32(4, 9999);
  len = sizeof data;
  EXPECT_EQ(Call(B_GET_EQUAL, machines.data(), data, &len, key, 5), kStatusKeyNotFound);
}

TEST_F(RecordManagerTest, GetGreaterMovesOnByTheKeyLeftInTheBuffer) {
  Block pb{};
  ASSERT_EQ(Open(&pb, kMachinesFileName), kStatusOk);
  // Starts below the lowest machine number. Each success overwrites the key with the machine it
  // found, so the searches run from 0 to 3, 5 and 7, and the one after 7 finds nothing.
  uint8_t key[4] = {0, 0, 0, 0};
  std::vector<std::pair<uint32_t, uint32_t>> reached;  // machine, componentType of the first record
  uint8_t data[kMachineRecordLength];
  uint32_t len = sizeof data;
  uint16_t status;
  while ((status = Call(B_GET_GREATER, pb.data(), data, &len, key, 0)) == kStatusOk) {
    EXPECT_EQ(U32At(key), U32At(data));
    reached.emplace_back(U32At(data), U32At(data + 8));
    // Each successful call replaces the length with the record's size, so the full capacity is put
    // back before the next.
    len = sizeof data;
  }
  EXPECT_EQ(status, kStatusEndOfFile);
  // Each machine's first record in insertion order: its address.
  EXPECT_EQ(reached, (std::vector<std::pair<uint32_t, uint32_t>>{{3, kAddressTypeId}, {5, kAddressTypeId},
                                                                 {7, kAddressTypeId}}));
}

TEST_F(RecordManagerTest, GetNextWalksEqualDescriptionsInInsertionOrder) {
  Block pb{};
  ASSERT_EQ(Open(&pb, kValuesFileName), kStatusOk);
  uint8_t key[kValueDescriptionSize];
  std::memset(key, 0x5a, sizeof key);  // what follows the NUL must not count
  // Nine bytes: the eight characters and their NUL.
  std::memcpy(key, "10.1.0.7", 9);
  uint8_t data[kValueRecordLength];
  uint32_t len = sizeof data;
  ASSERT_EQ(Call(B_GET_EQUAL, pb.data(), data, &len, key, 2), kStatusOk);
  // Machine 3's server name comes first, being the older of the two records with this text; the
  // next call must give machine 7's address.
  EXPECT_EQ(U32At(data + 4), server_);
  len = sizeof data;
  ASSERT_EQ(Call(B_GET_NEXT, pb.data(), data, &len, key, 2), kStatusOk);
  EXPECT_EQ(U32At(data + 4), kAddressTypeId);
  EXPECT_STREQ(reinterpret_cast<char*>(key), "10.1.0.7");
  // Then the descriptions that sort after it, up to the end.
  std::vector<std::string> rest;
  uint16_t status;
  // The comma expression resets the length before each call, including the one that ends the loop.
  while (len = sizeof data, (status = Call(B_GET_NEXT, pb.data(), data, &len, key, 2)) == kStatusOk) {
    rest.emplace_back(reinterpret_cast<char*>(data + 8));
    EXPECT_EQ(rest.back(), reinterpret_cast<char*>(key));
  }
  EXPECT_EQ(status, kStatusEndOfFile);
  EXPECT_EQ(rest, (std::vector<std::string>{"12", "4.5", "Ann Lee", "Jane Roe"}));
}

TEST_F(RecordManagerTest, ShortDataBufferChangesNothing) {
  Block pb{};
  ASSERT_EQ(Open(&pb, kMachinesFileName), kStatusOk);
  uint8_t key[4] = {0, 0, 0, 0};
  uint8_t data[kMachineRecordLength];
  uint32_t len = sizeof data;
  ASSERT_EQ(Call(B_GET_GREATER, pb.data(), data, &len, key, 0), kStatusOk);  // machine 3, first record
  uint8_t before[kMachineRecordLength];
  std::memcpy(before, data, sizeof data);
  // One byte too small for any machine record, so the search for machine 5 finds its record but
  // cannot deliver it.
  len = kMachineRecordLength - 1;
  uint8_t untouched[4] = {5, 0, 0, 0};
  std::memcpy(key, untouched, 4);
  EXPECT_EQ(Call(B_GET_EQUAL, pb.data(), data, &len, key, 0), kStatusDataBufferTooShort);
  EXPECT_EQ(len, kMachineRecordLength - 1);
  EXPECT_EQ(std::memcmp(key, untouched, 4), 0);
  EXPECT_EQ(std::memcmp(data, before, sizeof data), 0);
  // The position is still machine 3's first record.
  len = sizeof data;
  ASSERT_EQ(Call(B_GET_NEXT, pb.data(), data, &len, key, 0), kStatusOk);
  // Going on from machine 3's address gives its second record, the server connection. Had the
  // failed call moved the position to machine 5, the next record could not belong to machine 3.
  EXPECT_EQ(U32At(data), 3u);
  EXPECT_EQ(U32At(data + 8), server_);
  uint32_t* noLength = nullptr;
  EXPECT_EQ(Call(B_GET_NEXT, pb.data(), data, noLength, key, 0), kStatusDataBufferTooShort);
}

TEST_F(RecordManagerTest, BlocksThatNameNoOpenFile) {
  uint8_t data[255];
  uint8_t key[255] = {};
  uint32_t len = sizeof data;
  Block zero{};
  EXPECT_EQ(Call(B_GET_EQUAL, zero.data(), data, &len, key, 0), kStatusFileNotOpen);
  EXPECT_EQ(Call(B_CLOSE, zero.data(), data, &len, key, 0), kStatusFileNotOpen);
  // Filled with a byte that does not match the mark, so the block is refused before its handle is
  // looked up.
  Block junk;
  junk.fill(0xa5);
  EXPECT_EQ(Call(B_GET_NEXT, junk.data(), data, &len, key, 0), kStatusFileNotOpen);
  EXPECT_EQ(Call(B_GET_EQUAL, nullptr, data, &len, key, 0), kStatusFileNotOpen);

  Block pb{};
  ASSERT_EQ(Open(&pb, kTypesFileName), kStatusOk);
  // Keeps the mark and handle that closing wipes from pb. The copy still looks valid, so it must
  // be refused because its handle has left the table.
  Block copy = pb;
  ASSERT_EQ(Call(B_CLOSE, pb.data(), data, &len, key, 0), kStatusOk);
  EXPECT_EQ(Call(B_CLOSE, pb.data(), data, &len, key, 0), kStatusFileNotOpen);
  EXPECT_EQ(Call(B_GET_GREATER, copy.data(), data, &len, key, 0), kStatusFileNotOpen);

  Block a{}, b{};
  ASSERT_EQ(Open(&a, kTypesFileName), kStatusOk);
  ASSERT_EQ(Open(&b, kValuesFileName), kStatusOk);
  // The block passed here names no file, yet the stop must close both a and b.
  ASSERT_EQ(Call(B_STOP, zero.data(), data, &len, key, 0), kStatusOk);
  EXPECT_EQ(Call(B_GET_GREATER, a.data(), data, &len, key, 0), kStatusFileNotOpen);
  EXPECT_EQ(Call(B_GET_GREATER, b.data(), data, &len, key, 0), kStatusFileNotOpen);
  // Opening again after a stop works.
  ASSERT_EQ(Open(&a, kTypesFileName), kStatusOk);
  len = sizeof data;
  // The lowest key value, so B_GET_GREATER should land on the first type in the file.
  std::memset(key, 0, 4);
  EXPECT_EQ(Call(B_GET_GREATER, a.data(), data, &len, key, 0), kStatusOk);
}

TEST_F(RecordManagerTest, KeyNumberAndPositionErrors) {
  Block pb{};
  ASSERT_EQ(Open(&pb, kMachinesFileName), kStatusOk);
  uint8_t data[255];
  uint8_t key[255] = {};
  uint32_t len = sizeof data;
  EXPECT_EQ(Call(B_GET_EQUAL, pb.data(), data, &len, key, 3), kStatusInvalidKeyNumber);
  EXPECT_EQ(Call(B_GET_EQUAL, pb.data(), data, &len, key, -1), kStatusInvalidKeyNumber);
  // The file is open but no record has been read yet, so there is no position to go on from.
  EXPECT_EQ(Call(B_GET_NEXT, pb.data(), data, &len, key, 0), kStatusInvalidPositioning);
  ASSERT_EQ(Call(B_GET_GREATER, pb.data(), data, &len, key, 0), kStatusOk);
  len = sizeof data;
  // The position was set through key 0, and going on by key 1 is refused.
  EXPECT_EQ(Call(B_GET_NEXT, pb.data(), data, &len, key, 1), kStatusDifferentKeyNumber);
  // Key 1 needs more than these 7 bytes. The length is checked before the search, so the answer is
  // not a missing key.
  EXPECT_EQ(Call(B_GET_EQUAL, pb.data(), data, &len, key, 1, 7), kStatusKeyBufferTooShort);
  EXPECT_EQ(Call(B_GET_EQUAL, pb.data(), data, &len, nullptr, 1), kStatusKeyBufferTooShort);
}

// A description that fills its key buffer without a NUL is read no further than
// the buffer and matches nothing.
TEST_F(RecordManagerTest, OverlongTextKeysAreNotFoundAndNotOverread) {
  struct Case {
    const char* file;
    int8_t keyNumber;
    uint32_t size;
    uint32_t recordLength;
  };
  // Both keys are texts of a fixed size, one from the types file and one from the values file. The
  // sizes must fit in a uint8_t, since they are passed as the key length.
  for (const Case& c : {Case{kTypesFileName, 1, kTypeDescriptionSize, kTypeRecordLength},
                        Case{kValuesFileName, 2, kValueDescriptionSize, kValueRecordLength}}) {
    Block pb{};
    ASSERT_EQ(Open(&pb, c.file), kStatusOk);
    auto key = std::make_unique<uint8_t[]>(c.size);  // exactly the key's size: ASan sees any overread
    std::memset(key.get(), 'A', c.size);
    std::vector<uint8_t> data(c.recordLength);
    uint32_t len = c.recordLength;
    // The key length is just enough, so the call gets as far as the search, which must stop at the
    // buffer's end without finding a NUL.
    EXPECT_EQ(Call(B_GET_EQUAL, pb.data(), data.data(), &len, key.get(), c.keyNumber, static_cast<uint8_t>(c.size)),
              kStatusKeyNotFound)
        << c.file;
    EXPECT_EQ(Call(B_GET_EQUAL, pb.data(), data.data(), &len, key.get(), c.keyNumber,
                   static_cast<uint8_t>(c.size - 1)),
              kStatusKeyBufferTooShort);
    // The same buffer holding a known text with bytes left after its NUL.
    const char* text = c.keyNumber == 1 ? "Full Name" : "Jane Roe";
    // Copies the NUL as well; the rest of the buffer is still filled with 'A', which must not
    // count as part of the key.
    std::memcpy(key.get(), text, std::strlen(text) + 1);
    // The length needs no reset here, since the two failed calls left it at the record length.
    ASSERT_EQ(Call(B_GET_EQUAL, pb.data(), data.data(), &len, key.get(), c.keyNumber, static_cast<uint8_t>(c.size)),
              kStatusOk);
    EXPECT_STREQ(reinterpret_cast<char*>(data.data() + 8), text);
  }
}

}  // namespace
}  // namespace orv::recordmgr
