// The dispatchers over tables of test handlers: what reaches the broker when a
// handler throws, cannot be made, runs out of memory for its blocks, or reads a
// body that lies outside its block; which dispatchers trace a delayed response;
// and that handlers work with the context the dispatcher hands them.
#include "frame/dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "command/block_memory.h"
#include "command/command_entry.h"
#include "command/orv_cmd.h"
#include "diag/trace_testing.h"
#include "platform/env_fake.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"

namespace orv::frame {
namespace {

using command::Body;
using command::CommandEntry;
using command::DiscCallback;
using command::HandlerContext;
using command::OrvCmd;
using command::Serve;
using namespace protocol;  // identifiers and requests

// A block class with nothing of its own.
class PlainCmd : public OrvCmd {
 public:
  PlainCmd(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag)
      : OrvCmd(block, mode, copyFlag, ownerFlag, command::kCmdInitialSize, command::kCmdGrowth) {}
  void RebindBody() override {}
};

// Starts a confirmation with a 20-byte body holding the context's module handle
// (low bits) at 16, then does what `Then` says.
template <typename Then>
class TestHandler : public DiscCallback {
 public:
  TestHandler(const void* block, const HandlerContext& context) {
    if (!StartBlocks(block, &req_, &cnf_)) return;
    cnf_->StartSubfunction(20);
    layout::disc::desc_req::kDetailAttrib.Put(cnf_->subfunction(),
                                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context.module)));
    Then()(cnf_);
  }

 private:
  PlainCmd* req_ = nullptr;
  PlainCmd* cnf_ = nullptr;
};

struct Finish {
  void operator()(OrvCmd* cnf) { cnf->SetReturnCode(ORV_SUCCESS); }
};
struct ThrowStd {
  void operator()(OrvCmd*) { throw std::runtime_error("the console went away"); }
};
struct ThrowOther {
  void operator()(OrvCmd*) { throw 42; }
};
// Writes far more than the first buffer holds, so the block must grow.
struct Grow {
  void operator()(OrvCmd* cnf) {
    const std::vector<uint8_t> big(10000, 0xAB);
    cnf->AppendBytes(big.data(), static_cast<uint32_t>(big.size()));
  }
};

// A confirmation that writes its body when it is completed (as the inventory
// read writes its tables).
class LateCmd : public PlainCmd {
 public:
  using PlainCmd::PlainCmd;
  void MarkComplete() override {
    if (!isComplete()) {
      const std::vector<uint8_t> big(10000, 0xCD);
      AppendBytes(big.data(), static_cast<uint32_t>(big.size()));
    }
    PlainCmd::MarkComplete();
  }
};

class LateHandler : public DiscCallback {
 public:
  LateHandler(const void* block, const HandlerContext&) {
    if (!StartBlocks(block, &req_, &cnf_)) return;
    cnf_->StartSubfunction(16);
  }

 private:
  PlainCmd* req_ = nullptr;
  LateCmd* cnf_ = nullptr;
};

std::unique_ptr<DiscCallback> NeverMade(const void*, const HandlerContext&) { return nullptr; }

class DispatchTest : public ::testing::Test {
 protected:
  struct Answer {
    bool served = false;
    std::vector<uint8_t> reply;  // empty: no confirmation
    uint32_t rc() const { return hdr::kReturnCode.GetOr(ByteView(reply.data(), reply.size())); }
  };

  // Dispatches `request` over `table`, with the context's module set to 0x5A5A0.
  Answer Run(const std::vector<uint8_t>& request, const std::vector<CommandEntry>& table) {
    auto view = BlockView::Parse(ByteView(request.data(), request.size()));
    EXPECT_TRUE(view.has_value());
    HandlerContext context;
    context.module = reinterpret_cast<platform::ModuleHandle>(uintptr_t{0x5A5A0});
    void* reply = nullptr;
    Answer a;
    a.served = Dispatch(*view, context, table, &reply);
    if (reply) {
      const uint32_t len = hdr::kOverallLen.GetOr(ByteView(reply, kHeaderSize));
      a.reply.assign(static_cast<uint8_t*>(reply), static_cast<uint8_t*>(reply) + len);
      std::free(reply);
    }
    return a;
  }

