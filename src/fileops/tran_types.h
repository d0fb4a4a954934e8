// The kinds of file and execute transactions and the states of their status
// blocks, with the names the engine's trace prints.
#ifndef ORV_FILEOPS_TRAN_TYPES_H_
#define ORV_FILEOPS_TRAN_TYPES_H_

#include <cstdint>

namespace orv::fileops {

// Trace category of the whole subsystem.
inline constexpr uint32_t kTraceCategory = 0x4000;

enum TransactionType : uint32_t {
  kTranEmpty = 0,
  kTranFilePut = 1,
  kTranFilePutBlock = 2,
  kTranFileGet = 3,
  kTranFileGetSingle = 4,
  kTranFileGetInfo = 5,
  kTranDirectoryAdd = 6,
  kTranDirectoryDelete = 7,
  kTranFileQuery = 8,
  kTranFileDelete = 9,
  kTranRemoteExecution = 10,
  kTranRemoteExecutionNoWait = 11,
  kTranRemoteExecutionWithId = 12,
  kTranRemoteExecutionWithIdNoWait = 13,
};

// "File Put", "Remote Execution" ...; "Unknown" for any other value.
const char* TranTypeName(uint32_t type);

enum ServerState : uint32_t {
  SERVER_NOT_CONNECTED = 1,
  SERVER_DIRECTORIES_MADE = 2,
  CONNECTED_READY = 3,
  SERVER_FAILED = 4,
};

enum AgentState : uint32_t {
  AGENT_NOT_STARTED = 1,
  AGENT_STARTED = 2,
  AGENT_RUNNING = 3,
  AGENT_NOT_AVAILABLE = 4,
};

// There is no state 3.
enum FileState : uint32_t {
  FILE_READY = 1,
  FILE_QUEUED = 2,
  FILE_ANSWERED = 4,
  FILE_RECONCILED = 5,
  FILE_NOT_AVAILABLE = 6,
  FILE_FAILED = 7,
  FILE_ANSWER_UNREADABLE = 8,
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_TRAN_TYPES_H_
