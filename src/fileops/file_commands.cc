/*
 * Runs File and Execute requests in two steps. A handler's constructor reads the block, resolves
 * the target systems and either writes an error code into the confirmation or keeps what is needed
 * to go on and clears ready_. Dispatched() then takes ownership of the handler itself and passes
 * it to a transaction for the engine. Puts differ: a begin registers a sequence in the put
 * registry, blocks are added to it by handle, and the end removes it and queues it. Handler fields
 * are moved or copied to locals before ownership passes on, because the handler may be gone
 * afterwards.
 */
#include "fileops/file_commands.h"

#include <utility>

#include "diag/trace.h"
#include "discovery/ld_discover.h"
#include "fileops/file_trans.h"
#include "fileops/put_registry.h"
#include "fileops/put_tran.h"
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

// The resolution of the target descriptor of `req`; 17 when the descriptor does
// not fit in the request.
template <typename Req>
uint32_t ResolveTargets(const command::HandlerContext& context, const Req& req,
                        std::unique_ptr<discovery::TargetArray>* out) {
  protocol::TargetDescriptor descriptor;
  // The descriptor is checked before the topology, so a malformed request gets
  // ORV_INVALID_PARAMETER even when there is no topology to ask.
  if (!req.targetSystems(&descriptor)) return protocol::ORV_INVALID_PARAMETER;
  if (context.topology == nullptr) return protocol::ORV_PROVIDER_ACCESS_ERROR;
  return context.topology->resolveTargets(descriptor, out, true);
}

// The engine that would run a transaction is there and running.
bool EngineRuns(const command::HandlerContext& context) {
  return context.engine != nullptr && context.engine->running();
}

// "\nEnter: Name::Name" and "\nExit:  Name::Name" around a handler's constructor.
class HandlerTrace {
 public:
  explicit HandlerTrace(const char* name) : name_(name) {
    ORV_TRACE(kHandlerLevel, kTraceCategory, "\nEnter: %s::%s", name_, name_);
  }
  // Tracing from the destructor gives the exit line on each return path, early refusals included.
  // name_ is not copied, so the string must outlive the object.
  ~HandlerTrace() { ORV_TRACE(kHandlerLevel, kTraceCategory, "\nExit:  %s::%s", name_, name_); }

 private:
  const char* name_;
};

}  // namespace

FileCommand::FileCommand() = default;
FileCommand::~FileCommand() = default;

// makeTran is called only when `code` is success, which is what lets the callers' lambdas
// dereference their target array. It is called before Submit returns, so they can capture the
// caller's locals by reference.
template <typename MakeTran>
void FileCommand::Submit(const char* name, uint32_t code, const command::HandlerContext& context, MakeTran makeTran) {
  // Only success is overridden: a failed resolution keeps its own code even if the engine is
  // stopped as well.
  if (code == protocol::ORV_SUCCESS && !EngineRuns(context))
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
  // The transaction leaves the handler before the handler is given to the transaction; otherwise
  // each would own the other and neither would be freed. Below, `self` takes ownership of `this`,
  // so the handler must have been allocated with new and the caller must not use it after
  // Dispatched().
  std::unique_ptr<CommandTran> pending = std::move(pending_);
  OrvTranEngine* engine = engine_;
  std::unique_ptr<command::DiscCallback> self(this);
  if (!pending || engine == nullptr) return;  // nothing to complete it: the handler goes
  // Set before Enqueue, since the engine may run an accepted transaction at once. After acceptance
  // neither the transaction nor a member of this handler is touched.
  pending->SetCommand(std::move(self));
  std::unique_ptr<OrvTran> tran = std::move(pending);
  if (engine->Enqueue(&tran)) return;
  // Refused after all: the confirmation goes out at once with 2.
  self = static_cast<CommandTran*>(tran.get())->TakeCommand();
  // The handler was taken back first, so destroying the transaction does not destroy it too.
  // confirmation() is still needed below, and `self` frees the handler only when the function
  // ends, after delivery.
  tran.reset();
  confirmation()->SetReturnCode(protocol::ORV_GENERAL_FAILURE);
  DeliverConfirmation(engine, confirmation());
}

