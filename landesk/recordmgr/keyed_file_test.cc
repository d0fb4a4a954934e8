/*
 * Runs one set of tests against each store the build has, so that both must give the same answers.
 * Rec builds the 16-byte records, and the key helpers cut their bytes out of such records, so key
 * buffers and record fields share one layout. Each test starts with a new file, t.dat, made by the
 * fixture with the keys of Keys(); WalkGreater then reads back the order of a key as a list of
 * ids. A separate test at the end covers the choice of store in Create and Open.
 */
#include "landesk/recordmgr/keyed_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "landesk/recordmgr/test_util.h"
#include "platform/env.h"
#include "platform/shared_file.h"

namespace orv::recordmgr {
namespace {

// Records of 16 bytes: uint32 id, uint16 group, uint8 tag, pad, text[8].
constexpr uint32_t kLength = 16;

// Numbers are written low byte first, as unsigned segments expect. `fill` sets the bytes after the
// text's NUL: "abc" with fill 7f gives 61 62 63 00 7f 7f 7f 7f. A text of 8 or more characters
// takes the whole field and gets no NUL.
std::string Rec(uint32_t id, uint16_t group, uint8_t tag, const std::string& text, char fill = '\0') {
  std::string r(kLength, '\0');
  for (int i = 0; i < 4; ++i) r[i] = static_cast<char>((id >> (8 * i)) & 0xff);
  r[4] = static_cast<char>(group & 0xff);
  r[5] = static_cast<char>(group >> 8);
  r[6] = static_cast<char>(tag);
  std::memset(&r[8], fill, 8);
  std::memcpy(&r[8], text.data(), std::min<size_t>(text.size(), 8));
  if (text.size() < 8) r[8 + text.size()] = '\0';
  return r;
}

std::string U32(uint32_t v) { return Rec(v, 0, 0, "").substr(0, 4); }
std::string U16(uint16_t v) { return Rec(0, v, 0, "").substr(4, 2); }
std::string Text(const std::string& t, char fill = '\0') { return Rec(0, 0, 0, t, fill).substr(8, 8); }
// Reads the low two bytes only, so it suits ids up to 65535; 65536 would come back as 0.
uint32_t IdOf(const std::string& r) { return static_cast<uint8_t>(r[0]) | static_cast<uint8_t>(r[1]) << 8; }
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Starts at -1, which no real count can be, so that a failed Count does not pass for an empty
// file.
int64_t CountOfFile(KeyedFile* f) {
  int64_t n = -1;
  EXPECT_TRUE(f->Count(&n).ok());
  return n;
}

// Number 2 is left out on purpose for the tests of an undefined key. Key 0 is the only unique one,
// so a refused duplicate points to the id. Key 4 puts text after a number, to cover mixed
// segments.
std::vector<KeyDef> Keys() {
  return {KeyDef{0, {KeySegment::Unsigned(0, 4)}, false},
          KeyDef{1, {KeySegment::Unsigned(4, 2), KeySegment::Unsigned(6, 1)}, true},
          KeyDef{3, {KeySegment::Text(8, 8)}, true},
          KeyDef{4, {KeySegment::Unsigned(4, 2), KeySegment::Text(8, 8)}, true}};
}

// Every store the build has: the suite below runs against each.
std::vector<KeyedFile::Store> Stores() {
  std::vector<KeyedFile::Store> stores;
  for (KeyedFile::Store s : {KeyedFile::Store::kSqlite, KeyedFile::Store::kLog}) {
    if (KeyedFile::HasStore(s)) stores.push_back(s);
  }
  return stores;
}

// Becomes the end of each test's name, so a failure shows which store it came from.
std::string StoreName(const ::testing::TestParamInfo<KeyedFile::Store>& info) {
  return info.param == KeyedFile::Store::kSqlite ? "Sqlite" : "Log";
}

class KeyedFileTest : public ::testing::TestWithParam<KeyedFile::Store> {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use file_
    // without checking it.
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(KeyedFile::Create(dir_.File("t.dat"), kLength, Keys(), GetParam(), &file_).ok());
    ASSERT_EQ(file_->store(), GetParam());
  }
  // Another KeyedFile on the same file, as another thread or process has it.
  std::unique_ptr<KeyedFile> OpenAgain() {
    std::unique_ptr<KeyedFile> f;
    EXPECT_TRUE(KeyedFile::Open(dir_.File("t.dat"), &f).ok());
    return f;
  }

