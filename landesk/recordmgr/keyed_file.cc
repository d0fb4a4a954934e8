#include "landesk/recordmgr/keyed_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "platform/env.h"

namespace orv::recordmgr {

namespace {

constexpr const char* kFormatName = "orv-keyed-file";
constexpr int kFormatVersion = 1;

// A statement finalised when it goes out of scope.
class ScopedStatement {
 public:
  ScopedStatement() = default;
  ~ScopedStatement() { sqlite3_finalize(st_); }
  ScopedStatement(const ScopedStatement&) = delete;
  ScopedStatement& operator=(const ScopedStatement&) = delete;
  sqlite3_stmt** out() { return &st_; }
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

std::string Column(int keyNumber) { return "k" + std::to_string(keyNumber); }

// Resets a cached statement when the lookup that used it ends.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* st) : st_(st) {}
  ~ResetOnExit() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }

 private:
  sqlite3_stmt* st_;
};

}  // namespace

KeyedFile::KeyedFile(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

KeyedFile::~KeyedFile() {
  for (auto& [k, st] : statements_) sqlite3_finalize(st);
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
}

Status KeyedFile::Error(const char* what) const {
  return Status::IoError(std::string(what) + " " + path_ + ": " + sqlite3_errmsg(db_));
}

Status KeyedFile::Exec(const char* sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string text = msg ? msg : "error";
    sqlite3_free(msg);
    return Status::IoError(path_ + ": " + text);
  }
  return Status::Ok();
}

const KeyDef* KeyedFile::key(int number) const {
  for (const KeyDef& k : keys_) {
    if (k.number == number) return &k;
  }
  return nullptr;
}

Status KeyedFile::Create(const std::string& path, uint32_t recordLength, std::vector<KeyDef> keys,
                         std::unique_ptr<KeyedFile>* out) {
  if (recordLength == 0) return Status::InvalidArgument("record length 0");
  if (keys.empty()) return Status::InvalidArgument("a keyed file needs a key");
  for (size_t i = 0; i < keys.size(); ++i) {
    Status s = keys[i].Validate(recordLength);
    if (!s.ok()) return s;
    for (size_t j = 0; j < i; ++j) {
      if (keys[j].number == keys[i].number) return Status::InvalidArgument("key number defined twice");
    }
  }
  if (platform::Env::Current()->FileExists(path)) return Status::InvalidArgument(path + " exists");
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  std::unique_ptr<KeyedFile> f(new KeyedFile(path, db));
  if (rc != SQLITE_OK) return f->Error("cannot create");

  std::string sql =
      "BEGIN;"
      "CREATE TABLE orv_keyed_file(name TEXT PRIMARY KEY, value);"
      "CREATE TABLE orv_keys(key_number INTEGER NOT NULL, segment INTEGER NOT NULL, type TEXT NOT NULL,"
      " offset INTEGER NOT NULL, length INTEGER NOT NULL, duplicates INTEGER NOT NULL,"
      " PRIMARY KEY (key_number, segment));";
  sql += "INSERT INTO orv_keyed_file VALUES ('format', '" + std::string(kFormatName) + "'), ('version', " +
         std::to_string(kFormatVersion) + "), ('record_length', " + std::to_string(recordLength) + ");";
  std::string columns;
  for (const KeyDef& k : keys) {
    for (size_t i = 0; i < k.segments.size(); ++i) {
      const KeySegment& s = k.segments[i];
      sql += "INSERT INTO orv_keys VALUES (" + std::to_string(k.number) + ", " + std::to_string(i) + ", '" +
             (s.type == KeySegment::Type::kText ? "text" : "unsigned") + "', " + std::to_string(s.offset) + ", " +
             std::to_string(s.length) + ", " + (k.duplicates ? "1" : "0") + ");";
    }
    columns += ", " + Column(k.number) + " BLOB NOT NULL";
  }
  sql += "CREATE TABLE records(id INTEGER PRIMARY KEY, data BLOB NOT NULL" + columns + ");";
  for (const KeyDef& k : keys) {
    std::string c = Column(k.number);
    sql += "CREATE INDEX records_" + c + " ON records(" + c + ", id);";
  }
  sql += "COMMIT;";
  Status s = f->Exec(sql.c_str());
  if (!s.ok()) return s;
  f->recordLength_ = recordLength;
  f->keys_ = std::move(keys);
  *out = std::move(f);
  return Status::Ok();
}

