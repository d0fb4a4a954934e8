// The inventory sub-commands: inv-features, inv-attributes and inv-read.
#include <string>

#include "broker/tool/answer.h"
#include "broker/tool/commands.h"
#include "broker/tool/inv_answer.h"
#include "broker/tool/inv_args.h"
#include "broker/tool/inv_render.h"
#include "broker/tool/render.h"
#include "broker/tool/system_names.h"
#include "protocol/ids.h"
#include "protocol/requests.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

// The lambda fills answer while SendAndDecode runs; answer is worth showing only if the result is
// kExitOk, so callers return any other code at once.
int Exchange(Context& ctx, const std::vector<uint8_t>& request, InvAnswer* answer) {
  return SendAndDecode(ctx, request, [answer](protocol::ByteView cnf) { return DecodeInvAnswer(cnf, answer); });
}

int Show(Context& ctx, const InvAnswer& a, const SystemNames& names = {}) {
  // The JSON text gets its line end here, as InvAnswerText already ends with one.
  return ShowAnswer(ctx, a.header, ctx.options().json ? DumpJson(InvAnswerJson(a, names)) + "\n" : InvAnswerText(a, names));
}

}  // namespace

int RunInvFeatures(Context& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError(ctx, *FindCommand("inv-features"), "inv-features takes no arguments");
  InvAnswer a;
  if (int rc = Exchange(ctx, protocol::InvGetSupportedFeaturesRequest().Finish(), &a); rc != kExitOk) return rc;
  return Show(ctx, a);
}

int RunInvAttributes(Context& ctx, const std::vector<std::string>& args) {
  const Command& command = *FindCommand("inv-attributes");
  if (args.size() != 1) return UsageError(ctx, command, "inv-attributes takes one argument, the group class");
  // Refused here so that an empty class is not sent to the provider.
  if (args[0].empty())
    return UsageError(ctx, command, "the group class is empty (e.g. \"DMI/DMTF|Processor|003\")");
  InvAnswer a;
  if (int rc = Exchange(ctx, protocol::InvGetAttributesInGroupRequest(args[0]).Finish(), &a); rc != kExitOk) return rc;
  return Show(ctx, a);
}

int RunInvRead(Context& ctx, const std::vector<std::string>& args) {
  const Command& command = *FindCommand("inv-read");
  if (!args.empty()) return UsageError(ctx, command, "inv-read takes no arguments, only options");
  InvReadArgs read;
  std::string error;
  if (!ParseInvReadArgs(ctx.commandOptions(), &read, &error)) return UsageError(ctx, command, error);
  // The order of the --attr options is kept, and with it the request that comes last, whose code
  // the confirmation carries.
  const std::vector<protocol::Text> requests(read.attributeRequests.begin(), read.attributeRequests.end());
  InvAnswer a;
  if (int rc = Exchange(ctx, protocol::InvReadDataRequest(read.targets, requests).Finish(), &a); rc != kExitOk)
    return rc;
  std::vector<uint32_t> ids;
  // The IDs come from the answer and not from the targets, because a --group target can yield
  // systems that the command line does not name. Names are asked after the read for that reason.
  for (const InvSystemTable& t : a.systems) ids.push_back(t.systemID);
  return Show(ctx, a, AskSystemNames(ctx, ids));
}

}  // namespace orv::broker::tool
