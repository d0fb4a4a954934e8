// Collecting the agents' answers while the execution loop runs, giving up on
// late ones, and reading every answer into the confirmation at the end.
#include <string>
#include <vector>

#include "diag/trace.h"
#include "fileops/orv_tran.h"
#include "fileops/tran_paths.h"
#include "platform/win_files.h"

namespace orv::fileops {
namespace {

constexpr uint32_t kDetailLevel = 0x8;
constexpr uint32_t kStepLevel = 0x4;

}  // namespace

// One pass over the servers: answers found in a transaction directory are renamed, and the file
// block they belong to becomes FILE_ANSWERED. The contents are not read until Recon. A server
// marked AllAnswered is skipped in later passes.
void OrvTran::ReconCompletedTranFiles() {
  ORV_TRACE(kStepLevel, kTraceCategory, "\nEnter: OrvTran::ReconCompletedTranFiles.");
  for (size_t k = 0; k < ServerStatusBlocks.size(); ++k) {
    ServerStatusBlock& s = ServerStatusBlocks[k];
    if (s.State != CONNECTED_READY || s.AllAnswered) continue;
    const std::string pattern = s.TranPath + "????????.A??";
    std::vector<platform::FindData> found;
    const uint32_t err = platform::FsFindFiles(pattern, &found);
    if (err != 0) {
      ORV_TRACE(kDetailLevel, kTraceCategory,
                "\nMsg:   OrvTran::ReconCompletedTranFiles. No files found.\n       Initial find file error: %lu   "
                "Search path:\n       <%s>",
                static_cast<unsigned long>(err), pattern.c_str());
    }
    for (const platform::FindData& f : found) {
      if (f.attributes & platform::kFileAttributeDirectory) continue;
      const std::string from = s.TranPath + f.name;
      std::string collected = f.name;
      const size_t dot = collected.rfind('.');
      if (dot == std::string::npos || dot + 1 >= collected.size()) continue;
      // 12AB34CD.A01 becomes 12AB34CD.C01. The new name no longer fits the search pattern, so a
      // later pass does not find it again, and it is the name under which Recon looks for the
      // answer.
      collected[dot + 1] = 'C';
      ORV_TRACE(kDetailLevel, kTraceCategory,
                "\nMsg:   OrvTran::ReconCompletedTranFiles.   Request has completed.\n       File: %s", from.c_str());
      // An answer that cannot be moved aside is not taken: it stays for the next
      // pass, and without one the target ends as having no answer.
      if (platform::FsReplaceFile(from, s.TranPath + collected) != platform::kErrorSuccess) continue;
      const std::string stem = f.name.substr(0, dot);
      // The last two characters, "01" in A01, are what the file block keeps as its Extension; the
      // leading letter changes with the stage of the file.
      const std::string ext = f.name.size() >= 2 ? f.name.substr(f.name.size() - 2) : std::string();
      for (FileStatusBlock& b : FileStatusBlocks) {
        // The server index must match as well, so an answer counts just for a target served from
        // this directory.
        if (EqualIgnoringCase(b.Name, stem) && EqualIgnoringCase(b.Extension, ext) && b.iSos == static_cast<int32_t>(k)) {
          b.State = FILE_ANSWERED;
          break;
        }
      }
    }
    bool waiting = false;
    for (const FileStatusBlock& b : FileStatusBlocks)
      if (b.iSos == static_cast<int32_t>(k) && b.State == FILE_QUEUED) waiting = true;
    // Blocks that timed out are no longer FILE_QUEUED and do not keep the server open.
    s.AllAnswered = waiting ? 0 : 1;
  }
  ORV_TRACE(kStepLevel, kTraceCategory, "\nExit:  OrvTran::ReconCompletedTranFiles.");
}

void OrvTran::XoutLateTranFiles() {
  const auto timeout = std::chrono::seconds(TimeoutSeconds());
  const platform::TimePoint now = platform::Env::Current()->Now();
  for (size_t i = 0; i < FileStatusBlocks.size(); ++i) {
    FileStatusBlock& f = FileStatusBlocks[i];
    // File block i and agent block i belong to the same target, hence the shared index and the
    // bounds check.
    if (f.State != FILE_QUEUED || i >= AgentStatusBlocks.size()) continue;
    // Reaching the limit counts as late: with a timeout of 60 seconds, 59 seconds still waits and
    // 60 gives up.
    if (now - AgentStatusBlocks[i].StartTime < timeout) continue;
    f.State = FILE_NOT_AVAILABLE;
    const std::string server =
        f.iSos >= 0 ? ServerStatusBlocks[static_cast<size_t>(f.iSos)].ServerName : std::string();
    ORV_TRACE(kDetailLevel, kTraceCategory,
              "\nMsg:   OrvTran::XoutLateTranFiles. Transaction time-out.\n       Server: %s   OrvID: %s",
              server.c_str(), f.Name.c_str());
  }
}

bool OrvTran::TransactionIsComplete() const {
  // Stays true when there are no file blocks at all.
  bool complete = true;
  for (const FileStatusBlock& f : FileStatusBlocks)
    if (f.State == FILE_QUEUED) complete = false;
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nExit:  OrvTran::TransactionIsComplete.  Transaction has completed= %s",
            complete ? "TRUE" : "FALSE");
  return complete;
}

// Meant to run once, after the waiting is over: a block already FILE_RECONCILED would fall through
// to the not-available branch and be reported again.
void OrvTran::Recon() {
  ORV_TRACE(kStepLevel, kTraceCategory, "\nEnter: OrvTran::Recon.");
  for (size_t i = 0; i < FileStatusBlocks.size(); ++i) {
    FileStatusBlock& f = FileStatusBlocks[i];
    if (f.State == FILE_ANSWERED) {
      const std::string c00 = TargetFile(i, "C" + f.Extension);
      std::string bytes;
      if (platform::FsReadWholeFile(c00, &bytes) == platform::kErrorSuccess) {
        AnswerFile file(bytes);
        // The answer is entered in the confirmation before its file is deleted.
        ReconScanAnswerFile(file, i);
        (void)platform::FsDeleteFile(c00);
        f.State = FILE_RECONCILED;
        continue;
      }
      // An answer that cannot be read is no answer: the target is reported as
      // not available rather than left out of the confirmation.
      f.State = FILE_ANSWER_UNREADABLE;
    }
    // Reached by each block without a readable answer, whether it timed out, lost its agent or is
    // still queued, so that no target goes unreported.
    ReconAgentNotAvailable(i);
    if (HasUsableServer(i)) (void)platform::FsDeleteFile(TargetFile(i, "Q" + f.Extension));
    f.State = FILE_RECONCILED;
  }
  ORV_TRACE(kStepLevel, kTraceCategory, "\nExit:  OrvTran::Recon.");
}

}  // namespace orv::fileops
