// The file store's own cases: the bytes it writes, and what a writer that died
// mid-commit leaves behind.
#include "landesk/recordmgr/log_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "landesk/recordmgr/keyed_file.h"
#include "landesk/recordmgr/log_format.h"
#include "landesk/recordmgr/test_util.h"
#include "platform/env.h"
#include "platform/shared_file.h"

namespace orv::recordmgr {
namespace {

// Records of 6 bytes: uint16 id (key 0, unique), text[4] (key 2, duplicates).
constexpr uint32_t kLength = 6;

std::vector<KeyDef> Keys() {
  return {KeyDef{0, {KeySegment::Unsigned(0, 2)}, false}, KeyDef{2, {KeySegment::Text(2, 4)}, true}};
}

std::string Rec(uint16_t id, const std::string& text) {
  std::string r(kLength, '\0');
  r[0] = static_cast<char>(id & 0xff);
  r[1] = static_cast<char>(id >> 8);
  r.replace(2, text.size(), text);
  return r;
}

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

std::string ReadAll(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(platform::Env::Current()->ReadFileToString(path, &bytes).ok());
  return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::unique_ptr<platform::SharedFile> f;
  ASSERT_TRUE(platform::SharedFile::Open(path, platform::SharedFile::Mode::kReadWrite, &f).ok());
  ASSERT_TRUE(f->Truncate(0).ok());
  ASSERT_TRUE(f->WriteAt(0, bytes).ok());
}

std::vector<uint16_t> IdsByText(KeyedFile* f) {
  std::vector<uint16_t> ids;
  KeyedFile::Position pos;
  std::string r;
  Status s = f->GetFirst(2, &pos, &r);
  while (s.ok()) {
    ids.push_back(static_cast<uint16_t>(static_cast<uint8_t>(r[0]) | static_cast<uint8_t>(r[1]) << 8));
    s = f->GetNext(&pos, &r);
  }
  EXPECT_EQ(s.code(), Status::kNotFound);
  return ids;
}

class LogStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    path_ = dir_.File("t.dat");
    ASSERT_TRUE(KeyedFile::Create(path_, kLength, Keys(), KeyedFile::Store::kLog, &file_).ok());
  }
  testing::TempDir dir_;
  std::string path_;
  std::unique_ptr<KeyedFile> file_;
};

