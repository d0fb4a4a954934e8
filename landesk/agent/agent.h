// Agent: the agent program's work loop on one managed system, for one stem.
//
//   ldagent IDLE POLL TRANPATH STEM
//
// The provider starts the agent (through the console's run application) with
// the TRAN directory of the system's file server and the system's stem, the 8
// hexadecimal digits every file of the system is named by:
//
//   STEM.RUN  run witness: the agent keeps it there while it runs, making it
//             again on every look when someone erased it
//   STEM.Q00  a command file the provider queued; the agent claims it by
//             renaming it to STEM.W00 (only one agent gets it), executes it
//             (section_executor.h), writes the answer as STEM.T00, puts that
//             in the place of STEM.A00 in one step and deletes STEM.W00. So an
//             answer exists under its A00 name whole or not at all
//   STEM.XIT  exit witness, left when the agent ends
//
// The agent looks for work every POLL seconds. When IDLE seconds pass without
// work, or the TRAN directory is gone, it deletes its run witness, leaves the
// exit witness (when the directory is still there) and ends.
//
// Time comes from Env::Current()->Now() and waiting from the hooks, so a test
// can run the loop on a fake clock.
#ifndef ORV_LANDESK_AGENT_AGENT_H_
#define ORV_LANDESK_AGENT_AGENT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "landesk/agent/section_executor.h"
#include "util/status.h"

namespace orv::agent {

struct AgentOptions {
  uint32_t idleSeconds = 0;
  uint32_t pollSeconds = 1;
  std::string tranPath;  // Windows path ending in "\"
  std::string stem;      // 8 upper-case hexadecimal digits
};

// Reads the words after the program's name: IDLE and POLL unsigned decimal
// numbers of at most 32 bits (a POLL of 0 is taken as 1), TRANPATH a Windows
// path (a missing final "\" is added), STEM 8 upper-case hexadecimal digits.
// InvalidArgument, saying what is wrong, for anything else.
Status ParseAgentArguments(const std::vector<std::string>& words, AgentOptions* out);

class Agent {
 public:
  enum class Look {
    kWorked,  // a command file was claimed (and answered, when it could be read)
    kNoWork,  // nothing queued
    kGone,    // the TRAN directory does not exist
  };

  // `report` receives one line for each thing that went wrong on the way (a
  // witness or an answer that could not be written); it may be empty.
  Agent(AgentOptions options, ExecutorHooks hooks = {}, std::function<void(const std::string&)> report = {});

  // Looks for work until the agent is idle or its directory is gone, then
  // finishes (Finish).
  void Run();
  // One look: the run witness, then the queued command file if there is one.
  Look LookForWork();
  // Deletes the run witness and, when the TRAN directory exists, leaves the
  // exit witness.
  void Finish();

  // TRANPATH + STEM + "." + extension.
  std::string FileName(const std::string& extension) const;

 private:
  void Report(const std::string& what, uint32_t win32) const;
  // Creates `path` as an empty file; false (reported) when it cannot.
  bool Touch(const std::string& path) const;
  void Answer(const std::string& claimed);

  AgentOptions options_;
  ExecutorHooks hooks_;
  std::function<void(const std::string&)> report_;
};

}  // namespace orv::agent

#endif  // ORV_LANDESK_AGENT_AGENT_H_
