// The status blocks of a transaction: one per distinct file server of its
// targets, one agent block and one file block per target. They live in the
// transaction, which owns them; their states are the whole record of how far
// each server and target got.
#ifndef ORV_FILEOPS_STATUS_BLOCKS_H_
#define ORV_FILEOPS_STATUS_BLOCKS_H_

#include <cstdint>
#include <string>

#include "fileops/tran_types.h"
#include "platform/env.h"

namespace orv::fileops {

// One LANDesk file server that at least one target belongs to.
struct ServerStatusBlock {
  std::string ServerName;  // as the target's node carries it
  uint32_t State = SERVER_NOT_CONNECTED;
  uint32_t RC = 0;  // Win32 code of the set-up step that failed
  uint32_t AllAnswered = 0;
  uint32_t IsPrimary = 0;
  std::string BinPath;  // "\\" + ServerName + the transaction's BinPath
  uint32_t BinDirReady = 0;
  uint32_t BinFilesShadowed = 0;
  std::string TranPath;
  uint32_t TranDirReady = 0;
  std::string FilePath;
  uint32_t FileDirReady = 0;
};

// The agent of one target system.
struct AgentStatusBlock {
  uint32_t OrvID = 0;
  uint32_t State = AGENT_NOT_STARTED;
  platform::TimePoint StartTime;  // block made; replaced when the agent is started
  std::string Name;               // the stem: OrvID as 8 upper-case hex digits
  int32_t iSos = -1;              // index of the server block, −1 for none
};

// The command file of one target system.
struct FileStatusBlock {
  std::string Name;
  std::string Extension = "00";
  uint32_t State = FILE_READY;
  int32_t iSos = -1;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_STATUS_BLOCKS_H_