  static std::vector<uint8_t> GroupsRequest() { return DiscGetGroupsRequest(0, {0, 2}).Finish(); }

  template <typename Then>
  static std::vector<CommandEntry> Table() {
    return {Serve<TestHandler<Then>>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUPS, "TestHandler", Body::kRead)};
  }

  // The bare confirmation the frame answers for a handler: the request's header
  // with the return code, a 16-byte subfunction header and nothing else.
  static void ExpectBareReply(const Answer& a, const std::vector<uint8_t>& request, uint32_t rc) {
    ASSERT_EQ(a.reply.size(), 60u);
    EXPECT_EQ(a.rc(), rc);
    EXPECT_EQ(hdr::kCorrelatorId.GetOr(ByteView(a.reply.data(), 60)),
              hdr::kCorrelatorId.GetOr(ByteView(request.data(), request.size())));
    const std::vector<uint8_t> sub = {16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(a.reply.begin() + 44, a.reply.end()), sub);
  }

  platform::FakeEnv env_;
  platform::ScopedCurrentEnv current_{&env_};
};

TEST_F(DispatchTest, HandlerGetsTheDispatchersContext) {
  const Answer a = Run(GroupsRequest(), Table<Finish>());
  ASSERT_TRUE(a.served);
  ASSERT_EQ(a.reply.size(), 64u);
  EXPECT_EQ(a.rc(), 0u);
  EXPECT_EQ(ByteView(a.reply.data(), a.reply.size()).From(44).Sub(16, 4).data()[0], 0xA0) << "module 0x5A5A0";
}

TEST_F(DispatchTest, ThrowingHandlerIsAnsweredWithGeneralFailure) {
  const auto request = GroupsRequest();
  for (const auto& table : {Table<ThrowStd>(), Table<ThrowOther>()}) {
    diag::testing::TraceCapture capture(&env_, "0x1", "0x40");
    const Answer a = Run(request, table);
    const std::string trace = capture.Stop();
    ASSERT_TRUE(a.served);
    ExpectBareReply(a, request, ORV_GENERAL_FAILURE);
    EXPECT_NE(trace.find("\nError: TestHandler - "), std::string::npos) << trace;
  }
  // The provider goes on: the next request is answered as usual.
  EXPECT_EQ(Run(request, Table<Finish>()).rc(), 0u);
}

TEST_F(DispatchTest, HandlerThatCannotBeMadeIsLikeAnUnsupportedCommand) {
  const std::vector<CommandEntry> table = {
      {ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUPS, "NeverMade", NeverMade, {}}};
  diag::testing::TraceCapture capture(&env_, "0x8", "0xFFFFFFFF");  // standard output too
  const Answer a = Run(GroupsRequest(), table);
  const std::string out = capture.Stop();
  ASSERT_TRUE(a.served);
  EXPECT_TRUE(a.reply.empty());
  EXPECT_NE(out.find("\n\tDiscovery commandID 1 is not supported."), std::string::npos) << out;
  EXPECT_NE(out.find("\nResponse delayed..."), std::string::npos) << out;
}

