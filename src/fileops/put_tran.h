// OrvFilePutTran: a put, by itself (type 1) or as the put-handle sequence of a
// put begin, its put blocks and its put end (type 2). Every put block names one
// data file; all blocks go to every target in one command file, one put section
// per block in the order the blocks arrived, and the confirmations come one per
// block (a response per target in each), the put end's last.
//
// Data files: the data file of a block lies in the primary server's data-file
// directory (PriFilePath) under the name its source path ends in. TranPreEdit
// copies it to the data-file directory of every other server a target belongs
// to; TranPostEdit removes those copies again, whatever became of the
// transaction. A name that is empty, "." or ".." (or holds a "/" or ":") names no
// file: nothing is copied for it, and its targets are answered as for a missing
// data file.
//
// The transaction owns the handlers of its put blocks and its put end. Whatever
// confirmation it has not delivered when it is destroyed (a sequence the library
// unloads before its end, a transaction the engine refused) goes out then: a put
// block's with 42 when no put end came, 1 when one did; the put end's with 1.
#ifndef ORV_FILEOPS_PUT_TRAN_H_
#define ORV_FILEOPS_PUT_TRAN_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/disc_callback.h"
#include "fileops/file_blocks.h"
#include "fileops/orv_tran.h"

namespace orv::fileops {

class OrvFilePutTran : public OrvTran {
 public:
  // `services` delivers the confirmations destruction owes (null: they are
  // dropped with their handlers).
  OrvFilePutTran(uint32_t type, uint32_t putHandle, const discovery::TargetArray& targets,
                 const command::ProviderConfig& config, TranServices* services);
  ~OrvFilePutTran() override;

  // Appends a put block: its handler (owned from here on), the values of its
  // request and its confirmation.
  void AddPutBlock(std::unique_ptr<command::DiscCallback> handler, const OrvFileSystemPutReq& req,
                   OrvFileSystemPutCnf* cnf);
  // The put end of a sequence (owned from here on).
  void SetPutEnd(std::unique_ptr<command::DiscCallback> handler);
  size_t putBlockCount() const { return PutBlocks.size(); }
  // Delivers every confirmation not yet delivered, each with `code` (the engine
  // refused the transaction), through the services given at construction.
  void DeliverOwed(uint32_t code);

  uint32_t TranPreEdit() override;
  uint32_t TranPostEdit() override;
  void ReconAgentNotAvailable(size_t i) override;
  uint32_t WriteCommandText(std::string* text, size_t i) override;
  void ReconScanAnswerFile(AnswerFile& file, size_t i) override;
  void ReconConfirmationCallBack(TranServices* engine) override;
  const char* className() const override { return "OrvFilePutTran"; }

  void SetUpOutBoundDataFiles();
  uint32_t CopyOutBoundDataFiles(size_t i);
  uint32_t DeleteOutBoundDataFiles(size_t i);

  // The data-file name of a source path: the text after its last backslash.
  static std::string DataFileName(const std::string& source);
  // A data-file name that names a file in the data-file directory.
  static bool NamesDataFile(const std::string& name);

  const uint32_t PutHandle;

 private:
  struct PutBlock {
    std::unique_ptr<command::DiscCallback> handler;
    OrvFileSystemPutCnf* cnf = nullptr;
    std::optional<std::string> source;
    std::string dataFile;  // the name `source` ends in ("" without a source)
    std::optional<std::string> target;
    int32_t attributes = 0;
    std::string timeStamp;
  };

  void Deliver(TranServices* engine, command::OrvCmd* confirmation);
  void DeliverOwed(uint32_t blockCode, uint32_t endCode);

  std::vector<PutBlock> PutBlocks;
  std::unique_ptr<command::DiscCallback> PutEnd;
  TranServices* services_;
  // The data files this transaction copied, by server block index.
  std::vector<std::vector<std::string>> copies_;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_PUT_TRAN_H_
