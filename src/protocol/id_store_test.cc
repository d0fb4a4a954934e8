/*
 * Checks the identifier store format in both directions against bytes spelled out by hand, so that
 * an error shared by writer and reader cannot hide in a round trip. The encoding tests compare
 * appended records, headers and whole files with literal bytes, concentrating on the sizes where a
 * length or count changes form. The reading tests cut or damage such bytes and check the result
 * code, the reader's position and what the output object holds afterwards. The helpers build byte
 * strings, lend them to a reader as views and compare records field by field.
 */
#include "protocol/id_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace orv::protocol {
namespace {

// Bytes written out one by one.
std::string B(std::initializer_list<int> bytes) {
  // Bytes are pushed one at a time, so zero bytes stay in the string; a string built from a plain
  // literal would end at the first of them.
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// The view borrows the string's bytes, so each test keeps the string in a named variable for as
// long as its reader is used.
ByteView View(const std::string& s) { return ByteView(s.data(), s.size()); }
ByteView View(std::string&&) = delete;  // the view would outlive its bytes

// Uses EXPECT rather than ASSERT, so one run reports every field that differs instead of stopping
// at the first.
void ExpectSameRecord(const IdStoreRecord& got, const IdStoreRecord& want) {
  EXPECT_EQ(got.indexKey, want.indexKey);
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.address, want.address);
  EXPECT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.id, want.id);
  EXPECT_EQ(got.type, want.type);
}

// A record whose every number has bytes of its own, so that a field written at
// another place or in another order shows.
const IdStoreRecord kRecord = {0x44332211, "PC-7", "10.1.0.7", 0x6655, 0xAA998877, 0xEEDDCCBB};
const std::string kRecordBytes = B({0x11, 0x22, 0x33, 0x44}) +  // index key
                                 B({0x04}) + "PC-7" +           // name
                                 B({0x08}) + "10.1.0.7" +       // address
                                 B({0x55, 0x66}) +              // kind
                                 B({0x77, 0x88, 0x99, 0xAA}) +  // id
                                 B({0xBB, 0xCC, 0xDD, 0xEE});   // type

// --- Encoding -----------------------------------------------------------------

TEST(IdStoreEncodeTest, RecordFieldByField) {
  // Text already in the string shows that the writer appends and leaves earlier bytes alone. The
  // record itself takes 28 bytes: 4 for the key, 5 for the name, 9 for the address, then 2, 4 and
  // 4.
  std::string out = "before";
  AppendIdStoreRecord(kRecord, &out);
  EXPECT_EQ(out, "before" + kRecordBytes);
  EXPECT_EQ(IdStoreRecordSize(kRecord), kRecordBytes.size());
}

TEST(IdStoreEncodeTest, WholeFileOfTwoGroups) {
  // ID 2 stands before ID 1 on purpose: the encoder keeps the order it is given and does not sort.
  // The next ID, 3, is passed in separately and is not worked out from the records.
  const std::vector<IdStoreRecord> records = {{2, "R&D", "", 1, 2, 4}, {1, "Sales", "", 1, 1, 4}};
  const std::string expected = B({0x03, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0x02, 0x00}) +
                               B({0x02, 0x00, 0x00, 0x00,  0x03}) + "R&D" + B({0x00}) +
                               B({0x01, 0x00,  0x02, 0x00, 0x00, 0x00,  0x04, 0x00, 0x00, 0x00}) +
                               B({0x01, 0x00, 0x00, 0x00,  0x05}) + "Sales" + B({0x00}) +
                               B({0x01, 0x00,  0x01, 0x00, 0x00, 0x00,  0x04, 0x00, 0x00, 0x00});
  EXPECT_EQ(EncodeIdStore(3, 1, records), expected);
  // Without records the file is the 10-byte header alone, with a count of zero.
  EXPECT_EQ(EncodeIdStore(1, 2, {}), B({0x01, 0x00, 0x00, 0x00,  0x02, 0x00, 0x00, 0x00,  0x00, 0x00}));
}

