// LogStore: the file store — a keyed file as one plain file of this system's
// own format (log_format.h; docs/recordmgr.md, "File format"): a header with
// the definition, then the commits one after another, each a checksummed
// block of whole records. Records are never changed or removed, so a record's
// insertion number is its place in the file.
//
// The store reads the whole file at open into memory (the records, and one
// RecordIndex per key, so that every search is an index search) and afterwards
// only what others appended: before a search it asks the file's size, and
// reads the new commits when it changed (while an unfinished commit lies at the
// end, it also reads that commit's first bytes to see whether it changed). Writers take turns through the file's
// writer lock (platform/shared_file.h): a single insert holds it for its own
// commit, a transaction from Begin to Commit or Rollback (other writers wait
// up to five seconds, then fail with TimedOut). With the lock held the store
// first reads what others committed, cuts off a torn tail left by a writer
// that died mid-commit, and appends its commit in one write, then syncs it.
// Readers take no lock: they read up to the last whole commit whose checksum
// holds, so they never see part of a transaction.
#ifndef ORV_LANDESK_RECORDMGR_LOG_STORE_H_
#define ORV_LANDESK_RECORDMGR_LOG_STORE_H_

#include <memory>
#include <string>
#include <vector>

#include "landesk/recordmgr/keyed_store.h"
#include "landesk/recordmgr/record_index.h"
#include "platform/shared_file.h"

namespace orv::recordmgr {

class LogStore final : public KeyedStore {
 public:
  // A new file (InvalidArgument when `path` exists); the definition is valid.
  static Status Create(const std::string& path, uint32_t recordLength, const std::vector<KeyDef>& keys,
                       std::unique_ptr<KeyedStore>* out);
  // An existing file of this store: read and written when the file allows it,
  // else read only. InvalidArgument when its header is not intact.
  static Status Open(const std::string& path, std::unique_ptr<KeyedStore>* out);
  ~LogStore() override;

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
  LogStore(std::string path, std::unique_ptr<platform::SharedFile> file, bool writable);
  // Reads the header and every commit (at open).
  Status Load();
  // Reads the commits appended since the last read, when the file's size changed.
  Status Refresh();
  // Adds the whole commits at the start of `bytes` (read at end_); answers how
  // many bytes they took.
  size_t TakeCommits(std::string_view bytes);
  // Takes the writer lock, reads what others committed and cuts off a torn tail.
  Status LockForWrite();
  void Unlock();
  // Appends records (committed_ + 1 ... count) as one commit.
  Status WritePending();
  // Forgets the records not committed.
  void DropPending();
  RecordIndex* IndexOf(const KeyDef& key);
  int64_t RecordCount() const { return static_cast<int64_t>(records_.size() / recordLength_); }
  std::string_view RecordAt(int64_t id) const;

  std::string path_;
  std::unique_ptr<platform::SharedFile> file_;
  bool writable_;
  std::string records_;             // every record known, committed then pending
  int64_t committed_ = 0;           // the committed records among them
  uint64_t end_ = 0;                // where the last commit read ends
  uint64_t sizeSeen_ = 0;           // the file's size when last read
  std::string tailHead_;            // the first bytes past end_ then (a commit not whole)
  bool locked_ = false;
  bool inTransaction_ = false;
  std::vector<RecordIndex> indexes_;  // one per key, in the order of keys_
};

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_LOG_STORE_H_
