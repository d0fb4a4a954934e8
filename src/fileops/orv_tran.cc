/*
 * Carries one transaction from a list of target nodes to the confirmation handed back to the
 * engine. Process prepares the servers, clears leftover files, writes one command file per target,
 * starts the agents, polls until the work is complete or a stop is requested, and then reconciles
 * and delivers. Abandon skips the servers and files but ends in the same two closing calls.
 * Targets, AgentStatusBlocks and FileStatusBlocks share one index, and iSos in the latter two
 * points into ServerStatusBlocks, with -1 for no server. The server blocks must therefore exist
 * before the command files are built.
 */
#include "fileops/orv_tran.h"

#include <algorithm>
#include <utility>

#include "command/provider_config.h"
#include "diag/trace.h"
#include "fileops/tran_engine.h"
#include "fileops/tran_paths.h"
#include "platform/win_files.h"

namespace orv::fileops {
namespace {

using platform::TimePoint;

constexpr uint32_t kStepLevel = 0x4;
constexpr uint32_t kDetailLevel = 0x8;
constexpr uint32_t kLifeLevel = 0x2;

// "\nEnter: Class::Operation." on construction and "\nExit:  Class::Operation."
// when the scope ends.
class TraceScope {
 public:
  // Keeps the two pointers without copying the text, so both strings must outlive the scope.
  TraceScope(uint32_t level, const char* className, const char* operation)
      : level_(level), class_(className), operation_(operation) {
    ORV_TRACE(level_, kTraceCategory, "\nEnter: %s::%s.", class_, operation_);
  }
  ~TraceScope() { ORV_TRACE(level_, kTraceCategory, "\nExit:  %s::%s.", class_, operation_); }

