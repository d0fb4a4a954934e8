// The command handlers of the File subsystem (3) and the Execute subsystem (4)
// served so far: file-system information, query, directory add, directory
// delete, file delete, remote execution, and the three execute commands that are
// refused (6, "Invalid command ID").
//
// A handler's constructor resolves its targets on the provider main thread. When
// they resolve and the engine runs, it makes the command's transaction and
// leaves its ready flag at 0; once the dispatcher has let go of it (Dispatched)
// the handler moves into the transaction, which is queued and from then on owns
// it: the engine thread delivers the confirmation and destroys the handler.
// Otherwise the confirmation is complete at once: 12 or 13 from the target
// resolution, 14 without a topology, 2 ("General Failure") when the engine does
// not run.
#ifndef ORV_FILEOPS_FILE_COMMANDS_H_
#define ORV_FILEOPS_FILE_COMMANDS_H_

#include <cstdint>
#include <memory>

#include "command/disc_callback.h"
#include "command/handler_context.h"
#include "fileops/file_blocks.h"

namespace orv::fileops {

class CommandTran;
class OrvTranEngine;

// What every handler that makes a transaction shares.
class FileCommand : public command::DiscCallback {
 public:
  ~FileCommand() override;
  void Dispatched() override;

 protected:
  FileCommand();
  // The end of the common sequence: `code` is the target resolution's result.
  // A non-zero code answers at once; otherwise `makeTran` makes the transaction
  // from the resolved targets.
  template <typename MakeTran>
  void Submit(const char* name, uint32_t code, const command::HandlerContext& context, MakeTran makeTran);

 private:
  void Refuse(const char* name, uint32_t code);

  std::unique_ptr<CommandTran> pending_;
  OrvTranEngine* engine_ = nullptr;
};

class OrvFileGetSystemInfo : public FileCommand {
 public:
  OrvFileGetSystemInfo(const void* requestBlock, const command::HandlerContext& context);
  OrvGetFileSystemInfoReq* req() const { return req_; }
  OrvGetFileSystemInfoCnf* cnf() const { return cnf_; }

 private:
  OrvGetFileSystemInfoReq* req_ = nullptr;
  OrvGetFileSystemInfoCnf* cnf_ = nullptr;
};

class OrvFileQuery : public FileCommand {
 public:
  OrvFileQuery(const void* requestBlock, const command::HandlerContext& context);
  OrvFileSystemQueryReq* req() const { return req_; }
  OrvFileSystemQueryCnf* cnf() const { return cnf_; }

 private:
  OrvFileSystemQueryReq* req_ = nullptr;
  OrvFileSystemQueryCnf* cnf_ = nullptr;
};

// Directory add, directory delete and file delete: one path, one return code.
class PathResultCommand : public FileCommand {
 public:
  OrvSystemPathReq* req() const { return req_; }
  OrvResultCnf* cnf() const { return cnf_; }

 protected:
  PathResultCommand(const char* name, uint32_t tranType, const void* requestBlock,
                    const command::HandlerContext& context);

 private:
  OrvSystemPathReq* req_ = nullptr;
  OrvResultCnf* cnf_ = nullptr;
};

class OrvDirectoryAdd : public PathResultCommand {
 public:
  OrvDirectoryAdd(const void* requestBlock, const command::HandlerContext& context);
};

class OrvDirectoryDelete : public PathResultCommand {
 public:
  OrvDirectoryDelete(const void* requestBlock, const command::HandlerContext& context);
};

class OrvFileDelete : public PathResultCommand {
 public:
  OrvFileDelete(const void* requestBlock, const command::HandlerContext& context);
};

class OrvExecRemote : public FileCommand {
 public:
  OrvExecRemote(const void* requestBlock, const command::HandlerContext& context);
  OrvExecReq* req() const { return req_; }
  OrvExecCnf* cnf() const { return cnf_; }

 private:
  OrvExecReq* req_ = nullptr;
  OrvExecCnf* cnf_ = nullptr;
};

// The execute commands that are refused at once with 6.
class RefusedExecCommand : public command::DiscCallback {
 protected:
  RefusedExecCommand(const char* name, const void* requestBlock);

 private:
  OrvExecReq* req_ = nullptr;
  OrvExecCnf* cnf_ = nullptr;
};

class OrvExecRemoteNowait : public RefusedExecCommand {
 public:
  OrvExecRemoteNowait(const void* requestBlock, const command::HandlerContext& context);
};

class OrvExecRemoteUserid : public RefusedExecCommand {
 public:
  OrvExecRemoteUserid(const void* requestBlock, const command::HandlerContext& context);
};

class OrvExecRemoteUseridNowait : public RefusedExecCommand {
 public:
  OrvExecRemoteUseridNowait(const void* requestBlock, const command::HandlerContext& context);
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_FILE_COMMANDS_H_
