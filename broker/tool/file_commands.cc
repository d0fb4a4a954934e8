// The file and execute sub-commands: fs-info, query, mkdir, rmdir, rm and exec.
// Their confirmations come from the provider's transaction engine once an agent
// started on each target system has answered, so each is sent as a long wait
// (context.h): ten minutes unless --timeout says otherwise, with a progress line
// on a terminal.
#include <string>

#include "broker/tool/answer.h"
#include "broker/tool/commands.h"
#include "broker/tool/file_answer.h"
#include "broker/tool/file_args.h"
#include "broker/tool/file_render.h"
#include "broker/tool/render.h"
#include "broker/tool/system_names.h"
#include "broker/tool/target_args.h"
#include "protocol/ids.h"
#include "protocol/requests.h"

namespace orv::broker::tool {
namespace {

// "system 0x00000002 to answer ORV_FILE_QUERY".
LongWait WaitFor(const std::string& targets, uint32_t subsystem, uint32_t command) {
  return LongWait{targets + " to answer " + protocol::CommandName(subsystem, command)};
}

int Exchange(Context& ctx, const protocol::BlockBuilder& request, const LongWait& wait, FileAnswer* answer) {
  return SendAndDecode(
      ctx, request.Finish(), [answer](protocol::ByteView cnf) { return DecodeFileAnswer(cnf, answer); }, &wait);
}

// Prints the answer and answers the exit status: that of the header's return
// code and, for a command with a result of the target's own (the query, mkdir,
// rmdir and rm of one system), of that result too.
int Show(Context& ctx, const FileAnswer& a, const SystemNames& names = {}) {
  const std::string output =
      ctx.options().json ? DumpJson(FileAnswerJson(a, names)) + "\n" : FileAnswerText(a, names);
  if (!HasResult(a) || a.result == 0) return ShowAnswer(ctx, a.header, output);
  ctx.Print(output);
  ctx.Complain(std::string(protocol::CommandName(a.header.subsystemId, a.header.commandId)) +
               ": the system answered with " + ReturnCodeText(a.result));
  return kExitReturnCode;
}

// fs-info, query, mkdir, rmdir, rm: one system, and a path but for fs-info.
int RunOnOneSystem(Context& ctx, const std::vector<std::string>& args, const char* name, uint32_t command) {
  const Command& c = *FindCommand(name);
  FileArgs file;
  std::string error;
  if (!ParseFileArgs(ctx.commandOptions(), args, command != protocol::ORV_FILE_GET_SYSTEM_INFO, &file, &error))
    return UsageError(ctx, c, error);
  const protocol::BlockBuilder request =
      command == protocol::ORV_FILE_GET_SYSTEM_INFO
          ? protocol::FileGetSystemInfoRequest(file.systemID)
          : protocol::FilePathRequest(command, file.systemID, file.path);
  FileAnswer a;
  const LongWait wait = WaitFor("system " + Hex32(file.systemID), protocol::ORV_FILE_SUBSYSTEM, command);
  if (int rc = Exchange(ctx, request, wait, &a); rc != kExitOk) return rc;
  return Show(ctx, a);
}

}  // namespace

int RunFsInfo(Context& ctx, const std::vector<std::string>& args) {
  return RunOnOneSystem(ctx, args, "fs-info", protocol::ORV_FILE_GET_SYSTEM_INFO);
}

int RunQuery(Context& ctx, const std::vector<std::string>& args) {
  return RunOnOneSystem(ctx, args, "query", protocol::ORV_FILE_QUERY);
}

int RunMkdir(Context& ctx, const std::vector<std::string>& args) {
  return RunOnOneSystem(ctx, args, "mkdir", protocol::ORV_DIRECTORY_ADD);
}

int RunRmdir(Context& ctx, const std::vector<std::string>& args) {
  return RunOnOneSystem(ctx, args, "rmdir", protocol::ORV_DIRECTORY_DELETE);
}

int RunRm(Context& ctx, const std::vector<std::string>& args) {
  return RunOnOneSystem(ctx, args, "rm", protocol::ORV_FILE_DELETE);
}

int RunExec(Context& ctx, const std::vector<std::string>& args) {
  ExecArgs exec;
  std::string error;
  if (!ParseExecArgs(ctx.commandOptions(), args, &exec, &error)) return UsageError(ctx, *FindCommand("exec"), error);
  protocol::ExecCommand command;
  command.targets = exec.targets;
  command.workingDirectory = exec.workingDirectory;
  command.path = exec.program;
  command.commandLine = exec.commandLine;
  FileAnswer a;
  const LongWait wait =
      WaitFor(TargetsText(exec.targets), protocol::ORV_EXECUTE_SUBSYSTEM, protocol::ORV_EXEC_REMOTE);
  if (int rc = Exchange(ctx, protocol::ExecRequest(protocol::ORV_EXEC_REMOTE, command), wait, &a); rc != kExitOk)
    return rc;
  std::vector<uint32_t> ids;
  for (const ExecResult& r : a.systems) ids.push_back(r.systemID);
  return Show(ctx, a, AskSystemNames(ctx, ids));
}

}  // namespace orv::broker::tool
