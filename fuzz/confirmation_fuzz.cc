// Every confirmation decoder orvbroker uses, on a block as a provider might
// send it: the generic body tree in text and JSON form, the provider
// information block, and the discovery, inventory, file and execute answers
// with their text and JSON.
#include <cstdint>
#include <string>

#include "broker/tool/disc_answer.h"
#include "broker/tool/disc_render.h"
#include "broker/tool/file_answer.h"
#include "broker/tool/file_render.h"
#include "broker/tool/inv_answer.h"
#include "broker/tool/inv_render.h"
#include "broker/tool/render.h"
#include "protocol/bodies.h"
#include "protocol/le.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  const protocol::ByteView block(data, size);
  std::string sink;
  sink += broker::tool::BlockText(block, protocol::BodyForm::kConfirm, true);
  sink += broker::tool::DumpJson(broker::tool::BlockJson(block, protocol::BodyForm::kConfirm));
  sink += broker::tool::BlockText(block, protocol::BodyForm::kRequest, false);
  sink += broker::tool::InfoText(block);
  sink += broker::tool::DumpJson(broker::tool::InfoJson(block));
  broker::tool::DiscAnswer answer;
  if (broker::tool::DecodeDiscAnswer(block, &answer).ok()) {
    sink += broker::tool::DiscAnswerText(answer);
    sink += broker::tool::DumpJson(broker::tool::DiscAnswerJson(answer));
  }
  // A refused answer is still shown (its head) by the tool: both forms must hold.
  broker::tool::InvAnswer inventory;
  (void)broker::tool::DecodeInvAnswer(block, &inventory);
  sink += broker::tool::InvAnswerText(inventory, {{1, "PC"}});
  sink += broker::tool::DumpJson(broker::tool::InvAnswerJson(inventory));
  broker::tool::FileAnswer file;
  (void)broker::tool::DecodeFileAnswer(block, &file);
  sink += broker::tool::FileAnswerText(file, {{1, "PC"}});
  sink += broker::tool::DumpJson(broker::tool::FileAnswerJson(file));
  return 0;
}