Status KeyedFile::Open(const std::string& path, std::unique_ptr<KeyedFile>* out) {
  platform::Env* env = platform::Env::Current();
  if (!env->FileExists(path) || env->IsDirectory(path)) return Status::NotFound(path);
  sqlite3* db = nullptr;
  // Read-write when the file allows it (ldinv adds records), else read only.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<KeyedFile> f(new KeyedFile(path, db));
  if (rc != SQLITE_OK) return f->Error("cannot open");
  sqlite3_busy_timeout(db, 5000);
  Status s = f->LoadSchema();
  if (!s.ok()) return s;
  *out = std::move(f);
  return Status::Ok();
}

Status KeyedFile::LoadSchema() {
  const Status notOurs = Status::InvalidArgument(path_ + " is not a keyed file");
  {
    ScopedStatement st;
    if (sqlite3_prepare_v2(db_, "SELECT name, value FROM orv_keyed_file", -1, st.out(), nullptr) != SQLITE_OK) {
      return notOurs;
    }
    bool format = false;
    int version = 0;
    int64_t length = 0;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
      std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
      if (name == "format") {
        const unsigned char* v = sqlite3_column_text(st.get(), 1);
        format = v && std::string(reinterpret_cast<const char*>(v)) == kFormatName;
      } else if (name == "version") {
        version = sqlite3_column_int(st.get(), 1);
      } else if (name == "record_length") {
        length = sqlite3_column_int64(st.get(), 1);
      }
    }
    if (rc != SQLITE_DONE) return Error("cannot read");
    if (!format || version != kFormatVersion || length <= 0 || length > 65535) return notOurs;
    recordLength_ = static_cast<uint32_t>(length);
  }
  ScopedStatement st;
  if (sqlite3_prepare_v2(db_, "SELECT key_number, type, offset, length, duplicates FROM orv_keys"
                         " ORDER BY key_number, segment", -1, st.out(), nullptr) != SQLITE_OK) {
    return notOurs;
  }
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    int number = sqlite3_column_int(st.get(), 0);
    const unsigned char* type = sqlite3_column_text(st.get(), 1);
    KeySegment seg;
    seg.type = type && std::string(reinterpret_cast<const char*>(type)) == "text" ? KeySegment::Type::kText
                                                                                   : KeySegment::Type::kUnsigned;
    int64_t offset = sqlite3_column_int64(st.get(), 2), length = sqlite3_column_int64(st.get(), 3);
    if (offset < 0 || offset > 65535 || length < 0 || length > 65535) return notOurs;
    seg.offset = static_cast<uint32_t>(offset);
    seg.length = static_cast<uint32_t>(length);
    if (keys_.empty() || keys_.back().number != number) {
      keys_.push_back(KeyDef{number, {}, sqlite3_column_int(st.get(), 4) != 0});
    }
    keys_.back().segments.push_back(seg);
  }
  if (rc != SQLITE_DONE) return Error("cannot read");
  if (keys_.empty()) return notOurs;
  for (const KeyDef& k : keys_) {
    if (!k.Validate(recordLength_).ok()) return notOurs;
  }
  return Status::Ok();
}