namespace {

// Queues a put; when the engine refuses it, its confirmations go out at once with 2.
void QueuePut(OrvTranEngine* engine, std::unique_ptr<OrvFilePutTran> put) {
  // The raw pointer is used only after a refusal, when `tran` still owns the put; on acceptance
  // the function returns without touching it. A null engine takes the same path as a refusal.
  OrvFilePutTran* raw = put.get();
  std::unique_ptr<OrvTran> tran = std::move(put);
  if (engine != nullptr && engine->Enqueue(&tran)) return;
  raw->DeliverOwed(protocol::ORV_GENERAL_FAILURE);
}

}  // namespace

// --- gets --------------------------------------------------------------------------

OrvFileGet::OrvFileGet(const void* block, const command::HandlerContext& context) {
  HandlerTrace trace("OrvFileGet");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  std::unique_ptr<discovery::TargetArray> targets;
  const uint32_t code = ResolveTargets(context, *req_, &targets);
  Submit("OrvFileGet", code, context,
         [&] { return std::make_unique<OrvFileGetTran>(*targets, *context.config, req_, cnf_); });
}

OrvFileGetSingle::OrvFileGetSingle(const void* block, const command::HandlerContext& context) {
  HandlerTrace trace("OrvFileGetSingle");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  std::unique_ptr<discovery::TargetArray> targets;
  const uint32_t code = ResolveSystem(context, req_->systemId(), &targets);
  Submit("OrvFileGetSingle", code, context,
         [&] { return std::make_unique<OrvFileGetSingleTran>(*targets, *context.config, req_, cnf_); });
}

// --- puts --------------------------------------------------------------------------

OrvFilePut::OrvFilePut(const void* block, const command::HandlerContext& context) {
  HandlerTrace trace("OrvFilePut");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  const uint32_t handle = req_->putHandle();
  if (handle != 0) {
    // A block of a sequence: its own target descriptor is not looked at.
    if (context.putTrans == nullptr || context.putTrans->Find(handle) == nullptr) {
      Refuse("OrvFilePut", protocol::ORV_INVALID_PUT_HANDLE);
      return;
    }
    // Only the registry and the handle are kept, not the sequence, which stays owned by the
    // registry and is looked up again in Dispatched().
    registry_ = context.putTrans;
    handle_ = handle;
    engine_ = context.engine;
    ready_ = 0;
    return;
  }
  std::unique_ptr<discovery::TargetArray> targets;
  uint32_t code = ResolveTargets(context, *req_, &targets);
  // Repeats the engine check of Submit, which does not fit here because the put is kept in single_
  // and not in pending_.
  if (code == protocol::ORV_SUCCESS && !EngineRuns(context)) code = protocol::ORV_GENERAL_FAILURE;
  if (code != protocol::ORV_SUCCESS) {
    Refuse("OrvFilePut", code);
    return;
  }
  single_ = std::make_unique<OrvFilePutTran>(kTranFilePut, 0, *targets, *context.config, context.engine);
  engine_ = context.engine;
  ready_ = 0;
}

OrvFilePut::~OrvFilePut() = default;

// registry_ tells the two kinds of put apart: it is set for a block of a sequence and null for a
// put by itself. A refused put has neither registry_ nor single_, so it is only freed here.
void OrvFilePut::Dispatched() {
  std::unique_ptr<command::DiscCallback> self(this);
  OrvTranEngine* engine = engine_;
  if (registry_ != nullptr) {
    OrvFilePutTran* sequence = registry_->Find(handle_);
    if (sequence != nullptr) {
      // The block joins the sequence and is not queued; OrvFilePutEnd does that for the sequence
      // as a whole.
      sequence->AddPutBlock(std::move(self), *req_, cnf_);
      return;
    }
    // The sequence went between the constructor and now; it cannot on the one
    // main thread, but the block is answered rather than dropped.
    cnf_->SetReturnCode(protocol::ORV_INVALID_PUT_HANDLE);
    if (engine != nullptr) DeliverConfirmation(engine, cnf_);
    return;
  }
  if (!single_) return;
  std::unique_ptr<OrvFilePutTran> single = std::move(single_);
  single->AddPutBlock(std::move(self), *req_, cnf_);
  QueuePut(engine, std::move(single));
}

