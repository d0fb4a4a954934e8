// The transaction of each command kind served so far. Each completes the
// confirmation of the command handler it owns (`Command`): it writes the kind's
// command text, reads the kind's answer into the confirmation, records a target
// without an answer, and delivers the confirmation at the end.
#ifndef ORV_FILEOPS_FILE_TRANS_H_
#define ORV_FILEOPS_FILE_TRANS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/disc_callback.h"
#include "fileops/file_blocks.h"
#include "fileops/orv_tran.h"

namespace orv::fileops {

// A transaction that completes one command handler's confirmation.
class CommandTran : public OrvTran {
 public:
  CommandTran(uint32_t type, const discovery::TargetArray& targets, const command::ProviderConfig& config,
              command::OrvCmd* confirmation);
  // The handler whose confirmation this transaction completes; it is owned from
  // here on and destroyed after its confirmation went out.
  void SetCommand(std::unique_ptr<command::DiscCallback> handler) { Command = std::move(handler); }
  std::unique_ptr<command::DiscCallback> TakeCommand() { return std::move(Command); }

  void ReconConfirmationCallBack(TranServices* engine) override;

 protected:
  std::unique_ptr<command::DiscCallback> Command;

 private:
  command::OrvCmd* confirmation_;
};

// Hands `confirmation`'s finished block to the broker through `engine` (with the
// confirmation dump at trace level 0x8 and the raw dump at 0x80).
void DeliverConfirmation(TranServices* engine, command::OrvCmd* confirmation);

// Directory add (6), directory delete (7) and file delete (9): one path, one
// return code in the body.
class OrvPathResultTran : public CommandTran {
 public:
  OrvPathResultTran(uint32_t type, const discovery::TargetArray& targets, const command::ProviderConfig& config,
                    const OrvSystemPathReq* req, OrvResultCnf* cnf);
  uint32_t WriteCommandText(std::string* text, size_t i) override;
  void ReconScanAnswerFile(AnswerFile& file, size_t i) override;
  void ReconAgentNotAvailable(size_t i) override;
  const char* className() const override;

 private:
  std::optional<std::string> path_;
  OrvResultCnf* cnf_;
};

class OrvFileQueryTran : public CommandTran {
 public:
  OrvFileQueryTran(const discovery::TargetArray& targets, const command::ProviderConfig& config,
                   const OrvSystemPathReq* req, OrvFileSystemQueryCnf* cnf);
  uint32_t WriteCommandText(std::string* text, size_t i) override;
  void ReconScanAnswerFile(AnswerFile& file, size_t i) override;
  void ReconAgentNotAvailable(size_t i) override;
  const char* className() const override { return "OrvFileQueryTran"; }

 private:
  std::optional<std::string> path_;
  OrvFileSystemQueryCnf* cnf_;
};

class OrvFileGetSystemInfoTran : public CommandTran {
 public:
  OrvFileGetSystemInfoTran(const discovery::TargetArray& targets, const command::ProviderConfig& config,
                           OrvGetFileSystemInfoCnf* cnf);
  uint32_t WriteCommandText(std::string* text, size_t i) override;
  void ReconScanAnswerFile(AnswerFile& file, size_t i) override;
  void ReconAgentNotAvailable(size_t i) override;
  const char* className() const override { return "OrvFileGetSystemInfoTran"; }

 private:
  OrvGetFileSystemInfoCnf* cnf_;
};

// The folders a get makes on servers other than the primary, so that their
// agents can write the fetched files there (the target's folder exists on the
// primary, where the request names it). Make is called before the command files
// are written; Remove afterwards takes away those it made, once they are empty
// again.
class FetchFolders {
 public:
  // Makes `folder` (a UNC path) unless it is there; failures are left to the
  // agent, which then answers that the path is not found.
  void Make(const std::string& folder);
  void Remove();

 private:
  std::vector<std::string> made_;
};

// Get from the systems of a target descriptor (3): each system's file lands in
// the target directory under the system's stem. An agent on a server other than
// the primary writes the file onto its own server; TranPostEdit moves it on.
class OrvFileGetTran : public CommandTran {
 public:
  OrvFileGetTran(const discovery::TargetArray& targets, const command::ProviderConfig& config,
                 const OrvFileSystemGetReq* req, OrvFileSystemGetCnf* cnf);
  uint32_t WriteCommandText(std::string* text, size_t i) override;
  void ReconScanAnswerFile(AnswerFile& file, size_t i) override;
  void ReconAgentNotAvailable(size_t i) override;
  // Makes the target directory on every other server, where its agents write.
  uint32_t TranPreEdit() override;
  // Copies the files fetched onto other servers to the target directory; a copy
  // that fails turns the system's result into 49 and leaves its file where it is.
  uint32_t TranPostEdit() override;
  // The responses go into the confirmation here, in target order.
  void ReconConfirmationCallBack(TranServices* engine) override;
  const char* className() const override { return "OrvFileGetTran"; }

 private:
  std::optional<std::string> source_;
  std::optional<std::string> targetPath_;
  FetchFolders folders_;
  std::vector<std::optional<protocol::GetRecord>> results_;  // by target index
  OrvFileSystemGetCnf* cnf_;
};

// Get of one file from one system (4) into the exact file the request names.
class OrvFileGetSingleTran : public CommandTran {
 public:
  OrvFileGetSingleTran(const discovery::TargetArray& targets, const command::ProviderConfig& config,
                       const OrvFileSystemGetSingleReq* req, OrvFileSystemGetSingleCnf* cnf);
  uint32_t WriteCommandText(std::string* text, size_t i) override;
  void ReconScanAnswerFile(AnswerFile& file, size_t i) override;
  void ReconAgentNotAvailable(size_t i) override;
  // As the get's, for the one system: a failed copy gives header code 49.
  uint32_t TranPreEdit() override;
  uint32_t TranPostEdit() override;
  const char* className() const override { return "OrvFileGetSingleTran"; }

 private:
  std::optional<std::string> source_;
  std::optional<std::string> target_;
  FetchFolders folders_;
  OrvFileSystemGetSingleCnf* cnf_;
};

// Moves a file a get fetched onto server `server` to `target`, the place the
// request names; 0 when it is there (also when the two name one file), else the
// code of the failed copy, the fetched file then staying on the server. `who`
// names the transaction in the trace of a failed copy.
uint32_t CopyFetchedFile(const char* who, const std::string& fetched, const std::string& target);

class OrvExecRemoteTran : public CommandTran {
 public:
  OrvExecRemoteTran(const discovery::TargetArray& targets, const command::ProviderConfig& config,
                    const OrvExecReq* req, OrvExecCnf* cnf);
  uint32_t WriteCommandText(std::string* text, size_t i) override;
  void ReconScanAnswerFile(AnswerFile& file, size_t i) override;
  void ReconAgentNotAvailable(size_t i) override;
  const char* className() const override { return "OrvExecRemoteTran"; }

 private:
  std::optional<std::string> workingDirectory_;
  std::optional<std::string> program_;
  std::optional<std::string> commandLine_;
  OrvExecCnf* cnf_;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_FILE_TRANS_H_