  // The ids of the records reached by Get Greater from `from` and then Get Next.
  std::vector<uint32_t> WalkGreater(int key, const std::string& from) {
    std::vector<uint32_t> ids;
    KeyedFile::Position pos;
    std::string r;
    Status s = file_->GetGreater(key, B(from), from.size(), &pos, &r);
    // The loop stops at any status that is not Ok. The check after it tells the normal end,
    // NotFound, from a lookup that failed midway.
    while (s.ok()) {
      ids.push_back(IdOf(r));
      s = file_->GetNext(&pos, &r);
    }
    EXPECT_EQ(s.code(), Status::kNotFound);
    return ids;
  }

  // Declared before file_ and so destroyed after it: the file is closed before the directory
  // object goes.
  testing::TempDir dir_;
  std::unique_ptr<KeyedFile> file_;
};

TEST_P(KeyedFileTest, CreateThenOpenKeepsTheDefinitionAndRecords) {
  ASSERT_TRUE(file_->Insert(Rec(1, 2, 3, "abc")).ok());
  // Closes the only handle, so what follows can come only from the file itself.
  file_.reset();
  std::unique_ptr<KeyedFile> f;
  ASSERT_TRUE(KeyedFile::Open(dir_.File("t.dat"), &f).ok());
  EXPECT_EQ(f->store(), GetParam());
  EXPECT_EQ(f->record_length(), kLength);
  ASSERT_EQ(f->keys().size(), 4u);
  ASSERT_NE(f->key(4), nullptr);
  EXPECT_EQ(f->key(4)->segments.size(), 2u);
  EXPECT_EQ(f->key(4)->segments[1].type, KeySegment::Type::kText);
  EXPECT_FALSE(f->key(0)->duplicates);
  EXPECT_EQ(f->key(2), nullptr);
  int64_t n = 0;
  ASSERT_TRUE(f->Count(&n).ok());
  EXPECT_EQ(n, 1);
}

TEST_P(KeyedFileTest, OpenAndCreateFailures) {
  std::unique_ptr<KeyedFile> f;
  EXPECT_EQ(KeyedFile::Open(dir_.File("missing.dat"), &f).code(), Status::kNotFound);
  // A directory is reported like a missing file.
  EXPECT_EQ(KeyedFile::Open(dir_.path(), &f).code(), Status::kNotFound);
  std::ofstream(dir_.File("junk.dat")) << "not a database at all, just some text";
  EXPECT_EQ(KeyedFile::Open(dir_.File("junk.dat"), &f).code(), Status::kInvalidArgument);
  // Leaves a file of zero bytes, which has no magic of either store.
  std::ofstream(dir_.File("empty.dat")).flush();
  EXPECT_EQ(KeyedFile::Open(dir_.File("empty.dat"), &f).code(), Status::kInvalidArgument);
  // SetUp has already made t.dat, so the path is taken.
  EXPECT_EQ(KeyedFile::Create(dir_.File("t.dat"), kLength, Keys(), GetParam(), &f).code(), Status::kInvalidArgument);
  // Offset 14 plus 4 bytes ends at 18, past the 16-byte record.
  EXPECT_FALSE(KeyedFile::Create(dir_.File("b.dat"), kLength, {KeyDef{0, {KeySegment::Unsigned(14, 4)}}}, GetParam(),
                                 &f).ok());
  // The segment lies inside the record, but 3 is not a length an unsigned segment may have.
  EXPECT_FALSE(KeyedFile::Create(dir_.File("c.dat"), kLength, {KeyDef{0, {KeySegment::Unsigned(0, 3)}}}, GetParam(),
                                 &f).ok());
  // The definition was refused before any store was called, so no file was left behind.
  EXPECT_FALSE(platform::Env::Current()->FileExists(dir_.File("b.dat")));
}

TEST_P(KeyedFileTest, InsertChecksLengthAndUniqueKeys) {
  EXPECT_EQ(file_->Insert(std::string(15, 'x')).code(), Status::kInvalidArgument);
  ASSERT_TRUE(file_->Insert(Rec(1, 0, 0, "a")).ok());
  // Group, tag and text all differ from the first record; only the id repeats, so it must be key 0
  // that refuses.
  EXPECT_EQ(file_->Insert(Rec(1, 5, 5, "b")).code(), Status::kInvalidArgument);
  ASSERT_TRUE(file_->Insert(Rec(2, 0, 0, "a")).ok());  // key 1 and 3 allow duplicates
}

TEST_P(KeyedFileTest, UnsignedSegmentsCompareNumerically) {
  // Little-endian bytes would put 256 (00 01) before 2 (02 00).
  for (uint32_t id : {256u, 2u, 0x01000000u, 65536u, 1u}) ASSERT_TRUE(file_->Insert(Rec(id, 0, 0, "")).ok());
  EXPECT_EQ(WalkGreater(0, U32(0)).size(), 5u);
  std::vector<uint32_t> ids;
  KeyedFile::Position pos;
  std::string r;
  Status s = file_->GetGreater(0, B(U32(0)), 4, &pos, &r);
  while (s.ok()) {
    // Takes all four bytes, as IdOf would give 0 for both 65536 and 0x01000000.
    uint32_t v;
    std::memcpy(&v, r.data(), 4);
    ids.push_back(v);
    s = file_->GetNext(&pos, &r);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 256, 65536, 0x01000000u}));
}

