// OrvTran: one file or execute command on its way through the agents. A command
// handler makes it on the provider main thread (type, targets, the handler it
// completes) and hands it to the engine; from then on only the engine thread
// touches it. Process carries it through its whole life, in this order:
//
//   SetupServers        one status block per file server, its directories and
//                       agent programs made current (shadowing)
//   EraseAllTransactionFiles   stale command, answer and witness files removed
//   TranPreEdit         (per kind)
//   BuildTran           agent and file blocks; one command file per target
//   Execute             agents started, answers waited for
//   Recon               answers read into the confirmation, the rest marked 43
//   TranPostEdit        (per kind)
//   ReconConfirmationCallBack   the confirmation goes to the broker
//
// No step is skipped because an earlier one failed: failures travel in the
// states of the status blocks.
//
// The transaction owns its status blocks and its copies of the target nodes: the
// nodes are copied when the transaction is made, so the engine thread never reads
// fields the main thread may rewrite. The directory layout on every server
// follows the provider's "FileOps Directory" on the primary server.
#ifndef ORV_FILEOPS_ORV_TRAN_H_
#define ORV_FILEOPS_ORV_TRAN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "discovery/target_collector.h"
#include "discovery/topo_node.h"
#include "fileops/answer_file.h"
#include "fileops/status_blocks.h"
#include "fileops/tran_services.h"
#include "fileops/tran_types.h"
#include "platform/env.h"

namespace orv::fileops {

class OrvTran {
 public:
  // Copies the nodes of `targets` (their fields at this moment).
  OrvTran(uint32_t type, const discovery::TargetArray& targets, const command::ProviderConfig& config);
  virtual ~OrvTran();
  OrvTran(const OrvTran&) = delete;
  OrvTran& operator=(const OrvTran&) = delete;

  // The whole life of the transaction, on the engine thread.
  void Process(TranServices* engine);
  // Confirms a transaction the engine stops before it ran: every target as having
  // had no answer; nothing is written to or started on any system.
  void Abandon(TranServices* engine);

  // --- steps and the operations they call (public for the engine and tests) ---
  void SetupServers();
  void InitServerStatusBlockArray();
  void InitWorkerPaths();
  int32_t AddServerStatusBlock(const std::string& name);
  int32_t FindServerID(const std::string& name) const;
  void ShadowServerData();
  uint32_t ShadowServerMakeDirectories(size_t i);
  static uint32_t CreateDirectoryPath(const std::string& path);
  uint32_t ShadowServerBinFiles(size_t i);
  uint32_t EraseAllTransactionFiles();
  uint32_t EraseTransactionFiles(const char* letter);
  uint32_t EraseRunFiles();
  uint32_t EraseXitFiles();
  void InitAgentStatusBlockArray();
  void AddAgentStatusBlock(size_t index, uint32_t orvId, uint32_t state, int32_t iSos);
  void AddFileStatusBlock(size_t index, const std::string& name, const std::string& extension, uint32_t state,
                          int32_t iSos);
  void BuildTran();
  void Execute(TranServices* engine);
  void StartRemoteAgents(TranServices* engine);
  bool AgentIsRunning(const std::string& stem, bool removeExitWitness);
  bool UpdateAgentStatusBlocks();
  void XoutTranFiles();
  void ReconCompletedTranFiles();
  void XoutLateTranFiles();
  bool TransactionIsComplete() const;
  void Recon();

  // --- the kind's part ---
  virtual uint32_t TranPreEdit() { return 0; }
  virtual uint32_t TranPostEdit() { return 0; }
  // Records that target `i` produced no answer.
  virtual void ReconAgentNotAvailable(size_t i) {}
  // The command text of target `i` (sections, lines ending in CR LF); 0 for success.
  virtual uint32_t WriteCommandText(std::string* text, size_t i) { return 0; }
  // Reads target `i`'s answer into the confirmation.
  virtual void ReconScanAnswerFile(AnswerFile& file, size_t i) {}
  // Delivers the finished confirmation(s) through `engine`.
  virtual void ReconConfirmationCallBack(TranServices* engine) {}
  // The class name traces print.
  virtual const char* className() const { return "OrvTran"; }

  uint32_t TranType;
  std::vector<ServerStatusBlock> ServerStatusBlocks;
  std::vector<AgentStatusBlock> AgentStatusBlocks;
  std::vector<FileStatusBlock> FileStatusBlocks;
  // The target systems as they were when the transaction was made.
  std::vector<std::unique_ptr<discovery::topoNode>> Targets;
  platform::TimePoint CreateTime;
  std::string PrimaryServer;
  std::string BinPath;
  std::string TranPath;
  std::string FilePath;
  std::string PriFilePath;
  std::vector<std::string> OutBoundDataFiles;

 protected:
  const command::ProviderConfig& config() const { return config_; }
  // "FileOps Timeout" with its bounds (5 .. 43200 seconds).
  uint32_t TimeoutSeconds() const;
  // The path of target `i`'s file with extension `ext` (e.g. "Q00") on its server.
  std::string TargetFile(size_t i, const std::string& ext) const;
  // The server block of target `i` (its file block's), or null when it has none.
  const ServerStatusBlock* ServerOf(size_t i) const;
  // Target `i` has a server block and that server is CONNECTED_READY.
  bool HasUsableServer(size_t i) const;

 private:
  uint32_t EraseMatching(const std::string& suffix);

  const command::ProviderConfig& config_;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_ORV_TRAN_H_
