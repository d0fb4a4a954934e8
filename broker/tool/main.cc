// orvbroker: a broker on the command line (cli.h).
#include <cstdio>
#include <string>
#include <vector>

#include "broker/tool/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return orv::broker::tool::Main(args, stdout, stderr);
}
