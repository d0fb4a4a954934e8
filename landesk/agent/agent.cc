/*
 * Checks the agent's four words and runs a polling loop that turns a queued command file into an
 * answer file. Run repeats LookForWork, which claims a file by renaming it and passes it to
 * Answer; Finish swaps the witnesses at the end. Apart from the time of the last work, what one
 * look leaves for the next lies in the files named by FileName. A failed file operation does not
 * end the loop: it is reported or passed over, and the next look starts afresh.
 */
#include "landesk/agent/agent.h"

#include <charconv>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#include "platform/env.h"
#include "platform/paths.h"
#include "platform/win_files.h"

namespace orv::agent {

namespace p = platform;

namespace {

// The whole text must be digits: "12x" stops at the x, so ptr is not end, and 4294967296 fails as
// out of range. On failure *out is left as it was.
bool ParseU32(const std::string& text, uint32_t* out) {
  const char* end = text.data() + text.size();
  uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return false;
  *out = value;
  return true;
}

bool IsStem(const std::string& s) {
  if (s.size() != 8) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

// Everything is gathered in a local value and moved out last, so a refused word leaves *out
// unchanged.
Status ParseAgentArguments(const std::vector<std::string>& words, AgentOptions* out) {
  if (words.size() != 4)
    return Status::InvalidArgument("expected 4 arguments (IDLE POLL TRANPATH STEM), got " +
                                   std::to_string(words.size()));
  AgentOptions o;
  if (!ParseU32(words[0], &o.idleSeconds))
    return Status::InvalidArgument("IDLE \"" + words[0] + "\" is not a number of seconds");
  if (!ParseU32(words[1], &o.pollSeconds))
    return Status::InvalidArgument("POLL \"" + words[1] + "\" is not a number of seconds");
  // With no pause between looks, Run would spin until the idle time was over.
  if (o.pollSeconds == 0) o.pollSeconds = 1;
  o.tranPath = words[2];
  if (!p::IsWindowsPath(o.tranPath))
    return Status::InvalidArgument("TRANPATH \"" + words[2] + "\" is not a Windows path");
  // FileName joins path and stem without a separator: "C:\TRAN" becomes "C:\TRAN\", giving names
  // such as C:\TRAN\0000002A.Q00.
  if (o.tranPath.back() != '\\' && o.tranPath.back() != '/') o.tranPath += '\\';
  if (!IsStem(words[3]))
    return Status::InvalidArgument("STEM \"" + words[3] + "\" is not 8 upper-case hexadecimal digits");
  o.stem = words[3];
  *out = std::move(o);
  return Status::Ok();
}

Agent::Agent(AgentOptions options, ExecutorHooks hooks, std::function<void(const std::string&)> report)
    : options_(std::move(options)), hooks_(std::move(hooks)), report_(std::move(report)) {
  // Tests the member, since the parameter has already been moved from.
  if (!hooks_.sleep) hooks_.sleep = [](std::chrono::seconds d) { std::this_thread::sleep_for(d); };
}

std::string Agent::FileName(const std::string& extension) const {
  return options_.tranPath + options_.stem + "." + extension;
}

void Agent::Report(const std::string& what, uint32_t win32) const {
  if (report_) report_(what + " (error " + std::to_string(win32) + ")");
}

bool Agent::Touch(const std::string& path) const {
  std::unique_ptr<p::WritableFile> file;
  const uint32_t rc = p::FsCreateForWrite(path, &file);
  if (rc != p::kErrorSuccess) {
    Report("cannot create " + path, rc);
    return false;
  }
  file->Close().IgnoreError();  // an empty file: nothing was written that could be lost
  return true;
}

void Agent::Run() {
  // An exit witness of an earlier run says nothing about this one.
  p::FsDeleteFile(FileName("XIT"));
  const auto idle = std::chrono::seconds(options_.idleSeconds);
  p::TimePoint lastWork = p::Env::Current()->Now();
  for (;;) {
    const Look look = LookForWork();
    if (look == Look::kGone) break;
    if (look == Look::kWorked) {
      // Taken after the answer is written, so a long command does not count as idle time.
      lastWork = p::Env::Current()->Now();
      continue;  // more may be queued
    }
    // Tested only after a look without work, so even IDLE 0 looks once. With IDLE 60 and POLL 25
    // an agent without work looks at about 0, 25, 50 and 75 seconds and ends at the last.
    if (p::Env::Current()->Now() - lastWork >= idle) break;
    hooks_.sleep(std::chrono::seconds(options_.pollSeconds));
  }
  Finish();
}

Agent::Look Agent::LookForWork() {
  if (!p::FsDirectoryExists(options_.tranPath)) return Look::kGone;
  const std::string run = FileName("RUN");
  // The result is not needed: queued work is done even when the witness cannot be made.
  if (!p::FsFileExists(run)) Touch(run);

  const std::string queued = FileName("Q00");
  if (!p::FsFileExists(queued)) return Look::kNoWork;
  const std::string claimed = FileName("W00");
  // The rename is the claim: of two agents only one moves the file.
  if (p::FsReplaceFile(queued, claimed) != p::kErrorSuccess) return Look::kNoWork;
  Answer(claimed);
  return Look::kWorked;
}

void Agent::Answer(const std::string& claimed) {
  std::string command;
  uint32_t rc = p::FsReadWholeFile(claimed, &command);
  if (rc != p::kErrorSuccess) {
    Report("cannot read " + claimed, rc);
    // Without its text the command gets no answer, and it is not tried again.
    p::FsDeleteFile(claimed);
    return;
  }
  const std::string answer = ExecuteCommandFile(command, hooks_);

  const std::string temporary = FileName("T00");
  std::unique_ptr<p::WritableFile> file;
  rc = p::FsCreateForWrite(temporary, &file);
  if (rc != p::kErrorSuccess) {
    Report("cannot create " + temporary, rc);
  } else {
    Status s = file->Append(answer);
    // A write error may show only at the close, so the answer gets its final name only after both
    // succeed.
    if (s.ok()) s = file->Close();
    if (!s.ok()) {
      if (report_) report_("cannot write " + temporary + ": " + s.ToString());
      p::FsDeleteFile(temporary);
    } else if ((rc = p::FsReplaceFile(temporary, FileName("A00"))) != p::kErrorSuccess) {
      Report("cannot put " + temporary + " in the place of " + FileName("A00"), rc);
      p::FsDeleteFile(temporary);
    }
  }
  p::FsDeleteFile(claimed);
}

void Agent::Finish() {
  p::FsDeleteFile(FileName("RUN"));
  if (p::FsDirectoryExists(options_.tranPath)) Touch(FileName("XIT"));
}

}  // namespace orv::agent
