#include "fileops/file_trans.h"

#include <vector>

#include "diag/dump.h"
#include "diag/trace.h"
#include "fileops/command_text.h"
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
constexpr size_t kTextRoom = kValueLineSize - 1;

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
  if (diag::Trace::WantedLevel(0x8)) diag::DumpBlock(block, diag::DumpForm::kConfirm, size);
  if (diag::Trace::WantedLevel(0x80)) diag::HexDumpBlock(block, size);
  const uint32_t callbackRef = protocol::hdr::kCallBack.GetOr(protocol::ByteView(block, size));
  engine->Deliver(callbackRef, block);
}

// --- directory add, directory delete, file delete -------------------------------------

OrvPathResultTran::OrvPathResultTran(uint32_t type, const discovery::TargetArray& targets,
                                     const command::ProviderConfig& config, const OrvSystemPathReq* req,
                                     OrvResultCnf* cnf)
    : CommandTran(type, targets, config, cnf), path_(req->fullyQualifiedPath()), cnf_(cnf) {}

const char* OrvPathResultTran::className() const {
  switch (TranType) {
    case kTranDirectoryAdd: return "OrvDirectoryAddTran";
    case kTranDirectoryDelete: return "OrvDirectoryDeleteTran";
    default: return "OrvFileDeleteTran";
  }
}

uint32_t OrvPathResultTran::WriteCommandText(std::string* text, size_t) {
  WritePathSection(text, KeywordOf(TranType), path_, TranType == kTranFileDelete ? kMissingFile : kMissingDirectory);
  return 0;
}

void OrvPathResultTran::ReconScanAnswerFile(AnswerFile& file, size_t i) {
  uint32_t code = 0;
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
  cnf_->SetBodyReturnCode(code);
  static const std::vector<AnswerFields::Spec> kEntry = {
      {Kind::kField, kNumberRoom}, {Kind::kField, kNumberRoom}, {Kind::kStamp, 28}, {Kind::kLast, kTextRoom}};
  std::string line;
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
  cnf_->SetReturnCode(code);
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

// --- remote execution -------------------------------------------------------------------------

OrvExecRemoteTran::OrvExecRemoteTran(const discovery::TargetArray& targets, const command::ProviderConfig& config,
                                     const OrvExecReq* req, OrvExecCnf* cnf)
    : CommandTran(kTranRemoteExecution, targets, config, cnf),
      workingDirectory_(req->workingDirectory()),
      program_(req->fullyQualifiedPath()),
      commandLine_(req->commandLine()),
      cnf_(cnf) {}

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

void OrvExecRemoteTran::ReconScanAnswerFile(AnswerFile& file, size_t i) {
  protocol::ExecRecord r;
  r.systemId = Targets[i]->id();
  std::string line;
  if (file.FindNextReturnCodeBlock() || !file.GetNextReturnCodeLine(&line, kValueLineSize)) {
    r.returnCode = protocol::ORV_SUBPROVIDER_NOT_AVAILABLE;  // the answer lacks its block
  } else {
    const AnswerFields f(line, {{Kind::kField, kNumberRoom}, {Kind::kLast, kNumberRoom}});
    r.returnCode = f.u32(0);
    r.operationStatus = f.u32(1);
  }
  cnf_->AddResponse(r);
}

void OrvExecRemoteTran::ReconAgentNotAvailable(size_t i) {
  protocol::ExecRecord r;
  r.systemId = Targets[i]->id();
  r.operationStatus = protocol::ORV_SUBPROVIDER_NOT_AVAILABLE;
  r.returnCode = protocol::ORV_SUBPROVIDER_NOT_AVAILABLE;
  cnf_->AddResponse(r);
}

}  // namespace orv::fileops
