// The body decoder against blocks whose offsets, counts, lengths and strings
// reach outside the subfunction block: each must give kOutOfRange, keep what it
// decoded before the fault, and never read outside the block (run under ASan).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "protocol/attrib.h"
#include "protocol/block.h"
#include "protocol/bodies.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "protocol/strings.h"

namespace orv::protocol {
namespace {

namespace L = layout;

// The largest uint32, used both as a count and as an offset. Multiplied by a 4-byte element size
// in 32 bits it would wrap to 0xFFFFFFFC, so it also exercises the decoder's size arithmetic.
constexpr uint32_t kHuge = 0xFFFFFFFFu;
// Scope 0, groups 1 and 2, system 7: both ID lists are filled and differ in length, so a mix-up
// between them would show.
const TargetDescriptor kTargets{0, {1, 2}, {7}};

// Adds the fixed 44 bytes and not the block's own headerLen, so this helper and WriteSub32 fit
// only blocks without slush space.
uint32_t ReadSub32(const std::vector<uint8_t>& block, size_t subOffset) {
  uint32_t v = 0;
  ByteView(block.data(), block.size()).U32(kHeaderSize + subOffset, &v);
  return v;
}

void WriteSub32(std::vector<uint8_t>* block, size_t subOffset, uint32_t v) {
  // A fatal assertion needs a function returning void, and it leaves only this helper: the caller
  // runs on after a failed write.
  ASSERT_TRUE(MutableByteView(block->data(), block->size()).PutU32(kHeaderSize + subOffset, v));
}

// Takes the same path as a received block: Parse checks the header, then the header's own IDs
// choose the decoder. The body ends at overallLen, so a test that shortens a block must patch that
// field too.
Status DecodeBlock(const std::vector<uint8_t>& block, BodyForm form, DecodedBody* body) {
  auto view = BlockView::Parse(ByteView(block.data(), block.size()));
  // EXPECT and not ASSERT, because this function returns a value; the return below then keeps the
  // empty optional from being dereferenced.
  EXPECT_TRUE(view.has_value());
  if (!view) return Status::InvalidArgument("bad header");
  return DecodeBody(view->header().subsystemId, view->header().commandId, form, view->subfunction(), body);
}

// Valid blocks of every shape the decoder walks: lists, string lists, records
// with their own lengths, linked records, nested tables, inline strings.
std::vector<uint8_t> GroupsCnf() {
  // The 8 is the size of the fixed body without the 16-byte subfunction header, so the first
  // appended record lands at 16 + 8 = 24, the offset stored in kFirstRecord. Appending anything
  // before the records would break that link and the fault cases that patch at 24.
  BlockBuilder b(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUPS, 8);
  b.Set(L::disc::list_cnf::kNumRecords, 2u);
  b.Set(L::disc::list_cnf::kFirstRecord, 24u);
  DetailRecordBuilder g1(5), g2(6);
  g1.Add(EncodeAnsiStringValue(0, "Sales"));
  g1.Add(EncodeOctetValue(9, "abcdef"));
  g2.Add(EncodeULongValue(2, 4));
  b.Append(g1.Finish());
  b.Append(g2.Finish());
  return b.Finish();
}

std::vector<uint8_t> ExecCnf() {
  BlockBuilder b(ORV_EXECUTE_SUBSYSTEM, ORV_EXEC_REMOTE, 4);
  b.Set(L::file::responses::kNumResponses, 2u);
  // The explicit length 16 is needed because the literal holds NUL bytes, at which a plain
  // std::string conversion would stop. Each response is four little-endian uint32 values, the
  // first being its own length, 0x10.
  b.Append(std::string("\x10\0\0\0\x07\0\0\0\0\0\0\0\0\0\0\0", 16));
  b.Append(std::string("\x10\0\0\0\x08\0\0\0\x2B\0\0\0\x2B\0\0\0", 16));
  return b.Finish();
}

std::vector<uint8_t> EnumerateCnf(uint32_t count) {
  namespace t = L::alert::type_rec;
  // kFixedSize counts from the start of the subfunction header, while the builder wants the body
  // alone, hence the - 16. The fixed part already has room for the first record, so three alerts
  // need only two appended records.
  BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_ENUMERATE, L::alert::enumerate::kFixedSize - 16);
  b.Set(L::alert::enumerate::kNumAlerts, count);
  uint32_t rec = L::alert::enumerate::kFirstRecord;
  for (uint32_t i = 0; i < count; ++i) {
    b.SetString(Field<uint32_t>{rec + t::kUID.offset}, "uid");
    if (i + 1 < count) {
      // The next record has to be appended before the link to it can be written, since its offset
      // is known only then. The last record gets no link, so its next field stays 0.
      const uint32_t next = b.Append(std::string(t::kSize, '\0'));
      b.Set(Field<uint32_t>{rec + t::kNext.offset}, next);
      rec = next;
    }
  }
  return b.Finish();
}

std::vector<uint8_t> ReadCnf() {
  // Built from the inside out, since each outer length includes what it encloses: values, then
  // row, table and system. The heads take 12, 16 and 20 bytes.
  const std::string v1 = EncodeULongValue(1, 3), v2 = EncodeAnsiStringValue(4, "Pentium");
  std::string row(12, '\0');
  // The length covers the 12-byte head and both values. The next two fields say that the values
  // start at 12 and that there are 2 of them.
  MutableByteView(row.data(), 12).PutU32(0, 12 + static_cast<uint32_t>(v1.size() + v2.size()));
  MutableByteView(row.data(), 12).PutU32(4, 12);
  MutableByteView(row.data(), 12).PutU32(8, 2);
  row += v1 + v2;
  const std::string cls = EncodeCountedString(u"DMI/DMTF|Processor|003");
  std::string table(16, '\0');
  MutableByteView tv(table.data(), 16);
  // These writes must come before `table` grows below, because appending may move the string's
  // buffer and leave `tv` pointing at the old one. The same holds for `sv` and `sys`.
  tv.PutU32(0, 16 + static_cast<uint32_t>(cls.size() + row.size()));
  tv.PutU32(4, 16);
  // The row follows the class string, which takes 50 bytes here, so this offset is 66, counted
  // from the start of the table.
  tv.PutU32(8, 16 + static_cast<uint32_t>(cls.size()));
  tv.PutU32(12, 1);
  table += cls + row;
  std::string sys(20, '\0');
  MutableByteView sv(sys.data(), 20);
  sv.PutU32(0, 20 + static_cast<uint32_t>(table.size()));
  sv.PutU32(4, 7);
  sv.PutU32(12, 1);
  sv.PutU32(16, 20);
  sys += table;
  BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, ORV_INV_READ_DATA, 8);
  b.Set(L::inv::read_cnf::kNumSysAttribTablesReturned, 1u);
  // 24 is where the system table lands when appended: 16 bytes of subfunction header and 8 of
  // fixed body.
  b.Set(L::inv::read_cnf::kFirstTable, 24u);
  b.Append(sys);
  return b.Finish();
}

