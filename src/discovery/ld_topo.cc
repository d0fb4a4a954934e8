// The store's file codec and its two indexes.
//
// The file is read whole into memory and parsed with bounds-checked reads
// (protocol::ByteView); no count or length from the file is trusted further than
// the bytes that are really there. It is written whole from one buffer.

#include "discovery/ld_topo.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "diag/trace.h"
#include "platform/paths.h"
#include "protocol/le.h"

namespace orv::discovery {

namespace {

constexpr uint32_t kTraceLevel = 0x2;
constexpr uint32_t kTraceCategory = 0x80;

// The escapes of the counted forms.
constexpr uint8_t kLongText = 0xFF;
constexpr uint16_t kLongerText = 0xFFFF;
constexpr uint16_t kUnusedTextLength = 0xFFFE;  // never written; a reader rejects it
constexpr uint16_t kLongCount = 0xFFFF;

// The smallest record: ID, two empty texts, kind, id, type.
constexpr size_t kMinRecordSize = 4 + 1 + 1 + 2 + 4 + 4;

constexpr uint32_t kLastId = std::numeric_limits<uint32_t>::max() - 1;

bool IsPlaceholderName(const std::string& name) {
  return name.empty() || name == "NOT_LOGGED_IN" || name == "NOT-LOGGED-IN";
}

void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutText(std::string* out, const std::string& text) {
  const size_t n = text.size();
  if (n < kLongText) {
    out->push_back(static_cast<char>(n));
  } else if (n < kUnusedTextLength) {
    out->push_back(static_cast<char>(kLongText));
    PutU16(out, static_cast<uint16_t>(n));
  } else {
    out->push_back(static_cast<char>(kLongText));
    PutU16(out, kLongerText);
    PutU32(out, static_cast<uint32_t>(n));  // texts of 4 GiB and more do not occur in a console
  }
  out->append(text);
}

// Reads the file's fields one after another; every read is checked against the
// bytes left and fails (leaving the position where the field started) when the
// field is not all there or has an impossible form.
class Reader {
 public:
  explicit Reader(const std::string& data) : view_(data.data(), data.size()) {}

  size_t position() const { return pos_; }
  size_t left() const { return view_.size() - pos_; }

  bool U16(uint16_t* v) { return Take(v); }
  bool U32(uint32_t* v) { return Take(v); }

  // A counted text; `malformed` tells a length of impossible form from a text
  // that the data ends in.
  bool Text(std::string* out, bool* malformed) {
    const size_t start = pos_;
    uint8_t shortLength = 0;
    uint32_t n = 0;
    if (!Take(&shortLength)) return Fail(start);
    n = shortLength;
    if (shortLength == kLongText) {
      uint16_t mid = 0;
      if (!Take(&mid)) return Fail(start);
      n = mid;
      if (mid == kUnusedTextLength) {
        *malformed = true;
        return Fail(start);
      }
      if (mid == kLongerText && !Take(&n)) return Fail(start);
    }
    if (!view_.Contains(pos_, n)) return Fail(start);
    out->assign(reinterpret_cast<const char*>(view_.data()) + pos_, n);
    pos_ += n;
    return true;
  }

 private:
  template <typename T>
  bool Take(T* v) {
    if (!view_.Read(pos_, v)) return false;
    pos_ += sizeof(T);
    return true;
  }
  bool Fail(size_t start) {
    pos_ = start;
    return false;
  }

  protocol::ByteView view_;
  size_t pos_ = 0;
};

struct Record {
  uint32_t indexKey = 0;
  std::string name;
  std::string address;
  uint16_t kind = 0;
  uint32_t id = 0;
  uint32_t type = 0;
};

// One whole record, or false (position unchanged) when it is not all there.
bool ReadRecord(Reader* r, Record* rec, bool* malformed) {
  Reader saved = *r;
  if (r->U32(&rec->indexKey) && r->Text(&rec->name, malformed) && r->Text(&rec->address, malformed) &&
      r->U16(&rec->kind) && r->U32(&rec->id) && r->U32(&rec->type))
    return true;
  *r = saved;
  return false;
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
  std::string out;
  size_t size = 4 + 4 + 2 + 4;
  for (const auto& n : nodes_) size += 4 + 2 * 9 + n->name().size() + n->address().size() + 2 + 4 + 4;
  out.reserve(size);
  PutU32(&out, nextId_);
  PutU32(&out, kind_);
  const size_t count = nodes_.size();
  if (count < kLongCount) {
    PutU16(&out, static_cast<uint16_t>(count));
  } else {
    PutU16(&out, kLongCount);
    PutU32(&out, static_cast<uint32_t>(count));
  }
  forEach([&out](topoNode* n) {
    PutU32(&out, n->id());
    PutText(&out, n->name());
    PutText(&out, n->address());
    PutU16(&out, n->kind());
    PutU32(&out, n->id());
    PutU32(&out, n->type());
    return true;
  });
  return out;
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
    if (file) env()->RemoveFile(fresh);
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

  Reader r(data);
  const char* problem = nullptr;  // the first thing wrong with the file
  size_t problemAt = 0;
  uint32_t storedNext = 1, fileKind = kind_, count = 0;
  uint16_t shortCount = 0;
  uint32_t records = 0, dropped = 0;
  uint32_t highest = 0;

  if (!r.U32(&storedNext) || !r.U32(&fileKind) || !r.U16(&shortCount) ||
      (shortCount == kLongCount && !r.U32(&count))) {
    problem = "the header ends early";
    problemAt = r.position();
  } else {
    if (shortCount != kLongCount) count = shortCount;
    if (fileKind == kKindGroup || fileKind == kKindSystem) {
      kind_ = static_cast<uint16_t>(fileKind);
    } else {
      problem = "the kind is neither 1 nor 2 (the given kind is kept)";
      problemAt = 4;
    }
    // Never more room than the bytes could hold.
    const size_t room = std::min<size_t>(count, r.left() / kMinRecordSize);
    nodes_.reserve(room);
    idIndex_.reserve(room);
    keyIndex_.reserve(room);
    for (; records < count; ++records) {
      Record rec;
      bool malformed = false;
      const size_t at = r.position();
      if (!ReadRecord(&r, &rec, &malformed)) {
        if (!problem) {
          problem = malformed ? "a text length has an impossible form" : "the records end early";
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
  nextId_ = std::max<uint32_t>(storedNext, 1);
  if (highest >= nextId_) {
    nextId_ = highest + 1;
    if (!problem) {
      problem = "the next ID is not above every stored ID";
      problemAt = 0;
    }
  }

  if (problem) {
    ORV_TRACE(kTraceLevel, kTraceCategory,
              "\nError: LDtopo::Load - %s: %s (byte %zu); %zu of %u records kept, %u dropped, next ID %u",
              path_.c_str(), problem, problemAt, nodes_.size(), count, dropped, nextId_);
  } else {
    ORV_TRACE(kTraceLevel, kTraceCategory, "\nLDtopo::Load - %s: %zu records, next ID %u", path_.c_str(),
              nodes_.size(), nextId_);
  }
}

}  // namespace orv::discovery