OrvFilePutBegin::OrvFilePutBegin(const void* block, const command::HandlerContext& context) {
  HandlerTrace trace("OrvFilePutBegin");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  std::unique_ptr<discovery::TargetArray> targets;
  uint32_t code = ResolveTargets(context, *req_, &targets);
  // Without a running engine the sequence could never be sent: no handle is used.
  if (code == protocol::ORV_SUCCESS && (!EngineRuns(context) || context.putTrans == nullptr))
    code = protocol::ORV_GENERAL_FAILURE;
  if (code != protocol::ORV_SUCCESS) {
    cnf_->SetReturnCode(code);
    ORV_TRACE(kHandlerLevel, kTraceCategory,
              "\nMsg:   OrvFilePut::OrvFilePutBegin. \n       Error in target list. ORV completion code = %lu",
              static_cast<unsigned long>(code));
    return;
  }
  // The begin is complete in the constructor, with nothing queued. The number given to the
  // registered transaction is the one returned in the confirmation, and later puts and the end
  // find the sequence by it.
  const uint32_t handle = context.putTrans->nextHandle();
  context.putTrans->Register(
      std::make_unique<OrvFilePutTran>(kTranFilePutBlock, handle, *targets, *context.config, context.engine));
  cnf_->SetPutHandle(handle);
}

OrvFilePutEnd::OrvFilePutEnd(const void* block, const command::HandlerContext& context) {
  HandlerTrace trace("OrvFilePutEnd");
  if (!StartBlocks(block, &req_, &cnf_)) return;
  const uint32_t handle = req_->putHandle();
  // An unknown handle gives ORV_INVALID_HANDLE here, while OrvFilePut answers
  // ORV_INVALID_PUT_HANDLE. Zero has no special meaning in an end: it is looked up like other
  // handles.
  if (context.putTrans == nullptr || context.putTrans->Find(handle) == nullptr) {
    cnf_->SetReturnCode(protocol::ORV_INVALID_HANDLE);
    ORV_TRACE(kHandlerLevel, kTraceCategory, "\nMsg:   OrvFilePut::OrvFilePutEnd.  Invalid put handle. Handle= %lu",
              static_cast<unsigned long>(handle));
    return;
  }
  registry_ = context.putTrans;
  handle_ = handle;
  engine_ = context.engine;
  ready_ = 0;
}

void OrvFilePutEnd::Dispatched() {
  std::unique_ptr<command::DiscCallback> self(this);
  OrvTranEngine* engine = engine_;
  // The sequence stays in the registry until this point; Remove transfers its ownership so that it
  // can go to the engine.
  std::unique_ptr<OrvFilePutTran> sequence = registry_ != nullptr ? registry_->Remove(handle_) : nullptr;
  if (!sequence) {
    cnf_->SetReturnCode(protocol::ORV_INVALID_HANDLE);
    if (engine != nullptr) DeliverConfirmation(engine, cnf_);
    return;
  }
  // The end goes in before the put is queued, because the engine may start on it as soon as it is
  // accepted.
  sequence->SetPutEnd(std::move(self));
  QueuePut(engine, std::move(sequence));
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
  // Zeroed before resolution, so a refused query has a defined body code next to the error in its
  // return code.
  cnf_->SetBodyReturnCode(0);
  std::unique_ptr<discovery::TargetArray> targets;
  const uint32_t code = ResolveSystem(context, req_->systemId(), &targets);
  Submit("OrvFileQuery", code, context,
         [&] { return std::make_unique<OrvFileQueryTran>(*targets, *context.config, req_, cnf_); });
}

// Shared by directory add, directory delete and file delete: they differ in the name used for
// traces and the transaction type, while request, confirmation and resolution are the same.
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
  std::unique_ptr<discovery::TargetArray> targets;
  const uint32_t code = ResolveTargets(context, *req_, &targets);
  Submit("OrvExecRemote", code, context,
         [&] { return std::make_unique<OrvExecRemoteTran>(*targets, *context.config, req_, cnf_); });
}

// Answers without resolving targets or asking the engine, so the outcome does not depend on the
// handler context; the derived classes leave that parameter unnamed.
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