TEST_P(KeyedFileTest, EqualGreaterNextWalkDuplicatesInInsertionOrder) {
  // key 1 = (group, tag): ids 10, 11, 12 share (7, 1), inserted in that order between others.
  ASSERT_TRUE(file_->Insert(Rec(11, 7, 1, "")).ok());
  ASSERT_TRUE(file_->Insert(Rec(20, 7, 2, "")).ok());
  ASSERT_TRUE(file_->Insert(Rec(5, 3, 9, "")).ok());
  ASSERT_TRUE(file_->Insert(Rec(10, 7, 1, "")).ok());
  ASSERT_TRUE(file_->Insert(Rec(12, 7, 1, "")).ok());
  ASSERT_TRUE(file_->Insert(Rec(30, 300, 0, "")).ok());

  KeyedFile::Position pos;
  std::string r;
  // The key buffer is 07 00 01: group 7 low byte first, then tag 1. Its sort form is 00 07 01.
  std::string key = U16(7) + std::string(1, '\1');
  ASSERT_TRUE(file_->GetEqual(1, B(key), key.size(), &pos, &r).ok());
  // Id 11 was inserted before 10 and 12, so it comes first among equals although 10 is the smaller
  // id.
  EXPECT_EQ(IdOf(r), 11u);
  EXPECT_EQ(pos.keyNumber, 1);
  std::vector<uint32_t> ids = {IdOf(r)};
  while (file_->GetNext(&pos, &r).ok()) ids.push_back(IdOf(r));
  // GetNext does not stop at the last equal key. It goes on through (7, 2) and (300, 0), and (3,
  // 9) is missing because it lies before the start.
  EXPECT_EQ(ids, (std::vector<uint32_t>{11, 10, 12, 20, 30}));

  // Get Greater skips every record equal to the key.
  EXPECT_EQ(WalkGreater(1, key), (std::vector<uint32_t>{20, 30}));
  // No record has the key (3, 0). Get Greater needs no match and starts at the next key, (3, 9).
  EXPECT_EQ(WalkGreater(1, U16(3) + std::string(1, '\0')), (std::vector<uint32_t>{5, 11, 10, 12, 20, 30}));
  // This is the highest key in the file, so nothing follows it.
  EXPECT_TRUE(WalkGreater(1, U16(300) + std::string(1, '\0')).empty());

  // The key (7, 3) falls between (7, 2) and (300, 0); Get Equal must report NotFound and not slide
  // on to the next record.
  key = U16(7) + std::string(1, '\3');
  EXPECT_EQ(file_->GetEqual(1, B(key), key.size(), &pos, &r).code(), Status::kNotFound);
  EXPECT_EQ(file_->GetEqual(2, B(key), key.size(), &pos, &r).code(), Status::kInvalidArgument);
  // Two bytes hold the group but not the tag, one byte short of the 3 that key 1 needs.
  EXPECT_EQ(file_->GetEqual(1, B(key), 2, &pos, &r).code(), Status::kInvalidArgument);
  KeyedFile::Position none;
  EXPECT_EQ(file_->GetNext(&none, &r).code(), Status::kUnavailable);
}

