// What every orvbroker sub-command works with: the global options, the provider
// (loaded on first use, so that help and usage errors never load it), and the
// two output streams. Also the exit codes all sub-commands answer.
#ifndef ORV_BROKER_TOOL_CONTEXT_H_
#define ORV_BROKER_TOOL_CONTEXT_H_

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "broker/provider_host.h"

namespace orv::broker::tool {

enum ExitCode : int {
  kExitOk = 0,
  kExitReturnCode = 1,  // the provider answered with a non-zero returnCode
  kExitUsage = 2,       // the command line (or a block given on it) is wrong
  kExitTransport = 3,   // the provider could not be loaded, refused the block or did not answer
};

// The provider a broker finds in a prefix made by scripts/landscape.
inline constexpr const char* kDefaultProvider = "C:\\Orv2Ld\\Orv2Ld.dll";
inline constexpr std::chrono::milliseconds kDefaultTimeout{10000};
// The wait of the file and execute commands unless --timeout is given: their
// confirmations come from the provider's transaction engine once an agent started
// on each target system has answered, which takes seconds to minutes.
inline constexpr std::chrono::milliseconds kLongWaitTimeout{600000};
// How often a long wait renews its progress line.
inline constexpr std::chrono::milliseconds kProgressInterval{1000};

struct GlobalOptions {
  std::string provider = kDefaultProvider;  // Windows or host path
  std::optional<std::string> prefix;        // --prefix: becomes ORV_PREFIX
  bool json = false;
  std::chrono::milliseconds timeout = kDefaultTimeout;
  bool timeoutGiven = false;  // --timeout was given: it holds for long waits too
  bool help = false;
};

// A send whose confirmation may take long (the file and execute commands). It
// waits kLongWaitTimeout unless --timeout is given, shows a progress line on a
// terminal (progress_line.h) and names what it waits for there and in the
// message of a time-out.
struct LongWait {
  std::string what;  // "3 systems to answer ORV_EXEC_REMOTE"
};

// A sub-command's own options (commands.h), by name with its dashes ("--parent"):
// the value given, "" for a switch. An option that may repeat ("--attr") has one
// entry per time it was given, in the order given.
using CommandOptions = std::multimap<std::string, std::string>;

class Context {
 public:
  // A progress line is shown when `err` is a terminal.
  Context(GlobalOptions options, FILE* out, FILE* err);

  const GlobalOptions& options() const { return options_; }
  FILE* out() const { return out_; }
  FILE* err() const { return err_; }
  const CommandOptions& commandOptions() const { return commandOptions_; }
  void SetCommandOptions(CommandOptions options) { commandOptions_ = std::move(options); }
  // The value of the command's option `name` ("--parent"), or null when it was not
  // given; "" for a switch.
  const std::string* option(const std::string& name) const;

  // Loads the provider unless loaded; false (with the reason on err) when that fails.
  bool LoadProvider();
  ProviderHost& host() { return host_; }

  // Sends `request`, prints its confirmation (text or JSON, the header fields too
  // when `withHeader`) and answers the exit code: 0, 1 for a non-zero returnCode,
  // 2 for a request the host will not send, 3 when loading or sending fails.
  int SendAndShow(const std::vector<uint8_t>& request, bool withHeader);
  // Sends `request` and leaves its confirmation in `confirmation`, for commands that
  // show it their own way. Answers 0, or (having said why on err) 2 for a request
  // the host will not send and 3 when loading or sending fails or, for a long wait
  // (`wait` not null), when no confirmation comes in time.
  int Send(const std::vector<uint8_t>& request, std::vector<uint8_t>* confirmation, const LongWait* wait = nullptr);

  // Send in two steps, for requests whose confirmations come only after further
  // requests were sent (a put sequence). Post hands `request` to the provider and
  // answers at once: 0, or 2 or 3 as Send. Await waits for the confirmation of
  // `pending` until the time-out for `wait` has passed since its Post, showing the
  // progress line with `wait`'s text (which may differ from one await to the
  // next); it answers as Send. Blocks posted one after the other reach the
  // provider in that order.
  int Post(const std::vector<uint8_t>& request, const LongWait* wait, PendingSend* out);
  int Await(PendingSend* pending, const LongWait* wait, std::vector<uint8_t>* confirmation);

  // How long a send waits: --timeout when given; otherwise kDefaultTimeout, or
  // kLongWaitTimeout for a long wait.
  std::chrono::milliseconds TimeoutFor(const LongWait* wait) const;
  // Whether long waits show their progress line on err, how often it is renewed
  // and how wide the terminal is (0: unknown). By default: shown when err is a
  // terminal, every kProgressInterval.
  void SetProgress(bool show, std::chrono::milliseconds interval = kProgressInterval, size_t columns = 0);
  bool showsProgress() const { return showProgress_; }

  void Print(const std::string& text) const;
  // "orvbroker: <message>" on err.
  void Complain(const std::string& message) const;

 private:
  // Loads the provider and sends `request`: 0, or (having said why on err) 2 or 3
  // as for Send.
  int Transfer(const std::vector<uint8_t>& request, Exchange* x, const LongWait* wait = nullptr);
  int Await(PendingSend* pending, const LongWait* wait, Exchange* x);

  GlobalOptions options_;
  FILE* out_;
  FILE* err_;
  bool showProgress_ = false;
  std::chrono::milliseconds progressInterval_ = kProgressInterval;
  size_t progressColumns_ = 0;
  CommandOptions commandOptions_;
  ProviderHost host_;
};

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_CONTEXT_H_
