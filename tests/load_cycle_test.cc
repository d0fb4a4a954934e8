// Loading, using and unloading the provider over and over in one process: every
// load starts and stops its threads and frees what it made (the sanitizer build
// checks for leaks at exit).
#include <gtest/gtest.h>

#include "protocol/block.h"
#include "protocol/requests.h"
#include "tests/landscape_fixture.h"

namespace orv::e2e {
namespace {

TEST(LoadCycleTest, AHundredLoadsLeaveNothingBehind) {
  std::unique_ptr<Landscape> landscape;
  Status s = Landscape::Make({}, &landscape);
  ASSERT_TRUE(s.ok()) << s.ToString();
  const std::vector<uint8_t> request = protocol::GetSupportedLanguagesRequest().Finish();
  for (int i = 0; i < 100; ++i) {
    broker::ProviderHost host;
    s = host.Load(landscape->providerPath());
    ASSERT_TRUE(s.ok()) << "load " << i << ": " << s.ToString();
    broker::Exchange x;
    broker::SendOptions keep;
    keep.keep = true;  // the host returns the block through orv_DeleteReceive
    ASSERT_TRUE(host.Send(request, keep, &x).ok()) << "load " << i;
    EXPECT_EQ(protocol::hdr::kReturnCode.GetOr(protocol::ByteView(x.confirmation.data(), x.confirmation.size())),
              0u);
    std::vector<uint8_t> info;
    ASSERT_TRUE(host.GetInfo(&info).ok());
    host.Unload();
  }
  EXPECT_EQ(landscape->ReadEventLog().rfind("Provider started.\n", 0), 0u) << "each load starts a new log";
}

}  // namespace
}  // namespace orv::e2e
