// An agent's answer file, read into the confirmation of every kind that reads
// one: directory delete, query, file-system information, remote execution.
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
  Scan<OrvExecReq, OrvExecCnf>(answer, protocol::ExecRequest(protocol::ORV_EXEC_REMOTE, {}),
                               protocol::ORV_EXECUTE_SUBSYSTEM, protocol::ORV_EXEC_REMOTE,
                               [](OrvExecReq* r, OrvExecCnf* c) {
                                 return std::make_unique<fileops::OrvExecRemoteTran>(s->targets, s->config, r, c);
                               });
  return 0;
}
