// The discovery sub-commands: features, groups, systems, group-details,
// system-details, describe and tree.
#include <optional>
#include <string>

#include "broker/tool/answer.h"
#include "broker/tool/commands.h"
#include "broker/tool/disc_answer.h"
#include "broker/tool/disc_args.h"
#include "broker/tool/disc_render.h"
#include "broker/tool/render.h"
#include "broker/tool/topology_tree.h"
#include "protocol/ids.h"
#include "protocol/requests.h"

namespace orv::broker::tool {
namespace {

// Sends `request` and takes its confirmation apart; answers an exit code, having
// said why on err when it is not 0.
int Exchange(Context& ctx, const std::vector<uint8_t>& request, DiscAnswer* answer) {
  // The lambda captures the pointer `answer` by value, so the caller's DiscAnswer is filled in
  // place and must outlive the call.
  return SendAndDecode(ctx, request, [answer](protocol::ByteView cnf) { return DecodeDiscAnswer(cnf, answer); });
}

// Sends `request` and shows its confirmation; exit status 1 for a non-zero return code.
int SendAndShowDisc(Context& ctx, const std::vector<uint8_t>& request) {
  DiscAnswer a;
  // When the exchange itself fails there is no answer to show, so its exit code goes back
  // unchanged. A confirmation that was decoded goes on to ShowAnswer, even with a non-zero return
  // code.
  if (int rc = Exchange(ctx, request, &a); rc != kExitOk) return rc;
  // DumpJson's text gets its line end here, while DiscAnswerText already ends in one.
  return ShowAnswer(ctx, a.header, ctx.options().json ? DumpJson(DiscAnswerJson(a)) + "\n" : DiscAnswerText(a));
}

// The value of --details, or `fallback`; false (with `error`) when it does not parse.
bool Details(const Context& ctx, DetailKind kind, const char* fallback, std::vector<uint32_t>* out,
             std::string* error) {
  // A missing option gives a null pointer and selects `fallback`. An option given with empty text
  // does not: it reaches the parser and is refused as an empty list.
  const std::string* given = ctx.option("--details");
  if (!ParseDetailList(given ? *given : fallback, kind, out, error)) {
    *error = "--details: " + *error;
    return false;
  }
  return true;
}

// The walk's lists, asked of the provider.
class ProviderTopology : public TopologySource {
 public:
  explicit ProviderTopology(Context& ctx) : ctx_(ctx) {}

  // Asks for the same details as kDefaultGroupDetails, as numbers. The walk does not read
  // --details.
  Status Groups(uint32_t parentGroupID, TopologyList* out) override {
    return Ask(protocol::DiscGetGroupsRequest(parentGroupID, {0, 2}).Finish(), out);
  }
  // Detail 3, the availability, is asked for systems in addition to the two asked for groups.
  Status Systems(uint32_t groupID, TopologyList* out) override {
    return Ask(protocol::DiscGetSystemsByGroupRequest(groupID, {0, 2, 3}).Finish(), out);
  }

  // The exit code of the exchange that failed.
  int exitCode() const { return exitCode_; }

 private:
  // Separates two kinds of failure. A failed exchange becomes a Status that is not ok, with its
  // exit code kept in exitCode_; a provider's non-zero return code is handed on in `out` with
  // Status::Ok, for the walk to judge.
  Status Ask(const std::vector<uint8_t>& request, TopologyList* out) {
    DiscAnswer a;
    // Stored before the test because the Status below carries only a fixed text; RunTree reads the
    // code back through exitCode().
    exitCode_ = Exchange(ctx_, request, &a);
    if (exitCode_ != kExitOk) return Status::Unavailable("the exchange failed");
    out->returnCode = a.header.returnCode;
    out->records = std::move(a.records);
    return Status::Ok();
  }

