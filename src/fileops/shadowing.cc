// Server set-up and the agents: the directories and agent programs on every
// server a transaction uses, the agent start on each target system, and the
// watch over the agents' run witnesses.
#include <algorithm>
#include <string>

#include "command/provider_config.h"
#include "diag/trace.h"
#include "fileops/orv_tran.h"
#include "platform/win_files.h"

namespace orv::fileops {
namespace {

constexpr uint32_t kDetailLevel = 0x8;
constexpr uint32_t kStepLevel = 0x4;

using platform::kErrorSuccess;

// Stops at two characters, so "C:\" is cut to "C:" while a bare "\\" is left as it is.
std::string WithoutTrailingBackslash(std::string path) {
  while (path.size() > 2 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

// Brings each server to CONNECTED_READY or to a failure state. A failure is recorded in that
// server's State and RC and the loop moves on, so one unreachable server does not stop the others.
void OrvTran::ShadowServerData() {
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nEnter: OrvTran::ShadowServerData.");
  for (size_t i = 0; i < ServerStatusBlocks.size(); ++i) {
    ServerStatusBlock& s = ServerStatusBlocks[i];
    if (s.IsPrimary) {
      // The primary server is taken as ready as it stands: no directory is made and no program
      // copied.
      s.BinDirReady = s.BinFilesShadowed = s.TranDirReady = 1;
      s.State = CONNECTED_READY;
      ORV_TRACE(kDetailLevel, kTraceCategory, "\nMsg:   OrvTran::ShadowServerData. Server: %s\n       Primary server.",
                s.ServerName.c_str());
      continue;
    }
    uint32_t rc = ShadowServerMakeDirectories(i);
    if (rc != 0) {
      s.State = SERVER_NOT_CONNECTED;
      s.RC = rc;
      ORV_TRACE(kDetailLevel, kTraceCategory,
                "\nMsg:   OrvTran::ShadowServerData. Server: %s\n       Directories could not be created.\n"
                "       Server not connected.  RC: %lu",
                s.ServerName.c_str(), static_cast<unsigned long>(rc));
      continue;
    }
    rc = ShadowServerBinFiles(i);
    if (rc != 0) {
      // The two failures stay distinguishable: SERVER_NOT_CONNECTED when the directories could not
      // be made, SERVER_FAILED when the programs could not be copied.
      s.State = SERVER_FAILED;
      s.RC = rc;
      ORV_TRACE(kDetailLevel, kTraceCategory,
                "\nMsg:   OrvTran::ShadowServerData. Server: %s\n       Binary files could not be shadowed. RC: %lu",
                s.ServerName.c_str(), static_cast<unsigned long>(rc));
    }
  }
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nExit:  OrvTran::ShadowServerData.");
}

uint32_t OrvTran::ShadowServerMakeDirectories(size_t i) {
  ServerStatusBlock& s = ServerStatusBlocks[i];
  // The three directories are made in turn, and a failure skips the rest. If the second fails with
  // 5, the trace shows BinRC 0, TranRC 5 and FileRC 0, where the last 0 means not tried;
  // BinDirReady stays set.
  const uint32_t binRc = CreateDirectoryPath(s.BinPath);
  uint32_t tranRc = 0;
  uint32_t fileRc = 0;
  uint32_t rc = binRc;
  if (binRc == 0) {
    s.BinDirReady = 1;
    rc = tranRc = CreateDirectoryPath(s.TranPath);
    if (tranRc == 0) {
      s.TranDirReady = 1;
      rc = fileRc = CreateDirectoryPath(s.FilePath);
      if (fileRc == 0) {
        s.FileDirReady = 1;
        // An intermediate state: CONNECTED_READY follows in ShadowServerBinFiles, and the later
        // steps act just on servers that reached it.
        s.State = SERVER_DIRECTORIES_MADE;
      }
    }
  }
  ORV_TRACE(kDetailLevel, kTraceCategory,
            "\nExit:  OrvTran::ShadowServerMakeDirectories.\n       Directories created= %s   Return code= %lu\n"
            "       BinRC= %lu     TranRC=%lu     FileRC= %lu",
            rc == 0 ? "TRUE" : "FALSE", static_cast<unsigned long>(rc), static_cast<unsigned long>(binRc),
            static_cast<unsigned long>(tranRc), static_cast<unsigned long>(fileRc));
  return rc;
}

uint32_t OrvTran::CreateDirectoryPath(const std::string& path) {
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nEnter: OrvTran::CreateDirectoryPath.\n       Path= %s", path.c_str());
  // The whole path is tried first, which is enough when its parent exists. The walk below is for
  // missing parents.
  uint32_t rc = platform::FsCreateDirectory(WithoutTrailingBackslash(path));
  if (rc == platform::kErrorFileExists || rc == platform::kErrorAlreadyExists) rc = 0;
  // Access denied is returned at once, without trying the levels.
  if (rc != 0 && rc != platform::kErrorAccessDenied) {
    // Level by level: the server, then each component below it.
    const size_t serverEnd = path.find('\\', path.rfind("\\\\", 0) == 0 ? 2 : 0);
    // For "\\srv\d\bin\" the search starts behind the two leading backslashes, so level begins as
    // "\\srv" and the loop creates "\\srv\d" and then "\\srv\d\bin". For "C:\a\b" it begins as
    // "C:".
    std::string level = path.substr(0, serverEnd);
    size_t pos = serverEnd;
    rc = 0;
    while (pos != std::string::npos && pos < path.size()) {
      const size_t next = path.find('\\', pos + 1);
      const std::string component = path.substr(pos + 1, next == std::string::npos ? next : next - pos - 1);
      pos = next;
      // A trailing or doubled backslash yields an empty component, which is no level of its own.
      if (component.empty()) continue;
      level += "\\" + component;
      const uint32_t code = platform::FsCreateDirectory(level);
      // Upper levels usually exist already, so that code lets the walk go on; another error ends
      // it and becomes the result.
      if (code != 0 && code != platform::kErrorAlreadyExists) {
        rc = code;
        break;
      }
    }
  }
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nExit:  OrvTran::CreateDirectoryPath.  Rc= %lu",
            static_cast<unsigned long>(rc));
  return rc;
}

// Copies the files of the local program directory whose write time differs from the copy on the
// server, then sets the server's final state from the result.
uint32_t OrvTran::ShadowServerBinFiles(size_t i) {
  ServerStatusBlock& s = ServerStatusBlocks[i];
  uint32_t rc = 0;
  std::vector<platform::FindData> files;
  (void)platform::FsFindFiles(config().binDirectory + "*.*", &files);
  for (const platform::FindData& f : files) {
    if (f.attributes & platform::kFileAttributeDirectory) continue;
    const std::string source = config().binDirectory + f.name;
    const std::string target = s.BinPath + f.name;
    platform::FindData existing;
    if (platform::FsGetFileData(target, &existing) == kErrorSuccess) {
      // Tested for equality, not for age, so a newer file on the server is replaced as well as an
      // older one.
      if (existing.lastWrite == f.lastWrite) continue;
      ORV_TRACE(kDetailLevel, kTraceCategory,
                "\nMsg:   OrvTran::ShadowServerBinFiles. Copying file.\n       Target file found but date is wrong.");
    }
    ORV_TRACE(kDetailLevel, kTraceCategory,
              "\nMsg:   OrvTran::ShadowServerBinFiles. Copying file.\n       Source file:<%s>\n       Target file:<%s>",
              source.c_str(), target.c_str());
    rc = platform::FsCopyFile(source, target, false);
    if (rc == platform::kErrorSharingViolation) {
      rc = 0;  // the program is running on the server: the old copy stays
      continue;
    }
    // Any other copy error ends the loop, and the server becomes SERVER_FAILED below.
    if (rc != 0) {
      ORV_TRACE(kDetailLevel, kTraceCategory,
                "\nMsg:   OrvTran::ShadowServerBinFiles. File copy failed.\n       Return code:<%lu>",
                static_cast<unsigned long>(rc));
      break;
    }
    // The copy gets the source's write time, which is what the comparison above relies on: without
    // it the file could look changed on the next run and be copied again.
    rc = platform::FsSetLastWriteTime(target, f.lastWrite);
    if (rc != 0) {
      ORV_TRACE(kDetailLevel, kTraceCategory,
                "\nMsg:   OrvTran::ShadowServerBinFiles. SetFileTime RC: %lu\n"
                "       Error occurred setting creation date on file:\n       <%s>",
                static_cast<unsigned long>(rc), target.c_str());
    }
  }
  if (rc == 0) {
    s.BinFilesShadowed = 1;
    s.State = CONNECTED_READY;
  } else {
    s.State = SERVER_FAILED;
  }
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nExit:  OrvTran::ShadowServerBinFiles.   Return code: %lu",
            static_cast<unsigned long>(rc));
  return rc;
}

// --- agents ----------------------------------------------------------------------------

void OrvTran::StartRemoteAgents(TranServices* engine) {
  ORV_TRACE(kStepLevel, kTraceCategory, "\nEnter: OrvTran::StartRemoteAgents.");
  const command::ProviderConfig& c = config();
  const std::string idle = std::to_string(c.idleTime);
  const std::string idleW16 = std::to_string(c.idleTimeW16);
  // Poll times are held between 1 and 60: 0 becomes 1 and 300 becomes 60. Idle times are passed on
  // as configured.
  const std::string poll = std::to_string(std::clamp<uint32_t>(c.pollTime, 1, 60));
  const std::string pollW16 = std::to_string(std::clamp<uint32_t>(c.pollTimeW16, 1, 60));
  (void)EraseXitFiles();
  for (size_t i = 0; i < AgentStatusBlocks.size(); ++i) {
    AgentStatusBlock& a = AgentStatusBlocks[i];
    // A negative iSos means the target has no server; it must be ruled out before the cast to
    // size_t below.
    const bool hasServer = a.iSos >= 0 && static_cast<size_t>(a.iSos) < ServerStatusBlocks.size();
    if (!hasServer || ServerStatusBlocks[static_cast<size_t>(a.iSos)].State != CONNECTED_READY) {
      a.State = AGENT_NOT_AVAILABLE;
      ORV_TRACE(kStepLevel, kTraceCategory,
                "\nMsg:   OrvTranEngine::StartRemoteAgents.\n       Server not CONNECTED_READY for agent id: x%08X",
                a.OrvID);
      continue;
    }
    const ServerStatusBlock& s = ServerStatusBlocks[static_cast<size_t>(a.iSos)];
    // An agent that is already running is used as it is, so no second one is started under the
    // same name.
    if (AgentIsRunning(s.TranPath + a.Name, false)) {
      a.State = AGENT_RUNNING;
      continue;
    }
    const std::string* program = nullptr;
    const std::string* idleText = &idle;
    const std::string* pollText = &poll;
    switch (Targets[i]->osType()) {
      case discovery::kOsDos:
        // DOS targets take the W16 pair of times; the other systems keep the defaults set above.
        program = &c.dosAgent;
        idleText = &idleW16;
        pollText = &pollW16;
        break;
      case discovery::kOsWin95:
      case discovery::kOsWinNt: program = &c.win32Agent; break;
      case discovery::kOsOs2: program = &c.os2Agent; break;
      default: break;
    }
    // An osType without a case leaves program null, and the target is given up rather than sent a
    // command line without a program.
    if (program == nullptr) {
      a.State = AGENT_NOT_AVAILABLE;
      continue;
    }
    // The agent gets its arguments by position: idle time, poll time, transaction directory, then
    // its own name. With times 10 and 5 the line reads program, 10, 5, directory, name.
    const std::string cmdLine =
        s.BinPath + *program + " " + *idleText + " " + *pollText + " " + s.TranPath + " " + a.Name;
    ORV_TRACE(kStepLevel, kTraceCategory, "\nMsg:   OrvTranEngine::StartRemoteAgents. Starting agent.\n  comline:<%s>",
              cmdLine.c_str());
    if (engine->StartAgent(*Targets[i], cmdLine)) {
      // A successful start is not yet a running agent: UpdateAgentStatusBlocks waits for the .RUN
      // file and measures its timeout from this StartTime.
      a.State = AGENT_STARTED;
      a.StartTime = platform::Env::Current()->Now();
    } else {
      a.State = AGENT_NOT_AVAILABLE;
    }
  }
  ORV_TRACE(kStepLevel, kTraceCategory, "\nExit:  OrvTran::StartRemoteAgents.");
}

bool OrvTran::AgentIsRunning(const std::string& stem, bool removeExitWitness) {
  bool running = platform::FsFileExists(stem + ".RUN");
  // The .XIT file is removed just when the caller asks for it and no .RUN file exists.
  if (!running && removeExitWitness && platform::FsFileExists(stem + ".XIT"))
    (void)platform::FsDeleteFile(stem + ".XIT");
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nExit:  OrvTran::AgentIsRunning.  Result= %s", running ? "TRUE" : "FALSE");
  return running;
}

// Returns true once no agent is left in AGENT_STARTED; one that was given up counts as settled
// too.
bool OrvTran::UpdateAgentStatusBlocks() {
  const uint32_t timeout = TimeoutSeconds();
  const platform::TimePoint now = platform::Env::Current()->Now();
  bool settled = true;
  for (AgentStatusBlock& a : AgentStatusBlocks) {
    if (a.State != AGENT_STARTED) continue;
    // The index needs no check here, since StartRemoteAgents sets AGENT_STARTED after testing
    // iSos.
    const ServerStatusBlock& s = ServerStatusBlocks[static_cast<size_t>(a.iSos)];
    if (AgentIsRunning(s.TranPath + a.Name, true)) {
      a.State = AGENT_RUNNING;
    } else if (now - a.StartTime >= std::chrono::seconds(timeout)) {
      a.State = AGENT_NOT_AVAILABLE;
    } else {
      // With a timeout of 30 seconds, an agent without its .RUN file keeps the result false at 29
      // seconds and is given up at 30.
      settled = false;
    }
  }
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nEnter: OrvTran::UpdateAgentStatusBlocks. Result=%s",
            settled ? "TRUE" : "FALSE");
  return settled;
}

// Carries the loss of an agent over to its files, matched by name, so that TransactionIsComplete
// no longer waits for them and Recon reports the target as not available.
void OrvTran::XoutTranFiles() {
  for (const AgentStatusBlock& a : AgentStatusBlocks) {
    if (a.State != AGENT_NOT_AVAILABLE) continue;
    for (FileStatusBlock& f : FileStatusBlocks) {
      // An answer that arrived is read, whatever became of the agent's witness.
      if (f.Name == a.Name && f.State != FILE_ANSWERED && f.State != FILE_RECONCILED) f.State = FILE_NOT_AVAILABLE;
    }
  }
}

}  // namespace orv::fileops
