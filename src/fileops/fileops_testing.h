// Test helpers of the file-operations subsystem: a prefix with two file servers
// (FS1, the primary, and FS2, both with share SYS), the provider's configuration
// pointing at \\FS1\SYS\FILEOPS\, target nodes, a TranServices that records
// what a transaction asks of its engine (and can play the agents), and readers
// of the confirmations a transaction delivers.
#ifndef ORV_FILEOPS_FILEOPS_TESTING_H_
#define ORV_FILEOPS_FILEOPS_TESTING_H_

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command/provider_config.h"
#include "discovery/target_collector.h"
#include "discovery/topo_node.h"
#include "fileops/tran_services.h"
#include "platform/env_fake.h"
#include "platform/paths.h"
#include "platform/testdata/scoped_prefix.h"
#include "protocol/le.h"

namespace orv::fileops::testing {

// The provider's file-operations directory on the primary server.
inline constexpr const char* kFileOpsDir = "\\\\FS1\\SYS\\FILEOPS\\";

// Records the engine side of a transaction. Each start of an agent is recorded
// and handed to `onStart` (the test's agent); each wait moves the fake clock on
// by its seconds.
class RecordingServices : public TranServices {
 public:
  RecordingServices(const command::ProviderConfig& config, platform::FakeEnv* env) : config_(config), env_(env) {}
  ~RecordingServices() override {
    for (void* b : delivered) std::free(b);
  }

  const command::ProviderConfig& config() const override { return config_; }
  bool StartAgent(const discovery::topoNode& node, const std::string& cmdLine) override {
    starts.push_back(cmdLine);
    return onStart ? onStart(node, cmdLine) : true;
  }
  void Deliver(uint32_t callbackRef, void* block) override { delivered.push_back(block); }
  // Frees the blocks delivered so far and forgets them.
  void ClearDelivered() {
    for (void* b : delivered) std::free(b);
    delivered.clear();
  }
  bool stopRequested() const override { return stop; }
  void WaitSeconds(uint32_t seconds) override {
    waits.push_back(seconds);
    if (env_) env_->AdvanceTime(std::chrono::seconds(seconds));
    if (onWait) onWait();
  }

  std::function<bool(const discovery::topoNode&, const std::string&)> onStart;
  std::function<void()> onWait;
  std::vector<std::string> starts;
  std::vector<uint32_t> waits;
  std::vector<void*> delivered;
  bool stop = false;

 private:
  const command::ProviderConfig& config_;
  platform::FakeEnv* env_;
};

// A prefix with \\FS1\SYS\FILEOPS\BIN\ holding the agent program REDID.EXE, and
// \\FS2\SYS; the configuration's file-operations values point at FS1.
class FileServers {
 public:
  FileServers() : config_("C:\\Orv2Ld\\") {
    Host("\\\\FS1\\SYS\\FILEOPS\\BIN\\", true);
    Host("\\\\FS1\\SYS\\FILEOPS\\TRAN\\", true);
    Host("\\\\FS2\\SYS\\", true);
    Write("\\\\FS1\\SYS\\FILEOPS\\BIN\\REDID.EXE", "agent program");
    config_.binDirectory = std::string(kFileOpsDir) + "BIN\\";
    config_.tranDirectory = std::string(kFileOpsDir) + "TRAN\\";
    config_.timeout = 3600;
    config_.loopDelay = 1;
    config_.idleTime = 900;
    config_.idleTimeW16 = 900;
    config_.pollTime = 3;
    config_.pollTimeW16 = 10;
  }

  command::ProviderConfig& config() { return config_; }
  const std::string& dir() const { return prefix_.dir(); }

  // The host path of a Windows path; makes it as a folder when asked.
  std::string Host(const std::string& windowsPath, bool makeFolder = false) const {
    const std::string host = platform::ToHostPath(windowsPath);
    if (makeFolder) std::filesystem::create_directories(host);
    return host;
  }
  void Write(const std::string& windowsPath, const std::string& bytes) const {
    const std::string host = Host(windowsPath);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Read(const std::string& windowsPath) const {
    std::ifstream in(Host(windowsPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& windowsPath) const { return std::filesystem::exists(Host(windowsPath)); }

 private:
  platform::testing::ScopedPrefix prefix_;
  command::ProviderConfig config_;
};

// Target nodes: a workstation with an ID, a server name and an osType.
class Nodes {
 public:
  discovery::topoNode* Add(uint32_t id, const std::string& server, uint32_t osType = discovery::kOsWinNt) {
    auto node = std::make_unique<discovery::topoNode>(discovery::kKindSystem, id, discovery::kTypeWorkstation, "PC-" + std::to_string(id),
                                                      "10.0.0." + std::to_string(id));
    node->setServerName(server);
    node->setOsType(osType);
    targets.Add(node.get());
    owned_.push_back(std::move(node));
    return owned_.back().get();
  }
  discovery::TargetArray targets;

 private:
  std::vector<std::unique_ptr<discovery::topoNode>> owned_;
};

// The subfunction block of a delivered confirmation.
inline protocol::ByteView Subfunction(const void* block) {
  const protocol::ByteView head(block, 44);
  const uint32_t overall = protocol::Field<uint32_t>{0}.GetOr(head);
  const uint32_t headerLen = protocol::Field<uint32_t>{8}.GetOr(head);
  return protocol::ByteView(static_cast<const uint8_t*>(block) + headerLen, overall - headerLen);
}
inline uint32_t HeaderReturnCode(const void* block) {
  return protocol::Field<uint32_t>{32}.GetOr(protocol::ByteView(block, 44));
}

}  // namespace orv::fileops::testing

#endif  // ORV_FILEOPS_FILEOPS_TESTING_H_
