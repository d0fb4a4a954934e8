// KeyedStore: where a KeyedFile keeps its records — the definition (record
// length, keys) and the records themselves, with the ordered searches on every
// key. KeyedFile checks its callers' arguments (key numbers, key buffers, record
// lengths) and turns key buffers into sort forms; a store sees only sort forms
// and whole records.
//
// Two stores: SqliteStore (sqlite_store.h) and LogStore, the file store
// (log_store.h). Both order a key's records by the key's sort form, then by
// insertion number (1, 2, ... in the order the records were inserted), and
// refuse at insert a record whose key duplicates another's on a key that allows
// no duplicates. Inside a transaction, the store's own lookups see its pending
// records; other stores on the same file see them once committed.
//
// A store is owned by its KeyedFile and used by one thread at a time.
#ifndef ORV_LANDESK_RECORDMGR_KEYED_STORE_H_
#define ORV_LANDESK_RECORDMGR_KEYED_STORE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "landesk/recordmgr/key_def.h"
#include "landesk/recordmgr/keyed_file.h"
#include "util/status.h"

namespace orv::recordmgr {

class KeyedStore {
 public:
  enum class Find {
    kEqual,    // the first record whose key equals the sort form given
    kGreater,  // the first record whose key is greater
    kFirst,    // the first record in the key's order (no sort form)
    kLast,     // the last one
  };

  virtual ~KeyedStore() = default;

  uint32_t record_length() const { return recordLength_; }
  const std::vector<KeyDef>& keys() const { return keys_; }
  const KeyDef* key(int number) const;

  // Adds a record of record_length() bytes; InvalidArgument when it duplicates
  // a key that allows no duplicates.
  virtual Status Insert(std::string_view record) = 0;
  virtual Status Begin() = 0;
  virtual Status Commit() = 0;
  virtual Status Rollback() = 0;

  // A search on key `key` (one of keys()): fills pos (the key's number and the
  // record's insertion number) and the record. NotFound when none qualifies.
  virtual Status Seek(Find how, const KeyDef& key, const std::string& sortKey, KeyedFile::Position* pos,
                      std::string* record) = 0;
  // The record after pos's in the order of pos's key (a key of keys()).
  // Unavailable when pos's record is not there.
  virtual Status Next(const KeyDef& key, KeyedFile::Position* pos, std::string* record) = 0;
  virtual Status Count(int64_t* out) = 0;
  virtual Status ExplainLookups(const KeyDef& key, std::vector<std::string>* plans) = 0;

 protected:
  // Ok when `record` duplicates no record on a key that allows no duplicates.
  Status CheckUnique(std::string_view record);
  // Ok when the definition is one a file can have (also for one read from a file).
  static Status ValidateDefinition(uint32_t recordLength, const std::vector<KeyDef>& keys);

  uint32_t recordLength_ = 0;
  std::vector<KeyDef> keys_;
};

// The SQLite store: a new file (InvalidArgument when `path` exists), or an
// existing file that begins as an SQLite database (InvalidArgument when it is
// not a keyed file). A build without SQLite answers InvalidArgument to both
// (sqlite_store_absent.cc).
Status CreateSqliteStore(const std::string& path, uint32_t recordLength, const std::vector<KeyDef>& keys,
                         std::unique_ptr<KeyedStore>* out);
Status OpenSqliteStore(const std::string& path, std::unique_ptr<KeyedStore>* out);
// Whether this build has the SQLite store.
bool HasSqliteStore();

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_KEYED_STORE_H_