// A cooked indication with two elements.
std::vector<uint8_t> CookedIndication() {
  namespace i = L::alert::indication;
  namespace el = L::alert::element;
  BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_CALLBACK, i::kFixedSize - 16);
  b.Set(i::kAlertFlags, 1u);
  b.SetString(i::kArchitecture, "IntelAMSV1");
  // The list head includes the first element, so only the second one is appended separately
  // further down.
  const uint32_t list = b.Append(std::string(L::alert::cooked::kHeadSize, '\0'));
  b.Set(i::kData, list);
  b.Set(Field<uint16_t>{list + L::alert::cooked::kCount.offset}, uint16_t{2});
  const uint32_t first = list + L::alert::cooked::kFirstElement;
  b.SetString(Field<uint32_t>{first + el::kLabel.offset}, "Name");
  // A zero-filled value with just its type set. CookedOctetCountHuge later turns the first copy
  // into an ORV_OCTET and uses the uint32 at offset 4 as its count.
  std::string value(32, '\0');
  MutableByteView(value.data(), 32).PutU32(0, ORV_ULONG);
  b.Set(Field<uint32_t>{first + el::kValue.offset}, b.Append(value));
  const uint32_t second = b.Append(std::string(el::kSize, '\0'));
  b.Set(Field<uint32_t>{first + el::kNext.offset}, second);
  b.SetString(Field<uint32_t>{second + el::kLabel.offset}, "Other");
  b.Set(Field<uint32_t>{second + el::kValue.offset}, b.Append(value));
  return b.Finish();
}

// ---------------------------------------------------------------------------