TEST_P(KeyedFileTest, TextKeysCompareUpToTheNulOnly) {
  ASSERT_TRUE(file_->Insert(Rec(1, 0, 0, "abcd")).ok());
  ASSERT_TRUE(file_->Insert(Rec(2, 0, 0, "abc", '\x7f')).ok());  // bytes after the NUL are not \0
  ASSERT_TRUE(file_->Insert(Rec(3, 0, 0, "ab")).ok());
  ASSERT_TRUE(file_->Insert(Rec(4, 0, 0, "abcdefgh")).ok());  // fills the field, no NUL
  ASSERT_TRUE(file_->Insert(Rec(5, 0, 0, "abc")).ok());

  KeyedFile::Position pos;
  std::string r;
  // Whatever follows the NUL in the caller's buffer must not change the result. Records 2 and 5
  // both hold "abc", and 2 was inserted first.
  for (char fill : {'\0', 'z', '\xff'}) {
    std::string key = Text("abc", fill);
    ASSERT_TRUE(file_->GetEqual(3, B(key), key.size(), &pos, &r).ok()) << int(fill);
    EXPECT_EQ(IdOf(r), 2u);
  }
  // With no NUL in the buffer, the field's length of 8 ends the text.
  std::string full = Text("abcdefgh");
  ASSERT_TRUE(file_->GetEqual(3, B(full), full.size(), &pos, &r).ok());
  EXPECT_EQ(IdOf(r), 4u);
  // Shorter text sorts first: ab < abc = abc < abcd < abcdefgh.
  EXPECT_EQ(WalkGreater(3, Text("")), (std::vector<uint32_t>{3, 2, 5, 1, 4}));
  // Both "abc" records are passed over, including the one whose trailing bytes differ from the
  // key's.
  EXPECT_EQ(WalkGreater(3, Text("abc", 'q')), (std::vector<uint32_t>{1, 4}));

  // A key of group then text: the text segment is read up to its NUL only.
  std::string k4 = U16(0) + "ab";
  // The buffer is 00 00 61 62 00. Key 4 has a Size() of 2 + 8 = 10 bytes, but reading stops at the
  // NUL of its last segment.
  k4.push_back('\0');
  ASSERT_TRUE(file_->GetEqual(4, B(k4), k4.size(), &pos, &r).ok());  // a 5-byte buffer suffices
  EXPECT_EQ(IdOf(r), 3u);
}

TEST_P(KeyedFileTest, EveryLookupIsAnIndexSearch) {
  // Groups repeat every five records and the text is the same in all 50, so the keys that allow
  // duplicates have many equal entries.
  for (uint32_t i = 1; i <= 50; ++i) ASSERT_TRUE(file_->Insert(Rec(i, static_cast<uint16_t>(i % 5), 0, "x")).ok());
  if (GetParam() == KeyedFile::Store::kLog) {
    // Its indexes are in memory: there is no plan to show.
    std::vector<std::string> plans;
    EXPECT_EQ(file_->ExplainLookups(0, &plans).code(), Status::kUnavailable);
    return;
  }
  for (const KeyDef& k : file_->keys()) {
    std::vector<std::string> plans;
    ASSERT_TRUE(file_->ExplainLookups(k.number, &plans).ok());
    // One line for each of the three searches: Get Equal, Get Greater and Get Next.
    ASSERT_EQ(plans.size(), 3u);
    for (const std::string& p : plans) {
      // SEARCH with the key's own index means SQLite goes straight to the place. SCAN would mean
      // reading through the rows, and TEMP B-TREE sorting them at lookup time because the index
      // did not give the order.
      EXPECT_NE(p.find("SEARCH records USING INDEX records_k" + std::to_string(k.number)), std::string::npos) << p;
      EXPECT_EQ(p.find("SCAN"), std::string::npos) << p;
      EXPECT_EQ(p.find("TEMP B-TREE"), std::string::npos) << p;
    }
  }
}

