// An agent's answer file, read into the confirmation of every kind that reads
// one: directory delete, query, file-system information, get, get-single, a put
// of three blocks, remote execution.
// Whatever the file holds, the reader must stop, and the confirmation must come
// out whole: a block whose body the protocol's own decoder reads without
// leaving it, with one response per value line the kind takes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "command/provider_config.h"
#include "discovery/target_collector.h"
#include "discovery/topo_node.h"
#include "fileops/answer_file.h"
#include "fileops/file_trans.h"
#include "fileops/put_tran.h"
#include "fileops/tran_services.h"
#include "fuzz/fuzz_support.h"
#include "protocol/bodies.h"
#include "protocol/ids.h"
#include "protocol/requests.h"

namespace {

using namespace orv;

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Setup {
  Setup() : config("C:\\Orv2Ld\\"), node(discovery::kKindSystem, 26, discovery::kTypeWorkstation, "PC", "10.0.0.1") {
    node.setServerName("FS1");
    targets.Add(&node);
  }
  command::ProviderConfig config;
  discovery::topoNode node;
  discovery::TargetArray targets;
};

// Reads `answer` into a confirmation of the kind of `request` and checks the block.
template <typename Req, typename Cnf, typename MakeTran>
void Scan(const std::string& answer, const protocol::BlockBuilder& request, uint32_t subsystem, uint32_t command,
          MakeTran make) {
  const std::vector<uint8_t> block = request.Finish();
  Req req(block.data(), command::OrvCmd::kWrapRequest, 1, 1);
  Cnf cnf(block.data(), command::OrvCmd::kStartConfirm, 1, 0);
  std::unique_ptr<fileops::OrvTran> tran = make(&req, &cnf);
  fileops::AnswerFile file(answer);
  tran->ReconScanAnswerFile(file, 0);
  uint8_t* out = cnf.GetBlock();
  Check(out != nullptr);
  const uint32_t size = cnf.usedLength();
  const uint32_t headerLen = protocol::hdr::kHeaderLen.GetOr(protocol::ByteView(out, size));
  protocol::DecodedBody body;
  const protocol::BodyLayout layout = protocol::FindBodyLayout(subsystem, command, protocol::BodyForm::kConfirm);
  Check(layout.Decode(protocol::ByteView(out + headerLen, size - headerLen), &body).ok());
  std::free(out);
}

// Takes the confirmations a transaction delivers and checks each as Scan does.
class CheckingServices : public fileops::TranServices {
 public:
  CheckingServices(const command::ProviderConfig& config, uint32_t command) : config_(config), command_(command) {}
  const command::ProviderConfig& config() const override { return config_; }
  bool StartAgent(const discovery::topoNode&, const std::string&) override { return false; }
  void Deliver(uint32_t, void* block) override {
    const auto* out = static_cast<const uint8_t*>(block);
    const uint32_t size = protocol::hdr::kOverallLen.GetOr(protocol::ByteView(out, protocol::kHeaderSize));
    const uint32_t headerLen = protocol::hdr::kHeaderLen.GetOr(protocol::ByteView(out, size));
    protocol::DecodedBody body;
    const protocol::BodyLayout layout =
        protocol::FindBodyLayout(protocol::ORV_FILE_SUBSYSTEM, command_, protocol::BodyForm::kConfirm);
    Check(layout.Decode(protocol::ByteView(out + headerLen, size - headerLen), &body).ok());
    ++delivered;
    std::free(block);
  }
  bool stopRequested() const override { return false; }
  void WaitSeconds(uint32_t) override {}
  size_t delivered = 0;

