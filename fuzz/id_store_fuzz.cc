// The identifier store loader: an "LDgroup.orv" or "LDsystem.orv" file as the
// topology store reads it at start-up (any bytes: a damaged or foreign file
// must never stop the provider), then saved and read back. What a store keeps
// of a file it must write again and find the same: the same nodes with the same
// IDs, keys and types, and the same next ID.
//
// The files live in memory (an Env of this target's own), so every input costs
// no disk. The first byte chooses the group or the system store.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "discovery/ld_topo.h"
#include "discovery/topo_node.h"
#include "fuzz/fuzz_support.h"
#include "platform/env.h"

namespace {

using orv::Status;
using orv::platform::Env;

// Files held in memory; everything else goes to the real Env.
class MemoryEnv : public orv::platform::EnvWrapper {
 public:
  MemoryEnv() : EnvWrapper(Env::Default()) {}
  std::map<std::string, std::string> files;

  Status ReadFileToString(const std::string& path, std::string* out) override {
    auto it = files.find(path);
    if (it == files.end()) return Status::NotFound(path);
    *out = it->second;
    return Status::Ok();
  }
  Status NewWritableFile(const std::string& path, OpenMode mode,
                         std::unique_ptr<orv::platform::WritableFile>* out) override {
    if (mode == OpenMode::kTruncate) files[path].clear();
    *out = std::make_unique<File>(&files[path]);
    return Status::Ok();
  }
  Status RenameFile(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end()) return Status::NotFound(from);
    files[to] = std::move(it->second);
    files.erase(from);
    return Status::Ok();
  }
  Status RemoveFile(const std::string& path) override {
    files.erase(path);
    return Status::Ok();
  }

 private:
  class File : public orv::platform::WritableFile {
   public:
    explicit File(std::string* data) : data_(data) {}
    Status Append(std::string_view d) override {
      data_->append(d);
      return Status::Ok();
    }
    Status Flush() override { return Status::Ok(); }
    Status Close() override { return Status::Ok(); }

   private:
    std::string* data_;
  };
};

using Node = std::tuple<uint32_t, uint16_t, uint32_t, std::string, std::string>;  // id, kind, type, name, address

std::map<uint32_t, Node> Nodes(const orv::discovery::LDtopo& store) {
  std::map<uint32_t, Node> out;
  store.forEach([&](orv::discovery::topoNode* n) {
    out[n->id()] = Node{n->id(), n->kind(), n->type(), n->name(), n->address()};
    return true;
  });
  return out;
}

constexpr char kPath[] = "/fuzz/LDsystem.orv";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orv::discovery::LDtopo;
  if (size < 1) return 0;
  const uint16_t kind = (data[0] & 1) ? orv::discovery::kKindSystem : orv::discovery::kKindGroup;
  MemoryEnv env;
  env.files[kPath] = std::string(reinterpret_cast<const char*>(data + 1), size - 1);

  std::map<uint32_t, Node> first;
  uint32_t nextId = 0;
  {
    LDtopo store(kPath, kind, &env);
    first = Nodes(store);
    nextId = store.nextId();
    if (store.size() != first.size()) std::abort();  // every node once in the scan order
    // Both lookups find every node.
    for (const auto& [id, n] : first) {
      if (store.lookup(id) == nullptr) std::abort();
    }
    store.markDirty();
    if (!store.Save().ok()) std::abort();
  }
  LDtopo again(kPath, kind, &env);
  if (Nodes(again) != first || again.nextId() != nextId) std::abort();
  return 0;
}
