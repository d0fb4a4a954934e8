// ldagent: the file-operations agent of a managed system (agent.h).
//
//   ldagent IDLE POLL TRANPATH STEM
//   e.g. \\FS2\SYS\FILEOPS\BIN\REDID.EXE 900 3 \\FS2\SYS\FILEOPS\TRAN\ 0000001A
//
// The landscape installs copies of this program under the names of the three
// agents ("FileOps Win32", "FileOps DOS", "FileOps OS2"). It runs in the
// prefix of its managed system (ORV_PREFIX). Exit status 0 when it ended as
// an idle agent does; 2 for a wrong command line.
#include <cstdio>
#include <string>
#include <vector>

#include "landesk/agent/agent.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  orv::agent::AgentOptions options;
  orv::Status s = orv::agent::ParseAgentArguments(words, &options);
  if (!s.ok()) {
    std::fprintf(stderr, "ldagent: %s\nusage: ldagent IDLE POLL TRANPATH STEM\n", s.message().c_str());
    return 2;
  }
  orv::agent::Agent agent(options, {}, [](const std::string& line) {
    std::fprintf(stderr, "ldagent: %s\n", line.c_str());
  });
  agent.Run();
  return 0;
}