struct Fault {
  // Becomes part of the test's name through FaultName, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  // A function and not a finished block, so each case builds its own copy to corrupt.
  std::function<std::vector<uint8_t>()> block;
  BodyForm form;
  // Corrupts the block; offsets are relative to the subfunction block.
  std::function<void(std::vector<uint8_t>*)> corrupt;
  // The label of the last field decoded before the fault ("" for none).
  const char* lastGood;
};

// Patches the uint32 at a fixed offset.
std::function<void(std::vector<uint8_t>*)> Put(size_t subOffset, uint32_t v) {
  // Captures by value, because the returned function runs long after this call's parameters are
  // gone.
  return [=](std::vector<uint8_t>* b) { WriteSub32(b, subOffset, v); };
}
// Patches the count of the counted string that the offset field at `field` names.
std::function<void(std::vector<uint8_t>*)> StringCount(size_t field, uint32_t count) {
  // Follows the offset at the time of corruption, so the field must still hold a valid one. The
  // count is the first uint32 of the string it names.
  return [=](std::vector<uint8_t>* b) { WriteSub32(b, ReadSub32(*b, field), count); };
}
// Patches a field of the first record (at `first`, a fixed position) at `inRecord`.
std::function<void(std::vector<uint8_t>*)> InRecord(size_t first, size_t inRecord, uint32_t v) {
  return [=](std::vector<uint8_t>* b) { WriteSub32(b, first + inRecord, v); };
}

class BodyFault : public testing::TestWithParam<Fault> {};

// Decodes each block twice, intact and then corrupted, so that a failure can only come from the
// patch. It checks both the error code and where decoding stopped, because a decoder that gave up
// too early would return the same code.
TEST_P(BodyFault, IsOutOfRangeAndKeepsWhatCameBefore) {
  const Fault& f = GetParam();
  std::vector<uint8_t> block = f.block();
  DecodedBody before;
  ASSERT_TRUE(DecodeBlock(block, f.form, &before).ok()) << "the block is valid before it is corrupted";
  f.corrupt(&block);
  DecodedBody body;
  Status s = DecodeBlock(block, f.form, &body);
  EXPECT_EQ(s.code(), Status::kOutOfRange) << s.ToString();
  if (*f.lastGood == '\0') {
    EXPECT_TRUE(body.fields.empty());
  } else {
    // The last field at top level, or the last field of the last (partial) record.
    ASSERT_FALSE(body.fields.empty());
    const BodyField* last = &body.fields.back();
    // Goes down through the last child of each record or group, since the fault may lie deep in a
    // partly decoded one. A kAttribValue is not entered, so it is compared by its own label, and
    // so is a record without children. List members below a count are not entered either, so a bad
    // list shows the label of its count.
    while ((last->kind == FieldKind::kRecord || last->kind == FieldKind::kGroup) && !last->children.empty())
      last = &last->children.back();
    EXPECT_EQ(last->label, f.lastGood);
  }
}

std::string FaultName(const testing::TestParamInfo<Fault>& info) { return info.param.name; }

