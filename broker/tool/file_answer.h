// A file or execute confirmation taken apart for orvbroker's file and execute
// commands: the header, and the body of the command it confirms as plain
// values — the volumes of a system, the entries a query found, the result of a
// directory or file operation, each system's result of a get, a put or a remote
// execution, the handle of a put sequence, or the file a get of one system
// fetched.
// The body is read by the protocol's decoder (protocol/bodies.h), so every
// offset, count and length is checked against the block there; the answer owns
// copies of everything.
//
// What the header's returnCode says: 0 when the agent on the target system
// answered (its own answer is then in the body), 43 when it did not, 13 for a
// system the provider does not know, 14 when the provider has no topology, 2
// when its transaction engine does not run. A remote execution, a get and a put
// answer each system in a record of its own whatever happened to the others; a
// get of one system answers in the header (0, 21 no such file, 43 no answer, 49
// the copy back failed) and gives the file's time and length in the body.
#ifndef ORV_BROKER_TOOL_FILE_ANSWER_H_
#define ORV_BROKER_TOOL_FILE_ANSWER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/block.h"
#include "protocol/le.h"
#include "util/status.h"

namespace orv::broker::tool {

// One volume of a system (ORV_FILE_GET_SYSTEM_INFO).
struct FileVolume {
  std::string root;       // UTF-8, "C:\"
  std::string delimiter;  // UTF-8, the component delimiter ("\"), "" when none
  std::string label;      // UTF-8, the volume's name
  uint64_t totalSize = 0;
  uint64_t freeSpace = 0;
  uint32_t maxComponentLength = 0;
  uint32_t characteristics = 0;  // FILE_CASE_SENSITIVE ... FILE_READ_ONLY
  std::string fileSystem;        // UTF-8, "NTFS"
};

// One entry a query found (ORV_FILE_QUERY).
struct FileEntry {
  uint32_t attributes = 0;  // FILE_ATTR_READ_ACCESS ... FILE_ATTR_DIRECTORY
  std::string name;         // UTF-8
  std::string timeStamp;    // the 28 characters as sent (unprintable bytes as '?')
  uint64_t length = 0;
};

// One system's result of a get or a put (ORV_FILE_GET, ORV_FILE_PUT).
struct TransferResult {
  uint32_t systemID = 0;
  uint32_t returnCode = 0;  // 0 done, 21 no such file, 43 no answer ...
  std::string timeDate;     // get: the file's time stamp, the 28 characters as sent
  uint64_t length = 0;      // get: the file's length in bytes
};

// One system's result of a remote execution.
struct ExecResult {
  uint32_t systemID = 0;
  uint32_t operationStatus = 0;  // the program's exit status, when it ran
  uint32_t returnCode = 0;       // 0 it ran, 22 no such working directory, 23 unknown program, 43 no answer
};

struct FileAnswer {
  protocol::Header header;
  // True when the confirmation carried a body and it was read; the members
  // below are then those of the command it answers.
  bool hasBody = false;
  std::vector<FileVolume> volumes;  // ORV_FILE_GET_SYSTEM_INFO
  uint32_t result = 0;              // ORV_FILE_QUERY, ORV_DIRECTORY_ADD/DELETE, ORV_FILE_DELETE: the body's ReturnCode
  std::vector<FileEntry> entries;   // ORV_FILE_QUERY
  std::vector<ExecResult> systems;  // every execute command
  std::vector<TransferResult> transfers;  // ORV_FILE_GET, ORV_FILE_PUT: one per target system
  uint32_t putHandle = 0;                 // ORV_FILE_PUT_BEGIN
  std::string timeDate;                   // ORV_FILE_GET_SINGLE: the file's time stamp (28 characters)
  uint64_t length = 0;                    // ORV_FILE_GET_SINGLE: the file's length
};

// Takes apart a confirmation of ORV_FILE_GET_SYSTEM_INFO, ORV_FILE_QUERY,
// ORV_DIRECTORY_ADD, ORV_DIRECTORY_DELETE, ORV_FILE_DELETE, ORV_FILE_GET,
// ORV_FILE_PUT, ORV_FILE_PUT_BEGIN, ORV_FILE_PUT_END, ORV_FILE_GET_SINGLE or of
// an execute command. The header must be whole and consistent. The body is read whatever the
// return code, unless the confirmation is the subfunction header alone.
//   kInvalidArgument — another subsystem or command, or a header that does not hold;
//   kOutOfRange      — a body that reaches outside the block or does not hold
//                      together (the message says where).
Status DecodeFileAnswer(protocol::ByteView block, FileAnswer* out);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_FILE_ANSWER_H_