 private:
  const command::ProviderConfig& config_;
  uint32_t command_;
};

// A put block's handler: it owns its request and confirmation.
class PutBlockHandler : public command::DiscCallback {
 public:
  explicit PutBlockHandler(const std::vector<uint8_t>& block) { Check(StartBlocks(block.data(), &req, &cnf)); }
  fileops::OrvFileSystemPutReq* req = nullptr;
  fileops::OrvFileSystemPutCnf* cnf = nullptr;
};

// A get from one system: its response goes into the confirmation on delivery.
void ScanGet(const std::string& answer, const Setup& s) {
  const std::vector<uint8_t> block = protocol::FileGetRequest({}, "C:\\X", "\\\\FS1\\OUT").Finish();
  fileops::OrvFileSystemGetReq req(block.data(), command::OrvCmd::kWrapRequest, 1, 1);
  fileops::OrvFileSystemGetCnf cnf(block.data(), command::OrvCmd::kStartConfirm, 1, 0);
  fileops::OrvFileGetTran tran(s.targets, s.config, &req, &cnf);
  fileops::AnswerFile file(answer);
  tran.ReconScanAnswerFile(file, 0);
  CheckingServices services(s.config, protocol::ORV_FILE_GET);
  tran.ReconConfirmationCallBack(&services);
  Check(services.delivered == 1);
}

// A put of three blocks: one return-code block each, one confirmation each.
void ScanPut(const std::string& answer, const Setup& s) {
  CheckingServices services(s.config, protocol::ORV_FILE_PUT);
  {
    fileops::OrvFilePutTran tran(fileops::kTranFilePut, 0, s.targets, s.config, &services);
    std::vector<std::vector<uint8_t>> blocks;
    for (const char* name : {"A", "..", "\\\\X\\C.BIN"}) {
      blocks.push_back(protocol::FilePutRequest({0, {}, name, "C:\\T", 0, "", {}}).Finish());
      auto handler = std::make_unique<PutBlockHandler>(blocks.back());
      fileops::OrvFileSystemPutReq* req = handler->req;
      fileops::OrvFileSystemPutCnf* cnf = handler->cnf;
      tran.AddPutBlock(std::move(handler), *req, cnf);
    }
    fileops::AnswerFile file(answer);
    tran.ReconScanAnswerFile(file, 0);
    tran.ReconConfirmationCallBack(&services);
  }
  Check(services.delivered == 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup* s = new Setup();
  const std::string answer(reinterpret_cast<const char*>(data), size);

  // The reader always ends: every read takes at least one byte or reports the end.
  fileops::AnswerFile file(answer);
  uint32_t code = 0;
  size_t blocks = 0;
  while (!file.GetNextReturnCode(&code)) Check(++blocks <= size);

  using fileops::OrvExecCnf;
  using fileops::OrvExecReq;
  using fileops::OrvSystemPathReq;
  Scan<OrvSystemPathReq, fileops::OrvResultCnf>(
      answer, protocol::DirectoryDeleteRequest(26, "C:\\X"), protocol::ORV_FILE_SUBSYSTEM,
      protocol::ORV_DIRECTORY_DELETE, [](OrvSystemPathReq* r, fileops::OrvResultCnf* c) {
        return std::make_unique<fileops::OrvPathResultTran>(fileops::kTranDirectoryDelete, s->targets, s->config, r,
                                                            c);
      });
  Scan<OrvSystemPathReq, fileops::OrvFileSystemQueryCnf>(
      answer, protocol::FileQueryRequest(26, "C:\\X"), protocol::ORV_FILE_SUBSYSTEM, protocol::ORV_FILE_QUERY,
      [](OrvSystemPathReq* r, fileops::OrvFileSystemQueryCnf* c) {
        return std::make_unique<fileops::OrvFileQueryTran>(s->targets, s->config, r, c);
      });
  Scan<OrvSystemPathReq, fileops::OrvGetFileSystemInfoCnf>(
      answer, protocol::FileGetSystemInfoRequest(26), protocol::ORV_FILE_SUBSYSTEM,
      protocol::ORV_FILE_GET_SYSTEM_INFO, [](OrvSystemPathReq*, fileops::OrvGetFileSystemInfoCnf* c) {
        return std::make_unique<fileops::OrvFileGetSystemInfoTran>(s->targets, s->config, c);
      });
  Scan<fileops::OrvFileSystemGetSingleReq, fileops::OrvFileSystemGetSingleCnf>(
      answer, protocol::FileGetSingleRequest(26, "C:\\X", "\\\\FS1\\X"), protocol::ORV_FILE_SUBSYSTEM,
      protocol::ORV_FILE_GET_SINGLE,
      [](fileops::OrvFileSystemGetSingleReq* r, fileops::OrvFileSystemGetSingleCnf* c) {
        return std::make_unique<fileops::OrvFileGetSingleTran>(s->targets, s->config, r, c);
      });
  ScanGet(answer, *s);
  ScanPut(answer, *s);
  Scan<OrvExecReq, OrvExecCnf>(answer, protocol::ExecRequest(protocol::ORV_EXEC_REMOTE, {}),
                               protocol::ORV_EXECUTE_SUBSYSTEM, protocol::ORV_EXEC_REMOTE,
                               [](OrvExecReq* r, OrvExecCnf* c) {
                                 return std::make_unique<fileops::OrvExecRemoteTran>(s->targets, s->config, r, c);
                               });
  return 0;
}