// Some rows sit right at a limit. StringCountOneTooMany sets 6 on a 4-character path: the text and
// its NUL make 5. DetailRecordShorterThanHead gives 15 where the head alone takes 16.
// OctetCountBeyondRecord raises 6 octets to 7; another record follows, so the extra octet would
// still be inside the block and only the record's own length can refuse it. ResponseLengthZero
// would keep a reader on the same record if it were accepted. DetailIdListAtZero shows that offset
// 0 is an error for a list with a count, although it means absent for a string.
const Fault kFaults[] = {
    // ID lists.
    {"DetailIdCountHuge", [] { return DiscGetGroupsRequest(0, {0, 2}).Finish(); }, BodyForm::kRequest,
     Put(L::disc::list_req::kNumDetailAttribsReq.offset, kHuge), "numDetailAttribsReq"},
    {"DetailIdListOutside", [] { return DiscGetSystemDetailsRequest(1, {0, 2}).Finish(); }, BodyForm::kRequest,
     Put(L::disc::details_req::kDetailList.offset, 0xFFFFFFF0u), "numDetailAttribsReq"},
    {"DetailIdListAtZero", [] { return DiscGetSystemDetailsRequest(1, {0, 2}).Finish(); }, BodyForm::kRequest,
     Put(L::disc::details_req::kDetailList.offset, 0), "numDetailAttribsReq"},
    {"TargetSystemCountHuge", [] { return InvReadDataRequest(kTargets, {"a/b"}).Finish(); }, BodyForm::kRequest,
     Put(L::inv::read_req::kTargetSystems + L::target::kNumSystemIDs.offset, kHuge), "NumSystemIDs"},
    {"TargetGroupListOutside", [] { return ExecRequest(0, {kTargets, "w", "p", "c", {}}).Finish(); },
     BodyForm::kRequest, Put(L::exec::req::kTargetSystems + L::target::kGroupIDList.offset, 1u << 20),
     "NumGroupIDs"},
    {"FixedFieldsBeyondBlock", [] { return DiscGetGroupsRequest(0, {}).Finish(); }, BodyForm::kRequest,
     [](std::vector<uint8_t>* b) {
       // A body cut after parentGroupID: overallLen and subFuncLen say 20 bytes.
       b->resize(kHeaderSize + 20);
       // Sets overallLen to 44 + 20 = 64. With the old value Parse would refuse the shortened
       // block, and the decoder under test would not run at all.
       MutableByteView(b->data(), b->size()).PutU32(0, static_cast<uint32_t>(b->size()));
       // 20 bytes are the 16-byte subfunction header and one uint32, parentGroupID, so the next
       // fixed field starts right at the end.
       WriteSub32(b, 0, 20);
     },
     "parentGroupID"},
    // Strings.
    {"StringOffsetOutside", [] { return FileQueryRequest(4, "C:\\x").Finish(); }, BodyForm::kRequest,
     Put(L::file::system_req::kFullyQualifiedPath.offset, 4096), "Domain"},
    {"StringCountHuge", [] { return FileQueryRequest(4, "C:\\x").Finish(); }, BodyForm::kRequest,
     StringCount(L::file::system_req::kFullyQualifiedPath.offset, kHuge), "Domain"},
    {"StringCountOneTooMany", [] { return FileDeleteRequest(4, "C:\\x").Finish(); }, BodyForm::kRequest,
     StringCount(L::file::system_req::kFullyQualifiedPath.offset, 6), "Domain"},
    {"PasswordOffsetOutside", [] { return FileGetSystemInfoRequest(4, {"u", "pw", "d"}).Finish(); },
     BodyForm::kRequest, Put(L::file::system_req::kPassword.offset, 9999), "UserID"},
    {"PasswordCountHuge", [] { return FileGetSystemInfoRequest(4, {"u", "pw", "d"}).Finish(); }, BodyForm::kRequest,
     StringCount(L::file::system_req::kPassword.offset, kHuge), "UserID"},
    {"InlineLanguageCountHuge", [] { return SetResponseLanguageRequest(u"en|US").Finish(); }, BodyForm::kRequest,
     Put(L::lang::kLanguage, kHuge), ""},
    {"StringListCountHuge", [] { return InvReadDataRequest(kTargets, {"a/b", "c/d"}).Finish(); },
     BodyForm::kRequest, Put(L::inv::read_req::kNumAttributeRequestList.offset, kHuge), "numAttributeRequestList"},
    {"TimeStampBeyondBlock",
     [] {
       FilePut put;
       put.timeStamp = "x";
       return FilePutRequest(put).Finish();
     },
     BodyForm::kRequest,
     [](std::vector<uint8_t>* b) {
       // Leaves 10 bytes of a date-time field that needs 28 characters, so the cut falls inside
       // the string and not before it.
       b->resize(kHeaderSize + L::file::put_req::kTimeStamp + 10);
       // overallLen must follow the resize, as Parse refuses a block shorter than it claims.
       MutableByteView(b->data(), b->size()).PutU32(0, static_cast<uint32_t>(b->size()));
     },
     "FileAttributes"},
    // Records with their own lengths.
    {"ResponseCountHuge", ExecCnf, BodyForm::kConfirm, Put(L::file::responses::kNumResponses.offset, kHuge),
     "ReturnCode"},
    {"ResponseLengthZero", ExecCnf, BodyForm::kConfirm, InRecord(L::file::responses::kFirstResponse, 0, 0),
     "NumResponses"},
    {"ResponseLengthOutside", ExecCnf, BodyForm::kConfirm, InRecord(L::file::responses::kFirstResponse, 0, 4096),
     "NumResponses"},
    {"DetailRecordShorterThanHead", GroupsCnf, BodyForm::kConfirm, InRecord(24, detail::kLen.offset, 15),
     "numSystems"},
    {"DetailValueCountHuge", GroupsCnf, BodyForm::kConfirm, InRecord(24, detail::kNumValues.offset, kHuge),
     "value"},
    {"AttribValueLengthBeyondRecord", GroupsCnf, BodyForm::kConfirm,
     InRecord(24 + detail::kHeadSize, attrib::kLen.offset, 200), "numDetailAttribsReturned"},
    {"OctetCountBeyondRecord", GroupsCnf, BodyForm::kConfirm,
     [](std::vector<uint8_t>* b) {
       // The second value of the first record: after the 16-byte head and "Sales" (28 bytes).
       WriteSub32(b, 24 + 16 + 28 + 12, 7);
     },
     "value"},
    {"SystemTableCountHuge", ReadCnf, BodyForm::kConfirm,
     Put(L::inv::read_cnf::kNumSysAttribTablesReturned.offset, kHuge), "value"},
    {"RowLongerThanItsTable", ReadCnf, BodyForm::kConfirm,
     [](std::vector<uint8_t>* b) {
       // The row starts after the system head (20), the table head (16) and the class string (50).
       WriteSub32(b, 24 + 20 + 16 + 50, 1000);
     },
     "num_row_list"},
    {"GroupClassOffsetOutside", ReadCnf, BodyForm::kConfirm,
     InRecord(24 + 20, L::inv::attrib_table::kClassOffset.offset, kHuge), "overall_len"},
    // Linked records.
    {"AlertChainLoopsBack", [] { return EnumerateCnf(3); }, BodyForm::kConfirm,
     [](std::vector<uint8_t>* b) {
       // With a huge count the loop cannot end by reaching the number of alerts, so the backward
       // link has to be what stops it.
       WriteSub32(b, L::alert::enumerate::kNumAlerts.offset, kHuge);
       // The second record points back at the first.
       const uint32_t second = ReadSub32(*b, L::alert::enumerate::kFirstRecord);
       // Writing at the record's first byte works because the next link is its first field; the
       // read above relies on the same thing.
       WriteSub32(b, second, L::alert::enumerate::kFirstRecord);
     },
     "Alert Flags"},
    {"AlertChainEndsBeforeCount", [] { return EnumerateCnf(2); }, BodyForm::kConfirm,
     Put(L::alert::enumerate::kNumAlerts.offset, 3), "Alert Flags"},
    {"CookedListOutside", CookedIndication, BodyForm::kConfirm, Put(L::alert::indication::kData.offset, kHuge - 8),
     "Alert Severity"},
    {"CookedValueOutside", CookedIndication, BodyForm::kConfirm,
     [](std::vector<uint8_t>* b) {
       // kData holds the offset of the list, and the first element lies at a fixed distance inside
       // it.
       const uint32_t first = ReadSub32(*b, L::alert::indication::kData.offset) + L::alert::cooked::kFirstElement;
       // The size of the whole block, used as an offset into the subfunction block, points 44
       // bytes past its end whatever the block's length.
       WriteSub32(b, first + L::alert::element::kValue.offset, static_cast<uint32_t>(b->size()));
     },
     "Description"},
    {"CookedOctetCountHuge", CookedIndication, BodyForm::kConfirm,
     [](std::vector<uint8_t>* b) {
       const uint32_t first = ReadSub32(*b, L::alert::indication::kData.offset) + L::alert::cooked::kFirstElement;
       // A second hop: the element holds the offset of its value, and the value starts with its
       // type.
       const uint32_t value = ReadSub32(*b, first + L::alert::element::kValue.offset);
       // Changing the type makes the decoder read the next uint32 as an octet count. The type
       // itself stays readable, so "Type" is the last good field.
       WriteSub32(b, value, ORV_OCTET);
       WriteSub32(b, value + 4, kHuge);
     },
     "Type"},
    // Counts of the lists in features and attribute confirmations.
    {"LanguageCountHuge",
     [] {
       // One language is really there, so the block decodes until the count is patched.
       BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_GET_SUPPORTED_LANGUAGES, 8);
       b.Set(L::lang::kNumLanguagesEnumerated, 1u);
       b.AppendString(u"en|US");
       return b.Finish();
     },
     BodyForm::kConfirm, Put(L::lang::kNumLanguagesEnumerated.offset, kHuge), "numLanguagesEnumerated"},
    {"AttributeTypeListOutside",
     [] {
       namespace a = L::inv::attrs_cnf;
       BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, ORV_INV_GET_ATTRIBUTES_IN_GROUP, a::kFixedSize - 16);
       // One count serves both lists. The ID list stays valid, so the fault lies in the type list
       // alone.
       b.Set(a::kNumAttributeIDs, 2u);
       b.SetU32List(a::kAttributeIDList, {1, 2});
       b.SetU32List(a::kAttributeTypeList, {0, 6});
       return b.Finish();
     },
     BodyForm::kConfirm, Put(L::inv::attrs_cnf::kAttributeTypeList.offset, 48), "numAttributeIDs"},
    {"ProviderSubsystemCountHuge",
     [] {
       BlockBuilder b(ORV_BROKER_SUBSYSTEM, ORV_GET_KNOWN_SUBSYSTEMS, 4);
       b.Set(L::broker::kNumProviders, 1u);
       std::string rec(L::broker::provider::kHeadSize, '\0');
       // The record is just its head and its length says so; the subsystem count stays 0, which
       // makes the block valid before the patch.
       MutableByteView(rec.data(), rec.size()).PutU32(0, L::broker::provider::kHeadSize);
       b.Append(rec);
       return b.Finish();
     },
     BodyForm::kConfirm, InRecord(L::broker::kFirstProvider, L::broker::provider::kNumSubSystems.offset, kHuge),
     "numSubSystems"},
};

