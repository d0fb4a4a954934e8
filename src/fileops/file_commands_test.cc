// The handlers' answers that come at once, without a transaction: the refused
// execute commands (6), put blocks and put ends without an open sequence (36,
// 4), and every other command of a provider whose topology did not start (14),
// with the bodies in place.
#include "fileops/file_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "diag/trace_testing.h"
#include "fileops/fileops_testing.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"

namespace orv::fileops {
namespace {

namespace f = protocol::layout::file;

using Make = std::function<std::unique_ptr<command::DiscCallback>(const void*, const command::HandlerContext&)>;

// Lets handlers of different classes share one table column: they have the constructor arguments
// and the DiscCallback base in common, and that is as much as the test needs.
template <typename H>
Make Handler() {
  return [](const void* b, const command::HandlerContext& c) { return std::make_unique<H>(b, c); };
}

// Each row runs its request through a handler's constructor and reads the confirmation straight
// afterwards. Dispatched is not called, because these answers must be complete when the
// constructor returns.
TEST(FileCommandsTest, AnsweredAtOnce) {
  protocol::TargetDescriptor group;
  group.groupIDs = {1};
  struct Case {
    const char* name;
    protocol::BlockBuilder request;
    Make make;
    uint32_t code;
    uint32_t fixedSize;
  } cases[] = {
      {"info", protocol::FileGetSystemInfoRequest(2), Handler<OrvFileGetSystemInfo>(), 14, f::responses::kFixedSize},
      {"query", protocol::FileQueryRequest(2, "C:\\"), Handler<OrvFileQuery>(), 14, f::query_cnf::kFixedSize},
      {"mkdir", protocol::DirectoryAddRequest(2, "C:\\X"), Handler<OrvDirectoryAdd>(), 14, f::kResultFixedSize},
      {"rmdir", protocol::DirectoryDeleteRequest(2, "C:\\X"), Handler<OrvDirectoryDelete>(), 14, f::kResultFixedSize},
      {"rm", protocol::FileDeleteRequest(2, "C:\\X"), Handler<OrvFileDelete>(), 14, f::kResultFixedSize},
      {"get", protocol::FileGetRequest(group, "C:\\A", "\\\\FS1\\OUT"), Handler<OrvFileGet>(), 14,
       f::responses::kFixedSize},
      {"get single", protocol::FileGetSingleRequest(2, "C:\\A", "\\\\FS1\\A"), Handler<OrvFileGetSingle>(), 14,
       f::get_single_cnf::kFixedSize},
      {"put", protocol::FilePutRequest({0, group, "A", "C:\\A", 0, "", {}}), Handler<OrvFilePut>(), 14,
       f::responses::kFixedSize},
      {"put begin", protocol::FilePutBeginRequest(group), Handler<OrvFilePutBegin>(), 14, f::kPutHandleFixedSize},
      // No sequence is open: a block is refused with 36, an end with 4.
      {"put block", protocol::FilePutRequest({1, group, "A", "C:\\A", 0, "", {}}), Handler<OrvFilePut>(), 36,
       f::responses::kFixedSize},
      {"put end", protocol::FilePutEndRequest(1), Handler<OrvFilePutEnd>(), 4, protocol::kSubFuncHeaderSize},
      {"exec", protocol::ExecRequest(protocol::ORV_EXEC_REMOTE, {group, "C:\\", "T.EXE", "x", {}}),
       Handler<OrvExecRemote>(), 14, f::responses::kFixedSize},
      {"nowait", protocol::ExecRequest(protocol::ORV_EXEC_REMOTE_NOWAIT, {group, "C:\\", "T.EXE", "x", {}}),
       Handler<OrvExecRemoteNowait>(), 6, f::responses::kFixedSize},
      {"userid", protocol::ExecRequest(protocol::ORV_EXEC_REMOTE_USERID, {}), Handler<OrvExecRemoteUserid>(), 6,
       f::responses::kFixedSize},
      {"userid nowait", protocol::ExecRequest(protocol::ORV_EXEC_REMOTE_USERID_NOWAIT, {}),
       Handler<OrvExecRemoteUseridNowait>(), 6, f::responses::kFixedSize},
  };
  // The same empty context serves the rows that expect 6, 36 and 4, so they also show that these
  // refusals do not wait for the topology check that gives 14.
  const command::HandlerContext noTopology;
  for (const Case& c : cases) {
    // Declared before the handler, so the request bytes outlive it whether or not it keeps
    // pointing into them.
    const std::vector<uint8_t> block = c.request.Finish();
    std::unique_ptr<command::DiscCallback> h = c.make(block.data(), noTopology);
    ASSERT_NE(h, nullptr) << c.name;
    // A flag of 0 would mean that a transaction still has to complete the confirmation, and the
    // block read below would be unfinished.
    EXPECT_EQ(h->ready(), 1u) << c.name;
    uint8_t* out = h->confirmation()->GetBlock();
    ASSERT_NE(out, nullptr) << c.name;
    EXPECT_EQ(testing::HeaderReturnCode(out), c.code) << c.name;
    const protocol::ByteView sub = testing::Subfunction(out);
    EXPECT_EQ(sub.size(), c.fixedSize) << c.name;  // the fixed part, zeroed: no count, no code
    // The first 16 bytes are left out; a sub-function no longer than that is checked by its size
    // alone.
    for (size_t i = 16; i < sub.size(); ++i) EXPECT_EQ(sub.data()[i], 0) << c.name << " byte " << i;
    // The block belongs to the caller once GetBlock has returned it, so each row releases its own.
    std::free(out);
  }
}

// Takes the directory add as the sample of a refusal with 14. The environment is declared first
// because the scoped override and the capture both hold its address and must be gone before it is.
TEST(FileCommandsTest, TheRefusalIsTraced) {
  platform::FakeEnv env;
  platform::ScopedCurrentEnv current(&env);
  diag::testing::TraceCapture capture(&env, "0x2", "0x4000");
  const std::vector<uint8_t> block = protocol::DirectoryAddRequest(2, "C:\\X").Finish();
  {
    // The inner scope ends the handler's life before the capture stops, so whatever it traces up
    // to its destruction is in the text.
    OrvDirectoryAdd h(block.data(), command::HandlerContext{});
    std::free(h.confirmation()->GetBlock());
  }
  const std::string text = capture.Stop();
  // The trace names the concrete class although the work is done in a shared base, which gets the
  // name as an argument; the code is printed in decimal.
  EXPECT_NE(text.find("\nMsg:   OrvDirectoryAdd::OrvDirectoryAdd. \n"
                      "       Transaction not enqueued. ORV completion code = 14"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace orv::fileops
