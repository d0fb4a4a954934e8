/*
 * Carries a command's request to the provider and turns the outcome into output and an exit code.
 * Send and SendAndShow both go through Transfer, which is Post followed by Await; the two halves
 * can also be called separately, with a PendingSend linking them. Failures are reported on err_
 * where they are found, so a caller only has to pass on a code other than kExitOk.
 */
#include "broker/tool/context.h"

#include <functional>

#include "broker/hex.h"
#include "broker/tool/progress_line.h"
#include "broker/tool/render.h"
#include "platform/terminal.h"
#include "protocol/block.h"
#include "protocol/bodies.h"

namespace orv::broker::tool {

// Progress is switched on only when err_ is a terminal, which keeps it out of redirected error
// output.
Context::Context(GlobalOptions options, FILE* out, FILE* err) : options_(std::move(options)), out_(out), err_(err) {
  if (platform::IsTerminal(err_)) SetProgress(true, kProgressInterval, platform::TerminalColumns(err_));
}

void Context::SetProgress(bool show, std::chrono::milliseconds interval, size_t columns) {
  showProgress_ = show;
  progressInterval_ = interval;
  progressColumns_ = columns;
}

// A timeout given by the user wins even for a long wait. Post and Await each work it out anew, so
// both need the same `wait`, or the message on giving up would name a different time than the one
// posted.
std::chrono::milliseconds Context::TimeoutFor(const LongWait* wait) const {
  if (options_.timeoutGiven || wait == nullptr) return options_.timeout;
  return kLongWaitTimeout;
}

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

// The confirmation is printed even when it carries a nonzero return code; only the exit code then
// differs.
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

// kExitOk means just that a confirmation arrived: its return code is not checked here. On failure
// *confirmation is left untouched.
int Context::Send(const std::vector<uint8_t>& request, std::vector<uint8_t>* confirmation, const LongWait* wait) {
  Exchange x;
  const int code = Transfer(request, &x, wait);
  if (code == kExitOk) *confirmation = std::move(x.confirmation);
  return code;
}

int Context::Transfer(const std::vector<uint8_t>& request, Exchange* x, const LongWait* wait) {
  PendingSend pending;
  if (int code = Post(request, wait, &pending); code != kExitOk) return code;
  return Await(&pending, wait, x);
}

int Context::Post(const std::vector<uint8_t>& request, const LongWait* wait, PendingSend* out) {
  if (!LoadProvider()) return kExitTransport;
  SendOptions send;
  send.timeout = TimeoutFor(wait);
  send.progressInterval = progressInterval_;
  Status s = host_.Post(protocol::ByteView(request.data(), request.size()), send, out);
  if (s.ok()) return kExitOk;
  Complain(s.ToString());
  return s.code() == Status::kInvalidArgument ? kExitUsage : kExitTransport;
}

int Context::Await(PendingSend* pending, const LongWait* wait, std::vector<uint8_t>* confirmation) {
  Exchange x;
  const int code = Await(pending, wait, &x);
  if (code == kExitOk) *confirmation = std::move(x.confirmation);
  return code;
}

int Context::Await(PendingSend* pending, const LongWait* wait, Exchange* x) {
  const std::chrono::milliseconds timeout = TimeoutFor(wait);
  ProgressLine progress(err_, progressColumns_);
  std::function<void(std::chrono::milliseconds)> onWaiting;
  // Without a LongWait or with progress off, onWaiting stays empty. It captures locals by
  // reference, so it must not be called after this function returns.
  if (wait != nullptr && showProgress_)
    onWaiting = [&](std::chrono::milliseconds waited) {
      progress.Show(WaitingText(wait->what, waited, timeout, progressColumns_));
    };
  Status s = host_.Await(pending, onWaiting, x);
  // Clearing comes before any Complain, so that the message does not land on the progress line.
  progress.Clear();
  if (!s.ok() && wait != nullptr && s.code() == Status::kTimedOut) {
    Complain("gave up waiting for " + wait->what + " after " + SecondsText(timeout) +
             (options_.timeoutGiven ? "" : " (--timeout MS waits longer)"));
    return kExitTransport;
  }
  if (!s.ok()) {
    Complain(s.ToString());
    return s.code() == Status::kInvalidArgument ? kExitUsage : kExitTransport;
  }
  return kExitOk;
}

// Null means the option was not given, which differs from an empty value. The pointer refers into
// commandOptions_.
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
