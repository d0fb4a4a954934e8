// The provider's command table: one row per command, every body a handler reads
// has its layout, and every served subsystem has its dispatcher.
#include "frame/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "protocol/ids.h"

namespace orv::frame {
namespace {

TEST(CommandTable, EveryRowIsServedOnceWithTheLayoutItsHandlerReads) {
  std::set<std::pair<uint32_t, uint32_t>> seen;
  for (const command::CommandEntry& e : CommandTable()) {
    SCOPED_TRACE(e.handlerName);
    EXPECT_TRUE(seen.insert({e.subsystemId, e.commandId}).second) << "one row per command";
    EXPECT_NE(e.make, nullptr);
    EXPECT_NE(DispatcherFor(e.subsystemId, e.commandId), nullptr);
    // A handler that reads its body is checked against a layout the protocol has.
    if (e.requestBody) {
      EXPECT_FALSE(e.requestBody.unknown()) << "reads a body the protocol has no layout for";
      EXPECT_TRUE(e.requestBody ==
                  protocol::FindBodyLayout(e.subsystemId, e.commandId, protocol::BodyForm::kRequest));
    }
    EXPECT_EQ(FindCommand(CommandTable(), e.subsystemId, e.commandId), &e);
  }
  EXPECT_EQ(FindCommand(CommandTable(), protocol::ORV_DISCOVERY_SUBSYSTEM, 8), nullptr);
  EXPECT_EQ(DispatcherFor(protocol::ORV_BROKER_SUBSYSTEM, 0), nullptr) << "the broker's commands are not served";
}

}  // namespace
}  // namespace orv::frame
