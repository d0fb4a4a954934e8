// KeyedFile: a file of fixed-length records with numbered keys, in one of two
// stores of this system's own format: an SQLite database, or a plain file of
// commits read through the platform's shared files (the file store, log_store.h).
// Create makes a file in the build's store (BuildStore(): SQLite where the
// build has it, the file store otherwise); Open recognises either by the file's
// first bytes. Both give the same answers.
//
// A file knows its record length and its key definitions (key_def.h). Get Equal,
// Get Greater and Get Next on any key are index searches, and records with equal
// keys come in insertion order. A record committed through another KeyedFile on
// the same file (another thread, another process) is seen by the next lookup.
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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "landesk/recordmgr/key_def.h"
#include "util/status.h"

namespace orv::recordmgr {

class KeyedStore;

class KeyedFile {
 public:
  struct Position {
    int keyNumber = -1;     // the key the current record was reached by; -1 none
    int64_t recordId = 0;   // the current record's insertion number; 0 none
  };

  // Where a file's records are kept.
  enum class Store {
    kSqlite,  // an SQLite database (sqlite_store.h)
    kLog,     // the file store: a header and the commits one after another (log_store.h)
  };
  // The store Create makes files in.
  static Store BuildStore();
  // Whether this build reads and makes files of `store`.
  static bool HasStore(Store store);

  // Failures of the lookups: NotFound when no record qualifies; InvalidArgument
  // when the key number is not defined or the key buffer is too short (Get Equal,
  // Get Greater); Unavailable when GetNext has no current record; IoError when
  // the database fails.

  // Creates a new file (InvalidArgument when `path` exists or a key is malformed).
  static Status Create(const std::string& path, uint32_t recordLength, std::vector<KeyDef> keys,
                       std::unique_ptr<KeyedFile>* out);
  // The same in the store given (InvalidArgument when the build has not got it).
  static Status Create(const std::string& path, uint32_t recordLength, std::vector<KeyDef> keys, Store store,
                       std::unique_ptr<KeyedFile>* out);
  // Opens an existing file: NotFound when it does not exist, InvalidArgument when
  // it is not a keyed file (or one of a store this build cannot read).
  static Status Open(const std::string& path, std::unique_ptr<KeyedFile>* out);

  ~KeyedFile();
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;

  const std::string& path() const { return path_; }
  Store store() const { return storeKind_; }
  uint32_t record_length() const;
  const std::vector<KeyDef>& keys() const;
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
  // Unavailable on the file store, whose lookups are searches of ordered
  // indexes it keeps in memory and which has no query plans.
  Status ExplainLookups(int keyNumber, std::vector<std::string>* plans);

 private:
  KeyedFile(std::string path, Store kind, std::unique_ptr<KeyedStore> store);
  // The first record whose key equals (Get Equal) or follows (Get Greater) the key buffer.
  Status Seek(bool equal, int keyNumber, const uint8_t* keyBuffer, size_t size, Position* pos, std::string* record);

  std::string path_;
  Store storeKind_;
  std::unique_ptr<KeyedStore> store_;
};

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_KEYED_FILE_H_
