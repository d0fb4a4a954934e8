// Every confirmation decoder orvbroker uses, on a block as a provider might
// send it: the generic body tree in text and JSON form, the provider
// information block, and the discovery, inventory, file and execute answers
// with their text and JSON, the file answers also as put and get outcomes.
#include <cstdint>
#include <string>

#include "broker/tool/disc_answer.h"
#include "broker/tool/disc_render.h"
#include "broker/tool/file_answer.h"
#include "broker/tool/file_render.h"
#include "broker/tool/inv_answer.h"
#include "broker/tool/inv_render.h"
#include "broker/tool/render.h"
#include "broker/tool/transfer_render.h"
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
  // The transfers show the same answer with what was done here: a put of two
  // files (more blocks than answers, too), a get with a copy saved and one not.
  broker::tool::PutOutcome put;
  put.files = {{"a\x01.txt", "\\\\FS1\\SYS\\FILEOPS\\xferTemp\\a.txt", "C:\\A", 0x7F, std::string(28, '\0')},
               {"b", "", "", 0, ""}};
  put.begin = file;
  put.blocks = {file, file, file};
  put.end = file;
  sink += broker::tool::PutText(put, {{1, "PC"}}) + broker::tool::PutFailure(put);
  sink += broker::tool::DumpJson(broker::tool::PutJson(put));
  broker::tool::GetOutcome get;
  get.answer = file;
  get.systemID = 1;
  for (const broker::tool::TransferResult& t : file.transfers) get.saved[t.systemID] = {"", "not saved"};
  get.saved[1] = {"out/PC", ""};
  sink += broker::tool::GetText(get, {{1, "PC"}}) + broker::tool::GetFailure(get);
  sink += broker::tool::DumpJson(broker::tool::GetJson(get));
  return 0;
}
