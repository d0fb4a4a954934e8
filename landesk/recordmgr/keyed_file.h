// KeyedFile: a file of fixed-length records with numbered keys, stored as one
// SQLite database of this system's own format.
//
// A file knows its record length and its key definitions (key_def.h). Every key
// is a column of the records table holding the key's sort form, with an index on
// (key, insertion number), so that Get Equal, Get Greater and Get Next on any key
// are index searches and records with equal keys come in insertion order.
//
// A Position names the current record and the key it was reached by; the caller
// keeps it (the record manager keeps it in the caller's position block) and passes
// it back to GetNext. A KeyedFile is used by one thread at a time; open the file
// twice for concurrent use.
//
//   std::unique_ptr<KeyedFile> f;
//   Status s = KeyedFile::Create("/tmp/x.dat", 8, {{0, {KeySegment::Unsigned(0, 4)}}}, &f);
//   f->Insert(record);
//   KeyedFile::Position pos;
//   s = f->GetEqual(0, key, sizeof key, &pos, &record);   // NotFound when none
//   s = f->GetNext(&pos, &record);                         // NotFound at the end
#ifndef ORV_LANDESK_RECORDMGR_KEYED_FILE_H_
#define ORV_LANDESK_RECORDMGR_KEYED_FILE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "landesk/recordmgr/key_def.h"
#include "util/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv::recordmgr {

class KeyedFile {
 public:
  struct Position {
    int keyNumber = -1;     // the key the current record was reached by; -1 none
    int64_t recordId = 0;   // the current record's insertion number; 0 none
  };

  // Failures of the lookups: NotFound when no record qualifies; InvalidArgument
  // when the key number is not defined or the key buffer is too short (Get Equal,
  // Get Greater); Unavailable when GetNext has no current record; IoError when
  // the database fails.

  // Creates a new file (InvalidArgument when `path` exists or a key is malformed).
  static Status Create(const std::string& path, uint32_t recordLength, std::vector<KeyDef> keys,
                       std::unique_ptr<KeyedFile>* out);
  // Opens an existing file: NotFound when it does not exist, InvalidArgument when
  // it is not a keyed file.
  static Status Open(const std::string& path, std::unique_ptr<KeyedFile>* out);

  ~KeyedFile();
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;

  const std::string& path() const { return path_; }
  uint32_t record_length() const { return recordLength_; }
  const std::vector<KeyDef>& keys() const { return keys_; }
  // The definition of key `number`, or null.
  const KeyDef* key(int number) const;

  // Adds a record of exactly record_length() bytes. InvalidArgument for another
  // length or when it would duplicate a key that allows no duplicates.
  Status Insert(std::string_view record);
  // Many inserts in one transaction are much faster than as many single ones.
  Status Begin();
  Status Commit();
  Status Rollback();

  // The first record (in key order, then insertion order) whose key equals the key
  // given in key buffer form (`size` bytes at `keyBuffer`).
  Status GetEqual(int keyNumber, const uint8_t* keyBuffer, size_t size, Position* pos, std::string* record);
  // The first record whose key is greater than the key given.
  Status GetGreater(int keyNumber, const uint8_t* keyBuffer, size_t size, Position* pos, std::string* record);
  // The first record in the order of `keyNumber`.
  Status GetFirst(int keyNumber, Position* pos, std::string* record);
  // The last record in the order of `keyNumber`.
  Status GetLast(int keyNumber, Position* pos, std::string* record);
  // The record after the current one in the order of the current key.
  Status GetNext(Position* pos, std::string* record);

  // The number of records.
  Status Count(int64_t* out);
  // SQLite's query plans of the Get Equal, Get Greater and Get Next searches on
  // key `keyNumber`, one line per step (for checking that they use the index).
  Status ExplainLookups(int keyNumber, std::vector<std::string>* plans);

 private:
  enum class Query { kEqual, kGreater, kNext, kFirst, kLast, kKeyOf };

  KeyedFile(std::string path, sqlite3* db);
  Status Exec(const char* sql);
  Status LoadSchema();
  std::string QueryText(Query q, int keyNumber) const;
  Status Prepared(Query q, int keyNumber, sqlite3_stmt** out);
  // Steps a prepared lookup; fills pos and record from its (id, key, data) row.
  Status FetchOne(sqlite3_stmt* st, int keyNumber, Position* pos, std::string* record);
  // The first record whose key equals (kEqual) or follows (kGreater) the key buffer.
  Status Seek(Query query, int keyNumber, const uint8_t* keyBuffer, size_t size, Position* pos,
              std::string* record);
  Status Error(const char* what) const;

  std::string path_;
  sqlite3* db_;
  uint32_t recordLength_ = 0;
  std::vector<KeyDef> keys_;
  std::map<std::pair<int, int>, sqlite3_stmt*> statements_;
  sqlite3_stmt* insert_ = nullptr;
};

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_KEYED_FILE_H_