// The three length forms of a counted text at their boundaries, in the name and
// in the address; the hand-written bytes read back to the same record.
TEST(IdStoreEncodeTest, CountedTextForms) {
  // Each prefix is the complete length field for its size. 254 is the last to fit one byte, 0xFFFD
  // the last in the 2-byte form, and 0xFFFE skips to the 4-byte form. 70000 is 0x00011170, which
  // gives 70 11 01 00 and fills a third byte, so a length cut to 16 bits would show.
  struct Case {
    size_t length;
    std::string prefix;
  } cases[] = {
      {0, B({0x00})},
      {1, B({0x01})},
      {254, B({0xFE})},
      {255, B({0xFF,  0xFF, 0x00})},
      {256, B({0xFF,  0x00, 0x01})},
      {0xFFFD, B({0xFF,  0xFD, 0xFF})},
      {0xFFFE, B({0xFF,  0xFF, 0xFF,  0xFE, 0xFF, 0x00, 0x00})},
      {0xFFFF, B({0xFF,  0xFF, 0xFF,  0xFF, 0xFF, 0x00, 0x00})},
      {70000, B({0xFF,  0xFF, 0xFF,  0x70, 0x11, 0x01, 0x00})},
  };
  // Kind 2, id 9 and type 7, the fixed fields that follow the address in both records below.
  const std::string fixedTail = B({0x02, 0x00,  0x09, 0x00, 0x00, 0x00,  0x07, 0x00, 0x00, 0x00});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 't');
    EXPECT_EQ(IdStoreTextSize(c.length), c.prefix.size() + c.length);
    // The text under test is placed once before and once after a one-character text. In the name
    // it shows that the reader goes on at the right byte after a long text; in the address, that
    // the fixed fields are still found behind it.
    const IdStoreRecord inName = {9, text, "a", 2, 9, 7};
    const IdStoreRecord inAddress = {9, "n", text, 2, 9, 7};
    const std::string nameBytes = B({0x09, 0x00, 0x00, 0x00}) + c.prefix + text + B({0x01}) + "a" + fixedTail;
    const std::string addressBytes = B({0x09, 0x00, 0x00, 0x00}) + B({0x01}) + "n" + c.prefix + text + fixedTail;
    // The braced list lives until the loop ends, so `bytes` outlasts the view that the reader
    // holds on it.
    for (const auto& [record, bytes] : {std::pair{inName, nameBytes}, std::pair{inAddress, addressBytes}}) {
      std::string out;
      AppendIdStoreRecord(record, &out);
      EXPECT_EQ(out, bytes);
      EXPECT_EQ(IdStoreRecordSize(record), bytes.size());
      IdStoreReader r(View(bytes));
      IdStoreRecord back;
      // ASSERT, because after a failed read `back` would still hold its defaults and the
      // comparisons below would only add noise.
      ASSERT_EQ(r.ReadRecord(&back), IdStoreRead::kOk);
      ExpectSameRecord(back, record);
      EXPECT_EQ(r.position(), bytes.size());
    }
  }
}