std::string KeyedFile::QueryText(Query q, int keyNumber) const {
  std::string c = Column(keyNumber);
  switch (q) {
    case Query::kEqual:
      return "SELECT id, data FROM records WHERE " + c + " = ?1 ORDER BY " + c + ", id LIMIT 1";
    case Query::kGreater:
      return "SELECT id, data FROM records WHERE " + c + " > ?1 ORDER BY " + c + ", id LIMIT 1";
    case Query::kNext:
      return "SELECT id, data FROM records WHERE (" + c + ", id) > (?1, ?2) ORDER BY " + c + ", id LIMIT 1";
    case Query::kFirst:
      return "SELECT id, data FROM records ORDER BY " + c + ", id LIMIT 1";
    case Query::kLast:
      return "SELECT id, data FROM records ORDER BY " + c + " DESC, id DESC LIMIT 1";
    case Query::kKeyOf:
      return "SELECT " + c + " FROM records WHERE id = ?1";
  }
  return {};
}

Status KeyedFile::Prepared(Query q, int keyNumber, sqlite3_stmt** out) {
  auto slot = std::make_pair(static_cast<int>(q), keyNumber);
  auto it = statements_.find(slot);
  if (it != statements_.end()) {
    *out = it->second;
    return Status::Ok();
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, QueryText(q, keyNumber).c_str(), -1, &st, nullptr) != SQLITE_OK) {
    return Error("cannot prepare a lookup on");
  }
  statements_[slot] = st;
  *out = st;
  return Status::Ok();
}

Status KeyedFile::FetchOne(sqlite3_stmt* st, int keyNumber, Position* pos, std::string* record) {
  int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE) return Status::NotFound("no such record");
  if (rc != SQLITE_ROW) return Error("cannot read");
  const void* data = sqlite3_column_blob(st, 1);
  int size = sqlite3_column_bytes(st, 1);
  if (static_cast<uint32_t>(size) != recordLength_) return Status::IoError(path_ + ": record of the wrong length");
  record->assign(static_cast<const char*>(data), static_cast<size_t>(size));
  pos->keyNumber = keyNumber;
  pos->recordId = sqlite3_column_int64(st, 0);
  return Status::Ok();
}

