/*
 * Turns file and remote-execution commands into the text that agents read, and the agents' answer
 * files into the confirmation of the handler that a transaction owns. WriteCommandText runs for a
 * target index; the target's answer later goes to ReconScanAnswerFile, or to
 * ReconAgentNotAvailable when there is none. The two gets add a step on each side: TranPreEdit
 * makes folders on other servers and TranPostEdit moves the fetched files to the place requested.
 * ReconConfirmationCallBack comes last, since it delivers the confirmation and destroys the
 * handler, after which the confirmation pointers held here are no longer valid.
 */
#include "fileops/file_trans.h"

#include <vector>

#include "diag/dump.h"
#include "diag/trace.h"
#include "fileops/command_text.h"
#include "fileops/tran_paths.h"
#include "platform/win_files.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/strings.h"

namespace orv::fileops {
namespace {

using Kind = AnswerFields::Kind;

// Room of the fields an answer line feeds: numbers and the file-system name 23
// characters, the delimiter 15.
constexpr size_t kNumberRoom = 23;
constexpr size_t kDelimiterRoom = 15;
// A text field may take up nearly a whole line: lines are read with kValueLineSize as their limit,
// and this is one less.
constexpr size_t kTextRoom = kValueLineSize - 1;
constexpr uint32_t kStepLevel = 0x4;
constexpr uint32_t kDetailLevel = 0x8;

// Meant for the three path kinds alone: the default branch turns a type other than the two
// directory ones into a file delete.
const char* KeywordOf(uint32_t type) {
  switch (type) {
    case kTranDirectoryAdd: return "@ADD_DIR@";
    case kTranDirectoryDelete: return "@DELETE_DIR@";
    default: return "@FILE_DELETE@";
  }
}

}  // namespace

// --- delivery ------------------------------------------------------------------

CommandTran::CommandTran(uint32_t type, const discovery::TargetArray& targets, const command::ProviderConfig& config,
                         command::OrvCmd* confirmation)
    : OrvTran(type, targets, config), confirmation_(confirmation) {}

// The order matters: the confirmation lives in the handler, so it must be delivered before the
// reset. A derived class that still has something to add must do so before it calls this.
void CommandTran::ReconConfirmationCallBack(TranServices* engine) {
  DeliverConfirmation(engine, confirmation_);
  Command.reset();  // the handler, its request copy and its confirmation object
}

void DeliverConfirmation(TranServices* engine, command::OrvCmd* confirmation) {
  uint8_t* block = confirmation->GetBlock();
  if (block == nullptr) {
    // The block could not be allocated: there is nothing to hand on.
    ORV_TRACE(0x1, kTraceCategory, "\nError: a confirmation could not be made; nothing is delivered");
    return;
  }
  const uint32_t size = confirmation->usedLength();
  // Both dumps come before Deliver, which hands the block on; it is not touched here afterwards.
  // The level is asked first so that nothing is formatted for a trace that is not wanted.
  if (diag::Trace::WantedLevel(0x8)) diag::DumpBlock(block, diag::DumpForm::kConfirm, size);
  if (diag::Trace::WantedLevel(0x80)) diag::HexDumpBlock(block, size);
  // The reference that tells the broker which request is answered is read back from the finished
  // block's own header, so no copy of it has to travel with the transaction.
  const uint32_t callbackRef = protocol::hdr::kCallBack.GetOr(protocol::ByteView(block, size));
  engine->Deliver(callbackRef, block);
}

// --- directory add, directory delete, file delete -------------------------------------

OrvPathResultTran::OrvPathResultTran(uint32_t type, const discovery::TargetArray& targets,
                                     const command::ProviderConfig& config, const OrvSystemPathReq* req,
                                     OrvResultCnf* cnf)
    : CommandTran(type, targets, config, cnf), path_(req->fullyQualifiedPath()), cnf_(cnf) {}

// One class serves three command kinds, so the name follows the type given at construction.
const char* OrvPathResultTran::className() const {
  switch (TranType) {
    case kTranDirectoryAdd: return "OrvDirectoryAddTran";
    case kTranDirectoryDelete: return "OrvDirectoryDeleteTran";
    default: return "OrvFileDeleteTran";
  }
}

// The targets get identical text, so the index is unused. The kind decides the keyword and the
// text for a missing path: type 7 gives @DELETE_DIR@ with kMissingDirectory, type 9 gives
// @FILE_DELETE@ with kMissingFile.
uint32_t OrvPathResultTran::WriteCommandText(std::string* text, size_t) {
  WritePathSection(text, KeywordOf(TranType), path_, TranType == kTranFileDelete ? kMissingFile : kMissingDirectory);
  return 0;
}

void OrvPathResultTran::ReconScanAnswerFile(AnswerFile& file, size_t i) {
  uint32_t code = 0;
  // GetNextReturnCode returns true when it finds no code. Such an answer counts as no answer at
  // all and is reported in the header, while a code the agent did send goes into the body; the two
  // stay distinguishable.
  if (file.GetNextReturnCode(&code)) {
    ReconAgentNotAvailable(i);
    return;
  }
  cnf_->SetBodyReturnCode(code);
}

void OrvPathResultTran::ReconAgentNotAvailable(size_t) { cnf_->SetReturnCode(protocol::ORV_SUBPROVIDER_NOT_AVAILABLE); }

// --- query ------------------------------------------------------------------------------

OrvFileQueryTran::OrvFileQueryTran(const discovery::TargetArray& targets, const command::ProviderConfig& config,
                                   const OrvSystemPathReq* req, OrvFileSystemQueryCnf* cnf)
    : CommandTran(kTranFileQuery, targets, config, cnf), path_(req->fullyQualifiedPath()), cnf_(cnf) {}

uint32_t OrvFileQueryTran::WriteCommandText(std::string* text, size_t) {
  WritePathSection(text, "@INFO_QUERY@", path_, kMissingDirectory);
  return 0;
}

void OrvFileQueryTran::ReconScanAnswerFile(AnswerFile& file, size_t i) {
  uint32_t code = 0;
  if (file.GetNextReturnCode(&code)) {
    ReconAgentNotAvailable(i);
    return;
  }
  // Set before the entries are read, so an answer with a code and no lines still gives a complete
  // confirmation with an empty list.
  cnf_->SetBodyReturnCode(code);
  // The order of the fields is tied to the indices used below. Fields 32, 1024, a stamp and R.TXT
  // give fileAttributes 32, fileLength 1024, the stamp as timeStamp and R.TXT as responseString.
  static const std::vector<AnswerFields::Spec> kEntry = {
      {Kind::kField, kNumberRoom}, {Kind::kField, kNumberRoom}, {Kind::kStamp, 28}, {Kind::kLast, kTextRoom}};
  std::string line;
  // Unlike GetNextReturnCode, this call returns true on success, so the loop adds one entry per
  // line and ends when the block has no more.
  while (file.GetNextReturnCodeLine(&line, kValueLineSize)) {
    const AnswerFields f(line, kEntry);
    protocol::QueryRecord entry;
    entry.fileAttributes = f.u32(0);
    entry.fileLength = f.u64(1);
    entry.timeStamp = f.text(2);
    entry.responseString = protocol::AnsiToUtf16(f.text(3));
    cnf_->AddEntry(entry);
  }
}

void OrvFileQueryTran::ReconAgentNotAvailable(size_t) { cnf_->SetReturnCode(protocol::ORV_SUBPROVIDER_NOT_AVAILABLE); }

// --- file-system information --------------------------------------------------------------

OrvFileGetSystemInfoTran::OrvFileGetSystemInfoTran(const discovery::TargetArray& targets,
                                                   const command::ProviderConfig& config,
                                                   OrvGetFileSystemInfoCnf* cnf)
    : CommandTran(kTranFileGetInfo, targets, config, cnf), cnf_(cnf) {}

uint32_t OrvFileGetSystemInfoTran::WriteCommandText(std::string* text, size_t) {
  CommandText t(text);
  t.Line("@GET_FILE_INFO@");
  t.End();
  return 0;
}

void OrvFileGetSystemInfoTran::ReconScanAnswerFile(AnswerFile& file, size_t i) {
  uint32_t code = 0;
  if (file.GetNextReturnCode(&code)) {
    ReconAgentNotAvailable(i);
    return;
  }
  // The agent's code goes into the header here, not into the body as for the query, so it shares
  // its place with the code for an agent that did not answer.
  cnf_->SetReturnCode(code);
  // Eight fields per volume, numbered 0 to 7 in this order; a field added or moved here must be
  // followed in the indices below.
  static const std::vector<AnswerFields::Spec> kVolume = {
      {Kind::kField, kTextRoom},   {Kind::kField, kDelimiterRoom}, {Kind::kField, kTextRoom},
      {Kind::kField, kNumberRoom}, {Kind::kField, kNumberRoom},    {Kind::kField, kNumberRoom},
      {Kind::kField, kNumberRoom}, {Kind::kLast, kNumberRoom}};
  std::string line;
  while (file.GetNextReturnCodeLine(&line, kValueLineSize)) {
    const AnswerFields f(line, kVolume);
    protocol::VolumeRecord v;
    v.volumeRoot = protocol::AnsiToUtf16(f.text(0));
    const std::u16string delimiter = protocol::AnsiToUtf16(f.text(1));
    // The record holds a single character: the first one is taken, and an empty field gives a null
    // character instead of reading past the end.
    v.componentDelimiter = delimiter.empty() ? u'\0' : delimiter[0];
    v.volumeName = protocol::AnsiToUtf16(f.text(2));
    v.totalSize = f.u64(3);
    v.freeSpace = f.u64(4);
    v.maxComponentLength = f.u32(5);
    v.characteristics = f.u32(6);
    v.fileSystem = protocol::AnsiToUtf16(f.text(7));
    cnf_->AddVolume(v);
  }
}

void OrvFileGetSystemInfoTran::ReconAgentNotAvailable(size_t) {
  cnf_->SetReturnCode(protocol::ORV_SUBPROVIDER_NOT_AVAILABLE);
}

// --- gets --------------------------------------------------------------------------------

namespace {

// Shared by both gets: return code, length and time stamp stand on one line, so the code is read
// as field 0 and not through GetNextReturnCode.
const std::vector<AnswerFields::Spec> kGetAnswer = {
    {Kind::kField, kNumberRoom}, {Kind::kField, kNumberRoom}, {Kind::kStamp, protocol::kDateTimeSize}};

// The get answer's block: false when the answer lacks it.
bool ReadGetAnswer(AnswerFile& file, protocol::GetRecord* r) {
  std::string line;
  // The two calls report in opposite senses: the first returns true when no block is found, the
  // second true when a line was read. On failure the record is left untouched, and on success the
  // systemId a caller has set is kept.
  if (file.FindNextReturnCodeBlock() || !file.GetNextReturnCodeLine(&line, kValueLineSize)) return false;
  const AnswerFields f(line, kGetAnswer);
  r->returnCode = f.u32(0);
  r->length = f.u64(1);
  r->timeDate = f.text(2);
  return true;
}

// Where the agent of a target on `server` writes the file meant for `path`: on its
// own server unless that is the primary.
std::string FetchedPath(const std::string& path, const ServerStatusBlock& server) {
  return server.IsPrimary ? path : MakeServerPath(path, server.ServerName);
}

// The server a fetched file lies on when it must still be moved: not the
// primary, and usable.
bool MustMoveFrom(const ServerStatusBlock* server) {
  // Accepts null because ServerOf can yield no server for a target. Both the folder making and the
  // later move ask this one question, so they pick servers by the same rule.
  return server != nullptr && !server->IsPrimary && server->State == CONNECTED_READY;
}

}  // namespace

namespace {

// The folder of a file path: "\\\\FS2\\OUT\\R.TXT" gives "\\\\FS2\\OUT".
std::string FolderOf(const std::string& path) {
  // A path without a backslash, such as R.TXT, gives an empty folder, which FetchFolders::Make
  // ignores.
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Only folders made here are recorded, so Remove does not touch one that was there before. A
// second call for the same folder finds it existing and does not record it twice.
void FetchFolders::Make(const std::string& folder) {
  if (folder.empty() || platform::FsDirectoryExists(folder)) return;
  if (OrvTran::CreateDirectoryPath(folder) == 0) made_.push_back(folder);
}

// Goes backwards so that a folder made inside an earlier one is removed before its parent. Results
// are ignored because a folder that still holds a file, for instance after a failed copy, is meant
// to stay. Clearing the list makes a second call do nothing.
void FetchFolders::Remove() {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) (void)platform::FsRemoveDirectory(*it);
  made_.clear();
}

uint32_t CopyFetchedFile(const char* who, const std::string& fetched, const std::string& target) {
  // Without this test a file already in its place would be copied onto itself and then deleted
  // below.
  if (EqualIgnoringCase(fetched, target)) return 0;  // the agent wrote it in its place
  const uint32_t rc = platform::FsCopyFile(fetched, target, false);
  if (rc != 0) {
    ORV_TRACE(kDetailLevel, kTraceCategory,
              "\nMsg:   %s:: TranPostEdit. File copy failed.  RC: %lu\n       Source file: %s\n       Target file: %s",
              who, static_cast<unsigned long>(rc), fetched.c_str(), target.c_str());
    return rc;
  }
  (void)platform::FsDeleteFile(fetched);
  // Success is reported even if the delete failed: the file is where the request wants it, and a
  // leftover on the other server does not change that.
  return 0;
}

// The base class is initialized first, so Targets is already filled when results_ is sized; each
// target starts with an empty slot.
OrvFileGetTran::OrvFileGetTran(const discovery::TargetArray& targets, const command::ProviderConfig& config,
                               const OrvFileSystemGetReq* req, OrvFileSystemGetCnf* cnf)
    : CommandTran(kTranFileGet, targets, config, cnf),
      source_(req->fullyQualifiedSource()),
      targetPath_(req->fullyQualifiedTargetPath()),
      results_(Targets.size()),
      cnf_(cnf) {}

uint32_t OrvFileGetTran::WriteCommandText(std::string* text, size_t i) {
  CommandText t(text);
  t.Line("@GET_FILE@");
  t.Value(source_, kMissingSource);
  std::optional<std::string> target;
  // The stem keeps the systems' files apart in one directory: with target path \\FS1\OUT and stem
  // NODE1, an agent on the primary is told to write \\FS1\OUT\NODE1. Without a target path or a
  // server the value stays empty and kMissingTarget applies.
  if (targetPath_ && ServerOf(i) != nullptr) target = FetchedPath(*targetPath_, *ServerOf(i)) + "\\" + FileStatusBlocks[i].Name;
  t.Value(target, kMissingTarget);
  t.End();
  return 0;
}

// The record is kept in results_ and not yet added to the confirmation, because TranPostEdit may
// still change its code when the file cannot be moved.
void OrvFileGetTran::ReconScanAnswerFile(AnswerFile& file, size_t i) {
  protocol::GetRecord r;
  r.systemId = Targets[i]->id();
  if (!ReadGetAnswer(file, &r)) {
    ReconAgentNotAvailable(i);  // the answer lacks its block
    return;
  }
  results_[i] = r;
}

void OrvFileGetTran::ReconAgentNotAvailable(size_t i) {
  protocol::GetRecord r;
  r.systemId = Targets[i]->id();
  r.returnCode = protocol::ORV_SUBPROVIDER_NOT_AVAILABLE;
  results_[i] = r;
}

// Walks the servers, not the targets, so a server with several targets is handled once. It returns
// 0 whatever Make achieved, leaving a folder that could not be made to show up in the agent's
// answer.
uint32_t OrvFileGetTran::TranPreEdit() {
  for (size_t i = 0; i < ServerStatusBlocks.size() && targetPath_; ++i) {
    if (MustMoveFrom(&ServerStatusBlocks[i])) folders_.Make(FetchedPath(*targetPath_, ServerStatusBlocks[i]));
  }
  return 0;
}

uint32_t OrvFileGetTran::TranPostEdit() {
  ORV_TRACE(kStepLevel, kTraceCategory, "\nEnter: OrvFileGetTran::TranPostEdit.");
  for (size_t i = 0; i < results_.size() && targetPath_; ++i) {
    // Only a file that was really fetched and lies on another usable server is moved. Empty slots,
    // failed gets and targets on the primary are passed over, and the check for a null server
    // guards the dereference below.
    if (!results_[i] || results_[i]->returnCode != protocol::ORV_SUCCESS || !MustMoveFrom(ServerOf(i))) continue;
    const std::string name = "\\" + FileStatusBlocks[i].Name;
    // Both paths end in the same stem, so only the server part differs. A failed copy marks this
    // one system, and the loop goes on with the others.
    if (CopyFetchedFile("OrvFileGetTran", FetchedPath(*targetPath_, *ServerOf(i)) + name, *targetPath_ + name) != 0)
      results_[i]->returnCode = protocol::ORV_FILE_COPY_ERROR;
  }
  // Must follow the copies: until they have emptied the folders, the folders cannot be removed.
  folders_.Remove();
  ORV_TRACE(kStepLevel, kTraceCategory, "\nExit:  OrvFileGetTran::TranPostEdit.");
  return 0;
}

// Runs after TranPostEdit, so the codes are final. The records have to be added before the base
// call, which sends the confirmation and destroys the handler that holds it.
void OrvFileGetTran::ReconConfirmationCallBack(TranServices* engine) {
  for (const auto& r : results_)
    if (r) cnf_->AddResponse(*r);
  results_.clear();
  CommandTran::ReconConfirmationCallBack(engine);
}

OrvFileGetSingleTran::OrvFileGetSingleTran(const discovery::TargetArray& targets,
                                           const command::ProviderConfig& config,
                                           const OrvFileSystemGetSingleReq* req, OrvFileSystemGetSingleCnf* cnf)
    : CommandTran(kTranFileGetSingle, targets, config, cnf),
      source_(req->fullyQualifiedSource()),
      target_(req->fullyQualifiedTarget()),
      cnf_(cnf) {}

uint32_t OrvFileGetSingleTran::WriteCommandText(std::string* text, size_t i) {
  CommandText t(text);
  t.Line("@GET_FILE@");
  t.Value(source_, kMissingSource);
  std::optional<std::string> target;
  // The request names the file itself here, so no stem is appended as in the get of several
  // systems.
  if (target_ && ServerOf(i) != nullptr) target = FetchedPath(*target_, *ServerOf(i));
  t.Value(target, kMissingTarget);
  t.End();
  return 0;
}

void OrvFileGetSingleTran::ReconScanAnswerFile(AnswerFile& file, size_t i) {
  protocol::GetRecord r;
  if (!ReadGetAnswer(file, &r)) {
    cnf_->SetReturnCode(protocol::ORV_SUBPROVIDER_NOT_AVAILABLE);
    // Sets an empty time stamp and length 0, so the body is defined although the answer had no
    // block.
    cnf_->SetResult("", 0);
    return;
  }
  cnf_->SetReturnCode(r.returnCode);
  cnf_->SetResult(r.timeDate, r.length);
}

void OrvFileGetSingleTran::ReconAgentNotAvailable(size_t) {
  cnf_->SetReturnCode(protocol::ORV_SUBPROVIDER_NOT_AVAILABLE);
}

// There is one system, hence one server block to look at. The target names a file, so its last
// component is cut off first: for \\FS2\OUT\R.TXT the folder made is \\FS2\OUT.
uint32_t OrvFileGetSingleTran::TranPreEdit() {
  if (target_ && !ServerStatusBlocks.empty() && MustMoveFrom(&ServerStatusBlocks[0]))
    folders_.Make(FolderOf(FetchedPath(*target_, ServerStatusBlocks[0])));
  return 0;
}

// The confirmation's own header code tells whether the get succeeded, as there is a single result
// and no list of records. MustMoveFrom stands before the copy in the condition because it rules
// out a null server.
uint32_t OrvFileGetSingleTran::TranPostEdit() {
  ORV_TRACE(kStepLevel, kTraceCategory, "\nEnter: OrvFileGetSingleTran::TranPostEdit.");
  // Without a target there is nothing to move, and nothing is deleted.
  if (target_ && !Targets.empty() && cnf_->returnCode() == protocol::ORV_SUCCESS && MustMoveFrom(ServerOf(0)) &&
      CopyFetchedFile("OrvFileGetSingleTran", FetchedPath(*target_, *ServerOf(0)), *target_) != 0)
    cnf_->SetReturnCode(protocol::ORV_FILE_COPY_ERROR);
  folders_.Remove();
  ORV_TRACE(kStepLevel, kTraceCategory, "\nExit:  OrvFileGetSingleTran::TranPostEdit.");
  return 0;
}

// --- remote execution -------------------------------------------------------------------------

OrvExecRemoteTran::OrvExecRemoteTran(const discovery::TargetArray& targets, const command::ProviderConfig& config,
                                     const OrvExecReq* req, OrvExecCnf* cnf)
    : CommandTran(kTranRemoteExecution, targets, config, cnf),
      workingDirectory_(req->workingDirectory()),
      program_(req->fullyQualifiedPath()),
      commandLine_(req->commandLine()),
      cnf_(cnf) {}

// The command line goes out one word to a line, so PROG options A and B become two lines. An
// absent command line is written as kMissingCommandLine, which keeps it apart from one that is
// present but empty.
uint32_t OrvExecRemoteTran::WriteCommandText(std::string* text, size_t) {
  CommandText t(text);
  t.Line("@REMOTE@");
  t.Value(workingDirectory_, kMissingWorkingDirectory);
  t.Value(program_, kMissingApplication);
  if (commandLine_) {
    for (const std::string& word : CommandLineWords(*commandLine_)) t.Line(word);
  } else {
    t.Line(kMissingCommandLine);
  }
  t.End();
  return 0;
}

// No later step changes an execution result, so each record goes straight into the confirmation,
// in the order in which the answers are scanned.
void OrvExecRemoteTran::ReconScanAnswerFile(AnswerFile& file, size_t i) {
  protocol::ExecRecord r;
  r.systemId = Targets[i]->id();
  std::string line;
  if (file.FindNextReturnCodeBlock() || !file.GetNextReturnCodeLine(&line, kValueLineSize)) {
    r.returnCode = protocol::ORV_SUBPROVIDER_NOT_AVAILABLE;  // the answer lacks its block
  } else {
    // The first field tells how the agent fared, the second is kept as operationStatus: fields 0
    // and 5 give returnCode 0 and operationStatus 5.
    const AnswerFields f(line, {{Kind::kField, kNumberRoom}, {Kind::kLast, kNumberRoom}});
    r.returnCode = f.u32(0);
    r.operationStatus = f.u32(1);
  }
  cnf_->AddResponse(r);
}

// Adds a record even without an answer, so the system still appears in the confirmation; both of
// its codes say that the agent was not available.
void OrvExecRemoteTran::ReconAgentNotAvailable(size_t i) {
  protocol::ExecRecord r;
  r.systemId = Targets[i]->id();
  r.operationStatus = protocol::ORV_SUBPROVIDER_NOT_AVAILABLE;
  r.returnCode = protocol::ORV_SUBPROVIDER_NOT_AVAILABLE;
  cnf_->AddResponse(r);
}

}  // namespace orv::fileops
