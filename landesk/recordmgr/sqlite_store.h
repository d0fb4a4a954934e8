// SqliteStore: a keyed file as one SQLite database (docs/recordmgr.md, "File
// format"). Every key is a column of the records table holding the key's sort
// form, with an index on (key, insertion number), so that every search is an
// index search (ExplainLookups answers SQLite's plans). Each store has its own
// connection; SQLite itself makes commits of other connections visible and
// keeps a reader from seeing part of a transaction.
#ifndef ORV_LANDESK_RECORDMGR_SQLITE_STORE_H_
#define ORV_LANDESK_RECORDMGR_SQLITE_STORE_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "landesk/recordmgr/keyed_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv::recordmgr {

class SqliteStore final : public KeyedStore {
 public:
  static Status Create(const std::string& path, uint32_t recordLength, const std::vector<KeyDef>& keys,
                       std::unique_ptr<KeyedStore>* out);
  static Status Open(const std::string& path, std::unique_ptr<KeyedStore>* out);
  ~SqliteStore() override;

  Status Insert(std::string_view record) override;
  Status Begin() override;
  Status Commit() override;
  Status Rollback() override;
  Status Seek(Find how, const KeyDef& key, const std::string& sortKey, KeyedFile::Position* pos,
              std::string* record) override;
  Status Next(const KeyDef& key, KeyedFile::Position* pos, std::string* record) override;
  Status Count(int64_t* out) override;
  Status ExplainLookups(const KeyDef& key, std::vector<std::string>* plans) override;

 private:
  enum class Query { kEqual, kGreater, kNext, kFirst, kLast, kKeyOf };

  SqliteStore(std::string path, sqlite3* db);
  Status Exec(const char* sql);
  Status LoadSchema();
  std::string QueryText(Query q, int keyNumber) const;
  Status Prepared(Query q, int keyNumber, sqlite3_stmt** out);
  // Steps a prepared lookup; fills pos and record from its (id, data) row.
  Status FetchOne(sqlite3_stmt* st, int keyNumber, KeyedFile::Position* pos, std::string* record);
  Status Error(const char* what) const;

  std::string path_;
  sqlite3* db_;
  std::map<std::pair<int, int>, sqlite3_stmt*> statements_;
  sqlite3_stmt* insert_ = nullptr;
};

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_SQLITE_STORE_H_
