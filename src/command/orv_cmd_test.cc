/*
 * Checks the buffer handling of OrvCmd through a minimal subclass: what each construction mode
 * copies or resets, how lengths follow appends, when the buffer grows, and who frees the block.
 * Most cases build a request with a helper, start or wrap a command from it, and read the
 * resulting bytes back through the protocol accessors. Further cases make construction or
 * allocation fail and check that the object stays usable but empty. Block pointers are fetched
 * again after an append, since the buffer may have moved.
 */
#include "command/orv_cmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command/block_memory.h"
#include "protocol/block.h"
#include "protocol/strings.h"

namespace orv::command {
namespace {

using protocol::ByteView;
namespace hdr = protocol::hdr;

// A command object with no body of its own, counting its rebinds.
class TestCmd : public OrvCmd {
 public:
  using OrvCmd::OrvCmd;
  // Runs both when the buffer moves and when it is given up, so the count covers growth and loss
  // alike.
  void RebindBody() override { ++rebinds; }
  int rebinds = 0;
};

// A request block: header with `headerLen`, slush bytes 0xA0.., then `body` bytes.
std::vector<uint8_t> Request(uint32_t headerLen, uint32_t bodyLen, uint32_t returnCode = 0) {
  std::vector<uint8_t> b(headerLen + bodyLen, 0);
  protocol::Header h;
  h.overallLen = headerLen + bodyLen;
  h.headerLen = headerLen;
  h.providerHandle = 7;
  h.subsystemId = 1;
  h.commandId = 3;
  h.correlatorId = 99;
  h.returnCode = returnCode;
  h.callBack = 0x1234;
  h.brokerReserved = 55;
  protocol::WriteHeader(protocol::MutableByteView(b.data(), b.size()), h);
  // Each extra header byte depends on its position, the first at 44 being 0xCC, so a shifted or
  // partial copy would not compare equal.
  for (uint32_t i = protocol::kHeaderSize; i < headerLen; ++i) b[i] = static_cast<uint8_t>(0xA0 + i);
  return b;
}

TEST(OrvCmdTest, ConfirmationKeepsHeaderAndSlushOfRequest) {
  // The nonzero return code shows that starting a confirmation resets it rather than copying it.
  // The 20 body bytes must not carry over, so both lengths come out as 60, not 80.
  auto req = Request(60, 20, /*returnCode=*/5);
  TestCmd cnf(req.data(), OrvCmd::kStartConfirm, 1, 1, kCmdInitialSize, kCmdGrowth);
  ByteView c(cnf.GetBlock(), cnf.usedLength());
  EXPECT_EQ(cnf.usedLength(), 60u);
  EXPECT_EQ(hdr::kOverallLen.GetOr(c), 60u);
  EXPECT_EQ(hdr::kHeaderLen.GetOr(c), 60u);
  EXPECT_EQ(hdr::kReturnCode.GetOr(c), 0u) << "a confirmation starts with returnCode 0";
  EXPECT_EQ(hdr::kCorrelatorId.GetOr(c), 99u);
  EXPECT_EQ(hdr::kCallBack.GetOr(c), 0x1234u);
  EXPECT_EQ(hdr::kBrokerReserved.GetOr(c), 55u);
  EXPECT_EQ(0, std::memcmp(c.data() + 44, req.data() + 44, 16)) << "slush space copied";
  EXPECT_EQ(cnf.GetSubFuncBlock(), cnf.GetBlock() + 60);
}

TEST(OrvCmdTest, SubFuncLenIsWrittenByTheFirstAdvancePastTheHeader) {
  auto req = Request(44, 0);
  TestCmd cnf(req.data(), OrvCmd::kStartConfirm, 1, 1, kCmdInitialSize, kCmdGrowth);
  // Starts nonzero so that the 0 expected below cannot be just the variable's initial value.
  uint32_t subFuncLen = 0xFFFFFFFF;
  // The view spans the capacity because offset 44 lies right behind the 44 used bytes, outside a
  // view of the used part.
  ByteView(cnf.GetBlock(), cnf.capacity()).U32(44, &subFuncLen);
  EXPECT_EQ(subFuncLen, 0u) << "no subFuncLen while the block is only its header";
  cnf.AppendULong(42);
  ByteView(cnf.GetBlock(), cnf.capacity()).U32(44, &subFuncLen);
  EXPECT_EQ(subFuncLen, 4u);
  EXPECT_EQ(hdr::kOverallLen.GetOr(ByteView(cnf.GetBlock(), 48)), 48u);
}

TEST(OrvCmdTest, EmptyAndAbsentStringsTakeSixBytes) {
  auto req = Request(44, 0);
  // A null pointer and an empty text must encode alike: a count of 1 followed by the two-byte
  // terminator, 6 bytes together.
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    TestCmd cnf(req.data(), OrvCmd::kStartConfirm, 1, 1, kCmdInitialSize, kCmdGrowth);
    cnf.StartSubfunction(20);
    // The last four bytes of the 20-byte fixed part, so the field ends exactly where the string
    // begins.
    protocol::Field<uint32_t> target{16};
    // The running offset has to start at the write position, here 20, or the stored offset would
    // not match where the string lands.
    uint32_t running = cnf.subfunctionLength();
    cnf.Reserve(6);
    cnf.AppendAnsiString(text, &running, &target);
    EXPECT_EQ(cnf.subfunctionLength(), 26u);
    EXPECT_EQ(running, 26u);
    EXPECT_EQ(target.GetOr(cnf.subfunction()), 20u) << "the field holds the string's own offset";
    protocol::CountedString s;
    ASSERT_TRUE(protocol::ReadCountedString(cnf.subfunction(), 20, &s));
    EXPECT_EQ(s.count, 1u);
  }
}

TEST(OrvCmdTest, ReserveGrowsByWholeIncrements) {
  auto req = Request(44, 0);
  TestCmd cnf(req.data(), OrvCmd::kStartConfirm, 1, 1, kCmdInitialSize, kCmdGrowth);
  ASSERT_EQ(cnf.capacity(), 2048u);
  // The header uses 44 bytes, leaving 2004 free. One step would leave 4052, short of the 5126
  // needed; two leave 6100.
  cnf.Reserve(5000);
  EXPECT_EQ(cnf.capacity(), 6144u) << "2048 + 2 x 2048 is the smallest step with 5126 bytes free";
  // Both steps are taken in a single move, so the subclass is told once.
  EXPECT_EQ(cnf.rebinds, 1);
  EXPECT_EQ(hdr::kCorrelatorId.GetOr(ByteView(cnf.GetBlock(), 44)), 99u) << "content moved with the buffer";
}

TEST(OrvCmdTest, AdvanceKeepsTheSlack) {
  struct Case {
    uint32_t advance;  // from 44 used of 2048
    uint32_t capacity;
  } cases[] = {
      {2048 - 44 - 125, 4096},  // 125 bytes left: grows by one increment
      {2048 - 44 - 126, 2048},  // 126 bytes left: unchanged
  };
  auto req = Request(44, 0);
  for (const auto& c : cases) {
    TestCmd cnf(req.data(), OrvCmd::kStartConfirm, 1, 1, kCmdInitialSize, kCmdGrowth);
    // Advances without writing anything; the bytes passed over are the buffer's zeros, and just
    // the lengths matter here.
    cnf.Advance(c.advance);
    EXPECT_EQ(cnf.capacity(), c.capacity) << "advance " << c.advance;
    EXPECT_EQ(cnf.usedLength(), 44 + c.advance);
  }
}

TEST(OrvCmdTest, WrappedRequestIsAPrivateCompleteCopy) {
  auto req = Request(44, 12);
  // Copy and owner flags are both 1, so the object frees its copy and the vector keeps its own
  // memory.
  TestCmd wrapped(req.data(), OrvCmd::kWrapRequest, 1, 1, kCmdInitialSize, kCmdGrowth);
  EXPECT_NE(wrapped.GetBlock(), req.data());
  EXPECT_TRUE(wrapped.isComplete());
  EXPECT_TRUE(wrapped.isRequest());
  EXPECT_EQ(wrapped.usedLength(), 56u);
  EXPECT_EQ(0, std::memcmp(wrapped.GetBlock(), req.data(), req.size()));
}

TEST(OrvCmdTest, ProviderOriginatedBlockHeader) {
  // Five arguments select the constructor for provider-originated blocks, which takes no source
  // block. Version and callback are not passed in, so the values checked below come from the
  // header's defaults.
  TestCmd ind(0xFFFF, 3, 1, kCmdInitialSize, kCmdGrowth);
  auto h = protocol::ReadHeader(ByteView(ind.GetBlock(), ind.usedLength()));
  // Stops the test here if the header cannot be read, because the checks below dereference it.
  ASSERT_TRUE(h);
  EXPECT_EQ(h->overallLen, 44u);
  EXPECT_EQ(h->headerLen, 44u);
  EXPECT_EQ(h->subsystemId, 0xFFFFu);
  EXPECT_EQ(h->commandId, 3u);
  EXPECT_EQ(h->subsystemMajorVersion, 1);
  EXPECT_EQ(h->callBack, 0u);
  EXPECT_NE(h->correlatorId, 0u);
}

TEST(OrvCmdTest, IllegalConstructionIsReportedOnStandardOutput) {
  auto req = Request(44, 0);
  testing::internal::CaptureStdout();
  // One object fails for its null block, the other for starting a confirmation with copy flag 0;
  // each prints one line that begins with a newline and has none at its end.
  TestCmd none(nullptr, OrvCmd::kWrapRequest, 1, 1, kCmdInitialSize, kCmdGrowth);
  TestCmd noCopy(req.data(), OrvCmd::kStartConfirm, 0, 1, kCmdInitialSize, kCmdGrowth);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "\nIllegal constructor values for OrvCmd class\nIllegal constructor values for OrvCmd class");
  EXPECT_FALSE(none.hasBuffer());
  EXPECT_FALSE(noCopy.hasBuffer());
  none.AppendULong(1);  // a failed object stays harmless
  EXPECT_EQ(none.GetBlock(), nullptr);
}

