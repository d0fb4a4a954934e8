/*
 * Carries a group of file puts through one transaction: it gathers the blocks, places their data
 * files on the servers, writes the command text, reads the answers and delivers the confirmations.
 * AddPutBlock fills PutBlocks, and its order ties the parts together, since the sections of the
 * command text and the return codes of an answer are matched to blocks by position. TranPreEdit
 * records in copies_ what it copied, and TranPostEdit deletes from that record. Confirmations
 * leave either through ReconConfirmationCallBack or, if that never ran, through DeliverOwed, which
 * the destructor calls as a last resort.
 */
#include "fileops/put_tran.h"

#include <algorithm>

#include "command/provider_config.h"
#include "diag/trace.h"
#include "fileops/command_text.h"
#include "fileops/file_trans.h"
#include "platform/win_files.h"
#include "protocol/ids.h"

namespace orv::fileops {
namespace {

constexpr uint32_t kConstructionLevel = 0x2;
constexpr uint32_t kStepLevel = 0x4;
constexpr uint32_t kDetailLevel = 0x8;
constexpr uint32_t kMaxPutDelaySeconds = 600;

}  // namespace

OrvFilePutTran::OrvFilePutTran(uint32_t type, uint32_t putHandle, const discovery::TargetArray& targets,
                               const command::ProviderConfig& config, TranServices* services)
    : OrvTran(type, targets, config), PutHandle(putHandle), services_(services) {
  ORV_TRACE(kConstructionLevel, kTraceCategory, "\nEnter: OrvFilePutTran::OrvFilePutTran.");
}

OrvFilePutTran::~OrvFilePutTran() {
  ORV_TRACE(kConstructionLevel, kTraceCategory, "\nEnter: OrvFilePutTran::~OrvFilePutTran.");
  // What was never delivered goes out now, so that no block of the broker waits
  // for a confirmation that will not come.
  DeliverOwed(PutEnd ? protocol::ORV_GENERAL_EXCEPTION : protocol::ORV_PUT_END_MISSING,
              protocol::ORV_GENERAL_EXCEPTION);
}

void OrvFilePutTran::DeliverOwed(uint32_t code) { DeliverOwed(code, code); }

void OrvFilePutTran::DeliverOwed(uint32_t blockCode, uint32_t endCode) {
  for (PutBlock& b : PutBlocks) {
    // The handler doubles as the mark of a confirmation still owed; a block without one is passed
    // over.
    if (!b.handler) continue;
    b.cnf->SetReturnCode(blockCode);
    Deliver(services_, b.cnf);
    // Released after the delivery, not before, because the confirmation goes with its handler.
    b.handler.reset();
  }
  // Emptying the list and PutEnd makes a repeat harmless: after an explicit DeliverOwed(code) the
  // destructor calls this again and finds nothing left to send.
  PutBlocks.clear();
  if (PutEnd) {
    PutEnd->confirmation()->SetReturnCode(endCode);
    Deliver(services_, PutEnd->confirmation());
    PutEnd.reset();
  }
}

void OrvFilePutTran::Deliver(TranServices* engine, command::OrvCmd* confirmation) {
  // With a null engine nothing is sent, yet the callers still release the handlers, so the
  // confirmation is dropped.
  if (engine != nullptr && confirmation != nullptr) DeliverConfirmation(engine, confirmation);
}

void OrvFilePutTran::AddPutBlock(std::unique_ptr<command::DiscCallback> handler, const OrvFileSystemPutReq& req,
                                 OrvFileSystemPutCnf* cnf) {
  PutBlock b;
  b.handler = std::move(handler);
  b.cnf = cnf;
  b.source = req.fullyQualifiedSource();
  // Without a source dataFile stays "", which NamesDataFile refuses, so the block takes the path
  // of a missing file.
  if (b.source) b.dataFile = DataFileName(*b.source);
  b.target = req.fullyQualifiedTarget();
  b.attributes = static_cast<int32_t>(req.fileAttributes());
  b.timeStamp = req.timeStamp();
  PutBlocks.push_back(std::move(b));
}

void OrvFilePutTran::SetPutEnd(std::unique_ptr<command::DiscCallback> handler) { PutEnd = std::move(handler); }

std::string OrvFilePutTran::DataFileName(const std::string& source) {
  // "C:\put\a.dat" gives "a.dat", "a.dat" gives itself, and "C:\put\" gives "", which
  // NamesDataFile then refuses.
  const size_t slash = source.rfind('\\');
  return slash == std::string::npos ? source : source.substr(slash + 1);
}

bool OrvFilePutTran::NamesDataFile(const std::string& name) {
  // A backslash needs no test here, since DataFileName has already cut the text up to the last
  // one.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/:") == std::string::npos;
}

// --- data files ---------------------------------------------------------------------

void OrvFilePutTran::SetUpOutBoundDataFiles() {
  OutBoundDataFiles.clear();
  for (const PutBlock& b : PutBlocks) OutBoundDataFiles.push_back(b.dataFile);
  ORV_TRACE(kDetailLevel, kTraceCategory, "\nExit:  OrvFilePutTran::SetUpOutBoundDataFiles.  Total files= %lu",
            static_cast<unsigned long>(OutBoundDataFiles.size()));
}

uint32_t OrvFilePutTran::TranPreEdit() {
  ORV_TRACE(kStepLevel, kTraceCategory, "\nEnter: OrvFilePutTran::TranPreEdit.");
  SetUpOutBoundDataFiles();
  // One empty list per server block, so that index i means the same server in copies_ and
  // ServerStatusBlocks.
  copies_.assign(ServerStatusBlocks.size(), {});
  for (size_t i = 0; i < ServerStatusBlocks.size(); ++i) {
    const uint32_t rc = CopyOutBoundDataFiles(i);
    if (rc == 0) continue;
    ServerStatusBlock& s = ServerStatusBlocks[i];
    // A failed copy takes just this server out of the transaction; the loop goes on and the method
    // still returns 0.
    s.State = SERVER_FAILED;
    s.RC = rc;
    ORV_TRACE(kDetailLevel, kTraceCategory,
              "\nMsg:   OrvFilePutTran::TranPreEdit. Server: %s\n       Data files could not be shadowed. RC: %lu",
              s.ServerName.c_str(), static_cast<unsigned long>(rc));
  }
  ORV_TRACE(kStepLevel, kTraceCategory, "\nExit:  OrvFilePutTran::TranPreEdit.");
  return 0;
}

uint32_t OrvFilePutTran::CopyOutBoundDataFiles(size_t i) {
  const ServerStatusBlock& s = ServerStatusBlocks[i];
  // The primary server is the source of the copies and already holds the files; a server that is
  // not ready gets none.
  if (s.State != CONNECTED_READY || s.IsPrimary) return 0;
  if (copies_.size() < ServerStatusBlocks.size()) copies_.resize(ServerStatusBlocks.size());
  std::vector<std::string>& copied = copies_[i];
  for (const std::string& name : OutBoundDataFiles) {
    if (std::find(copied.begin(), copied.end(), name) != copied.end()) continue;  // two blocks, one file
    const std::string source = PriFilePath + name;
    const std::string target = s.FilePath + name;
    // A name that names no file in the data-file directory is a data file that
    // is not there: nothing outside the directory is copied.
    const uint32_t rc = NamesDataFile(name) ? platform::FsCopyFile(source, target, false) : platform::kErrorFileNotFound;
    if (rc != 0) {
      ORV_TRACE(kDetailLevel, kTraceCategory,
                "\nMsg:   OrvTran::CopyOutBoundDataFiles. File copy failed.  RC: %lu\n       Source file: %s\n"
                "       Target file: %s",
                static_cast<unsigned long>(rc), source.c_str(), target.c_str());
      // The first failure ends the copying for this server. Names copied before it stay recorded:
      // with a, b and c where b fails, copies_ holds a, and TranPostEdit deletes it.
      return rc;
    }
    copied.push_back(name);
  }
  return 0;
}

uint32_t OrvFilePutTran::TranPostEdit() {
  ORV_TRACE(kStepLevel, kTraceCategory, "\nEnter: OrvFilePutTran::TranPostEdit.");
  for (size_t i = 0; i < ServerStatusBlocks.size(); ++i) (void)DeleteOutBoundDataFiles(i);
  ORV_TRACE(kStepLevel, kTraceCategory, "\nExit:  OrvFilePutTran::TranPostEdit.");
  return 0;
}

uint32_t OrvFilePutTran::DeleteOutBoundDataFiles(size_t i) {
  const ServerStatusBlock& s = ServerStatusBlocks[i];
  if (s.IsPrimary) {
    ORV_TRACE(kDetailLevel, kTraceCategory,
              "\nMsg:   OrvTran::DeleteOutBoundDataFiles. No files deleted.\n       Primary server skipped.");
    return 0;
  }
  // Every copy this transaction made goes, whatever the server's state became.
  uint32_t last = 0;
  // copies_ is still empty when TranPreEdit never ran, so there is nothing to delete.
  if (i >= copies_.size()) return 0;
  for (const std::string& name : copies_[i]) {
    const uint32_t rc = platform::FsDeleteFile(s.FilePath + name);
    if (rc == 0) continue;
    // A failed delete does not stop the loop; the remaining names are still tried and the last
    // error is returned.
    last = rc;
    ORV_TRACE(kDetailLevel, kTraceCategory,
              "\nMsg:   OrvTran::DeleteOutBoundDataFiles. File not deleted.\n       RC: %lu   File name: %s",
              static_cast<unsigned long>(rc), name.c_str());
  }
  // Names whose delete failed are forgotten too, so a second call does not try them again.
  copies_[i].clear();
  return last;
}

// --- command text and answers ---------------------------------------------------------

uint32_t OrvFilePutTran::WriteCommandText(std::string* text, size_t i) {
  const ServerStatusBlock* s = ServerOf(i);
  // A configured delay of 900 is written as 600; 0 leaves the delay sections out.
  const uint32_t delay = std::min(config().putDelay, kMaxPutDelaySeconds);
  CommandText t(text);
  for (size_t k = 0; k < PutBlocks.size(); ++k) {
    const PutBlock& b = PutBlocks[k];
    t.Line("@PUT_FILE@");
    // A data-file name that names no file is not sent: the agent gets no path
    // outside its data-file directory.
    std::optional<std::string> dataFile;
    if (b.source && s != nullptr && NamesDataFile(b.dataFile)) dataFile = s->FilePath + b.dataFile;
    t.Value(dataFile, kMissingPutSource);
    t.Value(b.target, kMissingPutTarget);
    // The attributes were cast to a signed number, so a value with the top bit set is written with
    // a minus sign: 0x80000000 becomes -2147483648.
    t.Line(std::to_string(b.attributes));
    t.Line(b.timeStamp);
    t.End();
    // The delay follows each put section, the last one included: two blocks with a delay of 5 give
    // put, delay, put, delay.
    if (delay != 0) {
      t.Line("@DELAY@");
      t.Line(std::to_string(delay));
      t.End();
    }
  }
  return 0;
}

void OrvFilePutTran::ReconScanAnswerFile(AnswerFile& file, size_t i) {
  for (size_t k = 0; k < PutBlocks.size(); ++k) {
    PutBlock& b = PutBlocks[k];
    protocol::PutRecord r;
    r.systemId = Targets[i]->id();
    uint32_t code = 0;
    // One code is taken per block before its name is looked at. Skipping the read for a block
    // without a usable name would hand its code to the next block.
    if (file.GetNextReturnCode(&code)) {
      r.returnCode = protocol::ORV_SUBPROVIDER_NOT_AVAILABLE;  // the answer lacks this block
    } else if (b.source && !NamesDataFile(b.dataFile)) {
      r.returnCode = protocol::ORV_FILE_DOES_NOT_EXIST;  // a data file that is not there
    } else {
      r.returnCode = code;
    }
    b.cnf->AddResponse(r);
  }
}

void OrvFilePutTran::ReconAgentNotAvailable(size_t i) {
  // The target is entered in the confirmation of each block, because the blocks are confirmed
  // separately and each must account for it.
  for (PutBlock& b : PutBlocks) b.cnf->AddResponse({Targets[i]->id(), protocol::ORV_SUBPROVIDER_NOT_AVAILABLE});
}

void OrvFilePutTran::ReconConfirmationCallBack(TranServices* engine) {
  ORV_TRACE(kStepLevel, kTraceCategory,
            "\nMsg:   OrvFilePutTran::ReconConfirmationCallBack.\n       Total Put File confirmations= %lu",
            static_cast<unsigned long>(PutBlocks.size()));
  for (size_t k = 0; k < PutBlocks.size(); ++k) {
    ORV_TRACE(kStepLevel, kTraceCategory,
              "\nMsg:   OrvFilePutTran::ReconConfirmationCallBack.\n       Issuing callback for Put Block # %lu",
              static_cast<unsigned long>(k));
    Deliver(engine, PutBlocks[k].cnf);
    PutBlocks[k].handler.reset();
  }
  // With the list empty, the DeliverOwed call in the destructor cannot confirm these blocks a
  // second time.
  PutBlocks.clear();
  // The put end goes out after the blocks, and its return code is left as it stands.
  if (TranType == kTranFilePutBlock && PutEnd) {
    ORV_TRACE(kStepLevel, kTraceCategory,
              "\nMsg:   OrvFilePutTran::ReconConfirmationCallBack.\n       Issuing callback for Put End object.");
    Deliver(engine, PutEnd->confirmation());
    PutEnd.reset();
  }
}

}  // namespace orv::fileops