 private:
  uint32_t level_;
  const char* class_;
  const char* operation_;
};

// Reads the time through the platform environment, so a test with a fake clock also controls the
// times recorded here.
TimePoint Now() { return platform::Env::Current()->Now(); }

// Gives the transaction a node of its own, so later changes to the original do not reach a
// transaction that is already running. Name, server, flags and the other changeable values come
// from a single snapshot.
std::unique_ptr<discovery::topoNode> CopyNode(const discovery::topoNode& node) {
  const discovery::topoNode::Snapshot s = node.snapshot();
  auto copy = std::make_unique<discovery::topoNode>(node.kind(), node.id(), node.type(), s.name, node.address(),
                                                    s.lastUserCheck);
  copy->setServerName(s.serverName);
  copy->setOsType(s.osType);
  copy->setFlags(s.flags);
  copy->setMachineId(s.machineId);
  return copy;
}

const char* TrueFalse(bool b) { return b ? "TRUE" : "FALSE"; }

}  // namespace

OrvTran::OrvTran(uint32_t type, const discovery::TargetArray& targets, const command::ProviderConfig& config)
    : TranType(type), CreateTime(Now()), config_(config) {
  ORV_TRACE(kLifeLevel, kTraceCategory, "\nEnter: OrvTran::OrvTran.");
  Targets.reserve(targets.size());
  // The copies keep the order of the caller's list, and that order fixes the index each target has
  // in the status block arrays.
  for (discovery::topoNode* node : targets.nodes()) Targets.push_back(CopyNode(*node));
  ORV_TRACE(kLifeLevel, kTraceCategory, "\nExit:  OrvTran::OrvTran.");
}

OrvTran::~OrvTran() { ORV_TRACE(kLifeLevel, kTraceCategory, "\nEnter: OrvTran::~OrvTran."); }

void OrvTran::Process(TranServices* engine) {
  // The order matters: erasing walks the server blocks made here, and it has to be over before
  // BuildTran, whose new B00 and Q00 files match the same patterns and would be deleted with the
  // old ones.
  SetupServers();
  (void)EraseAllTransactionFiles();
  {
    // The inner braces end the trace scope, so the exit line is written before the next step
    // begins.
    TraceScope t(kStepLevel, className(), "TranPreEdit");
    (void)TranPreEdit();
  }
  BuildTran();
  Execute(engine);
  Recon();
  {
    TraceScope t(kStepLevel, className(), "TranPostEdit");
    (void)TranPostEdit();
  }
  TraceScope t(kStepLevel, className(), "ReconConfirmationCallBack");
  // Reached after a requested stop as well, since Execute simply returns then; the engine still
  // gets its callback.
  ReconConfirmationCallBack(engine);
}

void OrvTran::Abandon(TranServices* engine) {
  TraceScope t(kStepLevel, "OrvTran", "Abandon");
  for (size_t i = 0; i < Targets.size(); ++i) {
    // The agent block comes first because the file block takes its Name from it. With iSos at -1,
    // ServerOf gives null for each of these targets and TargetFile an empty string.
    AddAgentStatusBlock(i, Targets[i]->id(), AGENT_NOT_AVAILABLE, -1);
    AddFileStatusBlock(i, AgentStatusBlocks[i].Name, "00", FILE_NOT_AVAILABLE, -1);
  }
  Recon();
  ReconConfirmationCallBack(engine);
}

// --- servers -------------------------------------------------------------------

void OrvTran::SetupServers() {
  TraceScope t(kStepLevel, "OrvTran", "SetupServers");
  InitServerStatusBlockArray();
  ShadowServerData();
}

void OrvTran::InitServerStatusBlockArray() {
  TraceScope t(kDetailLevel, "OrvTran", "InitServerStatusBlockArray");
  // Has to come before the first AddServerStatusBlock, which joins these paths to the server name
  // and compares that name with PrimaryServer.
  InitWorkerPaths();
  // A target without a server name has no server: nothing is made at a nameless
  // path, and the target is answered as not available.
  for (const auto& node : Targets) {
    const std::string server = node->serverName();
    if (!server.empty()) (void)AddServerStatusBlock(server);
  }
}

void OrvTran::InitWorkerPaths() {
  // Once all three paths are set they are kept, so a repeated call does no work.
  if (!BinPath.empty() && !TranPath.empty() && !FilePath.empty()) return;
  // BinPath and TranPath are held without a server name, which is what lets AddServerStatusBlock
  // put any server in front of them. PriFilePath below is derived from the configured directory as
  // it stands instead.
  BinPath = MakeWorkerPath(config_.binDirectory, &PrimaryServer);
  TranPath = MakeWorkerPath(config_.tranDirectory, &PrimaryServer);
  FilePath = DataFilePath(TranPath);
  PriFilePath = DataFilePath(config_.tranDirectory);
  ORV_TRACE(kDetailLevel, kTraceCategory,
            "\nMsg:   OrvTran::InitWorkerPaths.\n       BinPath     = %s\n       TranPath    = %s\n"
            "       FilePath    = %s\n       PriFilePath = %s",
            BinPath.c_str(), TranPath.c_str(), FilePath.c_str(), PriFilePath.c_str());
}

int32_t OrvTran::AddServerStatusBlock(const std::string& name) {
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nEnter: OrvTran::AddServerStatusBlock.\n       ServerName: %s",
            name.c_str());
  // Targets on the same server share one block: a known name returns its existing index. New
  // blocks are appended at the end, so indexes already handed out stay valid.
  int32_t index = FindServerID(name);
  if (index < 0) {
    ServerStatusBlock s;
    s.ServerName = name;
    s.IsPrimary = SameServerName(name, PrimaryServer) ? 1 : 0;
    s.BinPath = "\\\\" + name + BinPath;
    s.TranPath = "\\\\" + name + TranPath;
    s.FilePath = "\\\\" + name + FilePath;
    ServerStatusBlocks.push_back(std::move(s));
    index = static_cast<int32_t>(ServerStatusBlocks.size() - 1);
  }
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nExit:  OrvTran::AddServerStatusBlock. Server Offset= %i",
            static_cast<int>(index));
  return index;
}

int32_t OrvTran::FindServerID(const std::string& name) const {
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nEnter: OrvTran::FindServerID.  ServerName: %s", name.c_str());
  int32_t found = -1;
  // An empty name stops the loop before its first pass, so it is reported as not found.
  for (size_t i = 0; i < ServerStatusBlocks.size() && !name.empty(); ++i) {
    if (SameServerName(ServerStatusBlocks[i].ServerName, name)) {
      found = static_cast<int32_t>(i);
      break;
    }
  }
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nExit:  OrvTran::FindServerID. Found: %s  Server index:%i",
            TrueFalse(found >= 0), static_cast<int>(found));
  return found;
}

const ServerStatusBlock* OrvTran::ServerOf(size_t i) const {
  // Null covers three cases: no file block at this index yet, a target without a server (-1), and
  // an index beyond the array. The pointer refers to a vector element, so do not hold it across
  // AddServerStatusBlock, which may move the elements.
  if (i >= FileStatusBlocks.size()) return nullptr;
  const int32_t k = FileStatusBlocks[i].iSos;
  if (k < 0 || static_cast<size_t>(k) >= ServerStatusBlocks.size()) return nullptr;
  return &ServerStatusBlocks[static_cast<size_t>(k)];
}

