/*
 * Keeps fixed-length records in an SQLite database and finds them by key through prepared
 * statements. Create writes the key definitions and the records table in one transaction; Open
 * reads the definitions back and refuses a database that doesn't fit them. A search takes its
 * statement from Prepared, binds its values and lets FetchOne copy the row out, which also sets
 * the position that Next continues from. The connection and the cached statements are shared by
 * the methods, so each lookup has to reset its statement before the next one uses it.
 */
#include "landesk/recordmgr/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "platform/env.h"

namespace orv::recordmgr {

namespace {

// Create stores both values and LoadSchema compares them, so changing either makes existing files
// be refused as not being keyed files.
constexpr const char* kFormatName = "orv-keyed-file";
constexpr int kFormatVersion = 1;

// A statement finalised when it goes out of scope.
class ScopedStatement {
 public:
  ScopedStatement() = default;
  // Finalising a null statement does nothing, so leaving the scope before or after a failed
  // prepare needs no check.
  ~ScopedStatement() { sqlite3_finalize(st_); }
  ScopedStatement(const ScopedStatement&) = delete;
  ScopedStatement& operator=(const ScopedStatement&) = delete;
  sqlite3_stmt** out() { return &st_; }
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// Key number 3 gives "k3". The table, its indexes and the queries have to agree on this name, so
// they take it from here.
std::string Column(int keyNumber) { return "k" + std::to_string(keyNumber); }

// Resets a cached statement when the lookup that used it ends.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* st) : st_(st) {}
  ~ResetOnExit() {
    // A SELECT that has returned a row stays active, and holds its read lock, until it is reset.
    // Resetting keeps the bound values, so they are cleared separately. Pointers to column data
    // die here as well, so a row must be copied before this runs.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }

 private:
  sqlite3_stmt* st_;
};

}  // namespace

// The store takes over the connection and closes it in its destructor, even when opening it
// failed.
SqliteStore::SqliteStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

SqliteStore::~SqliteStore() {
  // Statements go before the connection: sqlite3_close refuses to close one that still has
  // unfinalised statements.
  for (auto& [k, st] : statements_) sqlite3_finalize(st);
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
}

// sqlite3_errmsg tells of the latest call on the connection, so this must run before any other
// SQLite call, including the clean-up of a statement.
Status SqliteStore::Error(const char* what) const {
  return Status::IoError(std::string(what) + " " + path_ + ": " + sqlite3_errmsg(db_));
}

Status SqliteStore::Exec(const char* sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    // The message belongs to SQLite and is copied before sqlite3_free releases it.
    std::string text = msg ? msg : "error";
    sqlite3_free(msg);
    return Status::IoError(path_ + ": " + text);
  }
  return Status::Ok();
}

// The whole schema is built as one script and run at once. If a statement in it fails, the store
// is destroyed on return, and closing the connection rolls back the open transaction. The out
// parameter is set only on success.
Status SqliteStore::Create(const std::string& path, uint32_t recordLength, const std::vector<KeyDef>& keys,
                           std::unique_ptr<KeyedStore>* out) {
  if (platform::Env::Current()->FileExists(path)) return Status::InvalidArgument(path + " exists");
  sqlite3* db = nullptr;
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use one
  // store at the same time.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  // A failed open can still return a handle. Wrapping it before rc is checked gets it closed and
  // lets Error read its message.
  std::unique_ptr<SqliteStore> f(new SqliteStore(path, db));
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
    // A key takes one row per segment but a single column. Key 0 with two segments gives rows (0,
    // 0) and (0, 1) in orv_keys and one column k0; the duplicates flag is repeated in both rows.
    for (size_t i = 0; i < k.segments.size(); ++i) {
      const KeySegment& s = k.segments[i];
      sql += "INSERT INTO orv_keys VALUES (" + std::to_string(k.number) + ", " + std::to_string(i) + ", '" +
             (s.type == KeySegment::Type::kText ? "text" : "unsigned") + "', " + std::to_string(s.offset) + ", " +
             std::to_string(s.length) + ", " + (k.duplicates ? "1" : "0") + ");";
    }
    // SQLite compares blobs byte by byte, so the order of the encoded keys is the order of their
    // bytes, without a collation.
    columns += ", " + Column(k.number) + " BLOB NOT NULL";
  }
  sql += "CREATE TABLE records(id INTEGER PRIMARY KEY, data BLOB NOT NULL" + columns + ");";
  for (const KeyDef& k : keys) {
    std::string c = Column(k.number);
    // The index has the same order as the lookups' ORDER BY, with id to separate equal keys. It
    // isn't UNIQUE, even for a key without duplicates; Insert calls CheckUnique instead.
    sql += "CREATE INDEX records_" + c + " ON records(" + c + ", id);";
  }
  sql += "COMMIT;";
  Status s = f->Exec(sql.c_str());
  if (!s.ok()) return s;
  f->recordLength_ = recordLength;
  f->keys_ = keys;
  *out = std::move(f);
  return Status::Ok();
}

