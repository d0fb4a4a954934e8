// The arguments of orvbroker's file and execute commands.
//
// The file commands name one system and, but for fs-info, one path on it:
//
//   fs-info --system 2
//   query --system 0x2 "C:\TOOLS\*.*"          (a pattern as the agent's query takes it)
//   mkdir --system 2 C:\NEW     rmdir --system 2 C:\NEW     rm --system 2 C:\OLD.TXT
//
// exec names its targets as inv-read does (target_args.h), then the program
// and its arguments; its own options and the global ones come before PROGRAM,
// everything after it is the program's:
//
//   exec --group 1 --scope members --cwd C:\TEMP C:\TOOLS\SCAN.EXE /all -v
//     → targets {scope 1, groups {1}}, WorkingDirectory "C:\TEMP",
//       FullyQualifiedPath "C:\TOOLS\SCAN.EXE", CommandLine "/all -v"
//
// The agent splits the command line at blanks and knows no quoting, so an
// argument that is empty or holds a blank (or a line end, which the command file
// turns into one) could not reach the program as it was given: it is refused.
// Without --cwd the program runs in its own folder ("C:\TOOLS"; "C:\" for
// "C:\SCAN.EXE"); a program named without a folder runs where the agent runs
// (an empty WorkingDirectory).
#ifndef ORV_BROKER_TOOL_FILE_ARGS_H_
#define ORV_BROKER_TOOL_FILE_ARGS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "broker/tool/context.h"
#include "protocol/target.h"

namespace orv::broker::tool {

// The options of the file commands' table rows (commands.h).
#define ORV_FILE_OPTIONS "--system="

struct FileArgs {
  uint32_t systemID = 0;
  std::string path;  // "" for fs-info
};

// The system of --system and, when `withPath`, the one argument PATH; false (with
// `error`) when --system is missing or does not parse, or the arguments are not
// exactly what the command takes.
bool ParseFileArgs(const CommandOptions& options, const std::vector<std::string>& args, bool withPath,
                   FileArgs* out, std::string* error);

struct ExecArgs {
  protocol::TargetDescriptor targets;
  std::string workingDirectory;
  std::string program;      // FullyQualifiedPath
  std::string commandLine;  // the arguments after PROGRAM, separated by one blank
};

// The targets (ParseTargets), --cwd, PROGRAM and its arguments; false (with
// `error`) for targets that do not parse, no PROGRAM, an empty --cwd or PROGRAM,
// or an argument the agent would not pass on as given.
bool ParseExecArgs(const CommandOptions& options, const std::vector<std::string>& args, ExecArgs* out,
                   std::string* error);

// The folder a program lies in, as its working directory: "C:\TOOLS" for
// "C:\TOOLS\SCAN.EXE", "C:\" for "C:\SCAN.EXE", "\\FS1\APPS" for
// "\\FS1\APPS\X.EXE", "" for "SCAN.EXE". Either slash separates.
std::string ProgramFolder(const std::string& program);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_FILE_ARGS_H_