// Allocations, in order: the handler's request copy, its confirmation, any
// growth of the confirmation, then the frame's bare reply.
TEST_F(DispatchTest, BlocksThatCannotBeAllocatedEndTheCommandCleanly) {
  const auto request = GroupsRequest();
  struct Case {
    const char* what;
    long succeeding, failing;
    std::vector<CommandEntry> table;
    bool answered;  // with a bare reply of 2
  } cases[] = {
      {"request copy", 0, 1, Table<Finish>(), true},
      {"confirmation", 1, 1, Table<Finish>(), true},
      {"growth of the confirmation", 2, 1, Table<Grow>(), true},
      {"confirmation and the bare reply", 1, -1, Table<Finish>(), false},
      {"growth when the confirmation is completed", 2, 1,
       {Serve<LateHandler>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUPS, "LateHandler", Body::kRead)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer a;
    {
      command::ScopedBlockAllocationFailure fail(c.succeeding, c.failing);
      a = Run(request, c.table);
    }
    ASSERT_TRUE(a.served);
    if (c.answered) {
      ExpectBareReply(a, request, ORV_GENERAL_FAILURE);
    } else {
      EXPECT_TRUE(a.reply.empty());
    }
  }
  const Answer grown = Run(request, Table<Grow>());
  EXPECT_EQ(grown.reply.size(), 64u + 10000u) << "with memory the same handler grows its block";
}

TEST_F(DispatchTest, BodyOutsideTheBlockIsRefusedBeforeTheHandlerRuns) {
  auto request = GroupsRequest();
  layout::disc::list_req::kNumDetailAttribsReq.Put(MutableByteView(request.data(), request.size()).From(44), 1000);
  ExpectBareReply(Run(request, Table<ThrowStd>()), request, ORV_INVALID_PARAMETER);

  // A handler that reads a body the protocol has no layout for never runs.
  const std::vector<CommandEntry> unknown = {
      Serve<TestHandler<ThrowStd>>(ORV_DISCOVERY_SUBSYSTEM, 99, "TestHandler", Body::kRead)};
  EXPECT_TRUE(unknown[0].requestBody.unknown());
  const auto odd = EmptyRequest(ORV_DISCOVERY_SUBSYSTEM, 99).Finish();
  ExpectBareReply(Run(odd, unknown), odd, ORV_INVALID_PARAMETER);

  // A handler that does not read its body answers whatever the body says.
  const std::vector<CommandEntry> unread = {
      Serve<TestHandler<Finish>>(ORV_DISCOVERY_SUBSYSTEM, ORV_DISC_GET_GROUPS, "TestHandler", Body::kNotRead)};
  EXPECT_EQ(Run(request, unread).rc(), 0u);
}

// "Response delayed..." belongs to the discovery, inventory, file and execute
// dispatchers; the indication and language dispatchers never write it.
TEST_F(DispatchTest, OnlyTheFourSubsystemDispatchersTraceADelayedResponse) {
  struct Case {
    uint32_t subsystem, command;
    const char* stdoutLine;
    bool delayed;
  } cases[] = {
      {ORV_DISCOVERY_SUBSYSTEM, 8, "\n\tDiscovery commandID 8 is not supported.", true},
      {ORV_INVENTORY_SUBSYSTEM, 9, "\n\tInventory commandID 9 is not supported.", true},
      {ORV_FILE_SUBSYSTEM, 10, "\n\tFile commandID 10 is not supported.", true},
      {ORV_EXECUTE_SUBSYSTEM, 4, "\n\tExec commandID 4 is not supported.", true},
      {ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_ENUMERATE, "\n\tRequired commandID 0 is not supported.", false},
      {ORV_REQUIRED_SUBSYSTEM, ORV_SUBSYSTEM_RESET, "\n\tLanguage commandID 2 is not supported.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stdoutLine);
    diag::testing::TraceCapture capture(&env_, "0x8", "0xFFFFFFFF");
    const Answer a = Run(EmptyRequest(c.subsystem, c.command).Finish(), {});
    const std::string out = capture.Stop();
    ASSERT_TRUE(a.served);
    EXPECT_TRUE(a.reply.empty());
    EXPECT_NE(out.find(c.stdoutLine), std::string::npos) << out;
    EXPECT_EQ(out.find("Response delayed...") != std::string::npos, c.delayed) << out;
  }
  EXPECT_FALSE(Run(EmptyRequest(7, 0).Finish(), {}).served) << "no dispatcher serves subsystem 7";
}

}  // namespace
}  // namespace orv::frame
