#include "broker/tool/context.h"

#include "broker/hex.h"
#include "broker/tool/render.h"
#include "protocol/block.h"
#include "protocol/bodies.h"

namespace orv::broker::tool {

bool Context::LoadProvider() {
  if (host_.loaded()) return true;
  Status s = host_.Load(options_.provider);
  if (!s.ok()) {
    Complain("cannot load the provider " + options_.provider + ": " + s.ToString());
    Complain("(a prefix made by scripts/landscape holds one; name it with --prefix or ORV_PREFIX, "
             "or name the library with --provider)");
    return false;
  }
  return true;
}

int Context::SendAndShow(const std::vector<uint8_t>& request, bool withHeader) {
  Exchange x;
  const int code = Transfer(request, &x);
  if (code != kExitOk) return code;
  const protocol::ByteView cnf(x.confirmation.data(), x.confirmation.size());
  if (options_.json) {
    nlohmann::json j = BlockJson(cnf, protocol::BodyForm::kConfirm);
    if (withHeader) j["sent"] = FormatHex(protocol::ByteView(x.request.data(), x.request.size()));
    Print(DumpJson(j) + "\n");
  } else {
    Print(BlockText(cnf, protocol::BodyForm::kConfirm, withHeader));
  }
  return protocol::hdr::kReturnCode.GetOr(cnf) == 0 ? kExitOk : kExitReturnCode;
}

int Context::Send(const std::vector<uint8_t>& request, std::vector<uint8_t>* confirmation) {
  Exchange x;
  const int code = Transfer(request, &x);
  if (code == kExitOk) *confirmation = std::move(x.confirmation);
  return code;
}

int Context::Transfer(const std::vector<uint8_t>& request, Exchange* x) {
  if (!LoadProvider()) return kExitTransport;
  SendOptions send;
  send.timeout = options_.timeout;
  Status s = host_.Send(request, send, x);
  if (!s.ok()) {
    Complain(s.ToString());
    return s.code() == Status::kInvalidArgument ? kExitUsage : kExitTransport;
  }
  return kExitOk;
}

const std::string* Context::option(const std::string& name) const {
  auto it = commandOptions_.find(name);
  return it == commandOptions_.end() ? nullptr : &it->second;
}

void Context::Print(const std::string& text) const {
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

void Context::Complain(const std::string& message) const { std::fprintf(err_, "orvbroker: %s\n", message.c_str()); }

}  // namespace orv::broker::tool
