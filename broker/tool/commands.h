// The sub-commands of orvbroker, in one table. A sub-command is a name, the
// arguments it takes, a one-line summary for the list, a help text, and the
// function that runs it. Each area of the provider keeps its handlers in a file
// of its own (frame_commands.cc: info, languages, set-language, raw;
// disc_commands.cc: the discovery commands; inv_commands.cc: the inventory
// commands; file_commands.cc: the file and execute commands; transfer_commands.cc:
// put, get and get-single; alert_commands.cc: alerts, subscribe and listen;
// serve_commands.cc: serve) and
// adds its rows
// to the table in commands.cc.
#ifndef ORV_BROKER_TOOL_COMMANDS_H_
#define ORV_BROKER_TOOL_COMMANDS_H_

#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "broker/tool/context.h"

namespace orv::broker::tool {

struct Command {
  const char* name;
  const char* usage;    // the arguments after the name ("TEXT"); "" for none
  const char* summary;  // one line
  const char* help;     // the full text for `help NAME`; lines end in "\n"
  int (*run)(Context& ctx, const std::vector<std::string>& args);
  // The command's own options, blank-separated: "--name=" takes a value once,
  // "--name=*" takes a value and may be given again, "--name" is a switch
  // ("--parent= --details= --dot"); "" for none. The command line hands them over
  // in Context::commandOptions().
  const char* options;
  // The command's first argument ends the options: what follows goes to the
  // command as written, dashes and all (exec's program arguments).
  bool argumentsEndOptions = false;
};

// True when `command` takes the option `name` ("--parent"); *takesValue says whether
// it needs a value, *repeats whether it may be given more than once.
bool AcceptsOption(const Command& command, std::string_view name, bool* takesValue, bool* repeats = nullptr);

// Every sub-command, in the order the help lists them.
const std::vector<Command>& Commands();
// The sub-command named `name`, or null.
const Command* FindCommand(std::string_view name);

// The general help, and the help of one command.
std::string GeneralHelp();
std::string CommandHelp(const Command& command);
// Reports a usage error with the command's usage line; answers kExitUsage.
int UsageError(const Context& ctx, const Command& command, const std::string& message);

// Handlers of the frame's commands (frame_commands.cc).
int RunInfo(Context& ctx, const std::vector<std::string>& args);
int RunLanguages(Context& ctx, const std::vector<std::string>& args);
int RunSetLanguage(Context& ctx, const std::vector<std::string>& args);
int RunRaw(Context& ctx, const std::vector<std::string>& args);

// The serve command (serve_commands.cc). Serve answers the requests read from
// `in` on `answers` (broker/serve_line.h) until `quit` or the end of `in`, then
// unloads the provider.
int RunServe(Context& ctx, const std::vector<std::string>& args);
int Serve(Context& ctx, std::istream& in, FILE* answers);

// Handlers of the discovery commands (disc_commands.cc).
int RunFeatures(Context& ctx, const std::vector<std::string>& args);
int RunGroups(Context& ctx, const std::vector<std::string>& args);
int RunSystems(Context& ctx, const std::vector<std::string>& args);
int RunGroupDetails(Context& ctx, const std::vector<std::string>& args);
int RunSystemDetails(Context& ctx, const std::vector<std::string>& args);
int RunDescribe(Context& ctx, const std::vector<std::string>& args);
int RunTree(Context& ctx, const std::vector<std::string>& args);

// Handlers of the inventory commands (inv_commands.cc).
int RunInvFeatures(Context& ctx, const std::vector<std::string>& args);
int RunInvAttributes(Context& ctx, const std::vector<std::string>& args);
int RunInvRead(Context& ctx, const std::vector<std::string>& args);

// Handlers of the file and execute commands (file_commands.cc).
int RunFsInfo(Context& ctx, const std::vector<std::string>& args);
int RunQuery(Context& ctx, const std::vector<std::string>& args);
int RunMkdir(Context& ctx, const std::vector<std::string>& args);
int RunRmdir(Context& ctx, const std::vector<std::string>& args);
int RunRm(Context& ctx, const std::vector<std::string>& args);
int RunExec(Context& ctx, const std::vector<std::string>& args);

// Handlers of the file transfer commands (transfer_commands.cc).
int RunPut(Context& ctx, const std::vector<std::string>& args);
int RunGet(Context& ctx, const std::vector<std::string>& args);
int RunGetSingle(Context& ctx, const std::vector<std::string>& args);

// Handlers of the alert commands (alert_commands.cc).
int RunAlerts(Context& ctx, const std::vector<std::string>& args);
int RunSubscribe(Context& ctx, const std::vector<std::string>& args);
int RunListen(Context& ctx, const std::vector<std::string>& args);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_COMMANDS_H_