TEST_P(KeyedFileTest, RollbackDropsTheTransaction) {
  ASSERT_TRUE(file_->Insert(Rec(1, 0, 0, "")).ok());
  ASSERT_TRUE(file_->Begin().ok());
  // Id 2 is used again after the rollback, to show that its unique key was given up with the
  // record.
  ASSERT_TRUE(file_->Insert(Rec(2, 0, 0, "")).ok());
  ASSERT_TRUE(file_->Rollback().ok());
  int64_t n = 0;
  ASSERT_TRUE(file_->Count(&n).ok());
  EXPECT_EQ(n, 1);
  // The dropped record no longer counts for a unique key, and a new one takes its place.
  ASSERT_TRUE(file_->Insert(Rec(2, 0, 0, "")).ok());
  EXPECT_EQ(WalkGreater(0, U32(0)), (std::vector<uint32_t>{1, 2}));
  // The rollback ended the transaction and the insert after it stood alone, so there is nothing to
  // commit.
  EXPECT_FALSE(file_->Commit().ok());  // no transaction
}

TEST_P(KeyedFileTest, ATransactionSeesItsOwnRecordsAndChecksKeysAgainstThem) {
  ASSERT_TRUE(file_->Begin().ok());
  // Transactions do not nest. The refused call leaves the first one open, as the inserts and the
  // commit below show.
  EXPECT_FALSE(file_->Begin().ok());
  ASSERT_TRUE(file_->Insert(Rec(1, 0, 0, "a")).ok());
  // The clash is with a record not yet committed. The refusal costs only this insert: the
  // transaction goes on and commits ids 1 and 2.
  EXPECT_EQ(file_->Insert(Rec(1, 0, 0, "b")).code(), Status::kInvalidArgument);
  ASSERT_TRUE(file_->Insert(Rec(2, 0, 0, "b")).ok());
  EXPECT_EQ(WalkGreater(3, Text("")), (std::vector<uint32_t>{1, 2}));
  ASSERT_TRUE(file_->Commit().ok());
  EXPECT_EQ(CountOfFile(file_.get()), 2);
}

