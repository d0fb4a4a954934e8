/*
 * Turns a command's options and arguments into FileArgs or ExecArgs. Both parsers clear their
 * result first, check step by step and stop at the first problem with a message in `error`; the
 * result may then be partly filled. ParseExecArgs also joins the program's arguments into one
 * string, once ArgumentProblem has passed them, and falls back on ProgramFolder for the working
 * directory.
 */
#include "broker/tool/file_args.h"

#include "broker/tool/disc_args.h"
#include "broker/tool/target_args.h"

namespace orv::broker::tool {
namespace {

// Why the agent would not hand `arg` to the program as given; "" when it would.
std::string ArgumentProblem(const std::string& arg) {
  if (arg.empty()) return "an empty argument";
  if (arg.find(' ') != std::string::npos) return "an argument with a blank";
  if (arg.find_first_of("\r\n") != std::string::npos) return "an argument with a line end";
  // Only the first character matters here: "\tx" is refused, while "a\tb" passes.
  if (arg.find_first_of("\t\v\f") == 0) return "an argument that begins with white space";
  return "";
}

}  // namespace

bool ParseFileArgs(const CommandOptions& options, const std::vector<std::string>& args, bool withPath,
                   FileArgs* out, std::string* error) {
  *out = FileArgs{};
  auto system = options.find("--system");
  if (system == options.end()) {
    *error = "name the system with --system ID";
    return false;
  }
  if (!ParseId(system->second, "--system", &out->systemID, error)) return false;
  if (!withPath) {
    if (args.empty()) return true;
    *error = "no arguments are taken, only --system ID";
    return false;
  }
  if (args.size() != 1) {
    *error = args.empty() ? std::string("name the PATH on the system")
                          : "one PATH is taken, " + std::to_string(args.size()) + " given";
    return false;
  }
  if (args[0].empty()) {
    *error = "the PATH is empty";
    return false;
  }
  out->path = args[0];
  return true;
}

bool ParseExecArgs(const CommandOptions& options, const std::vector<std::string>& args, ExecArgs* out,
                   std::string* error) {
  *out = ExecArgs{};
  if (!ParseTargets(options, &out->targets, error)) return false;
  if (args.empty() || args[0].empty()) {
    *error = args.empty() ? "name the PROGRAM to run (e.g. C:\\TOOLS\\SCAN.EXE)" : "the PROGRAM is empty";
    return false;
  }
  out->program = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    if (std::string problem = ArgumentProblem(args[i]); !problem.empty()) {
      *error = problem + " ('" + args[i] + "') cannot reach the program: the agent splits the command line at " +
               "blanks and knows no quoting";
      return false;
    }
    // The blank goes between arguments, not before the first: "/all" and "-v" give "/all -v".
    if (i > 1) out->commandLine += ' ';
    out->commandLine += args[i];
  }
  if (auto cwd = options.find("--cwd"); cwd != options.end()) {
    // Given but empty is an error; leaving --cwd out is what selects the program's own folder.
    if (cwd->second.empty()) {
      *error = "--cwd needs a folder on the target systems";
      return false;
    }
    out->workingDirectory = cwd->second;
  } else {
    out->workingDirectory = ProgramFolder(out->program);
  }
  return true;
}

std::string ProgramFolder(const std::string& program) {
  const size_t slash = program.find_last_of("\\/");
  if (slash == std::string::npos) return "";
  // For "C:\SCAN.EXE" slash is 2 and folder is "C:", so the first 3 characters come back, "C:\".
  // Without its separator "C:" would mean the current folder of that drive.
  const std::string folder = program.substr(0, slash);
  // A drive's root keeps its separator ("C:\"), as does the root of the current drive ("\").
  if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) return program.substr(0, slash + 1);
  return folder;
}

}  // namespace orv::broker::tool