// The header (with its segments and checksum), one single insert and one
// transaction of two records, field by field.
TEST_F(LogStoreTest, FileLayout) {
  ASSERT_TRUE(file_->Insert(Rec(0x0102, "ab")).ok());
  ASSERT_TRUE(file_->Begin().ok());
  ASSERT_TRUE(file_->Insert(Rec(7, "abcd")).ok());
  ASSERT_TRUE(file_->Insert(Rec(3, "")).ok());
  ASSERT_TRUE(file_->Commit().ok());

  const std::string header =
      std::string("ORVKEYED") +
      Bytes({0x01, 0x00,                // version 1
             0x02, 0x00,                // two segments
             0x06, 0x00, 0x00, 0x00,    // record length 6
             0x00, 0x00, 0x00, 0x00,    // key 0: unsigned, no duplicates, reserved
             0x00, 0x00, 0x02, 0x00,    //   offset 0, length 2
             0x02, 0x01, 0x01, 0x00,    // key 2: text, duplicates, reserved
             0x02, 0x00, 0x04, 0x00});  //   offset 2, length 4
  const std::string first = std::string("ORVC") + Bytes({0x01, 0x00, 0x00, 0x00});  // one record
  const std::string firstRecords = Bytes({0x02, 0x01, 'a', 'b', 0x00, 0x00});
  const std::string second = std::string("ORVC") + Bytes({0x02, 0x00, 0x00, 0x00});  // two records
  const std::string secondRecords = Bytes({0x07, 0x00, 'a', 'b', 'c', 'd', 0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
  auto crc = [](const std::string& s) {
    const uint32_t c = logformat::Crc32(s);
    return Bytes({int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff), int(c >> 24)});
  };
  const std::string expected = header + crc(header) + first + crc(first + firstRecords) + firstRecords + second +
                               crc(second + secondRecords) + secondRecords;
  EXPECT_EQ(ReadAll(path_), expected);
  // The checksum is the common CRC-32: "123456789" gives CBF43926.
  EXPECT_EQ(logformat::Crc32("123456789"), 0xCBF43926u);
}

// What a writer that died mid-commit can leave after the last whole commit.
TEST_F(LogStoreTest, ATornTailIsNeitherReadNorBuiltOn) {
  ASSERT_TRUE(file_->Insert(Rec(1, "a")).ok());
  const std::string good = ReadAll(path_);
  const std::string next = logformat::EncodeCommit(Rec(2, "b") + Rec(3, "c"), kLength);
  std::string badSum = next;
  badSum[next.size() - 1] ^= 0x40;
  struct Case {
    const char* what;
    std::string tail;
  } cases[] = {
      {"a commit's first bytes", next.substr(0, 7)},
      {"a commit without its last record", next.substr(0, next.size() - kLength)},
      {"a commit one byte short", next.substr(0, next.size() - 1)},
      {"a commit whose checksum fails", badSum},
      {"a commit of no records", logformat::EncodeCommit("", kLength)},
      {"bytes that are no commit", std::string(40, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file_.reset();
    WriteAll(path_, good + c.tail);
    std::unique_ptr<KeyedFile> reader, writer;
    ASSERT_TRUE(KeyedFile::Open(path_, &reader).ok());
    int64_t n = 0;
    ASSERT_TRUE(reader->Count(&n).ok());
    EXPECT_EQ(n, 1);
    // The next writer cuts the tail off and commits after the last whole commit.
    ASSERT_TRUE(KeyedFile::Open(path_, &writer).ok());
    ASSERT_TRUE(writer->Insert(Rec(4, "d")).ok());
    EXPECT_EQ(ReadAll(path_), good + logformat::EncodeCommit(Rec(4, "d"), kLength));
    ASSERT_TRUE(reader->Count(&n).ok());
    EXPECT_EQ(n, 2);
    EXPECT_EQ(IdsByText(reader.get()), (std::vector<uint16_t>{1, 4}));
    file_ = std::move(writer);
  }
}

// A header that is not whole and intact is not a keyed file.
TEST_F(LogStoreTest, ADamagedHeaderIsNotAKeyedFile) {
  const std::string good = ReadAll(path_);
  file_.reset();
  const size_t headerSize = logformat::kHeaderFixedSize + 2 * logformat::kSegmentSize + 4;
  ASSERT_EQ(good.size(), headerSize);
  struct Case {
    const char* what;
    size_t at;  // the byte changed (or where the file is cut, when cut)
    bool cut;
  } cases[] = {
      {"cut in the segments", 20, true},
      {"cut before the checksum's end", headerSize - 1, true},
      {"another version", 8, false},
      {"no segments", 10, false},
      {"a segment's type", 17, false},
      {"the checksum", headerSize - 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    if (c.cut) {
      bad.resize(c.at);
    } else {
      bad[c.at] = static_cast<char>(bad[c.at] ^ 0x05);
    }
    WriteAll(path_, bad);
    std::unique_ptr<KeyedFile> f;
    EXPECT_EQ(KeyedFile::Open(path_, &f).code(), Status::kInvalidArgument);
  }
  // A header whose checksum holds but whose key lies outside the record.
  std::vector<KeyDef> outside = {KeyDef{0, {KeySegment::Unsigned(5, 2)}, false}};
  WriteAll(path_, logformat::EncodeHeader(kLength, outside));
  std::unique_ptr<KeyedFile> f;
  EXPECT_EQ(KeyedFile::Open(path_, &f).code(), Status::kInvalidArgument);
}

// Many records in one transaction go through the index's merges: the order
// stays (key, insertion number) across them, also after a rollback.
TEST_F(LogStoreTest, LargeTransactionsKeepTheOrder) {
  ASSERT_TRUE(file_->Begin().ok());
  constexpr uint16_t kCount = 20000;
  for (uint16_t i = 1; i <= kCount; ++i) {
    std::string text(1, static_cast<char>('a' + (i * 7919u) % 26));
    ASSERT_TRUE(file_->Insert(Rec(i, text)).ok());
  }
  ASSERT_TRUE(file_->Commit().ok());
  ASSERT_TRUE(file_->Begin().ok());
  for (uint16_t i = kCount + 1; i <= kCount + 5000; ++i) ASSERT_TRUE(file_->Insert(Rec(i, "a")).ok());
  ASSERT_TRUE(file_->Rollback().ok());
  std::unique_ptr<KeyedFile> reopened;
  ASSERT_TRUE(KeyedFile::Open(path_, &reopened).ok());
  for (KeyedFile* f : {file_.get(), reopened.get()}) {
    std::vector<uint16_t> ids = IdsByText(f);
    ASSERT_EQ(ids.size(), kCount);
    for (size_t i = 1; i < ids.size(); ++i) {
      const char a = static_cast<char>('a' + (ids[i - 1] * 7919u) % 26), b = static_cast<char>('a' + (ids[i] * 7919u) % 26);
      ASSERT_TRUE(a < b || (a == b && ids[i - 1] < ids[i])) << i;
    }
  }
}

}  // namespace
}  // namespace orv::recordmgr