INSTANTIATE_TEST_SUITE_P(Faults, BodyFault, testing::ValuesIn(kFaults), FaultName);

TEST(BodyBounds, SharedStringsCannotBlowUpTheTree) {
  // 2000 alert records all naming one string of 8000 characters: 16 million
  // characters of text from a block of 64 KB.
  namespace t = L::alert::type_rec;
  const uint32_t count = 2000;
  BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_ENUMERATE, L::alert::enumerate::kFixedSize - 16);
  b.Set(L::alert::enumerate::kNumAlerts, count);
  // Appended once, before the chained records, and its offset is reused as the label of each of
  // them. That is how a small block names so much text.
  const uint32_t text = b.AppendString(std::u16string(8000, u'x'));
  uint32_t rec = L::alert::enumerate::kFirstRecord;
  for (uint32_t i = 0; i < count; ++i) {
    b.Set(Field<uint32_t>{rec + t::kLabel.offset}, text);
    if (i + 1 < count) {
      const uint32_t next = b.Append(std::string(t::kSize, '\0'));
      b.Set(Field<uint32_t>{rec + t::kNext.offset}, next);
      rec = next;
    }
  }
  DecodedBody body;
  Status s = DecodeBlock(b.Finish(), BodyForm::kConfirm, &body);
  // Each offset and count here lies inside the block, so bounds checks alone would accept it. The
  // expected error has to come from a limit on the total text decoded.
  EXPECT_EQ(s.code(), Status::kOutOfRange);
  size_t total = 0;
  for (const BodyField& r : body.fields)
    for (const BodyField& f : r.children) total += f.text.size();
  // At 8000 characters a label, 24 copies (192000) pass and 25 (200000) fail, so the decoder must
  // stop long before the 2000th record.
  EXPECT_LT(total, 200000u);
}