Status SqliteStore::Open(const std::string& path, std::unique_ptr<KeyedStore>* out) {
  // Without the CREATE flag a missing path is an error and leaves no new database behind.
  sqlite3* db = nullptr;
  // Read-write when the file allows it (ldinv adds records), else read only.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<SqliteStore> f(new SqliteStore(path, db));
  if (rc != SQLITE_OK) return f->Error("cannot open");
  // Waits up to 5000 ms for a lock held by another connection before a call fails as busy.
  sqlite3_busy_timeout(db, 5000);
  Status s = f->LoadSchema();
  if (!s.ok()) return s;
  *out = std::move(f);
  return Status::Ok();
}

// Fills recordLength_ and keys_ from the file. Missing tables or values out of range are answered
// as "not a keyed file", a failure while stepping through rows as a read error. SQLite reads the
// file only when first needed, so a file that is no database is found out at the first prepare,
// not in Open.
Status SqliteStore::LoadSchema() {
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
    // The starting values false, 0 and 0 fail this test, so an absent row is refused like a wrong
    // one. The length is checked while it still has 64 bits: 4294967396 would become 100 in the
    // cast below.
    if (!format || version != kFormatVersion || length <= 0 || length > 65535) return notOurs;
    recordLength_ = static_cast<uint32_t>(length);
  }
  ScopedStatement st;
  // The grouping below relies on this order: rows of one key must be adjacent and its segments in
  // sequence.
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
    // Checked before the casts to unsigned, where -1 would turn into 4294967295.
    if (offset < 0 || offset > 65535 || length < 0 || length > 65535) return notOurs;
    seg.offset = static_cast<uint32_t>(offset);
    seg.length = static_cast<uint32_t>(length);
    // A change of key number starts a new key, which takes its duplicates flag from that first
    // row. Rows (0, 0), (0, 1), (1, 0) give key 0 with two segments and key 1 with one.
    if (keys_.empty() || keys_.back().number != number) {
      keys_.push_back(KeyDef{number, {}, sqlite3_column_int(st.get(), 4) != 0});
    }
    keys_.back().segments.push_back(seg);
  }
  if (rc != SQLITE_DONE) return Error("cannot read");
  if (keys_.empty()) return notOurs;
  if (!ValidateDefinition(recordLength_, keys_).ok()) return notOurs;
  return Status::Ok();
}

