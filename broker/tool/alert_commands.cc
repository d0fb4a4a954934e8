// The alert sub-commands: alerts, subscribe and listen.
//
// A subscription lasts as long as the provider stays loaded in the process that
// made it, so `subscribe` shows what the provider answers and `listen`
// subscribes and then waits for the indications in the same process.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "broker/tool/alert_args.h"
#include "broker/tool/answer.h"
#include "broker/tool/commands.h"
#include "broker/tool/disc_args.h"
#include "broker/tool/render.h"
#include "protocol/bodies.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/names.h"
#include "protocol/requests.h"

namespace orv::broker::tool {
namespace {

namespace cnf = protocol::layout::alert::subscribe_cnf;

// How often listen looks whether its time is up while no indication comes.
constexpr std::chrono::milliseconds kListenSlice{250};

// "ALL and NON-PREDICATED (no UID) "IntelAMSV1" flags 0x00000001".
std::string SubscriptionText(const Subscription& s) {
  const std::string name = protocol::SubscriptionCodeName(s.code);
  return (name.rfind("UNKNOWN", 0) == 0 ? "code " + std::to_string(s.code) : name) + " " + (s.uid ? Quoted(*s.uid) : "(no UID)") + " " +
         Quoted(s.architecture) + " flags " + Hex32(s.alertFlags);
}

// Sends each subscription and shows its result code, as text on err when
// `toErr`; answers 0 when every one was 0, 1 when one was not, or the exit code
// of a send that failed.
int Subscribe(Context& ctx, const std::vector<Subscription>& subscriptions, bool toErr) {
  const bool json = ctx.options().json && !toErr;
  if (!ctx.LoadProvider()) return kExitTransport;
  int exit = kExitOk;
  nlohmann::json results = nlohmann::json::array();
  for (const Subscription& s : subscriptions) {
    const protocol::Text uid = s.uid ? protocol::Text(*s.uid) : protocol::Text();
    std::vector<uint8_t> confirmation;
    const std::vector<uint8_t> request =
        protocol::IndicationSubscribeRequest(s.code, ctx.host().callbackRef(), s.architecture, s.alertFlags, uid)
            .Finish();
    if (int rc = ctx.Send(request, &confirmation); rc != kExitOk) return rc;
    protocol::Header header;
    protocol::ByteView sub;
    Status st = ParseAnswerHeader(protocol::ByteView(confirmation.data(), confirmation.size()),
                                  protocol::ORV_REQUIRED_SUBSYSTEM, &header, &sub);
    if (!st.ok()) {
      ctx.Complain("the confirmation does not parse: " + st.message());
      return kExitTransport;
    }
    // The header's return code says whether the provider could take the request
    // at all; the result code what became of the subscription.
    const uint32_t result = header.returnCode != 0 ? header.returnCode : cnf::kResultCode.GetOr(sub, 0xFFFFFFFFu);
    if (result != 0) exit = kExitReturnCode;
    if (json) {
      nlohmann::json j = {{"code", s.code},
                          {"codeName", protocol::SubscriptionCodeName(s.code)},
                          {"architecture", s.architecture},
                          {"alertFlags", s.alertFlags},
                          {"returnCode", header.returnCode},
                          {"resultCode", cnf::kResultCode.GetOr(sub, 0)},
                          {"resultFlags", cnf::kResultFlags.GetOr(sub, 0)},
                          {"result", ReturnCodeText(result)}};
      j["uid"] = s.uid ? nlohmann::json(*s.uid) : nlohmann::json(nullptr);
      results.push_back(std::move(j));
    } else {
      const std::string line = SubscriptionText(s) + ": " + ReturnCodeText(result) + "\n";
      if (toErr) std::fputs(line.c_str(), ctx.err());
      else ctx.Print(line);
    }
  }
  if (json) ctx.Print(DumpJson(results) + "\n");
  return exit;
}

// One line per alert type: its flags, architecture, UID and label.
//   22 alert types (flags 0x1 COOKED, 0x2 VALID SYSTEM ID, 0x4 NON-PREDICATED):
//     0x00000003  IntelAMSV1  Printer Manager.Printer Offline  "Printer Offline"
std::string AlertTypesText(const protocol::DecodedBody& body) {
  struct Row {
    std::string flags, architecture, uid, label;
  };
  std::vector<Row> rows;
  size_t uidWidth = 0, architectureWidth = 0;
  for (const protocol::BodyField& f : body.fields) {
    if (f.kind != protocol::FieldKind::kRecord) continue;
    Row row;
    for (const protocol::BodyField& c : f.children) {
      if (c.label == "Alert UID") row.uid = c.text;
      else if (c.label == "Alert Label") row.label = Quoted(c.text);
      else if (c.label == "Architecture Code") row.architecture = c.text;
      else if (c.label == "Alert Flags") row.flags = Hex32(static_cast<uint32_t>(c.number));
    }
    uidWidth = std::max(uidWidth, TextWidth(row.uid));
    architectureWidth = std::max(architectureWidth, TextWidth(row.architecture));
    rows.push_back(std::move(row));
  }
  std::string text = Plural(rows.size(), "alert type", "alert types") +
                     " (flags 0x1 COOKED, 0x2 VALID SYSTEM ID, 0x4 NON-PREDICATED):\n";
  for (const Row& r : rows) {
    text += "  " + r.flags + "  " + r.architecture + std::string(architectureWidth - TextWidth(r.architecture), ' ') +
            "  " + r.uid + std::string(uidWidth - TextWidth(r.uid), ' ') + "  " + r.label + "\n";
  }
  return text;
}

bool Subscriptions(Context& ctx, const Command& command, const std::vector<std::string>& uids,
                   std::vector<Subscription>* out, int* exit) {
  std::string error;
  if (ParseSubscriptions(ctx.commandOptions(), uids, out, &error)) return true;
  *exit = UsageError(ctx, command, error);
  return false;
}

}  // namespace

int RunAlerts(Context& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError(ctx, *FindCommand("alerts"), "alerts takes no arguments");
  const std::vector<uint8_t> request = protocol::IndicationEnumerateRequest().Finish();
  if (ctx.options().json) return ctx.SendAndShow(request, false);
  std::vector<uint8_t> confirmation;
  if (int rc = ctx.Send(request, &confirmation); rc != kExitOk) return rc;
  const protocol::ByteView block(confirmation.data(), confirmation.size());
  protocol::Header header;
  protocol::ByteView sub;
  protocol::DecodedBody body;
  if (!ParseAnswerHeader(block, protocol::ORV_REQUIRED_SUBSYSTEM, &header, &sub).ok() || header.returnCode != 0 ||
      !protocol::DecodeBody(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_INDICATION_ENUMERATE,
                            protocol::BodyForm::kConfirm, sub, &body)
           .ok()) {
    return ctx.SendAndShow(request, false);  // shows whatever came as it came
  }
  ctx.Print(AlertTypesText(body));
  return kExitOk;
}

int RunSubscribe(Context& ctx, const std::vector<std::string>& args) {
  std::vector<Subscription> subscriptions;
  int exit = kExitOk;
  if (!Subscriptions(ctx, *FindCommand("subscribe"), args, &subscriptions, &exit)) return exit;
  return Subscribe(ctx, subscriptions, /*toErr=*/false);
}

int RunListen(Context& ctx, const std::vector<std::string>& args) {
  const Command& listen = *FindCommand("listen");
  std::vector<Subscription> subscriptions;
  int exit = kExitOk;
  if (!Subscriptions(ctx, listen, args, &subscriptions, &exit)) return exit;
  uint32_t count = 0;  // 0: no limit
  if (const std::string* given = ctx.option("--count")) {
    std::string error;
    if (!ParseId(*given, "--count", &count, &error)) return UsageError(ctx, listen, error);
    if (count == 0) return UsageError(ctx, listen, "--count must be at least 1");
  }
  // The subscriptions' answers go to err, so that out holds the indications only.
  if (int rc = Subscribe(ctx, subscriptions, /*toErr=*/true); rc != kExitOk) return rc;
  ctx.Complain("listening for indications" + std::string(count ? " (" + Plural(count, "indication", "indications") + ")" : "") +
               (ctx.options().timeoutGiven ? " for " + std::to_string(ctx.options().timeout.count()) + " ms" : ""));

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + ctx.options().timeout;
  uint32_t received = 0;
  while (count == 0 || received < count) {
    std::chrono::milliseconds slice = kListenSlice;
    if (ctx.options().timeoutGiven) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      slice = std::min(slice, left);
    }
    Indication indication;
    if (!ctx.host().WaitIndication(slice, &indication).ok()) continue;
    ++received;
    const protocol::ByteView block(indication.block.data(), indication.block.size());
    if (ctx.options().json) {
      ctx.Print(BlockJson(block, protocol::BodyForm::kConfirm)
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                "\n");
    } else {
      ctx.Print("indication " + std::to_string(received) + "\n" +
                BlockText(block, protocol::BodyForm::kConfirm, false));
    }
    std::fflush(ctx.out());
  }
  if (count != 0 && received < count) {
    ctx.Complain("time-out: " + std::to_string(received) + " of " + Plural(count, "indication", "indications") +
                 " came");
    return kExitTransport;
  }
  return kExitOk;
}

}  // namespace orv::broker::tool
