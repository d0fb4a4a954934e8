// The orvbroker command line: global options, then a sub-command and its
// arguments (options may also follow the sub-command; "--" ends them). A
// sub-command's own options (groups --parent 5) follow its name.
//
//   orvbroker [--provider PATH] [--prefix DIR] [--json] [--timeout MS] COMMAND [ARGS...]
//   orvbroker --help | help [COMMAND] | COMMAND --help
#ifndef ORV_BROKER_TOOL_CLI_H_
#define ORV_BROKER_TOOL_CLI_H_

#include <cstdio>
#include <string>
#include <vector>

#include "broker/tool/context.h"

namespace orv::broker::tool {

struct CommandLine {
  GlobalOptions options;
  std::string command;            // empty when none was given
  std::vector<std::string> args;  // the sub-command's arguments
  CommandOptions commandOptions;  // the sub-command's own options (after its name)
};

// Parses `args` (without the program name). On a usage error answers false with
// the reason in `error`.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);

// Runs orvbroker and answers its exit status (context.h).
int Main(const std::vector<std::string>& args, FILE* out, FILE* err);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_CLI_H_