// Commits through one KeyedFile reach another open on the same file at its next
// lookup; a transaction reaches it whole, at its commit.
TEST_P(KeyedFileTest, AnotherHandleSeesEachCommitWhole) {
  ASSERT_TRUE(file_->Insert(Rec(1, 0, 0, "a")).ok());
  std::unique_ptr<KeyedFile> reader = OpenAgain();
  ASSERT_NE(reader, nullptr);
  // Makes the reader look at the file once before the next commit, so the lookup after it has to
  // notice the change.
  EXPECT_EQ(CountOfFile(reader.get()), 1);

  ASSERT_TRUE(file_->Insert(Rec(2, 0, 0, "b")).ok());
  KeyedFile::Position pos;
  std::string r;
  ASSERT_TRUE(reader->GetEqual(0, B(U32(2)), 4, &pos, &r).ok());
  EXPECT_EQ(IdOf(r), 2u);

  ASSERT_TRUE(file_->Begin().ok());
  for (uint32_t id = 3; id <= 5; ++id) ASSERT_TRUE(file_->Insert(Rec(id, 0, 0, "c")).ok());
  // The three records are in the writer's open transaction, so the reader still counts the two
  // committed ones.
  EXPECT_EQ(CountOfFile(reader.get()), 2);
  EXPECT_EQ(reader->GetEqual(0, B(U32(3)), 4, &pos, &r).code(), Status::kNotFound);
  ASSERT_TRUE(file_->Commit().ok());
  EXPECT_EQ(CountOfFile(reader.get()), 5);
  // A walk the reader began before the commit goes on into the new records.
  EXPECT_EQ(reader->GetEqual(0, B(U32(2)), 4, &pos, &r).code(), Status::kOk);
  // The reader's position stays on id 2 while the file grows. Id 6 sorts after it in key 0, so the
  // walk has to reach it as well.
  ASSERT_TRUE(file_->Insert(Rec(6, 0, 0, "d")).ok());
  std::vector<uint32_t> ids;
  while (reader->GetNext(&pos, &r).ok()) ids.push_back(IdOf(r));
  EXPECT_EQ(ids, (std::vector<uint32_t>{3, 4, 5, 6}));

  // A rolled-back transaction never reaches it; the reader writes in turn.
  ASSERT_TRUE(file_->Begin().ok());
  ASSERT_TRUE(file_->Insert(Rec(7, 0, 0, "e")).ok());
  ASSERT_TRUE(file_->Rollback().ok());
  // Ids 1 to 6 are committed; the rolled-back 7 is not counted.
  EXPECT_EQ(CountOfFile(reader.get()), 6);
  // Id 7 is free again after the rollback, so the other handle can take it.
  ASSERT_TRUE(reader->Insert(Rec(7, 0, 0, "f")).ok());
  EXPECT_EQ(reader->Insert(Rec(1, 0, 0, "g")).code(), Status::kInvalidArgument);  // unique against the writer's
  EXPECT_EQ(CountOfFile(file_.get()), 7);
  EXPECT_EQ(file_->Insert(Rec(7, 0, 0, "h")).code(), Status::kInvalidArgument);  // and the other way round
}

// The list comes from Stores(), so a build without SQLite runs the suite on the file store alone.
INSTANTIATE_TEST_SUITE_P(Stores, KeyedFileTest, ::testing::ValuesIn(Stores()), StoreName);

TEST(KeyedFileStoreTest, CreateMakesTheBuildsStoreAndOpenTellsEachByItsFirstBytes) {
  testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::unique_ptr<KeyedFile> f;
  ASSERT_TRUE(KeyedFile::Create(dir.File("build.dat"), kLength, Keys(), &f).ok());
  // No store was named in this Create, so it must be the one the build chose.
  EXPECT_EQ(f->store(), KeyedFile::BuildStore());
  EXPECT_TRUE(KeyedFile::HasStore(KeyedFile::BuildStore()));
  for (KeyedFile::Store s : Stores()) {
    const std::string path = dir.File(s == KeyedFile::Store::kLog ? "log.dat" : "sqlite.dat");
    ASSERT_TRUE(KeyedFile::Create(path, kLength, Keys(), s, &f).ok());
    ASSERT_TRUE(f->Insert(Rec(9, 0, 0, "z")).ok());
    // Closes the file first, so that Open has to tell the store from the bytes on disk.
    f.reset();
    ASSERT_TRUE(KeyedFile::Open(path, &f).ok());
    EXPECT_EQ(f->store(), s);
    EXPECT_EQ(CountOfFile(f.get()), 1);
  }
  if (!KeyedFile::HasStore(KeyedFile::Store::kSqlite)) {
    // A database this build cannot read is not a keyed file to it.
    std::ofstream(dir.File("db.dat"), std::ios::binary) << std::string("SQLite format 3\0", 16) << std::string(100, '\0');
    // The file starts with the full SQLite magic, so Open takes it for a database; the refusal
    // then comes from the SQLite store's opener, not from the check of the first bytes.
    EXPECT_EQ(KeyedFile::Open(dir.File("db.dat"), &f).code(), Status::kInvalidArgument);
    // The path is new and the definition is valid, so only the store asked for can be the reason
    // for the refusal.
    EXPECT_EQ(KeyedFile::Create(dir.File("new.dat"), kLength, Keys(), KeyedFile::Store::kSqlite, &f).code(),
              Status::kInvalidArgument);
  }
}

}  // namespace
}  // namespace orv::recordmgr
