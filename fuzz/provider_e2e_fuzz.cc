// The provider as a broker meets it: the built library loaded into a prefix
// made from the example landscape (console, inventory and registry of a whole
// site), each input sent through orv_Receive as a request of a command the
// provider serves, and its confirmation awaited through the callback. This
// reaches what the unit targets cannot: handlers against a real topology and
// inventory, the stores, the console stand-in, the callback contract.
//
// The input is the block; its header is made consistent and given one of the
// served commands but the file and execute ones (chosen by the input's command
// and subsystem bytes), since a
// command the provider does not serve gets no confirmation by design. A served
// command that is not confirmed within the time-out is a fault: the target
// stops with a report.
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "broker/provider_host.h"
#include "frame/command_table.h"
#include "fuzz/fuzz_support.h"
#include "protocol/block.h"
#include "protocol/ids.h"

namespace {

orv::broker::ProviderHost* g_host = nullptr;

// Runs scripts/landscape into the scratch folder and answers the provider's path.
std::string MakeLandscape() {
  const std::string prefix = orv::fuzz::ScratchDir() + "/prefix";
  const std::string command = "ORV_BUILD_DIR='" + orv::fuzz::BuildDir() + "' '" + orv::fuzz::SourceDir() +
                              "/scripts/landscape' '" + prefix + "' 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "";
  std::string out, last;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    out += line;
    last = line;
  }
  if (::pclose(p) != 0) {
    std::fprintf(stderr, "scripts/landscape failed:\n%s", out.c_str());
    return "";
  }
  while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
  ::setenv("ORV_PREFIX", prefix.c_str(), 1);
  return last;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string provider = MakeLandscape();
  g_host = new orv::broker::ProviderHost();  // unloaded when the process ends
  const orv::Status s = provider.empty() ? orv::Status::NotFound("no landscape") : g_host->Load(provider);
  if (!s.ok()) {
    std::fprintf(stderr, "cannot load the provider: %s\n", s.ToString().c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  // File and execute commands are left out: each goes through agents on the
  // managed systems (a loop pass of a second or more, and changes to the
  // systems' files); their handlers and bodies are fuzzed by request_path, the
  // answers they read by answer_file. So the table is the one the corpus was
  // made with.
  static const std::vector<orv::command::CommandEntry> table = [] {
    std::vector<orv::command::CommandEntry> t;
    for (const auto& e : frame::CommandTable())
      if (e.subsystemId != protocol::ORV_FILE_SUBSYSTEM && e.subsystemId != protocol::ORV_EXECUTE_SUBSYSTEM)
        t.push_back(e);
    return t;
  }();
  std::vector<uint8_t> block(data, data + size);
  if (block.size() < protocol::kHeaderSize) block.resize(protocol::kHeaderSize, 0);
  protocol::Header h = protocol::ReadHeader(protocol::ByteView(block.data(), block.size())).value();
  const auto& served = table[(h.subsystemId ^ h.commandId) % table.size()];
  h.subsystemId = served.subsystemId;
  h.commandId = served.commandId;
  h.overallLen = static_cast<uint32_t>(block.size());
  if (h.headerLen < protocol::kHeaderSize || h.headerLen > h.overallLen) h.headerLen = protocol::kHeaderSize;
  protocol::WriteHeader(protocol::MutableByteView(block.data(), block.size()), h);

  broker::SendOptions options;
  options.timeout = std::chrono::seconds(20);
  broker::Exchange x;
  const Status s = g_host->Send(block, options, &x);
  if (!s.ok()) {
    std::fprintf(stderr, "%s: no confirmation: %s\n", served.handlerName, s.ToString().c_str());
    std::abort();
  }
  return 0;
}
