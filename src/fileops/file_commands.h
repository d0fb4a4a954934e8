// The command handlers of the File subsystem (3) and the Execute subsystem (4):
// file-system information, get, get-single, put, put begin, put end, query,
// directory add, directory delete, file delete, remote execution, and the three
// execute commands that are refused (6, "Invalid command ID").
//
// A handler's constructor resolves its targets on the provider main thread. When
// they resolve and the engine runs, it makes the command's transaction and
// leaves its ready flag at 0; once the dispatcher has let go of it (Dispatched)
// the handler moves into the transaction, which is queued and from then on owns
// it: the engine thread delivers the confirmation and destroys the handler.
// Otherwise the confirmation is complete at once: 12 or 13 from the target
// resolution, 14 without a topology, 2 ("General Failure") when the engine does
// not run.
//
// Puts of several blocks go by put handle: the put begin registers a put
// transaction in the provider's OrvFilePutTranQ and answers its handle at once;
// each put with that handle joins the transaction as a block (ready flag 0); the
// put end takes the transaction out of the registry and queues it. A put with
// handle 0 is a put by itself. The registry is used on the main thread only.
#ifndef ORV_FILEOPS_FILE_COMMANDS_H_
#define ORV_FILEOPS_FILE_COMMANDS_H_

#include <cstdint>
#include <memory>

#include "command/disc_callback.h"
#include "command/handler_context.h"
#include "fileops/file_blocks.h"

namespace orv::fileops {

class CommandTran;
class OrvFilePutTran;
class OrvFilePutTranQ;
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

 protected:
  // Answers at once with `code` and the trace of a transaction not enqueued.
  void Refuse(const char* name, uint32_t code);

  OrvTranEngine* engine_ = nullptr;

 private:
  std::unique_ptr<CommandTran> pending_;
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

class OrvFileGet : public FileCommand {
 public:
  OrvFileGet(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvFileSystemGetReq* req_ = nullptr;
  OrvFileSystemGetCnf* cnf_ = nullptr;
};

class OrvFileGetSingle : public FileCommand {
 public:
  OrvFileGetSingle(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvFileSystemGetSingleReq* req_ = nullptr;
  OrvFileSystemGetSingleCnf* cnf_ = nullptr;
};

// A put: by itself (handle 0, its own targets) or a block of an open sequence.
class OrvFilePut : public FileCommand {
 public:
  OrvFilePut(const void* requestBlock, const command::HandlerContext& context);
  ~OrvFilePut() override;
  // Joins the open sequence, or queues the put's own transaction.
  void Dispatched() override;

 private:
  OrvFileSystemPutReq* req_ = nullptr;
  OrvFileSystemPutCnf* cnf_ = nullptr;
  OrvFilePutTranQ* registry_ = nullptr;  // set for a block of a sequence
  uint32_t handle_ = 0;
  std::unique_ptr<OrvFilePutTran> single_;  // a put by itself, until queued
};

class OrvFilePutBegin : public command::DiscCallback {
 public:
  OrvFilePutBegin(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvFileSystemPutBeginReq* req_ = nullptr;
  OrvFileSystemPutBeginCnf* cnf_ = nullptr;
};

class OrvFilePutEnd : public FileCommand {
 public:
  OrvFilePutEnd(const void* requestBlock, const command::HandlerContext& context);
  // Takes the sequence out of the registry and queues it.
  void Dispatched() override;

 private:
  OrvFileSystemPutEndReq* req_ = nullptr;
  OrvFileSystemPutEndCnf* cnf_ = nullptr;
  OrvFilePutTranQ* registry_ = nullptr;
  uint32_t handle_ = 0;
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