// A column name can't be a bound parameter, so it is written into the text and each key has its
// own statements. Equal keys are ordered by id throughout.
std::string SqliteStore::QueryText(Query q, int keyNumber) const {
  std::string c = Column(keyNumber);
  switch (q) {
    case Query::kEqual:
      return "SELECT id, data FROM records WHERE " + c + " = ?1 ORDER BY " + c + ", id LIMIT 1";
    case Query::kGreater:
      // Passes over all records with the given key, whereas kNext below stops at the next
      // duplicate.
      return "SELECT id, data FROM records WHERE " + c + " > ?1 ORDER BY " + c + ", id LIMIT 1";
    case Query::kNext:
      // Compares key and id as a pair. With key A at ids 3 and 7 and key B at id 5, the record
      // after (A, 3) is (A, 7), and then comes (B, 5).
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

// Prepares a query on first use and keeps it by query kind and key number. The statement stays the
// store's: callers reset it but must not finalise it.
Status SqliteStore::Prepared(Query q, int keyNumber, sqlite3_stmt** out) {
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

// Writes pos and record only after the row has passed its checks, so a failed search or the end of
// the file leaves the caller's position where it was. Both are copied out, since the caller's
// reset invalidates the row.
Status SqliteStore::FetchOne(sqlite3_stmt* st, int keyNumber, KeyedFile::Position* pos, std::string* record) {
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

Status SqliteStore::Insert(std::string_view record) {
  Status unique = CheckUnique(record);
  if (!unique.ok()) return unique;
  if (!insert_) {
    std::string columns = "data", params = "?1";
    for (size_t i = 0; i < keys_.size(); ++i) {
      columns += ", " + Column(keys_[i].number);
      // Parameter 1 is the record, so key i has number i + 2. Keys 0 and 1 give "INSERT INTO
      // records(data, k0, k1) VALUES (?1, ?2, ?3)". The id is left for SQLite to assign.
      params += ", ?" + std::to_string(i + 2);
    }
    std::string sql = "INSERT INTO records(" + columns + ") VALUES (" + params + ")";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert_, nullptr) != SQLITE_OK) return Error("cannot insert into");
  }
  ResetOnExit reset(insert_);
  sqlite3_bind_blob(insert_, 1, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
  for (size_t i = 0; i < keys_.size(); ++i) {
    std::string k = keys_[i].EncodeFromRecord(record);
    // SQLITE_TRANSIENT makes SQLite copy the bytes; k is gone at the end of each pass, before the
    // statement is stepped.
    sqlite3_bind_blob(insert_, static_cast<int>(i + 2), k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
  }
  if (sqlite3_step(insert_) != SQLITE_DONE) return Error("cannot insert into");
  return Status::Ok();
}

// A plain BEGIN takes no lock until the first read or write, and it fails inside a transaction
// that is already open.
Status SqliteStore::Begin() { return Exec("BEGIN"); }
Status SqliteStore::Commit() { return Exec("COMMIT"); }
Status SqliteStore::Rollback() { return Exec("ROLLBACK"); }

// sortKey has to be in the encoded form the key columns hold, because it is compared with them as
// bytes. It is ignored for kFirst and kLast, whose queries have no parameter.
Status SqliteStore::Seek(Find how, const KeyDef& key, const std::string& sortKey, KeyedFile::Position* pos,
                         std::string* record) {
  Query q = Query::kEqual;
  switch (how) {
    case Find::kEqual: q = Query::kEqual; break;
    case Find::kGreater: q = Query::kGreater; break;
    case Find::kFirst: q = Query::kFirst; break;
    case Find::kLast: q = Query::kLast; break;
  }
  sqlite3_stmt* st;
  Status s = Prepared(q, key.number, &st);
  if (!s.ok()) return s;
  ResetOnExit reset(st);
  if (how == Find::kEqual || how == Find::kGreater) {
    sqlite3_bind_blob(st, 1, sortKey.data(), static_cast<int>(sortKey.size()), SQLITE_TRANSIENT);
  }
  return FetchOne(st, key.number, pos, record);
}

// The position holds an id but no key value, so the key is first read back from the current
// record, then the first record after that (key, id) pair is fetched. A deleted current record
// gives Unavailable, the end of the file NotFound.
Status SqliteStore::Next(const KeyDef& key, KeyedFile::Position* pos, std::string* record) {
  std::string current;
  {
    sqlite3_stmt* st;
    Status s = Prepared(Query::kKeyOf, key.number, &st);
    if (!s.ok()) return s;
    ResetOnExit reset(st);
    sqlite3_bind_int64(st, 1, pos->recordId);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) return Status::Unavailable("the current record is gone");
    if (rc != SQLITE_ROW) return Error("cannot read");
    // Copied inside the block, since the blob's memory is valid only until the statement is reset
    // at its end.
    current.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                   static_cast<size_t>(sqlite3_column_bytes(st, 0)));
  }
  sqlite3_stmt* st;
  Status s = Prepared(Query::kNext, key.number, &st);
  if (!s.ok()) return s;
  ResetOnExit reset(st);
  sqlite3_bind_blob(st, 1, current.data(), static_cast<int>(current.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, pos->recordId);
  return FetchOne(st, key.number, pos, record);
}

Status SqliteStore::Count(int64_t* out) {
  ScopedStatement st;
  if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM records", -1, st.out(), nullptr) != SQLITE_OK ||
      sqlite3_step(st.get()) != SQLITE_ROW) {
    return Error("cannot count");
  }
  *out = sqlite3_column_int64(st.get(), 0);
  return Status::Ok();
}

// Answers three plans in the order equal, greater, next. The parameters can stay unbound because
// the lookup itself isn't run.
Status SqliteStore::ExplainLookups(const KeyDef& key, std::vector<std::string>* plans) {
  const int keyNumber = key.number;
  plans->clear();
  for (Query q : {Query::kEqual, Query::kGreater, Query::kNext}) {
    ScopedStatement st;
    std::string sql = "EXPLAIN QUERY PLAN " + QueryText(q, keyNumber);
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, st.out(), nullptr) != SQLITE_OK) return Error("cannot explain");
    std::string plan;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
      // Column 3 of a plan row is its readable text; several rows are joined with "; ".
      const unsigned char* detail = sqlite3_column_text(st.get(), 3);
      if (!plan.empty()) plan += "; ";
      plan += detail ? reinterpret_cast<const char*>(detail) : "";
    }
    plans->push_back(plan);
  }
  return Status::Ok();
}

Status CreateSqliteStore(const std::string& path, uint32_t recordLength, const std::vector<KeyDef>& keys,
                         std::unique_ptr<KeyedStore>* out) {
  return SqliteStore::Create(path, recordLength, keys, out);
}

Status OpenSqliteStore(const std::string& path, std::unique_ptr<KeyedStore>* out) {
  return SqliteStore::Open(path, out);
}

// The store file for builds without SQLite defines these same three functions, so a build links
// one or the other.
bool HasSqliteStore() { return true; }

}  // namespace orv::recordmgr
