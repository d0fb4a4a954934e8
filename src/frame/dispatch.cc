#include "frame/dispatch.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "diag/dump.h"
#include "diag/trace.h"
#include "frame/bare_reply.h"
#include "frame/command_table.h"
#include "protocol/bodies.h"
#include "protocol/ids.h"

namespace orv::frame {
namespace {

using command::CommandEntry;
using command::DiscCallback;
using command::OrvCmd;

constexpr uint32_t kErrorLevel = 0x1;
constexpr uint32_t kErrorCategory = 0x40;

bool FormattedDumpWanted(const Dispatcher& d) {
  const uint32_t level = diag::Trace::level();
  const bool asked = d.style == DumpStyle::kIndication || (d.style == DumpStyle::kStandard && (level & 0x8)) ||
                     (d.style == DumpStyle::kLanguage && (level & 0x2));
  return asked && diag::DumpWanted();
}

void DumpRequest(const Dispatcher& d, const protocol::BlockView& request,
                 const std::optional<diag::DecodedBlockBody>& decoded) {
  const void* block = request.block().data();
  const uint32_t size = static_cast<uint32_t>(request.block().size());
  if (FormattedDumpWanted(d) && decoded) diag::DumpBlock(block, diag::DumpForm::kRequest, size, *decoded);
  if (d.style == DumpStyle::kIndication || (diag::Trace::level() & 0x80)) diag::HexDumpBlock(block, size);
}

void DumpConfirmation(const Dispatcher& d, OrvCmd* confirmation, uint8_t* block) {
  if (d.style != DumpStyle::kStandard) return;
  const uint32_t level = diag::Trace::level();
  if (level & 0x8) diag::DumpBlock(block, diag::DumpForm::kConfirm, confirmation->usedLength());
  if (level & 0x80) diag::HexDumpBlock(block, confirmation->usedLength());
}

void ReportUnsupported(const Dispatcher& d, uint32_t commandId) {
  std::printf(d.unsupported, static_cast<int>(commandId));
  std::fflush(stdout);
  if (d.tracesDelay) ORV_TRACE_LEVEL(0x8, "\nResponse delayed...");
}

// Runs the handler of `entry` and completes its confirmation when it is ready.
// Sets *handler to the handler made, or leaves it null when it could not be
// made; false when the command failed inside it (an exception, or blocks that
// could not be allocated), traced.
bool RunHandler(const CommandEntry& entry, const void* block, const command::HandlerContext& context,
                std::unique_ptr<DiscCallback>* handler) {
  try {
    *handler = entry.make(block, context);
    // A finished confirmation is completed here, where what its completion
    // writes can still fail the command cleanly.
    DiscCallback* made = handler->get();
    if (made && made->ready() == 1 && made->confirmation() && !made->confirmation()->isComplete())
      made->confirmation()->MarkComplete();
  } catch (const std::exception& e) {
    ORV_TRACE(kErrorLevel, kErrorCategory, "\nError: %s - %s", entry.handlerName, e.what());
    return false;
  } catch (...) {
    ORV_TRACE(kErrorLevel, kErrorCategory, "\nError: %s - an exception", entry.handlerName);
    return false;
  }
  DiscCallback* h = handler->get();
  if (!h || h->ready() != 1) return true;
  const OrvCmd* req = h->request();
  const OrvCmd* cnf = h->confirmation();
  if ((req && req->failed()) || !cnf || cnf->failed() || !cnf->hasBuffer()) {
    ORV_TRACE(kErrorLevel, kErrorCategory, "\nError: %s - its blocks could not be made", entry.handlerName);
    handler->reset();  // frees the request copy and anything half-written
    return false;
  }
  return true;
}

}  // namespace

bool Dispatch(const protocol::BlockView& request, const command::HandlerContext& context, void** reply) {
  return Dispatch(request, context, CommandTable(), reply);
}

bool Dispatch(const protocol::BlockView& request, const command::HandlerContext& context,
              std::span<const CommandEntry> table, void** reply) {
  *reply = nullptr;
  const protocol::Header& h = request.header();
  const Dispatcher* d = DispatcherFor(h.subsystemId, h.commandId);
  if (!d) return false;
  ORV_TRACE(0x1, d->category, "%s", d->entryTrace);
  const CommandEntry* entry = FindCommand(table, h.subsystemId, h.commandId);

  // The body is decoded once: for the handler's body check and for the dump.
  std::optional<diag::DecodedBlockBody> decoded;
  const bool check = entry && entry->requestBody;
  if (check || FormattedDumpWanted(*d)) {
    const protocol::BodyLayout layout =
        check ? entry->requestBody : protocol::FindBodyLayout(h.subsystemId, h.commandId, protocol::BodyForm::kRequest);
    decoded.emplace();
    decoded->status = layout.Decode(request.subfunction(), &decoded->body);
  }
  DumpRequest(*d, request, decoded);

  if (!entry) {
    ReportUnsupported(*d, h.commandId);
    return true;
  }

  const void* block = request.block().data();
  std::unique_ptr<DiscCallback> handler;
  std::unique_ptr<OrvCmd> bare;
  OrvCmd* confirmation = nullptr;
  if (check && !decoded->status.ok()) {
    // The body reaches outside the block: the handler never reads it.
    bare = MakeBareReply(block, protocol::ORV_INVALID_PARAMETER);
    confirmation = bare.get();
  } else if (!RunHandler(*entry, block, context, &handler)) {
    bare = MakeBareReply(block, protocol::ORV_GENERAL_FAILURE);
    confirmation = bare.get();
  } else if (!handler) {
    // A handler that cannot be made behaves like an unsupported command.
    ReportUnsupported(*d, h.commandId);
    return true;
  } else if (handler->ready() == 1) {
    confirmation = handler->confirmation();
  }
  if (!confirmation) {
    if (d->tracesDelay) ORV_TRACE_LEVEL(0x8, "\nResponse delayed...");
    if (handler && handler->ready() != 1) {
      // The transaction that takes it over owns it from here on.
      DiscCallback* pending = handler.release();
      try {
        pending->Dispatched();
      } catch (...) {
        ORV_TRACE(kErrorLevel, kErrorCategory, "\nError: %s - an exception", entry->handlerName);
      }
    }
    return true;
  }
  uint8_t* out = confirmation->GetBlock();
  *reply = out;
  DumpConfirmation(*d, confirmation, out);
  return true;
}

}  // namespace orv::frame