Status KeyedFile::Insert(std::string_view record) {
  if (record.size() != recordLength_) {
    return Status::InvalidArgument("record of " + std::to_string(record.size()) + " bytes, the file's are " +
                                   std::to_string(recordLength_));
  }
  for (const KeyDef& k : keys_) {
    if (k.duplicates) continue;
    std::string buffer(k.Size(), '\0');
    k.ExtractToBuffer(record, reinterpret_cast<uint8_t*>(buffer.data()));
    Position pos;
    std::string existing;
    Status s = GetEqual(k.number, reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size(), &pos, &existing);
    if (s.ok()) return Status::InvalidArgument("duplicate key " + std::to_string(k.number));
    if (s.code() != Status::kNotFound) return s;
  }
  if (!insert_) {
    std::string columns = "data", params = "?1";
    for (size_t i = 0; i < keys_.size(); ++i) {
      columns += ", " + Column(keys_[i].number);
      params += ", ?" + std::to_string(i + 2);
    }
    std::string sql = "INSERT INTO records(" + columns + ") VALUES (" + params + ")";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert_, nullptr) != SQLITE_OK) return Error("cannot insert into");
  }
  ResetOnExit reset(insert_);
  sqlite3_bind_blob(insert_, 1, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
  for (size_t i = 0; i < keys_.size(); ++i) {
    std::string k = keys_[i].EncodeFromRecord(record);
    sqlite3_bind_blob(insert_, static_cast<int>(i + 2), k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
  }
  if (sqlite3_step(insert_) != SQLITE_DONE) return Error("cannot insert into");
  return Status::Ok();
}

Status KeyedFile::Begin() { return Exec("BEGIN"); }
Status KeyedFile::Commit() { return Exec("COMMIT"); }
Status KeyedFile::Rollback() { return Exec("ROLLBACK"); }

Status KeyedFile::GetEqual(int keyNumber, const uint8_t* keyBuffer, size_t size, Position* pos,
                           std::string* record) {
  return Seek(Query::kEqual, keyNumber, keyBuffer, size, pos, record);
}

Status KeyedFile::GetGreater(int keyNumber, const uint8_t* keyBuffer, size_t size, Position* pos,
                             std::string* record) {
  return Seek(Query::kGreater, keyNumber, keyBuffer, size, pos, record);
}

Status KeyedFile::Seek(Query query, int keyNumber, const uint8_t* keyBuffer, size_t size, Position* pos,
                       std::string* record) {
  const KeyDef* k = key(keyNumber);
  if (!k) return Status::InvalidArgument("no key " + std::to_string(keyNumber));
  std::string sortKey;
  if (!keyBuffer || !k->EncodeFromBuffer(keyBuffer, size, &sortKey)) return Status::InvalidArgument("key buffer too short");
  sqlite3_stmt* st;
  Status s = Prepared(query, keyNumber, &st);
  if (!s.ok()) return s;
  ResetOnExit reset(st);
  sqlite3_bind_blob(st, 1, sortKey.data(), static_cast<int>(sortKey.size()), SQLITE_TRANSIENT);
  return FetchOne(st, keyNumber, pos, record);
}

Status KeyedFile::GetFirst(int keyNumber, Position* pos, std::string* record) {
  if (!key(keyNumber)) return Status::InvalidArgument("no key " + std::to_string(keyNumber));
  sqlite3_stmt* st;
  Status s = Prepared(Query::kFirst, keyNumber, &st);
  if (!s.ok()) return s;
  ResetOnExit reset(st);
  return FetchOne(st, keyNumber, pos, record);
}

Status KeyedFile::GetLast(int keyNumber, Position* pos, std::string* record) {
  if (!key(keyNumber)) return Status::InvalidArgument("no key " + std::to_string(keyNumber));
  sqlite3_stmt* st;
  Status s = Prepared(Query::kLast, keyNumber, &st);
  if (!s.ok()) return s;
  ResetOnExit reset(st);
  return FetchOne(st, keyNumber, pos, record);
}

Status KeyedFile::GetNext(Position* pos, std::string* record) {
  if (pos->recordId == 0 || !key(pos->keyNumber)) return Status::Unavailable("no current record");
  std::string current;
  {
    sqlite3_stmt* st;
    Status s = Prepared(Query::kKeyOf, pos->keyNumber, &st);
    if (!s.ok()) return s;
    ResetOnExit reset(st);
    sqlite3_bind_int64(st, 1, pos->recordId);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) return Status::Unavailable("the current record is gone");
    if (rc != SQLITE_ROW) return Error("cannot read");
    current.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                   static_cast<size_t>(sqlite3_column_bytes(st, 0)));
  }
  sqlite3_stmt* st;
  Status s = Prepared(Query::kNext, pos->keyNumber, &st);
  if (!s.ok()) return s;
  ResetOnExit reset(st);
  sqlite3_bind_blob(st, 1, current.data(), static_cast<int>(current.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, pos->recordId);
  return FetchOne(st, pos->keyNumber, pos, record);
}

Status KeyedFile::Count(int64_t* out) {
  ScopedStatement st;
  if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM records", -1, st.out(), nullptr) != SQLITE_OK ||
      sqlite3_step(st.get()) != SQLITE_ROW) {
    return Error("cannot count");
  }
  *out = sqlite3_column_int64(st.get(), 0);
  return Status::Ok();
}

Status KeyedFile::ExplainLookups(int keyNumber, std::vector<std::string>* plans) {
  if (!key(keyNumber)) return Status::InvalidArgument("no key " + std::to_string(keyNumber));
  plans->clear();
  for (Query q : {Query::kEqual, Query::kGreater, Query::kNext}) {
    ScopedStatement st;
    std::string sql = "EXPLAIN QUERY PLAN " + QueryText(q, keyNumber);
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, st.out(), nullptr) != SQLITE_OK) return Error("cannot explain");
    std::string plan;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
      const unsigned char* detail = sqlite3_column_text(st.get(), 3);
      if (!plan.empty()) plan += "; ";
      plan += detail ? reinterpret_cast<const char*>(detail) : "";
    }
    plans->push_back(plan);
  }
  return Status::Ok();
}

}  // namespace orv::recordmgr
