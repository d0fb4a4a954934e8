// The serve sub-command: orvbroker as the provider's host for a program that
// drives it line by line (broker/serve_line.h).
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "broker/raw_calls.h"
#include "broker/serve_line.h"
#include "broker/tool/commands.h"
#include "platform/module.h"
#include "platform/process_environment.h"
#include "protocol/block.h"

namespace orv::broker::tool {
namespace {

// Addresses travel as 64-bit numbers whatever the process; going through uintptr_t cuts them to
// the pointer size of a 32-bit one.
void* AddressOf(uint64_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }
uint64_t AddressFrom(const void* p) { return reinterpret_cast<uintptr_t>(p); }

const Status kNotLoaded = Status::Unavailable("no provider is loaded");

SendOptions OptionsOf(const ServeRequest& r) {
  SendOptions options;
  options.timeout = r.timeout;
  options.keep = r.keep;
  options.retryNotPosted = r.retryNotPosted;
  return options;
}

// The five fields go out with a failure as well, so that a send that timed out still tells its
// correlator and the request as sent. Clients read them by position.
std::string ExchangeFields(const Status& s, const Exchange& x) {
  return FormatServeAnswer(
      s, {std::to_string(x.correlatorId), std::to_string(x.receiveResult), AddressField(AddressFrom(x.kept)),
          BlockField(protocol::ByteView(x.request.data(), x.request.size())),
          BlockField(protocol::ByteView(x.confirmation.data(), x.confirmation.size()))});
}

// The host and the sends posted through it that are still to be awaited.
struct Served {
  ProviderHost& host;
  // Keyed by the ID the client was given. An entry leaves when it is awaited, or in Unload() when
  // it has no confirmation by then.
  std::map<uint64_t, PendingSend> posted;
  // IDs start at 1, since 0 is what a failed post answers.
  uint64_t lastId = 0;
  std::set<uint64_t> unconfirmedAtUnload;  // posted sends the provider never confirmed
};

// Unloads the provider. The hold of the holding callback lets go once the
// unload has begun. Posted sends stay awaited through the unload, so that a
// confirmation the provider hands over meanwhile completes them; those still
// without one afterwards are withdrawn (nothing can answer them any more).
void Unload(Served& served) {
  // This has to come before the unload: placed after it, it would be reached only once Unload()
  // had returned, and a provider thread still held in the callback could keep that from happening.
  HoldingCallback::Release();
  served.host.Unload();
  for (auto it = served.posted.begin(); it != served.posted.end();) {
    if (it->second.answered()) {
      ++it;
    } else {
      // The ID is noted before the erase, which invalidates the iterator; erase() then hands back
      // the next entry, so only the other branch steps forward.
      served.unconfirmedAtUnload.insert(it->first);
      it = served.posted.erase(it);
    }
  }
}

// Carries out one request and returns its answer line without the line end. Some verbs send their
// fields whatever the status, because these mean something after a failure too; the raw receives
// send them only on success, as their results would otherwise be mere initial values.
std::string Answer(Served& served, const ServeRequest& r) {
  ProviderHost& host = served.host;
  switch (r.verb) {
    case ServeVerb::kLoad: {
      const Status s = host.Load(r.path);
      return FormatServeAnswer(s, {std::to_string(host.handle()), std::to_string(host.callbackRef())});
    }
    case ServeVerb::kUnload:
      Unload(served);
      return FormatServeAnswer(Status::Ok(), {});
    case ServeVerb::kInfo: {
      std::vector<uint8_t> info;
      const Status s = host.GetInfo(&info);
      return FormatServeAnswer(s, {BlockField(protocol::ByteView(info.data(), info.size()))});
    }
    case ServeVerb::kSend: {
      Exchange x;
      const Status s = host.Send(r.block, OptionsOf(r), &x);
      return ExchangeFields(s, x);
    }
    case ServeVerb::kPost: {
      PendingSend pending;
      const Status s = host.Post(r.block, OptionsOf(r), &pending);
      const Exchange& x = pending.exchange();
      // Only a successful post uses up an ID: after a first post with ID 1, a failed one answers 0
      // and the next good one gets 2.
      const uint64_t id = s.ok() ? ++served.lastId : 0;
      // The answer is put together before the move below, because x refers into the pending send.
      const std::string answer =
          FormatServeAnswer(s, {std::to_string(id), std::to_string(x.correlatorId), std::to_string(x.receiveResult),
                                BlockField(protocol::ByteView(x.request.data(), x.request.size()))});
      if (s.ok()) served.posted.emplace(id, std::move(pending));
      return answer;
    }
    case ServeVerb::kAwait: {
      auto it = served.posted.find(r.id);
      // An ID withdrawn by the unload is reported as timed out once. The erase in this condition
      // spends it, so a second await of the same ID falls through to the not-found answer.
      if (it == served.posted.end() && served.unconfirmedAtUnload.erase(r.id) != 0)
        return FormatServeAnswer(
            Status::TimedOut("no confirmation for posted send " + std::to_string(r.id) + " before the unload"), {});
      if (it == served.posted.end())
        return FormatServeAnswer(Status::NotFound("no posted send " + std::to_string(r.id)), {});
      Exchange x;
      const Status s = host.Await(&it->second, &x);
      // The send is spent whatever the outcome, a timeout included. It can go only now, as Await()
      // works on the entry in the map.
      served.posted.erase(it);
      return ExchangeFields(s, x);
    }
    case ServeVerb::kReceive: {
      uint32_t result = 0;
      // The status tells whether the call could be made; what the provider returned is in the
      // result, so a refusal by the provider can still be an answer with status ok.
      const Status s = ReceiveRaw(host, protocol::ByteView(r.block.data(), r.block.size()), &result);
      if (!s.ok()) return FormatServeAnswer(s, {});
      return FormatServeAnswer(s, {std::to_string(result)});
    }
    case ServeVerb::kReceiveRepeat: {
      uint64_t accepted = 0;
      uint32_t last = 0;
      const Status s =
          ReceiveRepeatedly(host, protocol::ByteView(r.block.data(), r.block.size()), r.count, &accepted, &last);
      if (!s.ok()) return FormatServeAnswer(s, {});
      return FormatServeAnswer(s, {std::to_string(accepted), std::to_string(last)});
    }
    case ServeVerb::kReceiveUnreadable: {
      UnreadableReceives results;
      const Status s = ReceiveUnreadable(host, protocol::ByteView(r.block.data(), r.block.size()), &results);
      if (!s.ok()) return FormatServeAnswer(s, {});
      return FormatServeAnswer(s, {std::to_string(results.acrossPages), std::to_string(results.onPage),
                                   std::to_string(results.null)});
    }
    case ServeVerb::kDeleteReceive: {
      // The lookup below needs the module of a loaded provider, so this case checks for one
      // itself.
      if (!host.loaded()) return FormatServeAnswer(kNotLoaded, {});
      auto deleteReceive =
          reinterpret_cast<OrvDeleteReceiveFn>(platform::GetProcAddress(host.module(), kOrdinalDeleteReceive));
      if (!deleteReceive) return FormatServeAnswer(Status::NotFound("the provider has no orv_DeleteReceive"), {});
      // Static storage keeps the address valid after this call has returned.
      static uint8_t foreign[64] = {};  // a block the provider never handed out
      void* block = r.foreign ? foreign : AddressOf(r.address);
      return FormatServeAnswer(Status::Ok(), {std::to_string(deleteReceive(block))});
    }
    case ServeVerb::kIndication: {
      Indication indication;
      const Status s = host.WaitIndication(r.timeout, &indication);
      return FormatServeAnswer(s, {AddressField(AddressFrom(indication.kept)),
                                   BlockField(protocol::ByteView(indication.block.data(), indication.block.size()))});
    }
    case ServeVerb::kKeepIndications:
      host.SetKeepIndications(r.keep);
      return FormatServeAnswer(Status::Ok(), {});
    case ServeVerb::kReturn: {
      uint32_t result = 0;
      const Status s = host.ReturnKept(AddressOf(r.address), &result);
      return FormatServeAnswer(s, {std::to_string(result)});
    }
    case ServeVerb::kStats: {
      const HostStats st = host.stats();
      // The order of the seven counters is part of the answer's form: the client tells them apart
      // by position alone, for instance accepted as field 0 and timeouts as field 3.
      return FormatServeAnswer(Status::Ok(), {std::to_string(st.accepted), std::to_string(st.refused),
                                              std::to_string(st.confirmations), std::to_string(st.timeouts),
                                              std::to_string(st.unmatched), std::to_string(st.indications),
                                              std::to_string(st.droppedIndications)});
    }
    case ServeVerb::kHoldCallback: {
      uint32_t ref = 0;
      // The reference is sent after a failure too and is then 0, as when no provider is loaded.
      const Status s = HoldingCallback::Register(host, &ref);
      return FormatServeAnswer(s, {std::to_string(ref)});
    }
    case ServeVerb::kHeldCodes: {
      // This asks nothing of the host, so the codes can still be read after the unload.
      const std::vector<uint32_t> codes = HoldingCallback::Codes();
      return FormatServeAnswer(Status::Ok(), {std::to_string(codes.size()), NumberListField(codes)});
    }
    // Serve() leaves its loop on quit before it gets here; the case only completes the switch.
    case ServeVerb::kQuit:
      break;
  }
  return FormatServeAnswer(Status::InvalidArgument("no answer for this request"), {});
}

}  // namespace

// Requests are handled strictly one after the other on this thread, so a long await delays
// whatever follows it. The loop ends on quit, which gets no answer line, or at the end of the
// input; either way the provider is unloaded before the return.
int Serve(Context& ctx, std::istream& in, FILE* answers) {
  Served served{ctx.host(), {}, 0, {}};
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ServeRequest request;
    const Status s = ParseServeRequest(line, &request);
    if (s.ok() && request.verb == ServeVerb::kQuit) break;
    // A line that cannot be parsed gets an answer like the others, which keeps answers and
    // requests in step, and the session goes on.
    const std::string answer = s.ok() ? Answer(served, request) : FormatServeAnswer(s, {});
    std::fprintf(answers, "%s\n", answer.c_str());
    // The client waits for this answer before it goes on; left in the buffer, it would have both
    // sides waiting for each other.
    std::fflush(answers);
  }
  // With the map emptied first, Unload() has no sends left to sort into answered and unconfirmed.
  served.posted.clear();  // nobody awaits them any more
  Unload(served);
  return kExitOk;
}

int RunServe(Context& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError(ctx, *FindCommand("serve"), "serve takes no arguments");
  const std::string* output = ctx.option("--output");
  FILE* answers = nullptr;
  // The stream for the answers is set up before the first request is read, so a failure here ends
  // the command without a provider having been loaded by a request.
  const Status s = platform::SplitStandardOutput(output ? *output : std::string(), &answers);
  if (!s.ok()) {
    ctx.Complain(s.ToString());
    return kExitTransport;
  }
  const int code = Serve(ctx, std::cin, answers);
  std::fclose(answers);
  return code;
}

}  // namespace orv::broker::tool