// The count in 2 bytes below 0xFFFF, else 0xFFFF and the count in 4 bytes.
TEST(IdStoreEncodeTest, CountForms) {
  // The header writer takes the count as a plain number, so even 0xFFFFFFFF can be tried without
  // building a record. At 0xFFFF the 2-byte field holds the marker and the real count follows as
  // FF FF 00 00; 0xFFFE is the last count written in 2 bytes.
  struct Case {
    uint32_t count;
    std::string countBytes;
  } cases[] = {
      {0, B({0x00, 0x00})},
      {1, B({0x01, 0x00})},
      {0xFFFE, B({0xFE, 0xFF})},
      {0xFFFF, B({0xFF, 0xFF,  0xFF, 0xFF, 0x00, 0x00})},
      {70000, B({0xFF, 0xFF,  0x70, 0x11, 0x01, 0x00})},
      {0xFFFFFFFF, B({0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // The four bytes of the next ID differ, so a wrong byte order would be seen.
    const std::string expected = B({0x04, 0x03, 0x02, 0x01,  0x02, 0x00, 0x00, 0x00}) + c.countBytes;
    std::string out;
    AppendIdStoreHeader({0x01020304, 2, c.count}, &out);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(IdStoreHeaderSize(c.count), expected.size());
    IdStoreReader r(View(expected));
    IdStoreHeader back;
    ASSERT_EQ(r.ReadHeader(&back), IdStoreRead::kOk);
    EXPECT_EQ(back.nextId, 0x01020304u);
    EXPECT_EQ(back.kind, 2u);
    EXPECT_EQ(back.count, c.count);
    EXPECT_EQ(r.position(), expected.size());
  }
}

// A whole file takes its count from the records given: the long form from
// 0xFFFF records on.
TEST(IdStoreEncodeTest, FileCountFormFollowsTheRecords) {
  // One run on each side of the change of form. Each record here takes the minimum of 16 bytes, so
  // the files are 10 + 65534 * 16 = 1048554 and 14 + 65535 * 16 = 1048574 bytes long.
  for (uint32_t n : {0xFFFEu, 0xFFFFu}) {
    SCOPED_TRACE(n);
    const std::vector<IdStoreRecord> records(n, IdStoreRecord{5, "", "", 1, 5, 4});
    const std::string file = EncodeIdStore(6, 1, records);
    const std::string header = B({0x06, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00}) +
                               (n < 0xFFFF ? B({0xFE, 0xFF}) : B({0xFF, 0xFF,  0xFF, 0xFF, 0x00, 0x00}));
    const std::string record = B({0x05, 0x00, 0x00, 0x00,  0x00,  0x00,  0x01, 0x00,  0x05, 0x00, 0x00, 0x00,
                                  0x04, 0x00, 0x00, 0x00});
    // This must hold before the substr calls below: with a file shorter than a record, the
    // subtraction for the last one would wrap around. Together with the size, comparing the first
    // and last record shows that the records are packed without gaps.
    ASSERT_EQ(file.size(), header.size() + n * record.size());
    EXPECT_EQ(file.substr(0, header.size()), header);
    EXPECT_EQ(file.substr(header.size(), record.size()), record);
    EXPECT_EQ(file.substr(file.size() - record.size()), record);
  }
}

// --- Reading --------------------------------------------------------------------

// A header cut in every field: the whole fields before the cut are read, the
// position names the field the bytes end in.
TEST(IdStoreReadTest, Header) {
  const std::string shortHeader = B({0x03, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0x02, 0x00});
  const std::string longHeader =
      B({0x03, 0x00, 0x00, 0x00,  0x02, 0x00, 0x00, 0x00,  0xFF, 0xFF,  0x70, 0x11, 0x01, 0x00});
  // Differs from every value the header bytes hold, so a field that was written when it should
  // have been left alone shows up.
  constexpr uint32_t kUntouched = 0xA5A5A5A5;
  // For the case cut in the kind, 7 bytes hold the next ID and 3 of the 4 bytes at offset 4: next
  // ID 3 is stored, the kind stays untouched, the position is 4 and 3 bytes are left. When the
  // long count is cut, the count stays untouched too, because the 0xFFFF marker is read into a
  // local variable and is not passed on as a count.
  struct Case {
    const char* what;
    std::string bytes;
    IdStoreRead result;
    size_t position;
    IdStoreHeader header;  // kUntouched where the field is not read
  } cases[] = {
      {"no bytes", "", IdStoreRead::kEndsEarly, 0, {kUntouched, kUntouched, kUntouched}},
      {"cut in next ID", shortHeader.substr(0, 3), IdStoreRead::kEndsEarly, 0, {kUntouched, kUntouched, kUntouched}},
      {"cut before the kind", shortHeader.substr(0, 4), IdStoreRead::kEndsEarly, 4, {3, kUntouched, kUntouched}},
      {"cut in the kind", shortHeader.substr(0, 7), IdStoreRead::kEndsEarly, 4, {3, kUntouched, kUntouched}},
      {"cut before the count", shortHeader.substr(0, 8), IdStoreRead::kEndsEarly, 8, {3, 1, kUntouched}},
      {"cut in the count", shortHeader.substr(0, 9), IdStoreRead::kEndsEarly, 8, {3, 1, kUntouched}},
      {"short form", shortHeader, IdStoreRead::kOk, 10, {3, 1, 2}},
      {"short form, records follow", shortHeader + "records", IdStoreRead::kOk, 10, {3, 1, 2}},
      {"cut before the long count", longHeader.substr(0, 10), IdStoreRead::kEndsEarly, 10, {3, 2, kUntouched}},
      {"cut in the long count", longHeader.substr(0, 13), IdStoreRead::kEndsEarly, 10, {3, 2, kUntouched}},
      {"long form", longHeader, IdStoreRead::kOk, 14, {3, 2, 70000}},
      {"long form of a small count", longHeader.substr(0, 10) + B({0x05, 0x00, 0x00, 0x00}), IdStoreRead::kOk, 14,
       {3, 2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdStoreReader r(View(c.bytes));
    IdStoreHeader h{kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(r.ReadHeader(&h), c.result);
    EXPECT_EQ(r.position(), c.position);
    // left() counts from the position also after a failure, so it includes the partial bytes of
    // the field that could not be read.
    EXPECT_EQ(r.left(), c.bytes.size() - c.position);
    EXPECT_EQ(h.nextId, c.header.nextId);
    EXPECT_EQ(h.kind, c.header.kind);
    EXPECT_EQ(h.count, c.header.count);
  }
}

// A record after a whole one, cut in each field or holding an impossible text
// length: the read fails, keeps the record it was given, and stays at the
// record's start; the whole record before it is read.
TEST(IdStoreReadTest, RecordThatFails) {
  // A 17-byte record that reads well, placed in front so that a failed read has to return to
  // offset 17; with the bad record at offset 0, a reader that reset its position to zero would
  // pass.
  const std::string first = B({0x01, 0x00, 0x00, 0x00,  0x01}) + "A" + B({0x00}) +
                            B({0x01, 0x00,  0x01, 0x00, 0x00, 0x00,  0x04, 0x00, 0x00, 0x00});
  const std::string second = B({0x02, 0x00, 0x00, 0x00}) +  // 0: index key
                             B({0x02}) + "BB" +             // 4: name
                             B({0x03}) + "a.b" +            // 7: address
                             B({0x02, 0x00}) +              // 11: kind
                             B({0x02, 0x00, 0x00, 0x00}) +  // 13: id
                             B({0x07, 0x00, 0x00, 0x00});   // 17: type, 21 bytes in all
  // The index key alone; the hand-made length bytes in the cases below follow it directly, where
  // the name's length belongs.
  const std::string key = B({0x02, 0x00, 0x00, 0x00});
  // The bad lengths are near misses as well as extremes: FF 00 01 claims 256 characters with 255
  // present, and the 4-byte case claims 0xFFFFFFFF with one present. A length of 0xFFFE is
  // reported as kBadTextLength even when nothing follows it, since the form is checked before the
  // bytes are. In the last case an empty name has already been read when the address fails, and
  // that must not reach the caller's record.
  struct Case {
    const char* what;
    std::string bytes;  // after `first`
    IdStoreRead result;
  } cases[] = {
      {"cut in the index key", second.substr(0, 3), IdStoreRead::kEndsEarly},
      {"cut before the name", second.substr(0, 4), IdStoreRead::kEndsEarly},
      {"cut in the name", second.substr(0, 6), IdStoreRead::kEndsEarly},
      {"cut before the address", second.substr(0, 7), IdStoreRead::kEndsEarly},
      {"cut in the address", second.substr(0, 10), IdStoreRead::kEndsEarly},
      {"cut in the kind", second.substr(0, 12), IdStoreRead::kEndsEarly},
      {"cut in the id", second.substr(0, 16), IdStoreRead::kEndsEarly},
      {"cut in the type", second.substr(0, 20), IdStoreRead::kEndsEarly},
      {"cut in a 2-byte length", key + B({0xFF, 0x00}), IdStoreRead::kEndsEarly},
      {"cut in a 4-byte length", key + B({0xFF,  0xFF, 0xFF,  0x00, 0x01, 0x00}), IdStoreRead::kEndsEarly},
      {"2-byte length beyond the bytes", key + B({0xFF,  0x00, 0x01}) + std::string(255, 'x'), IdStoreRead::kEndsEarly},
      {"4-byte length beyond the bytes", key + B({0xFF,  0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF}) + "A",
       IdStoreRead::kEndsEarly},
      {"name length 0xFFFE", key + B({0xFF,  0xFE, 0xFF}) + "BB" + B({0x00}) + second.substr(11),
       IdStoreRead::kBadTextLength},
      {"name length 0xFFFE at the end", key + B({0xFF,  0xFE, 0xFF}), IdStoreRead::kBadTextLength},
      {"address length 0xFFFE", key + B({0x00,  0xFF,  0xFE, 0xFF}) + second.substr(11), IdStoreRead::kBadTextLength},
  };
  const IdStoreRecord kept = {0xA5A5A5A5, "kept", "kept", 0xA5A5, 0xA5A5A5A5, 0xA5A5A5A5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = first + c.bytes;
    IdStoreReader r(View(bytes));
    IdStoreRecord rec;
    ASSERT_EQ(r.ReadRecord(&rec), IdStoreRead::kOk);
    ExpectSameRecord(rec, {1, "A", "", 1, 1, 4});
    ASSERT_EQ(r.position(), first.size());
    // Filled again after the good read, so a partly stored second record would show in any field,
    // including those read before the failure.
    rec = kept;
    EXPECT_EQ(r.ReadRecord(&rec), c.result);
    EXPECT_EQ(r.position(), first.size());
    EXPECT_EQ(r.left(), c.bytes.size());
    ExpectSameRecord(rec, kept);
  }
  // The whole second record reads.
  const std::string both = first + second;
  // A fresh reader over both records confirms that the failures above came from the cuts and not
  // from `second` itself.
  IdStoreReader r(View(both));
  IdStoreRecord rec;
  ASSERT_EQ(r.ReadRecord(&rec), IdStoreRead::kOk);
  ASSERT_EQ(r.ReadRecord(&rec), IdStoreRead::kOk);
  ExpectSameRecord(rec, {2, "BB", "a.b", 2, 2, 7});
  EXPECT_EQ(r.left(), 0u);
}

// A longer length form than needed is read as written.
TEST(IdStoreReadTest, LongerLengthFormsOfShortTexts) {
  // Kind 1, id 1 and type 4. These only read correctly when the texts before them used up exactly
  // their own bytes.
  const std::string tail = B({0x01, 0x00,  0x01, 0x00, 0x00, 0x00,  0x04, 0x00, 0x00, 0x00});
  // The encoder would write "Sales" with the single length byte 05, so reading such a file and
  // writing it again does not give back the same bytes. In the last case FF 00 00 is the whole
  // empty name and the next 00 is the empty address.
  struct Case {
    const char* what;
    std::string texts;  // name and address
    const char* name;
    const char* address;
  } cases[] = {
      {"2-byte form", B({0xFF,  0x05, 0x00}) + "Sales" + B({0x00}), "Sales", ""},
      {"4-byte form", B({0x00,  0xFF,  0xFF, 0xFF,  0x03, 0x00, 0x00, 0x00}) + "a.b", "", "a.b"},
      {"empty in the 2-byte form", B({0xFF,  0x00, 0x00,  0x00}), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = B({0x01, 0x00, 0x00, 0x00}) + c.texts + tail;
    IdStoreReader r(View(bytes));
    IdStoreRecord rec;
    ASSERT_EQ(r.ReadRecord(&rec), IdStoreRead::kOk);
    ExpectSameRecord(rec, {1, c.name, c.address, 1, 1, 4});
    EXPECT_EQ(r.left(), 0u);
  }
}

// A file read as a store reads it: header, the counted records, and what is left.
TEST(IdStoreReadTest, TrailingBytesAreLeftAfterTheLastRecord) {
  // The header counts one record, and two further bytes follow it. Neither read treats them as an
  // error; the reader just stops at offset 10 + 28 = 38, and a caller learns of them through
  // left().
  const std::string file = B({0x03, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0x01, 0x00}) + kRecordBytes + "xy";
  IdStoreReader r(View(file));
  IdStoreHeader h;
  ASSERT_EQ(r.ReadHeader(&h), IdStoreRead::kOk);
  ASSERT_EQ(h.count, 1u);
  IdStoreRecord rec;
  ASSERT_EQ(r.ReadRecord(&rec), IdStoreRead::kOk);
  ExpectSameRecord(rec, kRecord);
  EXPECT_EQ(r.position(), 10 + kRecordBytes.size());
  EXPECT_EQ(r.left(), 2u);
}

// However large the count a header claims, the records that fit in the bytes
// left bound it: a record takes at least 16 bytes.
TEST(IdStoreReadTest, MostRecordsLeft) {
  // The largest count the long form can express, in a 14-byte header.
  const std::string header = B({0x03, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF});
  // The division rounds down: 31 bytes hold one record and 15 remain, and 1000 bytes hold 62 with
  // 8 remaining.
  struct Case {
    size_t after;
    size_t most;
  } cases[] = {{0, 0}, {15, 0}, {16, 1}, {31, 1}, {32, 2}, {1000, 62}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    const std::string file = header + std::string(c.after, '\0');
    IdStoreReader r(View(file));
    IdStoreHeader h;
    ASSERT_EQ(r.ReadHeader(&h), IdStoreRead::kOk);
    // A count that the bytes cannot hold is no header error. ReadHeader returns it as written, and
    // limiting it is left to whoever reserves space from it.
    EXPECT_EQ(h.count, 0xFFFFFFFFu);
    EXPECT_EQ(r.MostRecordsLeft(), c.most);
  }
  // The smallest record is 16 bytes, written out.
  const std::string smallest = B({0x01, 0x00, 0x00, 0x00,  0x00,  0x00,  0x01, 0x00,  0x01, 0x00, 0x00, 0x00,
                                  0x04, 0x00, 0x00, 0x00});
  ASSERT_EQ(smallest.size(), 16u);
  // No header is read here; a new reader starts at position 0 and takes a bare record from there.
  IdStoreReader r(View(smallest));
  EXPECT_EQ(r.MostRecordsLeft(), 1u);
  IdStoreRecord rec;
  EXPECT_EQ(r.ReadRecord(&rec), IdStoreRead::kOk);
  // Kept in a named string because passing the substr result straight to View would select the
  // deleted overload.
  const std::string cutBytes = smallest.substr(0, 15);
  IdStoreReader cut(View(cutBytes));
  // With one byte missing the estimate is zero, and the read agrees: it fails in the last byte of
  // the type.
  EXPECT_EQ(cut.MostRecordsLeft(), 0u);
  EXPECT_EQ(cut.ReadRecord(&rec), IdStoreRead::kEndsEarly);
}

}  // namespace
}  // namespace orv::protocol