bool OrvTran::HasUsableServer(size_t i) const {
  const ServerStatusBlock* s = ServerOf(i);
  return s != nullptr && s->State == CONNECTED_READY;
}

std::string OrvTran::TargetFile(size_t i, const std::string& ext) const {
  // Needs the file block of this target to be filled in already, as both the server and the file
  // name come from it. Without a server the result is empty, so callers must not treat it as a
  // path unchecked.
  const ServerStatusBlock* s = ServerOf(i);
  return s == nullptr ? std::string() : s->TranPath + FileStatusBlocks[i].Name + "." + ext;
}

// Keeps the configured value between 5 seconds and 12 hours: 0 becomes 5, 3600 stays, and 90000
// becomes 43200.
uint32_t OrvTran::TimeoutSeconds() const { return std::clamp<uint32_t>(config_.timeout, 5, 43200); }

// --- stale files ------------------------------------------------------------------

uint32_t OrvTran::EraseMatching(const std::string& suffix) {
  uint32_t erased = 0;
  for (const ServerStatusBlock& s : ServerStatusBlocks) {
    // Servers in any other state are passed over, so no file access is tried on them and their
    // files are not in the count.
    if (s.State == SERVER_DIRECTORIES_MADE || s.State == CONNECTED_READY)
      erased += OrvTranEngine::EraseFiles(s.TranPath + suffix);
  }
  return erased;
}

uint32_t OrvTran::EraseTransactionFiles(const char* letter) {
  return EraseMatching(std::string("????????.") + letter + "??");
}

uint32_t OrvTran::EraseRunFiles() { return EraseMatching("????????.RUN"); }

uint32_t OrvTran::EraseXitFiles() { return EraseMatching("????????.XIT"); }

uint32_t OrvTran::EraseAllTransactionFiles() {
  ORV_TRACE(kStepLevel, kTraceCategory, "\nEnter: OrvTran::EraseAllTransactionFiles.");
  const uint32_t t =
      EraseTransactionFiles("B") + EraseTransactionFiles("Q") + EraseTransactionFiles("A") + EraseTransactionFiles("C");
  const uint32_t w = EraseRunFiles() + EraseXitFiles();
  ORV_TRACE(kStepLevel, kTraceCategory,
            "\nExit:  OrvTran::EraseAllTransactionFiles. \n       Total transaction files erased= %lu\n"
            "       Total witness     files erased= %lu",
            static_cast<unsigned long>(t), static_cast<unsigned long>(w));
  return t + w;
}

// --- command files -------------------------------------------------------------------

void OrvTran::AddAgentStatusBlock(size_t index, uint32_t orvId, uint32_t state, int32_t iSos) {
  // The server index is cast to unsigned for the trace, so a target without a server shows as
  // 4294967295, not -1.
  ORV_TRACE(kDetailLevel, kTraceCategory,
            "\nEnter: OrvTran::AddAgentStatusBlock.\n       Index:%lu  orvID:%lu  State:%lu  iSos:%lu",
            static_cast<unsigned long>(index), static_cast<unsigned long>(orvId), static_cast<unsigned long>(state),
            static_cast<unsigned long>(static_cast<uint32_t>(iSos)));
  // Grows the array on demand and overwrites a block already there, so calling again for the same
  // index resets that target.
  if (AgentStatusBlocks.size() <= index) AgentStatusBlocks.resize(index + 1);
  AgentStatusBlock& a = AgentStatusBlocks[index];
  a.OrvID = orvId;
  a.State = state;
  a.StartTime = Now();
  a.Name = StemOf(orvId);
  a.iSos = iSos;
}

void OrvTran::AddFileStatusBlock(size_t index, const std::string& name, const std::string& extension, uint32_t state,
                                 int32_t iSos) {
  ORV_TRACE(kDetailLevel, kTraceCategory,
            "\nEnter: OrvTran::AddFileStatusBlock.\n       Index:%lu  Name:<%s> Extension:<%s>\n"
            "       State:%lu  iSos:%lu",
            static_cast<unsigned long>(index), name.c_str(), extension.c_str(), static_cast<unsigned long>(state),
            static_cast<unsigned long>(static_cast<uint32_t>(iSos)));
  if (FileStatusBlocks.size() <= index) FileStatusBlocks.resize(index + 1);
  FileStatusBlock& f = FileStatusBlocks[index];
  f.Name = name;
  f.Extension = extension;
  f.State = state;
  f.iSos = iSos;
}

