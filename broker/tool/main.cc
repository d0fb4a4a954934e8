// orvbroker: a broker on the command line (cli.h).
#include <cstdio>
#include <string>
#include <vector>

#include "broker/tool/cli.h"
#include "platform/process_environment.h"

int main(int argc, char** argv) {
  // Lines end in LF on every system: what reads orvbroker's text, JSON and hex
  // (scripts, other programs) gets the same bytes wherever it ran.
  orv::platform::UseBinaryStandardStreams();
  std::vector<std::string> args(argv + 1, argv + argc);
  return orv::broker::tool::Main(args, stdout, stderr);
}