TEST(BodyBounds, ProviderInfoWithHugeSubsystemCount) {
  // Only the subfunction block is built, because DecodeProviderInfo takes it directly without a
  // BlockView. The fixed size includes room for five zero-filled entries.
  std::vector<uint8_t> sub(L::provinfo::kInfoFixedSize, 0);
  MutableByteView(sub.data(), sub.size()).PutU32(L::provinfo::kNumSubSystems.offset, kHuge);
  DecodedBody body;
  EXPECT_EQ(DecodeProviderInfo(ByteView(sub.data(), sub.size()), &body).code(), Status::kOutOfRange);
  // The five entries that are there were decoded.
  size_t records = 0;
  // Adds 1 for each top-level record. The count claims far more than five, so this shows that
  // entries are read one at a time until the block ends.
  for (const BodyField& f : body.fields) records += f.kind == FieldKind::kRecord;
  EXPECT_EQ(records, 5u);
}

// Every valid block, cut at every length and with bytes overwritten at random:
// the decoder answers OK or kOutOfRange and reads nothing outside the view
// (each cut is copied into a buffer of exactly its size, so ASan sees any overrun).
TEST(BodyBounds, TruncatedAndScrambledBlocksStayInside) {
  struct Sample {
    std::vector<uint8_t> block;
    BodyForm form;
  };
  // Targets, a source and a password make this request cover ID lists, ordinary strings and the
  // password field in one sample.
  FilePut put;
  put.targets = kTargets;
  put.source = "s";
  put.credentials.password = "pw";
  const Sample samples[] = {
      {GroupsCnf(), BodyForm::kConfirm},
      {ExecCnf(), BodyForm::kConfirm},
      {EnumerateCnf(3), BodyForm::kConfirm},
      {ReadCnf(), BodyForm::kConfirm},
      {CookedIndication(), BodyForm::kConfirm},
      {FilePutRequest(put).Finish(), BodyForm::kRequest},
      {InvReadDataRequest(kTargets, {"a/b", "DMI/x/*"}).Finish(), BodyForm::kRequest},
      {IndicationSubscribeRequest(1, 2, "IntelAMSV1", 1, "*").Finish(), BodyForm::kRequest},
      {SetResponseLanguageRequest(u"en|US").Finish(), BodyForm::kRequest},
  };
  // A fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(20240607);
  for (const Sample& sample : samples) {
    auto view = BlockView::Parse(ByteView(sample.block.data(), sample.block.size()));
    ASSERT_TRUE(view.has_value());
    // Taken once from the intact header. Cuts and overwrites touch only the copied subfunction
    // block, so the same decoder is used throughout.
    const uint32_t subsystem = view->header().subsystemId, command = view->header().commandId;
    const std::vector<uint8_t> sub(view->subfunction().data(), view->subfunction().data() + view->subfunction().size());
    // Runs from 0, an empty view, up to and including the full size. A shorter cut may decode
    // without error too, so OK is demanded only for the full length.
    for (size_t n = 0; n <= sub.size(); ++n) {
      std::vector<uint8_t> cut(sub.begin(), sub.begin() + n);
      DecodedBody body;
      Status s = DecodeBody(subsystem, command, sample.form, ByteView(cut.data(), cut.size()), &body);
      EXPECT_TRUE(s.ok() || s.code() == Status::kOutOfRange) << s.ToString();
      if (n == sub.size()) {
        EXPECT_TRUE(s.ok());
      }
    }
    for (int round = 0; round < 3000; ++round) {
      std::vector<uint8_t> scrambled = sub;
      for (int k = 0; k < 3; ++k) {
        // Leaves the 16-byte subfunction header alone and hits only the body. For the 52-byte
        // ExecCnf sample this gives 16 + (0 to 35), so 16 to 51. The body must not be empty, or
        // the modulo would divide by zero.
        const size_t at = 16 + random() % (scrambled.size() - 16);
        // About a quarter of the bytes become 0xFF plus the rare random one, which favours the
        // large counts and offsets that test the limits.
        scrambled[at] = static_cast<uint8_t>(random() % 4 == 0 ? 0xFF : random());
      }
      DecodedBody body;
      Status s = DecodeBody(subsystem, command, sample.form, ByteView(scrambled.data(), scrambled.size()), &body);
      EXPECT_TRUE(s.ok() || s.code() == Status::kOutOfRange) << s.ToString();
    }
  }
}