void OrvTran::InitAgentStatusBlockArray() {
  TraceScope t(kDetailLevel, "OrvTran", "InitAgentStatusBlockArray");
  // Looks the server up by name, so a target whose server has no block gets -1.
  for (size_t i = 0; i < Targets.size(); ++i)
    AddAgentStatusBlock(i, Targets[i]->id(), AGENT_NOT_STARTED, FindServerID(Targets[i]->serverName()));
}

void OrvTran::BuildTran() {
  TraceScope t(kStepLevel, "OrvTran", "BuildTran");
  InitAgentStatusBlockArray();
  for (size_t i = 0; i < Targets.size(); ++i) {
    const std::string server = Targets[i]->serverName();
    const int32_t k = FindServerID(server);
    // Three outcomes: no server block means failed, a server that is not connected means not
    // available, and only the rest go on to have a file written.
    uint32_t state = FILE_READY;
    if (k < 0) {
      state = FILE_FAILED;
      ORV_TRACE(kDetailLevel, kTraceCategory,
                "\nMsg:   OrvTran::BuildTran. Server status block not found.\n       Server: %s   OrvID: 0x%08X",
                server.c_str(), Targets[i]->id());
    } else if (ServerStatusBlocks[static_cast<size_t>(k)].State != CONNECTED_READY) {
      state = FILE_NOT_AVAILABLE;
    }
    // Recorded before any file is touched, because TargetFile below reads the name and server
    // index from this block.
    AddFileStatusBlock(i, AgentStatusBlocks[i].Name, "00", state, k);
    if (state != FILE_READY) continue;

    // The text is written under B00 and renamed to Q00 once complete, so a Q00 file is whole from
    // the moment it appears.
    const std::string b00 = TargetFile(i, "B00");
    const std::string q00 = TargetFile(i, "Q00");
    std::unique_ptr<platform::WritableFile> file;
    // A failure here costs only this target; the loop goes on with the others.
    if (platform::FsCreateForWrite(b00, &file) != platform::kErrorSuccess) {
      FileStatusBlocks[i].State = FILE_FAILED;
      continue;
    }
    std::string text;
    uint32_t rc = WriteCommandText(&text, i);
    // A command file that did not reach the disk whole is not queued.
    if (rc == 0 && (!file->Append(text).ok() || !file->Close().ok())) rc = 1;
    // Releases the file before the rename or the delete, either of which can fail on Windows while
    // it is still open. This also covers the case where WriteCommandText failed and Close was
    // never called.
    file.reset();
    if (rc != 0 || platform::FsReplaceFile(b00, q00) != platform::kErrorSuccess) {
      FileStatusBlocks[i].State = FILE_FAILED;
      (void)platform::FsDeleteFile(b00);
      continue;
    }
    // Reached only after the rename has succeeded, so this state implies that a Q00 file was put
    // in place.
    FileStatusBlocks[i].State = FILE_QUEUED;
  }
}

// --- execution ---------------------------------------------------------------------------

void OrvTran::Execute(TranServices* engine) {
  TraceScope t(kStepLevel, "OrvTran", "Execute");
  uint32_t delay = config_.loopDelay;
  // A delay of zero would make the loop below poll without pausing.
  if (delay == 0) delay = 1;
  if (delay > 60) delay = 120;
  StartRemoteAgents(engine);
  // Once this returns true the agent states are final for the loop, and neither it nor
  // XoutTranFiles is called again.
  bool settled = UpdateAgentStatusBlocks();
  XoutTranFiles();
  for (;;) {
    // The wait comes before the checks, so even a transaction with nothing to do waits once, and a
    // stop request is noticed only after the current wait ends.
    engine->WaitSeconds(delay);
    if (!settled) {
      settled = UpdateAgentStatusBlocks();
      XoutTranFiles();
    }
    // This step and the next run on each pass, whether or not the agents have settled, because
    // answers can still arrive or fall overdue after that.
    ReconCompletedTranFiles();
    XoutLateTranFiles();
    if (TransactionIsComplete() || engine->stopRequested()) break;
  }
}

}  // namespace orv::fileops
