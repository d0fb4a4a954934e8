/*
 * Turns a command's options and UIDs into the subscriptions to send. ParseSubscriptions fills a
 * single Subscription from the options, settling first the code, then the flags, then the
 * architecture, and copies it for each UID, so the options hold for all of them. Every failure
 * returns before anything is pushed, which leaves the output list empty.
 */
#include "broker/tool/alert_args.h"

#include "broker/tool/disc_args.h"

namespace orv::broker::tool {
namespace {

constexpr uint32_t kAndNonPredicated = 0x80000000u;

const struct {
  const char* name;
  uint32_t code;
} kCodes[] = {
    {"subscribe", 0}, {"all", 1}, {"cancel", 2}, {"cancel-all", 4}, {"architecture", 5}, {"cancel-architecture", 6},
};

const std::string* Find(const CommandOptions& options, const char* name) {
  auto it = options.find(name);
  return it == options.end() ? nullptr : &it->second;
}

}  // namespace

bool ParseSubscriptionCode(const std::string& text, uint32_t* code) {
  for (const auto& c : kCodes) {
    if (text == c.name) {
      *code = c.code;
      return true;
    }
  }
  // ParseId's message is dropped because the caller writes its own, which lists the names too.
  std::string ignored;
  return ParseId(text, "code", code, &ignored);
}

bool ParseSubscriptions(const CommandOptions& options, const std::vector<std::string>& uids,
                        std::vector<Subscription>* out, std::string* error) {
  out->clear();
  const bool cancel = Find(options, "--cancel") != nullptr;
  const bool raw = Find(options, "--raw") != nullptr;
  Subscription s;
  if (const std::string* code = Find(options, "--code")) {
    if (cancel) {
      *error = "--cancel and --code do not go together (--code names a cancel too)";
      return false;
    }
    if (!ParseSubscriptionCode(*code, &s.code)) {
      *error = "--code: '" + *code + "' is no code (subscribe, all, cancel, cancel-all, architecture, " +
               "cancel-architecture or a number)";
      return false;
    }
  } else if (uids.empty()) {
    // Without a UID the default covers non-predicated types as well, so --cancel alone gives
    // 0x80000004. An explicit --code gets bit 31 only from --non-predicated or its own number:
    // --code all stays 1.
    s.code = (cancel ? 4u : 1u) | kAndNonPredicated;
  } else {
    s.code = cancel ? 2u : 0u;
  }
  if (Find(options, "--non-predicated")) s.code |= kAndNonPredicated;
  if (const std::string* flags = Find(options, "--flags")) {
    if (raw) {
      *error = "--raw and --flags do not go together";
      return false;
    }
    if (!ParseId(*flags, "--flags", &s.alertFlags, error)) return false;
  } else if (raw) {
    s.alertFlags = 0;
  }
  if (const std::string* arch = Find(options, "--arch")) s.architecture = *arch;
  if (uids.empty()) {
    out->push_back(s);
    return true;
  }
  for (const std::string& uid : uids) {
    s.uid = uid;
    out->push_back(s);
  }
  return true;
}

}  // namespace orv::broker::tool