// Every allocation may fail; the object then has no buffer, does nothing and
// hands nothing on, and the failure is visible to the handler and the frame.
TEST(OrvCmdTest, FailedAllocationLeavesAHarmlessObject) {
  auto req = Request(60, 20);
  struct Case {
    const char* what;
    // Allocations allowed before they start to fail: 0 breaks the constructor, while 1 lets it
    // finish so that the growth during the append fails.
    long succeeding;
    // A factory rather than a ready object, because construction has to happen while the failure
    // is in force.
    std::function<std::unique_ptr<TestCmd>()> make;
    uint32_t append;  // bytes appended after construction
  } cases[] = {
      {"starting a confirmation", 0,
       [&] { return std::make_unique<TestCmd>(req.data(), OrvCmd::kStartConfirm, 1, 0, kCmdInitialSize, kCmdGrowth); },
       0},
      {"copying a request", 0,
       [&] { return std::make_unique<TestCmd>(req.data(), OrvCmd::kWrapRequest, 1, 1, kCmdInitialSize, kCmdGrowth); },
       0},
      {"starting a provider block", 0, [] { return std::make_unique<TestCmd>(0xFFFF, 3, 1, kCmdInitialSize, kCmdGrowth); },
       0},
      {"growing a confirmation", 1,
       [&] { return std::make_unique<TestCmd>(req.data(), OrvCmd::kStartConfirm, 1, 0, kCmdInitialSize, kCmdGrowth); },
       5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    command::ScopedBlockAllocationFailure fail(c.succeeding);
    auto cmd = c.make();
    const std::vector<uint8_t> bytes(c.append, 0xCD);
    // After the 60-byte header 1988 bytes are free, so appending 5000 needs a second allocation.
    // The other cases append nothing to an object that already has no buffer.
    cmd->AppendBytes(bytes.data(), c.append);
    EXPECT_TRUE(cmd->failed());
    EXPECT_FALSE(cmd->hasBuffer());
    EXPECT_EQ(cmd->GetBlock(), nullptr);
    EXPECT_EQ(cmd->capacity(), 0u);
    // Nothing it is asked afterwards writes anywhere.
    cmd->StartSubfunction(24);
    cmd->AppendULong(7);
    uint32_t running = 0;
    cmd->AppendAnsiString("text", &running, nullptr);
    cmd->SetReturnCode(2);
    // The code 2 set just before has nowhere to go, so reading it back gives 0.
    EXPECT_EQ(cmd->returnCode(), 0u);
    // A failure inside the constructor does not call RebindBody; one during growth does, after the
    // buffer has been dropped.
    if (c.append) {
      EXPECT_GE(cmd->rebinds, 1) << "the subclass is told its buffer went";
    }
  }
}

TEST(OrvCmdTest, ABlockLongerThanOverallLenCanSayIsRefused) {
  auto req = Request(44, 0);
  TestCmd cnf(req.data(), OrvCmd::kStartConfirm, 1, 0, kCmdInitialSize, kCmdGrowth);
  // The rounded-up capacity passes UINT32_MAX, so the block is given up before any larger buffer
  // is requested. No allocation failure needs to be simulated.
  cnf.Reserve(UINT32_MAX - 10);
  EXPECT_TRUE(cnf.failed());
  EXPECT_FALSE(cnf.hasBuffer());
}

// A confirmation object does not own its block, which goes to the broker; a
// block never handed on (the command ended early) goes with the object. The
// leak check of the sanitizer build sees the difference.
TEST(OrvCmdTest, ConfirmationNeverHandedOnIsFreedWithItsObject) {
  auto req = Request(44, 0);
  { TestCmd dropped(req.data(), OrvCmd::kStartConfirm, 1, 0, kCmdInitialSize, kCmdGrowth); }
  uint8_t* block = nullptr;
  {
    TestCmd handed(req.data(), OrvCmd::kStartConfirm, 1, 0, kCmdInitialSize, kCmdGrowth);
    handed.StartSubfunction(20);
    // Taking the block marks it as handed on, which is what keeps it alive when the object goes
    // out of scope.
    block = handed.GetBlock();
  }
  // Reads the block after its object is gone: 44 header bytes plus the 20-byte fixed part make 64.
  EXPECT_EQ(protocol::hdr::kOverallLen.GetOr(ByteView(block, protocol::kHeaderSize)), 64u) << "still alive";
  // The test stands in for the broker as the block's last owner; free matches the malloc'd buffer.
  std::free(block);
}

}  // namespace
}  // namespace orv::command
