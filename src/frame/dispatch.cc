#include "frame/dispatch.h"

#include <cstdio>
#include <memory>

#include "diag/dump.h"
#include "diag/trace.h"
#include "frame/command_table.h"
#include "frame/request_check.h"
#include "protocol/ids.h"

namespace orv::frame {
namespace {

// How a dispatcher dumps what passes through it.
enum class DumpStyle {
  kStandard,    // request and confirmation, at level 0x8 (formatted) and 0x80 (hex)
  kIndication,  // request always (the dump's own gates apply), confirmation never
  kLanguage,    // request at level 0x2 (formatted) and 0x80 (hex), confirmation never
};

struct Dispatcher {
  const char* entryTrace;
  uint32_t category;
  const char* unsupported;  // written to standard output with the command ID
  DumpStyle style;
};

constexpr Dispatcher kDiscovery{"\nProvDiscovery()", 0x80, "\n\tDiscovery commandID %d is not supported.",
                                DumpStyle::kStandard};
constexpr Dispatcher kInventory{"\nProvInventory()", 0x80, "\n\tInventory commandID %d is not supported.",
                                DumpStyle::kStandard};
constexpr Dispatcher kFile{"\nProvFile()", 0x80, "\n\tFile commandID %d is not supported.", DumpStyle::kStandard};
constexpr Dispatcher kExec{"\nProvExec()", 0x80, "\n\tExec commandID %d is not supported.", DumpStyle::kStandard};
constexpr Dispatcher kIndication{"\nProvAlrt()", 0x800, "\n\tRequired commandID %d is not supported.",
                                 DumpStyle::kIndication};
constexpr Dispatcher kLanguage{"\nProvLang()", 0x100, "\n\tLanguage commandID %d is not supported.",
                               DumpStyle::kLanguage};

const Dispatcher* DispatcherFor(uint32_t subsystemId, uint32_t commandId) {
  switch (subsystemId) {
    case protocol::ORV_DISCOVERY_SUBSYSTEM: return &kDiscovery;
    case protocol::ORV_INVENTORY_SUBSYSTEM: return &kInventory;
    case protocol::ORV_FILE_SUBSYSTEM: return &kFile;
    case protocol::ORV_EXECUTE_SUBSYSTEM: return &kExec;
    case protocol::ORV_REQUIRED_SUBSYSTEM:
      return commandId == protocol::ORV_INDICATION_ENUMERATE || commandId == protocol::ORV_INDICATION_SUBSCRIBE
                 ? &kIndication
                 : &kLanguage;
    default: return nullptr;
  }
}

void DumpRequest(const Dispatcher& d, const protocol::BlockView& request) {
  const void* block = request.block().data();
  const uint32_t size = static_cast<uint32_t>(request.block().size());
  const uint32_t level = diag::Trace::level();
  const bool formatted = d.style == DumpStyle::kIndication || (d.style == DumpStyle::kStandard && (level & 0x8)) ||
                         (d.style == DumpStyle::kLanguage && (level & 0x2));
  const bool hex = d.style == DumpStyle::kIndication || (level & 0x80);
  if (formatted) diag::DumpBlock(block, diag::DumpForm::kRequest, size);
  if (hex) diag::HexDumpBlock(block, size);
}

void DumpConfirmation(const Dispatcher& d, OrvCmd* confirmation) {
  if (d.style != DumpStyle::kStandard) return;
  const uint32_t level = diag::Trace::level();
  if (level & 0x8) diag::DumpBlock(confirmation->GetBlock(), diag::DumpForm::kConfirm, confirmation->usedLength());
  if (level & 0x80) diag::HexDumpBlock(confirmation->GetBlock(), confirmation->usedLength());
}

}  // namespace

bool Dispatch(const protocol::BlockView& request, void** reply) {
  *reply = nullptr;
  const protocol::Header& h = request.header();
  const Dispatcher* d = DispatcherFor(h.subsystemId, h.commandId);
  if (!d) return false;
  ORV_TRACE(0x1, d->category, "%s", d->entryTrace);
  DumpRequest(*d, request);

  const CommandEntry* entry = FindCommand(h.subsystemId, h.commandId);
  if (!entry) {
    std::printf(d->unsupported, static_cast<int>(h.commandId));
    std::fflush(stdout);
    ORV_TRACE_LEVEL(0x8, "\nResponse delayed...");
    return true;
  }

  std::unique_ptr<DiscCallback> handler;
  std::unique_ptr<OrvCmd> refusal;
  OrvCmd* confirmation = nullptr;
  if (!entry->checkBody || RequestFits(request)) {
    handler = entry->make(request.block().data());
    confirmation = handler->ready() == 1 ? handler->confirmation() : nullptr;
  } else {
    refusal = MakeInvalidParameterReply(request.block().data());
    confirmation = refusal.get();
  }
  if (!confirmation) {
    ORV_TRACE_LEVEL(0x8, "\nResponse delayed...");
    handler.release();  // the transaction that took the handler over owns it now
    return true;
  }
  *reply = confirmation->GetBlock();
  DumpConfirmation(*d, confirmation);
  return true;
}

}  // namespace orv::frame
