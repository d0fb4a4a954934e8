#include "fileops/file_commands.h"

#include <utility>

#include "diag/trace.h"
#include "discovery/ld_discover.h"
#include "fileops/file_trans.h"
#include "fileops/tran_engine.h"
#include "protocol/ids.h"

namespace orv::fileops {
namespace {

constexpr uint32_t kHandlerLevel = 0x2;
constexpr uint32_t kExecCategory = 0x400;

// The resolution of a request that names one system, or of a target descriptor.
uint32_t ResolveSystem(const command::HandlerContext& context, uint32_t systemId,
                       std::unique_ptr<discovery::TargetArray>* out) {
  if (context.topology == nullptr) return protocol::ORV_PROVIDER_ACCESS_ERROR;
  return context.topology->resolveSystem(systemId, out, true);
}

uint32_t ResolveTargets(const command::HandlerContext& context, const protocol::TargetDescriptor& targets,
                        std::unique_ptr<discovery::TargetArray>* out) {
  if (context.topology == nullptr) return protocol::ORV_PROVIDER_ACCESS_ERROR;
  return context.topology->resolveTargets(targets, out, true);
}

// "\nEnter: Name::Name" and "\nExit:  Name::Name" around a handler's constructor.
class HandlerTrace {
 public:
  explicit HandlerTrace(const char* name) : name_(name) {
    ORV_TRACE(kHandlerLevel, kTraceCategory, "\nEnter: %s::%s", name_, name_);
  }
  ~HandlerTrace() { ORV_TRACE(kHandlerLevel, kTraceCategory, "\nExit:  %s::%s", name_, name_); }

 private:
  const char* name_;
};

}  // namespace

FileCommand::FileCommand() = default;
FileCommand::~FileCommand() = default;

template <typename MakeTran>
void FileCommand::Submit(const char* name, uint32_t code, const command::HandlerContext& context, MakeTran makeTran) {
  if (code == protocol::ORV_SUCCESS && (context.engine == nullptr || !context.engine->running()))
    code = protocol::ORV_GENERAL_FAILURE;  // no engine will ever run the transaction
  if (code != protocol::ORV_SUCCESS) {
    Refuse(name, code);
    return;
  }
  pending_ = makeTran();
  engine_ = context.engine;
  ready_ = 0;
}

void FileCommand::Refuse(const char* name, uint32_t code) {
  confirmation()->SetReturnCode(code);
  ORV_TRACE(kHandlerLevel, kTraceCategory,
            "\nMsg:   %s::%s. \n       Transaction not enqueued. ORV completion code = %lu", name, name,
            static_cast<unsigned long>(code));
}

void FileCommand::Dispatched() {
  std::unique_ptr<CommandTran> pending = std::move(pending_);
  OrvTranEngine* engine = engine_;
  std::unique_ptr<command::DiscCallback> self(this);
  if (!pending || engine == nullptr) return;  // nothing to complete it: the handler goes
  pending->SetCommand(std::move(self));
  std::unique_ptr<OrvTran> tran = std::move(pending);
  if (engine->Enqueue(&tran)) return;
  // Refused after all: the confirmation goes out at once with 2.
  self = static_cast<CommandTran*>(tran.get())->TakeCommand();
  tran.reset();
  confirmation()->SetReturnCode(protocol::ORV_GENERAL_FAILURE);
  DeliverConfirmation(engine, confirmation());
}

// --- one system ------------------------------------------------------------------

OrvFileGetSystemInfo::OrvFileGetSystemInfo(const void* block, const command::HandlerContext& context) {
  HandlerTrace trace("OrvFileGetSystemInfo");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  std::unique_ptr<discovery::TargetArray> targets;
  const uint32_t code = ResolveSystem(context, req_->systemId(), &targets);
  Submit("OrvFileGetSystemInfo", code, context, [&] {
    return std::make_unique<OrvFileGetSystemInfoTran>(*targets, *context.config, cnf_);
  });
}

OrvFileQuery::OrvFileQuery(const void* block, const command::HandlerContext& context) {
  HandlerTrace trace("OrvFileQuery");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  cnf_->SetBodyReturnCode(0);
  std::unique_ptr<discovery::TargetArray> targets;
  const uint32_t code = ResolveSystem(context, req_->systemId(), &targets);
  Submit("OrvFileQuery", code, context,
         [&] { return std::make_unique<OrvFileQueryTran>(*targets, *context.config, req_, cnf_); });
}

PathResultCommand::PathResultCommand(const char* name, uint32_t tranType, const void* block,
                                     const command::HandlerContext& context) {
  HandlerTrace trace(name);
  if (!StartBlocks(block, &req_, &cnf_)) return;
  cnf_->SetBodyReturnCode(0);
  std::unique_ptr<discovery::TargetArray> targets;
  const uint32_t code = ResolveSystem(context, req_->systemId(), &targets);
  Submit(name, code, context,
         [&] { return std::make_unique<OrvPathResultTran>(tranType, *targets, *context.config, req_, cnf_); });
}

OrvDirectoryAdd::OrvDirectoryAdd(const void* block, const command::HandlerContext& context)
    : PathResultCommand("OrvDirectoryAdd", kTranDirectoryAdd, block, context) {}

OrvDirectoryDelete::OrvDirectoryDelete(const void* block, const command::HandlerContext& context)
    : PathResultCommand("OrvDirectoryDelete", kTranDirectoryDelete, block, context) {}

OrvFileDelete::OrvFileDelete(const void* block, const command::HandlerContext& context)
    : PathResultCommand("OrvFileDelete", kTranFileDelete, block, context) {}

// --- execution ----------------------------------------------------------------------

OrvExecRemote::OrvExecRemote(const void* block, const command::HandlerContext& context) {
  ORV_TRACE(kHandlerLevel, kExecCategory, "\nOrvExecRemote constructed.");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  protocol::TargetDescriptor descriptor;
  uint32_t code = protocol::ORV_INVALID_PARAMETER;
  std::unique_ptr<discovery::TargetArray> targets;
  if (req_->targetSystems(&descriptor)) code = ResolveTargets(context, descriptor, &targets);
  Submit("OrvExecRemote", code, context,
         [&] { return std::make_unique<OrvExecRemoteTran>(*targets, *context.config, req_, cnf_); });
}

RefusedExecCommand::RefusedExecCommand(const char* name, const void* block) {
  ORV_TRACE(kHandlerLevel, kExecCategory, "\n%s constructed.", name);
  if (!StartBlocks(block, &req_, &cnf_)) return;
  cnf_->SetReturnCode(protocol::ORV_INVALID_COMMAND_ID);
  ORV_TRACE(kHandlerLevel, kTraceCategory, "\nMsg:   %s::%s.   Command not supported.", name, name);
}

OrvExecRemoteNowait::OrvExecRemoteNowait(const void* block, const command::HandlerContext&)
    : RefusedExecCommand("OrvExecRemoteNowait", block) {}

OrvExecRemoteUserid::OrvExecRemoteUserid(const void* block, const command::HandlerContext&)
    : RefusedExecCommand("OrvExecRemoteUserid", block) {}

OrvExecRemoteUseridNowait::OrvExecRemoteUseridNowait(const void* block, const command::HandlerContext&)
    : RefusedExecCommand("OrvExecRemoteUseridNowait", block) {}

}  // namespace orv::fileops