  // A reference, so the Context must outlive this object; RunTree keeps the source as a local
  // variable within its own call.
  Context& ctx_;
  int exitCode_ = kExitOk;
};

}  // namespace

// The name given to FindCommand must be one it knows, as the result is dereferenced at once. The
// same holds for the other commands here.
int RunFeatures(Context& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError(ctx, *FindCommand("features"), "features takes no arguments");
  return SendAndShowDisc(ctx, protocol::DiscGetSupportedFeaturesRequest().Finish());
}

int RunGroups(Context& ctx, const std::vector<std::string>& args) {
  const Command& command = *FindCommand("groups");
  if (!args.empty()) return UsageError(ctx, command, "groups takes no arguments, only options");
  uint32_t parent = 0;
  std::string error;
  // Without --parent the test stops at the null pointer and `parent` stays 0, which is then sent
  // as the parent group ID.
  if (const std::string* p = ctx.option("--parent"); p && !ParseId(*p, "--parent", &parent, &error))
    return UsageError(ctx, command, error);
  std::vector<uint32_t> details;
  // All options are parsed before the request is built, so a usage error sends nothing to the
  // provider.
  if (!Details(ctx, DetailKind::kGroup, kDefaultGroupDetails, &details, &error)) return UsageError(ctx, command, error);
  return SendAndShowDisc(ctx, protocol::DiscGetGroupsRequest(parent, details).Finish());
}

int RunSystems(Context& ctx, const std::vector<std::string>& args) {
  const Command& command = *FindCommand("systems");
  if (!args.empty()) return UsageError(ctx, command, "systems takes no arguments, only options");
  const std::string* group = ctx.option("--group");
  // There is no default group: leaving out --group is a usage error, while "--group 0" is accepted
  // and sent as group 0.
  if (!group) return UsageError(ctx, command, "systems needs --group ID");
  uint32_t groupID = 0, subsystem = 0;
  std::string error;
  if (!ParseId(*group, "--group", &groupID, &error)) return UsageError(ctx, command, error);
  const std::string* sub = ctx.option("--subsystem");
  if (sub && !ParseId(*sub, "--subsystem", &subsystem, &error)) return UsageError(ctx, command, error);
  std::vector<uint32_t> details;
  if (!Details(ctx, DetailKind::kSystem, kDefaultSystemListDetails, &details, &error))
    return UsageError(ctx, command, error);
  // The choice rests on whether --subsystem was given, not on its value: "--subsystem 0" still
  // sends the by-subsystems request, with 0 in it.
  return SendAndShowDisc(ctx, sub ? protocol::DiscGetSystemsBySubsystemsRequest(groupID, subsystem, details).Finish()
                                  : protocol::DiscGetSystemsByGroupRequest(groupID, details).Finish());
}

int RunGroupDetails(Context& ctx, const std::vector<std::string>& args) {
  const Command& command = *FindCommand("group-details");
  if (args.size() != 1) return UsageError(ctx, command, "group-details takes one argument, the group ID");
  uint32_t id = 0;
  std::string error;
  if (!ParseId(args[0], "the group ID", &id, &error)) return UsageError(ctx, command, error);
  std::vector<uint32_t> details;
  if (!Details(ctx, DetailKind::kGroup, kDefaultGroupDetails, &details, &error)) return UsageError(ctx, command, error);
  // The ID is sent as typed; whether such a group exists is for the provider's return code to say.
  return SendAndShowDisc(ctx, protocol::DiscGetGroupDetailsRequest(id, details).Finish());
}

int RunSystemDetails(Context& ctx, const std::vector<std::string>& args) {
  const Command& command = *FindCommand("system-details");
  if (args.size() != 1) return UsageError(ctx, command, "system-details takes one argument, the system ID");
  uint32_t id = 0;
  std::string error;
  if (!ParseId(args[0], "the system ID", &id, &error)) return UsageError(ctx, command, error);
  std::vector<uint32_t> details;
  // Falls back to the long list kDefaultSystemDetails, not the short one that RunSystems uses for
  // its listing.
  if (!Details(ctx, DetailKind::kSystem, kDefaultSystemDetails, &details, &error))
    return UsageError(ctx, command, error);
  return SendAndShowDisc(ctx, protocol::DiscGetSystemDetailsRequest(id, details).Finish());
}

int RunDescribe(Context& ctx, const std::vector<std::string>& args) {
  const Command& command = *FindCommand("describe");
  if (args.size() != 2) return UsageError(ctx, command, "describe takes two arguments: group or system, and a detail");
  DetailKind kind = DetailKind::kGroup;
  uint32_t detail = 0;
  std::string error;
  // The order matters: ParseDetailKind must set `kind` before ParseDetail uses it to pick the name
  // table. The || also keeps the first message, since the second parser does not run after a
  // failure.
  if (!ParseDetailKind(args[0], &kind, &error) || !ParseDetail(args[1], kind, &detail, &error))
    return UsageError(ctx, command, error);
  return SendAndShowDisc(ctx, kind == DetailKind::kGroup ? protocol::DiscGetGroupDetailDescRequest(detail).Finish()
                                                         : protocol::DiscGetSystemDetailDescRequest(detail).Finish());
}

int RunTree(Context& ctx, const std::vector<std::string>& args) {
  const Command& command = *FindCommand("tree");
  if (!args.empty()) return UsageError(ctx, command, "tree takes no arguments");
  const bool dot = ctx.option("--dot") != nullptr;
  // Refused before the walk starts, so the clash costs no exchange.
  if (dot && ctx.options().json) return UsageError(ctx, command, "--dot and --json exclude each other");
  ProviderTopology source(ctx);
  std::vector<TopologyNode> roots;
  std::optional<TopologyFailure> failure;
  // Here an exchange failed, so the exit code that Ask stored is returned. It has to be read after
  // the walk, because each exchange overwrites it.
  if (!WalkTopology(source, &roots, &failure).ok()) return source.exitCode();
  // The exchanges worked but the provider refused one of them. The command returns from this
  // block, so no partial tree is printed.
  if (failure) {
    const char* name = protocol::CommandName(protocol::ORV_DISCOVERY_SUBSYSTEM, failure->commandID);
    // With --json the failure goes out as an object on the normal output as well, in addition to
    // the complaint below.
    if (ctx.options().json) {
      ctx.Print(DumpJson({{"command", name},
                          {"groupID", failure->groupID},
                          {"returnCode", failure->returnCode},
                          {"returnMessage", protocol::ReturnCodeMessage(failure->returnCode)}}) +
                "\n");
    }
    // "0x", eight digits and the closing null take 11 bytes, so the 16 are enough for any 32-bit
    // ID.
    char group[16];
    std::snprintf(group, sizeof group, "0x%08X", failure->groupID);
    ctx.Complain("the walk stopped: " + std::string(name) + " for group " + group + " answered with " +
                 ReturnCodeText(failure->returnCode));
    return kExitReturnCode;
  }
  // --json is tested first; `dot` cannot be set as well, since that pair was refused above.
  if (ctx.options().json) ctx.Print(DumpJson(TopologyJson(roots)) + "\n");
  else ctx.Print(dot ? TopologyDot(roots) : TopologyText(roots));
  return kExitOk;
}

}  // namespace orv::broker::tool