TEST(TargetDescriptor, ReadsListsAndRefusesThoseOutside) {
  auto block = FilePutBeginRequest(kTargets).Finish();
  // A view into the block's own buffer, so the later WriteSub32 shows through it. The block must
  // not be resized while `sub` is in use.
  ByteView sub(block.data() + kHeaderSize, block.size() - kHeaderSize);
  TargetDescriptor t;
  ASSERT_TRUE(ReadTargetDescriptor(sub, L::file::kPutBeginTargetSystems, &t).ok());
  EXPECT_EQ(t.operationsScope, 0u);
  EXPECT_EQ(t.groupIDs, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(t.systemIDs, (std::vector<uint32_t>{7}));

  WriteSub32(&block, L::file::kPutBeginTargetSystems + L::target::kNumGroupIDs.offset, kHuge);
  EXPECT_EQ(ReadTargetDescriptor(sub, L::file::kPutBeginTargetSystems, &t).code(), Status::kOutOfRange);
  // `t` still held groups 1 and 2 from the first read, so this checks that a failed read does not
  // leave old IDs behind.
  EXPECT_TRUE(t.groupIDs.empty());
  // Only 19 bytes remain from this offset, too few for the descriptor's fixed fields, so the read
  // must fail before it looks at the lists.
  EXPECT_EQ(ReadTargetDescriptor(sub, sub.size() - 19, &t).code(), Status::kOutOfRange);
}

}  // namespace
}  // namespace orv::protocol
