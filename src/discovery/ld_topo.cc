// The store's indexes, and what it makes of its file.
//
// The file's bytes are the identifier store format (src/protocol/id_store.h): the
// file is read whole into memory and parsed by an IdStoreReader, which trusts no
// count or length further than the bytes that are really there; it is written
// whole from one buffer (EncodeIdStore).

#include "discovery/ld_topo.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "diag/trace.h"
#include "platform/paths.h"
#include "protocol/id_store.h"
#include "protocol/le.h"

namespace orv::discovery {

namespace {

constexpr uint32_t kTraceLevel = 0x2;
constexpr uint32_t kTraceCategory = 0x80;

constexpr uint32_t kLastId = std::numeric_limits<uint32_t>::max() - 1;

bool IsPlaceholderName(const std::string& name) {
  return name.empty() || name == "NOT_LOGGED_IN" || name == "NOT-LOGGED-IN";
}

}  // namespace

LDtopo::LDtopo(std::string path, uint16_t kind, platform::Env* env)
    : path_(std::move(path)),
      hostPath_(platform::IsWindowsPath(path_) ? platform::ToHostPath(path_) : path_),
      kind_(kind), env_(env), neverChecked_(NeverChecked()) {
  Load();
}

LDtopo::~LDtopo() = default;

std::string LDtopo::KeyOf(const topoNode& n) const {
  return n.kind() == kKindSystem ? n.address() : n.name();
}

topoNode* LDtopo::Enter(std::unique_ptr<topoNode> node) {
  topoNode* n = node.get();
  nodes_.push_back(std::move(node));
  byId_[Bucket(n->id())].push_back(n);
  idIndex_.emplace(n->id(), n);
  keyIndex_.emplace(KeyOf(*n), n);
  return n;
}

uint32_t LDtopo::UnusedId() const {
  for (uint32_t id = 1; id <= kLastId; ++id)
    if (idIndex_.find(id) == idIndex_.end()) return id;
  return kLastId;  // four thousand million nodes: memory ran out long before
}

topoNode* LDtopo::getNode(const std::string& name, uint32_t type, const std::string& address) {
  const std::string& key = kind_ == kKindSystem ? address : name;
  auto it = keyIndex_.find(key);
  if (it != keyIndex_.end()) {
    topoNode* n = it->second;
    if (kind_ == kKindSystem) {
      // The name a console shows while nobody is logged on gives way to a real one.
      std::string stored = n->name();
      if (IsPlaceholderName(stored) && stored != name) {
        n->setName(name);
        dirty_ = true;
      }
    }
    return n;
  }
  uint32_t id = nextId_;
  if (id > kLastId || id == 0) {
    id = UnusedId();
    ORV_TRACE(kTraceLevel, kTraceCategory, "\nError: LDtopo::getNode - %s: no IDs left after 0x%08x, taking 0x%08x",
              path_.c_str(), nextId_, id);
  } else {
    ++nextId_;
  }
  dirty_ = true;
  return Enter(std::make_unique<topoNode>(kind_, id, type, name, address, neverChecked_));
}

topoNode* LDtopo::lookup(uint32_t id) const {
  auto it = idIndex_.find(id);
  return it == idIndex_.end() ? nullptr : it->second;
}

topoNode* LDtopo::find(const std::string& key) const {
  auto it = keyIndex_.find(key);
  return it == keyIndex_.end() ? nullptr : it->second;
}

void LDtopo::clearMarks() {
  for (const auto& n : nodes_) n->clearMark();
}

void LDtopo::forEach(const std::function<bool(topoNode*)>& fn) const {
  for (const auto& bucket : byId_)
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
      if (!fn(*it)) return;
}

std::string LDtopo::Encode() const {
  std::vector<protocol::IdStoreRecord> records;
  records.reserve(nodes_.size());
  forEach([&records](topoNode* n) {
    records.push_back({n->id(), n->name(), n->address(), n->kind(), n->id(), n->type()});
    return true;
  });
  return protocol::EncodeIdStore(nextId_, kind_, records);
}

Status LDtopo::Save() {
  if (!dirty_) return Status::Ok();
  const std::string bytes = Encode();
  // Written beside the file and put in its place whole, so that a save that
  // fails half-way (a full disk, the process stopped) leaves the last good file.
  const std::string fresh = hostPath_ + ".new";
  std::unique_ptr<platform::WritableFile> file;
  Status st = env()->NewWritableFile(fresh, platform::Env::OpenMode::kTruncate, &file);
  if (st.ok()) st = file->Append(bytes);
  if (st.ok()) st = file->Close();
  if (st.ok()) st = env()->RenameFile(fresh, hostPath_);
  if (!st.ok()) {
    // Only a leftover beside the store, never read: the next save truncates it.
    if (file) env()->RemoveFile(fresh).IgnoreError();
    ORV_TRACE(kTraceLevel, kTraceCategory, "\nError: LDtopo::Save - %s not written, kept for the next save: %s",
              path_.c_str(), st.ToString().c_str());
    return st;
  }
  dirty_ = false;
  return Status::Ok();
}

void LDtopo::Load() {
  std::string data;
  Status st = env()->ReadFileToString(hostPath_, &data);
  if (!st.ok()) {
    if (st.code() == Status::kNotFound)
      ORV_TRACE(kTraceLevel, kTraceCategory, "\nLDtopo::Load - %s not found, the store starts empty", path_.c_str());
    else
      ORV_TRACE(kTraceLevel, kTraceCategory, "\nError: LDtopo::Load - %s cannot be read, the store starts empty: %s",
                path_.c_str(), st.ToString().c_str());
    return;
  }

  using protocol::IdStoreRead;
  protocol::IdStoreReader r(protocol::ByteView(data.data(), data.size()));
  const char* problem = nullptr;  // the first thing wrong with the file
  size_t problemAt = 0;
  protocol::IdStoreHeader header;
  uint32_t records = 0, dropped = 0;
  uint32_t highest = 0;

  if (r.ReadHeader(&header) != IdStoreRead::kOk) {
    problem = "the header ends early";
    problemAt = r.position();
  } else {
    if (header.kind == kKindGroup || header.kind == kKindSystem) {
      kind_ = static_cast<uint16_t>(header.kind);
    } else {
      problem = "the kind is neither 1 nor 2 (the given kind is kept)";
      problemAt = protocol::id_store::kKind.offset;
    }
    // Never more room than the bytes could hold.
    const size_t room = std::min<size_t>(header.count, r.MostRecordsLeft());
    nodes_.reserve(room);
    idIndex_.reserve(room);
    keyIndex_.reserve(room);
    for (; records < header.count; ++records) {
      protocol::IdStoreRecord rec;
      const size_t at = r.position();
      if (const IdStoreRead read = r.ReadRecord(&rec); read != IdStoreRead::kOk) {
        if (!problem) {
          problem = read == IdStoreRead::kBadTextLength ? "a text length has an impossible form"
                                                         : "the records end early";
          problemAt = at;
        }
        break;
      }
      // Of two records with one ID or one key the first counts: it is the one
      // that was entered first, so the older identity is kept.
      const char* bad = nullptr;
      if (rec.id == 0 || rec.id > kLastId) bad = "a record has an impossible ID";
      auto key = bad ? keyIndex_.end() : keyIndex_.try_emplace(rec.kind == kKindSystem ? rec.address : rec.name).first;
      if (!bad && key->second != nullptr) bad = "two records share an ID or key";
      auto id = bad ? idIndex_.end() : idIndex_.try_emplace(rec.id).first;
      if (!bad && id->second != nullptr) {
        keyIndex_.erase(key);
        bad = "two records share an ID or key";
      }
      if (bad) {
        ++dropped;
        if (!problem) {
          problem = bad;
          problemAt = at;
        }
        continue;
      }
      highest = std::max(highest, rec.id);
      auto node = std::make_unique<topoNode>(rec.kind, rec.id, rec.type, std::move(rec.name), std::move(rec.address),
                                             neverChecked_);
      key->second = id->second = node.get();
      byId_[Bucket(rec.id)].push_back(node.get());
      nodes_.push_back(std::move(node));
    }
    if (!problem && r.left() > 0) {
      problem = "bytes follow the last record";
      problemAt = r.position();
    }
  }

  // IDs are never given twice: next ID lies above every ID in the store.
  nextId_ = std::max<uint32_t>(header.nextId, 1);
  if (highest >= nextId_) {
    nextId_ = highest + 1;
    if (!problem) {
      problem = "the next ID is not above every stored ID";
      problemAt = protocol::id_store::kNextId.offset;
    }
  }

  if (problem) {
    ORV_TRACE(kTraceLevel, kTraceCategory,
              "\nError: LDtopo::Load - %s: %s (byte %zu); %zu of %u records kept, %u dropped, next ID %u",
              path_.c_str(), problem, problemAt, nodes_.size(), header.count, dropped, nextId_);
  } else {
    ORV_TRACE(kTraceLevel, kTraceCategory, "\nLDtopo::Load - %s: %zu records, next ID %u", path_.c_str(),
              nodes_.size(), nextId_);
  }
}

}  // namespace orv::discovery
