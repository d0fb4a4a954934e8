/*
 * Drives LDtopo against real files in a temporary folder, and checks both what it writes and what
 * it makes of what it reads. The helpers at the top build file images byte by byte, without the
 * store's own encoder, so an error shared by its writer and reader still shows. A typical test
 * enters nodes or writes an image, saves or loads through the FakeEnv, then reads the file back
 * with plain streams or opens a second store on the same path. The FakeEnv also supplies the
 * failures: files that will not open and a disk that fills up. Since loading happens in the
 * constructor, files, failures and trace captures have to be in place before a store is declared.
 */
#include "discovery/ld_topo.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/trace.h"
#include "diag/trace_testing.h"
#include "platform/env_fake.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::discovery {
namespace {

namespace fs = std::filesystem;

// Bytes written out one by one.
std::string B(std::initializer_list<int> bytes) {
  // Built with push_back rather than from a string literal, because a literal converted to
  // std::string would end at its first zero byte. The cast lets values above 0x7F be given as
  // plain ints.
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string, so tests that care whether the file exists ask fs::exists instead.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates first, so that a short image leaves no tail of a longer one written before it. The
// stream closes on return, which puts the bytes in the file before a store is constructed on it.
void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A record as a test writes it by hand: texts below 255 characters only.
struct Rec {
  // The leading field of a record. Encode writes the ID here as well, but Load goes by `id`, so a
  // test may let the two differ.
  uint32_t indexKey;
  std::string name;
  std::string address;
  uint16_t kind;
  uint32_t id;
  uint32_t type;
};

// Low byte first. The shift of a uint16_t is already an int of at most 255, so unlike in Le32 no
// cast is needed inside the braces.
std::string Le16(uint16_t v) { return B({v & 0xFF, v >> 8}); }
// Low byte first: 4113 is 0x1011 and gives 11 10 00 00. The casts are needed because a uint32_t
// may not be narrowed to int inside an initializer list.
std::string Le32(uint32_t v) {
  return B({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
            static_cast<int>(v >> 24)});
}
// One length byte, then the text. A length of 255 would come out as 0xFF, which marks the longer
// forms, hence the limit on Rec's texts.
std::string ShortText(const std::string& s) { return B({static_cast<int>(s.size())}) + s; }
// Field order as in the file. Besides its texts a record takes 16 bytes: 4 for the index key, 1
// for each text length, and 2 + 4 + 4 for kind, ID and type. A record named "A" with no address is
// therefore 17 bytes long.
std::string RecordBytes(const Rec& r) {
  return Le32(r.indexKey) + ShortText(r.name) + ShortText(r.address) + Le16(r.kind) + Le32(r.id) + Le32(r.type);
}
// The header is 10 bytes here: next ID, kind and the two-byte count. The count is taken from
// `recs`, so a test that needs a wrong count or the long count form puts its header together by
// hand.
std::string FileBytes(uint32_t next, uint32_t kind, const std::vector<Rec>& recs) {
  std::string s = Le32(next) + Le32(kind) + Le16(static_cast<uint16_t>(recs.size()));
  for (const Rec& r : recs) s += RecordBytes(r);
  return s;
}

// Collects the IDs in forEach order, which is also the order of records in a saved file.
std::vector<uint32_t> ScanIds(const LDtopo& store) {
  std::vector<uint32_t> ids;
  store.forEach([&ids](topoNode* n) {
    ids.push_back(n->id());
    // Returning false would end the walk after the first node.
    return true;
  });
  return ids;
}

// Every test works in a fresh folder, through a FakeEnv.
class LDtopoTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on with an empty
  // folder path.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  // The same path serves the store, which opens it through env_, and the helpers, which open it
  // directly.
  std::string Path(const char* name = "LDgroup.orv") const { return dir_.File(name); }

  // Declared before env_, so the folder is made first and outlives the Env that works in it.
  orv::testing::ScopedTempDir dir_{"orv-ldtopo"};
  platform::FakeEnv env_;
};

// --- The file's bytes -----------------------------------------------------

TEST_F(LDtopoTest, WritesTheGroupFileByteForByte) {
  // 300 is 0x12C, too long for a single length byte, so its length is expected below as FF 2C 01.
  const std::string longName(300, 'G');
  LDtopo groups(Path(), kKindGroup, &env_);
  EXPECT_EQ(groups.getID("Sales", kTypeGroup, ""), 1u);
  EXPECT_EQ(groups.getID("R&D", kTypeGroup, ""), 2u);
  EXPECT_EQ(groups.getID(longName, kTypeGroup, ""), 3u);
  EXPECT_EQ(groups.getID("FS1", kTypeServer, "10.1.0.1"), 4u);  // a server recorded as a group
  // Asking for a known name again returns its ID and uses up none: the next ID in the expected
  // header is 5, not 6.
  EXPECT_EQ(groups.getID("Sales", kTypeGroup, ""), 1u);
  ASSERT_TRUE(groups.Save().ok());
  EXPECT_FALSE(groups.dirty());

  // All four IDs share bucket 0: the newest first.
  const std::string expected =
      B({0x05, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0x04, 0x00}) +
      B({0x04, 0x00, 0x00, 0x00,  0x03}) + "FS1" + B({0x08}) + "10.1.0.1" +
      B({0x01, 0x00,  0x04, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00}) +
      B({0x03, 0x00, 0x00, 0x00,  0xFF, 0x2C, 0x01}) + longName + B({0x00}) +
      B({0x01, 0x00,  0x03, 0x00, 0x00, 0x00,  0x04, 0x00, 0x00, 0x00}) +
      B({0x02, 0x00, 0x00, 0x00,  0x03}) + "R&D" + B({0x00}) +
      B({0x01, 0x00,  0x02, 0x00, 0x00, 0x00,  0x04, 0x00, 0x00, 0x00}) +
      B({0x01, 0x00, 0x00, 0x00,  0x05}) + "Sales" + B({0x00}) +
      B({0x01, 0x00,  0x01, 0x00, 0x00, 0x00,  0x04, 0x00, 0x00, 0x00});
  // Comparing the whole file also proves that nothing follows the last record. The final four
  // bytes of each record are its type, 0 for the server and 4 for the groups.
  EXPECT_EQ(ReadAll(Path()), expected);
}

// The layout is that of the group file, with kind 2 in the header and in both records, and with
// the address filled in. IDs 1 and 2 share bucket 0, so FS1, entered last, is written first.
TEST_F(LDtopoTest, WritesTheSystemFileByteForByte) {
  LDtopo systems(Path("LDsystem.orv"), kKindSystem, &env_);
  EXPECT_EQ(systems.getID("PC-7", kTypeWorkstation, "10.1.0.7"), 1u);
  EXPECT_EQ(systems.getID("FS1", kTypeServer, "10.1.0.1"), 2u);
  ASSERT_TRUE(systems.Save().ok());
  const std::string expected =
      B({0x03, 0x00, 0x00, 0x00,  0x02, 0x00, 0x00, 0x00,  0x02, 0x00}) +
      B({0x02, 0x00, 0x00, 0x00,  0x03}) + "FS1" + B({0x08}) + "10.1.0.1" +
      B({0x02, 0x00,  0x02, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00}) +
      B({0x01, 0x00, 0x00, 0x00,  0x04}) + "PC-7" + B({0x08}) + "10.1.0.7" +
      B({0x02, 0x00,  0x01, 0x00, 0x00, 0x00,  0x07, 0x00, 0x00, 0x00});
  EXPECT_EQ(ReadAll(Path("LDsystem.orv")), expected);
}

// The length forms of a counted text at their boundaries, and the texts read back.
TEST_F(LDtopoTest, CountedTextForms) {
  // A length up to 254 fits one byte. From 255 to 0xFFFD it is FF and two bytes, and from 0xFFFE
  // on it is FF FF FF and four bytes. For example 70000 is 0x11170 and ends in 70 11 01 00. The
  // cases sit on both sides of each change of form.
  struct Case {
    size_t length;
    std::string prefix;
  } cases[] = {
      {0, B({0x00})},
      {254, B({0xFE})},
      {255, B({0xFF, 0xFF, 0x00})},
      {256, B({0xFF, 0x00, 0x01})},
      {0xFFFD, B({0xFF, 0xFD, 0xFF})},
      {0xFFFE, B({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {70000, B({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string name(c.length, 'n');
    {
      LDtopo groups(Path(), kKindGroup, &env_);
      // The empty name of the first case is a key like any other, so it too gets a node with ID 1.
      groups.getID(name, kTypeGroup, "");
      ASSERT_TRUE(groups.Save().ok());
    }
    const std::string file = ReadAll(Path());
    // Header (10), index key (4), then the name.
    ASSERT_GE(file.size(), 14 + c.prefix.size() + c.length);
    EXPECT_EQ(file.substr(14, c.prefix.size()), c.prefix);
    EXPECT_EQ(file.substr(14 + c.prefix.size(), c.length), name);
    // After the name come one length byte for the empty address and 10 bytes for kind, ID and
    // type.
    EXPECT_EQ(file.size(), 14 + c.prefix.size() + c.length + 1 + 10);
    LDtopo again(Path(), kKindGroup, &env_);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.lookup(1)->name(), name);
    EXPECT_EQ(again.nextId(), 2u);
    // The next case must start from an empty store. With this file left in place its name would
    // become a second node with ID 2, and the size checks would fail.
    fs::remove(Path());
  }
}

// 70,000 records take the long count form and come back whole.
TEST_F(LDtopoTest, LongCountFormRoundTrips) {
  // More than a 16-bit count can hold, which forces the long form.
  constexpr uint32_t kCount = 70000;
  {
    LDtopo systems(Path("LDsystem.orv"), kKindSystem, &env_);
    for (uint32_t i = 0; i < kCount; ++i)
      systems.getID("PC-" + std::to_string(i), kTypeWorkstation,
                    "10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 0xFF) + "." +
                        std::to_string(i & 0xFF));
    ASSERT_TRUE(systems.Save().ok());
  }
  const std::string file = ReadAll(Path("LDsystem.orv"));
  // The header grows to 14 bytes: next ID 70001 (0x11171), kind 2, the mark FF FF, then the count
  // 70000 (0x11170) in four bytes.
  EXPECT_EQ(file.substr(0, 14), B({0x71, 0x11, 0x01, 0x00,  0x02, 0x00, 0x00, 0x00,  0xFF, 0xFF,
                                   0x70, 0x11, 0x01, 0x00}));
  LDtopo systems(Path("LDsystem.orv"), kKindSystem, &env_);
  EXPECT_EQ(systems.size(), kCount);
  EXPECT_EQ(systems.nextId(), kCount + 1);
  // The two ends, and the pair whose IDs, 65535 and 65536, lie on either side of the 16-bit limit.
  for (uint32_t i : {0u, 1u, 65534u, 65535u, 69999u}) {
    const topoNode* n = systems.lookup(i + 1);
    ASSERT_NE(n, nullptr) << i;
    EXPECT_EQ(n->name(), "PC-" + std::to_string(i));
    // Comparing pointers shows that the ID index and the key index lead to the same node, not to
    // equal copies.
    EXPECT_EQ(systems.find(n->address()), n);
  }
  EXPECT_FALSE(systems.dirty());
}

// --- Scan order -----------------------------------------------------------

TEST_F(LDtopoTest, ScanOrderIsByBucketThenNewestFirst) {
  LDtopo groups(Path(), kKindGroup, &env_);
  for (int i = 1; i <= 20; ++i) groups.getID("G" + std::to_string(i), kTypeGroup, "");
  // IDs 1..15 are bucket 0, 16..20 bucket 1.
  const std::vector<uint32_t> expected = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 20, 19, 18, 17, 16};
  EXPECT_EQ(ScanIds(groups), expected);
  ASSERT_TRUE(groups.Save().ok());
  // The file's records come in the same order.
  const std::string file = ReadAll(Path());
  // Just past the header, which has the short count form for 20 records.
  size_t at = 10;
  for (uint32_t id : expected) {
    // substr throws when its start lies beyond the end, so a file that is too short has to stop
    // the test here first.
    ASSERT_LE(at + 4, file.size());
    EXPECT_EQ(file.substr(at, 4), Le32(id));
    // The step is one record: index key, name with its length byte, the length byte of the empty
    // address, then kind, ID and type. For "G15" that is 19 bytes.
    at += 4 + 1 + ("G" + std::to_string(id)).size() + 1 + 10;
  }
  EXPECT_EQ(at, file.size());

  // forEach stops when told.
  int seen = 0;
  // The third call returns false and still counts as seen. A walk that left just the current
  // bucket would go on to ID 20 in bucket 1 and end with 4.
  groups.forEach([&seen](topoNode*) { return ++seen < 3; });
  EXPECT_EQ(seen, 3);
}

// Loading enters nodes in file order, so a bucket's records come back reversed;
// (ID >> 4) % 257 wraps: ID 4112 shares bucket 0 with ID 1.
TEST_F(LDtopoTest, LoadingEntersInFileOrder) {
  // 4112 >> 4 is 257, and 257 % 257 is 0. The next ID 4113 already lies above the highest stored
  // ID, so loading leaves it as it is.
  WriteAll(Path(), FileBytes(4113, kKindGroup,
                             {{1, "A", "", kKindGroup, 1, kTypeGroup},
                              {4112, "B", "", kKindGroup, 4112, kTypeGroup},
                              {16, "C", "", kKindGroup, 16, kTypeGroup},
                              {2, "D", "", kKindGroup, 2, kTypeGroup}}));
  LDtopo groups(Path(), kKindGroup, &env_);
  // Bucket 0 received 1, 4112, 2 in file order and is scanned from the back; 16 is alone in bucket
  // 1.
  EXPECT_EQ(ScanIds(groups), (std::vector<uint32_t>{2, 4112, 1, 16}));
  EXPECT_EQ(groups.getID("E", kTypeGroup, ""), 4113u);  // (4113 >> 4) % 257 == 0: newest first
  EXPECT_EQ(ScanIds(groups), (std::vector<uint32_t>{4113, 2, 4112, 1, 16}));
  ASSERT_TRUE(groups.Save().ok());
  LDtopo again(Path(), kKindGroup, &env_);
  // The file was saved in the order 4113, 2, 4112, 1, 16, and loading it reverses bucket 0 once
  // more. The scan order within a bucket thus changes over a save and reload, while the IDs do
  // not.
  EXPECT_EQ(ScanIds(again), (std::vector<uint32_t>{1, 4112, 2, 4113, 16}));
}

// --- Identity -------------------------------------------------------------

TEST_F(LDtopoTest, GroupsAreKeyedByNameSystemsByAddress) {
  // Two stores with separate files number their nodes independently, so both begin at 1.
  LDtopo groups(Path(), kKindGroup, &env_);
  LDtopo systems(Path("LDsystem.orv"), kKindSystem, &env_);
  EXPECT_EQ(groups.getID("Sales", kTypeGroup, ""), 1u);
  EXPECT_EQ(groups.getID("Sales", kTypeServer, "10.1.0.1"), 1u);  // same name, same group
  EXPECT_EQ(groups.getID("sales", kTypeGroup, ""), 2u);           // case matters
  EXPECT_EQ(groups.find("Sales")->id(), 1u);
  EXPECT_EQ(groups.find("10.1.0.1"), nullptr);
  // The second call for "Sales" brought an address and another type, but a node that is found by
  // name is returned as it stands.
  EXPECT_EQ(groups.lookup(1)->address(), "");

  EXPECT_EQ(systems.getID("PC-7", kTypeWorkstation, "10.1.0.7"), 1u);
  EXPECT_EQ(systems.getID("PC-7", kTypeWorkstation, "10.1.0.8"), 2u);  // same name, other address
  // The address matches, and a real name is already stored, so "PC-X" is ignored.
  EXPECT_EQ(systems.getID("PC-X", kTypeWorkstation, "10.1.0.7"), 1u);
  EXPECT_EQ(systems.lookup(1)->name(), "PC-7");
  EXPECT_EQ(systems.find("10.1.0.8")->id(), 2u);
  EXPECT_EQ(systems.find("PC-7"), nullptr);
  EXPECT_EQ(systems.lookup(3), nullptr);
  // 0 is not a valid ID: numbering starts at 1, and Load drops a record that carries 0.
  EXPECT_EQ(systems.lookup(0), nullptr);

  const topoNode* n = systems.lookup(2);
  EXPECT_EQ(n->kind(), kKindSystem);
  EXPECT_EQ(n->type(), kTypeWorkstation);
  EXPECT_EQ(n->snapshot().lastUserCheck, NeverChecked());
}

// Each case enters a system under one name, saves, then asks for the same address under another
// name. A placeholder gives way to a different name, even to the other placeholder; a real name
// stays. The comparison is by exact case, so "not-logged-in" counts as a real name.
TEST_F(LDtopoTest, SystemNameReplacedOnlyWhileAPlaceholder) {
  struct Case {
    const char* stored;
    const char* shown;
    const char* after;
    // Whether the second call changed anything, seen from the flag after the save has cleared it.
    bool dirty;
  } cases[] = {
      {"NOT-LOGGED-IN", "PC-7", "PC-7", true},
      {"NOT_LOGGED_IN", "PC-7", "PC-7", true},
      {"", "PC-7", "PC-7", true},
      {"NOT_LOGGED_IN", "NOT-LOGGED-IN", "NOT-LOGGED-IN", true},
      {"NOT-LOGGED-IN", "NOT-LOGGED-IN", "NOT-LOGGED-IN", false},
      {"PC-7", "NOT_LOGGED_IN", "PC-7", false},
      {"PC-7", "NOT-LOGGED-IN", "PC-7", false},
      {"PC-7", "", "PC-7", false},
      {"PC-7", "PC-8", "PC-7", false},
      {"not-logged-in", "PC-7", "not-logged-in", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " -> " + c.shown);
    LDtopo systems(Path("LDsystem.orv"), kKindSystem, &env_);
    systems.getID(c.stored, kTypeWorkstation, "10.1.0.7");
    // Entering the node made the store dirty. Without this save the flag would be true in every
    // case and say nothing about the renaming.
    ASSERT_TRUE(systems.Save().ok());
    EXPECT_EQ(systems.getID(c.shown, kTypeWorkstation, "10.1.0.7"), 1u);
    EXPECT_EQ(systems.lookup(1)->name(), c.after);
    EXPECT_EQ(systems.dirty(), c.dirty);
    // Otherwise the next case would load this address with the name left by the current one, and
    // its own stored name would not take effect.
    fs::remove(Path("LDsystem.orv"));
  }
  // A group keeps its name: it is its key.
  LDtopo groups(Path(), kKindGroup, &env_);
  // The empty name is a placeholder only in a system store. Here it is a key of its own with ID 1,
  // so "Sales" becomes a second node instead of renaming the first.
  groups.getID("", kTypeGroup, "");
  EXPECT_EQ(groups.getID("Sales", kTypeGroup, ""), 2u);
}

// Covers a restart: both stores are saved and destroyed, then loaded again from their files. Known
// nodes must keep their IDs, and new ones must continue from the stored next ID.
TEST_F(LDtopoTest, IdsAndNamesSurviveAReload) {
  {
    LDtopo groups(Path(), kKindGroup, &env_);
    LDtopo systems(Path("LDsystem.orv"), kKindSystem, &env_);
    groups.getID("Sales", kTypeGroup, "");
    groups.getID("FS1", kTypeServer, "10.1.0.1");
    systems.getID("NOT-LOGGED-IN", kTypeWorkstation, "10.1.0.7");
    systems.getID("FS1", kTypeServer, "10.1.0.1");
    ASSERT_TRUE(groups.Save().ok());
    ASSERT_TRUE(systems.Save().ok());
  }
  LDtopo groups(Path(), kKindGroup, &env_);
  LDtopo systems(Path("LDsystem.orv"), kKindSystem, &env_);
  EXPECT_FALSE(groups.dirty());
  EXPECT_EQ(groups.nextId(), 3u);
  EXPECT_EQ(groups.getID("FS1", kTypeServer, "10.1.0.1"), 2u);
  EXPECT_EQ(groups.lookup(2)->address(), "10.1.0.1");
  EXPECT_EQ(groups.lookup(2)->type(), kTypeServer);
  EXPECT_EQ(groups.getID("Sales", kTypeGroup, ""), 1u);
  // Both groups were found by key and nothing in them changed, so there is still nothing to save.
  EXPECT_FALSE(groups.dirty());
  EXPECT_EQ(systems.getID("PC-7", kTypeWorkstation, "10.1.0.7"), 1u);  // the placeholder gives way
  EXPECT_EQ(systems.lookup(1)->name(), "PC-7");
  EXPECT_EQ(systems.getID("FS1", kTypeServer, "10.1.0.1"), 2u);
  EXPECT_EQ(systems.getID("PC-9", kTypeWorkstation, "10.1.0.9"), 3u);
  // Fields that are not stored start afresh.
  const topoNode::Snapshot s = systems.lookup(2)->snapshot();
  EXPECT_EQ(s.flags, 0);
  EXPECT_EQ(s.lastUserCheck, NeverChecked());
  EXPECT_EQ(s.machineId, 0u);
}

// The kind in the file replaces the one the store was given.
TEST_F(LDtopoTest, KindComesFromTheFile) {
  WriteAll(Path(), FileBytes(2, kKindSystem, {{1, "PC-7", "10.1.0.7", kKindSystem, 1, kTypeWorkstation}}));
  LDtopo store(Path(), kKindGroup, &env_);
  EXPECT_EQ(store.kind(), kKindSystem);
  // The name is unknown but the address is stored, so ID 1 shows that getNode now looks up by
  // address. Going by the given kind, it would have searched for "other" and made a second node.
  EXPECT_EQ(store.getID("other", kTypeWorkstation, "10.1.0.7"), 1u);
}

TEST_F(LDtopoTest, ClearMarksKeepsTheLoggedOnBit) {
  LDtopo systems(Path("LDsystem.orv"), kKindSystem, &env_);
  // The raw pointers stay usable while the store lives: it holds each node through a unique_ptr
  // and does not remove any.
  topoNode* a = systems.getNode("PC-1", kTypeWorkstation, "10.1.0.1");
  topoNode* b = systems.getNode("PC-2", kTypeWorkstation, "10.1.0.2");
  a->mark();
  // Adds the bit to the existing flags, so that `a` carries both the mark and the logged-on bit
  // when the marks are cleared.
  a->setFlags(a->flags() | kNodeLoggedOn);
  b->mark();
  systems.clearMarks();
  EXPECT_EQ(a->flags(), kNodeLoggedOn);
  EXPECT_EQ(b->flags(), 0);
}

// --- Missing, damaged and unwritable files --------------------------------

TEST_F(LDtopoTest, MissingFileGivesAnEmptyStoreThatWritesNothing) {
  LDtopo groups(Path(), kKindGroup, &env_);
  EXPECT_EQ(groups.size(), 0u);
  EXPECT_EQ(groups.nextId(), 1u);
  EXPECT_EQ(groups.kind(), kKindGroup);
  EXPECT_FALSE(groups.dirty());
  // With nothing dirty, Save returns before it opens any file, so success here does not mean that
  // a file exists.
  EXPECT_TRUE(groups.Save().ok());
  EXPECT_FALSE(fs::exists(Path()));
  // Looking up and clearing marks give no ID and write nothing.
  EXPECT_EQ(groups.lookup(1), nullptr);
  EXPECT_EQ(groups.find("Sales"), nullptr);
  groups.clearMarks();
  EXPECT_TRUE(groups.Save().ok());
  EXPECT_FALSE(fs::exists(Path()));
}

// Unlike a missing file this one is read and then fails in the header. Load raises the next ID to
// at least 1 even then, so numbering starts as in a new store.
TEST_F(LDtopoTest, EmptyStoreFromAnEmptyFile) {
  WriteAll(Path(), "");
  LDtopo groups(Path(), kKindGroup, &env_);
  EXPECT_EQ(groups.size(), 0u);
  EXPECT_EQ(groups.nextId(), 1u);
  EXPECT_EQ(groups.getID("Sales", kTypeGroup, ""), 1u);
}

// The group fixture cut at every byte: the store keeps the records that are
// whole, and its next ID is above every one of them.
TEST_F(LDtopoTest, TruncatedFileKeepsWholeRecords) {
  // In file order, with IDs out of sequence and one in another bucket, so that the highest ID read
  // so far depends on where the cut falls.
  const std::vector<Rec> recs = {{3, std::string(300, 'L'), "", kKindGroup, 3, kTypeGroup},
                                 {2, "R&D", "", kKindGroup, 2, kTypeGroup},
                                 {1, "Sales", "", kKindGroup, 1, kTypeGroup},
                                 {17, "FS1", "10.1.0.1", kKindGroup, 17, kTypeServer}};
  // The header says next ID 18; the long name needs the 3-byte length form.
  std::string file = Le32(18) + Le32(kKindGroup) + Le16(4);
  // For each record, the offset just past its last byte.
  std::vector<size_t> ends;
  // Written out by hand because ShortText cannot express a length of 300.
  file += Le32(3) + B({0xFF, 0x2C, 0x01}) + recs[0].name + B({0x00}) + Le16(1) + Le32(3) + Le32(4);
  ends.push_back(file.size());
  for (size_t i = 1; i < recs.size(); ++i) {
    file += RecordBytes(recs[i]);
    ends.push_back(file.size());
  }
  // Runs up to and including the full size, so the last round loads the uncut file.
  for (size_t cut = 0; cut <= file.size(); ++cut) {
    SCOPED_TRACE(cut);
    WriteAll(Path(), file.substr(0, cut));
    LDtopo groups(Path(), kKindGroup, &env_);
    // Counts the records that end at or before the cut. The first one ends at byte 328, so a cut
    // at 330 leaves one whole record.
    size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    ASSERT_EQ(groups.size(), whole);
    uint32_t highest = 0;
    for (size_t i = 0; i < whole; ++i) {
      const topoNode* n = groups.lookup(recs[i].id);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->name(), recs[i].name);
      EXPECT_EQ(n->address(), recs[i].address);
      EXPECT_EQ(n->type(), recs[i].type);
      highest = std::max(highest, recs[i].id);
    }
    // The next ID is the first field and counts as soon as its four bytes are there. With a cut at
    // 4 to 9 the header is incomplete, yet 18 is kept.
    EXPECT_EQ(groups.nextId(), cut >= 4 ? 18u : 1u);
    EXPECT_GT(groups.nextId(), highest);
    EXPECT_FALSE(groups.dirty());
    const uint32_t fresh = groups.getID("new", kTypeGroup, "");
    EXPECT_GT(fresh, highest);
    EXPECT_EQ(groups.lookup(fresh)->name(), "new");
  }
}

// Malformed files: what the store keeps and the ID it gives next.
TEST_F(LDtopoTest, MalformedFilesKeepWhatIsSound) {
  const Rec a = {1, "A", "", kKindGroup, 1, kTypeGroup};
  const Rec b = {2, "B", "", kKindGroup, 2, kTypeGroup};
  const Rec c = {9, "C", "", kKindGroup, 9, kTypeGroup};
  // Each file is paired with what must survive. A stored ID of 9 lifts a next ID of 2 to 10,
  // whereas a dropped record has no such effect: after the duplicate key with ID 5 the next ID
  // stays 3. The count of six FF bytes claims 4294967295 records; Load reserves room only for as
  // many as the remaining bytes could hold, and stops at the first it cannot read.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<uint32_t> ids;  // kept, in scan order
    uint32_t nextId;
    uint16_t kind;
  } cases[] = {
      {"next ID below the stored IDs", FileBytes(2, kKindGroup, {a, c}), {9, 1}, 10, kKindGroup},
      {"next ID 0", FileBytes(0, kKindGroup, {}), {}, 1, kKindGroup},
      {"kind neither 1 nor 2", FileBytes(3, 7, {a, b}), {2, 1}, 3, kKindGroup},
      {"duplicate ID: the first counts", FileBytes(3, kKindGroup, {a, {1, "X", "", 1, 1, 4}, b}), {2, 1}, 3,
       kKindGroup},
      {"duplicate key: the first counts", FileBytes(3, kKindGroup, {a, {5, "A", "", 1, 5, 4}, b}), {2, 1}, 3,
       kKindGroup},
      {"ID 0 dropped", FileBytes(3, kKindGroup, {a, {0, "Z", "", 1, 0, 4}, b}), {2, 1}, 3, kKindGroup},
      {"ID 0xFFFFFFFF dropped", FileBytes(3, kKindGroup, {a, {0xFFFFFFFF, "Z", "", 1, 0xFFFFFFFF, 4}}), {1}, 3,
       kKindGroup},
      {"text length 0xFFFE", FileBytes(3, kKindGroup, {a}) + Le32(2) + B({0xFF, 0xFE, 0xFF}) + "BB", {1}, 3,
       kKindGroup},
      {"more records counted than there are",
       Le32(3) + Le32(kKindGroup) + B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + RecordBytes(a), {1}, 3, kKindGroup},
      {"text longer than the file",
       Le32(3) + Le32(kKindGroup) + Le16(1) + Le32(1) + B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + "A", {}, 3,
       kKindGroup},
      {"bytes after the last record", FileBytes(3, kKindGroup, {a, b}) + "junk", {2, 1}, 3, kKindGroup},
      {"index key differs from the ID: the ID counts", FileBytes(3, kKindGroup, {{7, "A", "", 1, 1, 4}}), {1}, 3,
       kKindGroup},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    WriteAll(Path(), cs.bytes);
    LDtopo groups(Path(), kKindGroup, &env_);
    EXPECT_EQ(ScanIds(groups), cs.ids);
    EXPECT_EQ(groups.nextId(), cs.nextId);
    EXPECT_EQ(groups.kind(), cs.kind);
    // Even where Load had to correct the next ID or drop records, it leaves the file alone until
    // something changes.
    EXPECT_FALSE(groups.dirty());
    // The store goes on working: a new ID is above every kept one and saved.
    const uint32_t fresh = groups.getID("fresh", kTypeGroup, "");
    EXPECT_EQ(fresh, cs.nextId);
    // Replaces the damaged file with a whole new image, so the reload below must find the kept
    // nodes plus the fresh one.
    ASSERT_TRUE(groups.Save().ok());
    LDtopo again(Path(), kKindGroup, &env_);
    EXPECT_EQ(again.size(), cs.ids.size() + 1);
    EXPECT_EQ(again.nextId(), cs.nextId + 1);
  }
}

// The next ID at the end of the number space (a damaged file) never gives 0 or
// an ID a node already has.
TEST_F(LDtopoTest, ExhaustedNextIdTakesAnUnusedId) {
  // 0xFFFFFFFE is the highest ID a node may have, and the next ID one above it cannot be given
  // out.
  WriteAll(Path(), FileBytes(0xFFFFFFFF, kKindGroup, {{1, "A", "", 1, 1, 4}, {0xFFFFFFFE, "B", "", 1, 0xFFFFFFFE, 4}}));
  LDtopo groups(Path(), kKindGroup, &env_);
  EXPECT_EQ(groups.size(), 2u);
  // UnusedId searches upwards from 1, which "A" holds, and so arrives at 2.
  EXPECT_EQ(groups.getID("C", kTypeGroup, ""), 2u);
  // The stored next ID did not move, so the search runs again from 1 and now passes over 1 and 2.
  EXPECT_EQ(groups.getID("D", kTypeGroup, ""), 3u);
}

TEST_F(LDtopoTest, LoadProblemsAreTraced) {
  platform::ScopedCurrentEnv current(&env_);
  WriteAll(Path(), FileBytes(3, kKindGroup, {{1, "A", "", 1, 1, 4}}) + "\x05");
  // Has to start before the store is constructed, because Load traces from the constructor. The
  // two values are the level and category that ld_topo.cc traces with.
  diag::testing::TraceCapture capture(&env_, "0x2", "0x80");
  { LDtopo groups(Path(), kKindGroup, &env_); }
  const std::string out = capture.Stop();
  // The header takes 10 bytes and the record 17, so the extra byte lies at offset 27.
  EXPECT_NE(out.find("\nError: LDtopo::Load - " + Path() + ": bytes follow the last record (byte 27); 1 of 1 records "
                     "kept, 0 dropped, next ID 3"),
            std::string::npos)
      << out;
}

// The one line Load traces names the first problem and the byte where it lies:
// the field a header ends in, the start of a record that ends early, has an
// impossible text length or is dropped.
TEST_F(LDtopoTest, LoadTraceNamesTheFirstProblemAndItsByte) {
  const Rec a = {1, "A", "", kKindGroup, 1, kTypeGroup};  // 17 bytes: bytes 10 to 26 after a short header
  const Rec b = {2, "B", "", kKindGroup, 2, kTypeGroup};
  const Rec c = {9, "C", "", kKindGroup, 9, kTypeGroup};
  // Promises two records, so that a case supplying just one whole record ends early.
  const std::string header2 = Le32(3) + Le32(kKindGroup) + Le16(2);
  // The byte reported for a record is where the record starts, not where the bad field lies: the
  // name length 0xFFFE sits at byte 31 but is reported as 27. In the last case the kind is wrong,
  // a record is dropped and a third is missing; the kind is met first and is the one named, while
  // the drop still shows in the count.
  struct Case {
    const char* what;
    std::string bytes;
    std::string line;  // after "<path>: "
    bool error;
  } cases[] = {
      {"a sound file", FileBytes(3, kKindGroup, {a, b}), "2 records, next ID 3", false},
      {"a sound file with the long count form",
       Le32(3) + Le32(kKindGroup) + B({0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}) + RecordBytes(a), "1 records, next ID 3",
       false},
      {"an empty file", "", "the header ends early (byte 0); 0 of 0 records kept, 0 dropped, next ID 1", true},
      {"cut in next ID", B({0x03, 0x00, 0x00}),
       "the header ends early (byte 0); 0 of 0 records kept, 0 dropped, next ID 1", true},
      {"cut in the kind", Le32(3) + B({0x01, 0x00}),
       "the header ends early (byte 4); 0 of 0 records kept, 0 dropped, next ID 3", true},
      {"cut in the count", Le32(3) + Le32(kKindGroup) + B({0x02}),
       "the header ends early (byte 8); 0 of 0 records kept, 0 dropped, next ID 3", true},
      {"cut in the long count", Le32(3) + Le32(kKindGroup) + B({0xFF, 0xFF, 0x02, 0x00}),
       "the header ends early (byte 10); 0 of 0 records kept, 0 dropped, next ID 3", true},
      {"one record short", header2 + RecordBytes(a),
       "the records end early (byte 27); 1 of 2 records kept, 0 dropped, next ID 3", true},
      {"cut in the type of the second record", header2 + RecordBytes(a) + RecordBytes(b).substr(0, 15),
       "the records end early (byte 27); 1 of 2 records kept, 0 dropped, next ID 3", true},
      {"name length 0xFFFE", header2 + RecordBytes(a) + Le32(2) + B({0xFF, 0xFE, 0xFF}) + "BB",
       "a text length has an impossible form (byte 27); 1 of 2 records kept, 0 dropped, next ID 3", true},
      {"address length 0xFFFE", header2 + RecordBytes(a) + Le32(2) + B({0x01}) + "B" + B({0xFF, 0xFE, 0xFF}),
       "a text length has an impossible form (byte 27); 1 of 2 records kept, 0 dropped, next ID 3", true},
      {"bytes after the last record", FileBytes(3, kKindGroup, {a}) + "\x05",
       "bytes follow the last record (byte 27); 1 of 1 records kept, 0 dropped, next ID 3", true},
      {"kind neither 1 nor 2", FileBytes(3, 7, {a, b}),
       "the kind is neither 1 nor 2 (the given kind is kept) (byte 4); 2 of 2 records kept, 0 dropped, next ID 3",
       true},
      {"ID 0", FileBytes(3, kKindGroup, {a, {0, "Z", "", 1, 0, 4}, b}),
       "a record has an impossible ID (byte 27); 2 of 3 records kept, 1 dropped, next ID 3", true},
      {"one ID twice", FileBytes(3, kKindGroup, {a, {1, "X", "", 1, 1, 4}, b}),
       "two records share an ID or key (byte 27); 2 of 3 records kept, 1 dropped, next ID 3", true},
      {"next ID below a stored ID", FileBytes(2, kKindGroup, {a, c}),
       "the next ID is not above every stored ID (byte 0); 2 of 2 records kept, 0 dropped, next ID 10", true},
      {"the first problem counts", Le32(3) + Le32(7) + Le16(3) + RecordBytes(a) + RecordBytes({0, "Z", "", 1, 0, 4}),
       "the kind is neither 1 nor 2 (the given kind is kept) (byte 4); 1 of 3 records kept, 1 dropped, next ID 3",
       true},
  };
  platform::ScopedCurrentEnv current(&env_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(Path(), c.bytes);
    // A new capture for each case, so that an earlier load's line cannot satisfy this one.
    diag::testing::TraceCapture capture(&env_, "0x2", "0x80");
    { LDtopo groups(Path(), kKindGroup, &env_); }
    const std::string out = capture.Stop();
    // The leading newline tells the two forms apart: in an error line "Error: " stands between it
    // and "LDtopo", so the plain form does not match there.
    const std::string start = std::string(c.error ? "\nError: " : "\n") + "LDtopo::Load - " + Path() + ": ";
    const size_t at = out.find(start);
    ASSERT_NE(at, std::string::npos) << out;
    // Starts one past `at`, since the match itself begins with a newline.
    const size_t end = out.find('\n', at + 1);
    // With no further newline, `end` is npos and substr takes the rest of the output. The
    // comparison is exact, so extra text on the line fails the case.
    EXPECT_EQ(out.substr(at + start.size(), end == std::string::npos ? end : end - at - start.size()), c.line);
  }
}

TEST_F(LDtopoTest, FailedOpenLeavesTheStoreDirtyUntilASaveWorks) {
  LDtopo groups(Path(), kKindGroup, &env_);
  groups.getID("Sales", kTypeGroup, "");
  env_.FailOpen(Path());
  EXPECT_FALSE(groups.Save().ok());
  EXPECT_TRUE(groups.dirty());
  EXPECT_FALSE(fs::exists(Path()));
  EXPECT_FALSE(fs::exists(Path() + ".new"));
  env_.ClearFailures();
  // No node was entered since the failed save. This one writes because the dirty flag was left
  // set.
  ASSERT_TRUE(groups.Save().ok());
  EXPECT_FALSE(groups.dirty());
  LDtopo again(Path(), kKindGroup, &env_);
  EXPECT_EQ(again.find("Sales")->id(), 1u);
}

TEST_F(LDtopoTest, FullDiskLeavesTheStoreDirtyUntilASaveWorks) {
  {
    LDtopo groups(Path(), kKindGroup, &env_);
    groups.getID("Sales", kTypeGroup, "");
    ASSERT_TRUE(groups.Save().ok());
  }
  LDtopo groups(Path(), kKindGroup, &env_);
  for (int i = 0; i < 50; ++i) groups.getID("Group " + std::to_string(i), kTypeGroup, "");
  // The limit is counted from what has been written so far, so the first save does not use it up.
  // The 50 new records need well over 100 bytes, so the write breaks off part-way.
  env_.SetDiskFullAfter(env_.BytesWritten() + 100);
  EXPECT_FALSE(groups.Save().ok());
  EXPECT_TRUE(groups.dirty());
  // The file is the last good save, and the cut one is gone.
  {
    LDtopo last(Path(), kKindGroup, &env_);
    // One node and next ID 2 are the state of the first save; none of the 50 later groups reached
    // the file.
    EXPECT_EQ(last.size(), 1u);
    EXPECT_EQ(last.nextId(), 2u);
  }
  EXPECT_FALSE(fs::exists(Path() + ".new"));
  EXPECT_FALSE(groups.Save().ok());  // still full
  EXPECT_TRUE(groups.dirty());
  env_.ClearDiskFull();
  ASSERT_TRUE(groups.Save().ok());
  EXPECT_FALSE(groups.dirty());
  LDtopo again(Path(), kKindGroup, &env_);
  EXPECT_EQ(again.size(), 51u);
  // "Sales" holds ID 1 and "Group 0" took 2, so "Group 49" has 51. The failed saves cost no IDs.
  EXPECT_EQ(again.find("Group 49")->id(), 51u);
  EXPECT_EQ(again.find("Sales")->id(), 1u);
}

// An unreadable file (not a missing one) gives an empty store too.
TEST_F(LDtopoTest, UnreadableFileGivesAnEmptyStore) {
  // A sound file with one record and next ID 3. Load returns before parsing when the read fails,
  // so neither of them may show up in the store.
  WriteAll(Path(), FileBytes(3, kKindGroup, {{1, "A", "", 1, 1, 4}}));
  env_.FailOpen(Path());
  LDtopo groups(Path(), kKindGroup, &env_);
  EXPECT_EQ(groups.size(), 0u);
  EXPECT_EQ(groups.nextId(), 1u);
}

// Without an Env of its own the store uses the current one.
TEST_F(LDtopoTest, UsesTheCurrentEnvByDefault) {
  platform::ScopedCurrentEnv current(&env_);
  // No Env is passed, so the store asks for the current one at each use. `current` is declared
  // first and therefore outlives the store.
  LDtopo groups(Path(), kKindGroup);
  groups.getID("Sales", kTypeGroup, "");
  // The failure is set on env_ alone, so a failing Save proves that the store writes through it.
  env_.FailOpen(Path());
  EXPECT_FALSE(groups.Save().ok());
}

}  // namespace
}  // namespace orv::discovery
