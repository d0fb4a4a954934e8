/*
 * Keeps the records in one string with one ordered index per key, and the file as an append-only
 * log behind them. Create and Open both end in Load, which decodes the header and replays the
 * commits; later reads go through Refresh to pick up what others appended. Writes take
 * LockForWrite, add records and index entries in memory, and reach the file as one block in
 * WritePending; on failure DropPending takes the memory back. Records after committed_ are pending
 * and exist only while the lock is held.
 */
#include "landesk/recordmgr/log_store.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

#include "landesk/recordmgr/log_format.h"

namespace orv::recordmgr {

namespace {

// How long a writer waits for another's commit or transaction to end.
constexpr auto kLockWait = std::chrono::seconds(5);
constexpr auto kLockRetry = std::chrono::milliseconds(1);

}  // namespace

LogStore::LogStore(std::string path, std::unique_ptr<platform::SharedFile> file, bool writable)
    : path_(std::move(path)), file_(std::move(file)), writable_(writable) {}

LogStore::~LogStore() {
  // Destroying the store in mid-transaction gives up its pending records: they were never written.
  if (locked_) Unlock();
}

Status LogStore::Create(const std::string& path, uint32_t recordLength, const std::vector<KeyDef>& keys,
                        std::unique_ptr<KeyedStore>* out) {
  std::unique_ptr<platform::SharedFile> file;
  Status s = platform::SharedFile::Open(path, platform::SharedFile::Mode::kCreateNew, &file);
  if (!s.ok()) return s.code() == Status::kNotFound ? Status::IoError("cannot create " + path) : s;
  const std::string header = logformat::EncodeHeader(recordLength, keys);
  s = file->WriteAt(0, header);
  if (s.ok()) s = file->Sync();
  if (!s.ok()) return s;
  std::unique_ptr<LogStore> store(new LogStore(path, std::move(file), true));
  s = store->Load();
  if (!s.ok()) return s;
  *out = std::move(store);
  return Status::Ok();
}

Status LogStore::Open(const std::string& path, std::unique_ptr<KeyedStore>* out) {
  std::unique_ptr<platform::SharedFile> file;
  bool writable = true;
  Status s = platform::SharedFile::Open(path, platform::SharedFile::Mode::kReadWrite, &file);
  // Only an IoError leads to a second try, for reading only; other failures are returned as they
  // are. Insert and Begin then fail in LockForWrite.
  if (s.code() == Status::kIoError) {
    writable = false;
    s = platform::SharedFile::Open(path, platform::SharedFile::Mode::kReadOnly, &file);
  }
  if (!s.ok()) return s;
  std::unique_ptr<LogStore> store(new LogStore(path, std::move(file), writable));
  s = store->Load();
  if (!s.ok()) return s;
  *out = std::move(store);
  return Status::Ok();
}

Status LogStore::Load() {
  uint64_t size = 0;
  Status s = file_->Size(&size);
  if (!s.ok()) return s;
  std::string bytes;
  s = file_->ReadAt(0, static_cast<size_t>(size), &bytes);
  if (!s.ok()) return s;
  size_t headerSize = 0;
  uint32_t recordLength = 0;
  std::vector<KeyDef> keys;
  if (!logformat::DecodeHeader(bytes, &headerSize, &recordLength, &keys).ok() ||
      !ValidateDefinition(recordLength, keys).ok()) {
    return Status::InvalidArgument(path_ + " is not a keyed file");
  }
  // Must be set before TakeCommits and RecordCount: DecodeCommit refuses a record length of 0, and
  // RecordCount divides by it.
  recordLength_ = recordLength;
  keys_ = std::move(keys);
  end_ = headerSize;
  sizeSeen_ = bytes.size();
  const size_t taken = TakeCommits(std::string_view(bytes).substr(headerSize));
  end_ += taken;
  tailHead_ = bytes.substr(headerSize + taken, logformat::kCommitHeaderSize);
  committed_ = RecordCount();
  indexes_.clear();
  indexes_.reserve(keys_.size());
  for (const KeyDef& k : keys_) {
    // Each index is given pointers to its key and to records_, so keys_ must not change after this
    // and the store must stay where it is.
    indexes_.emplace_back(&k, &records_, recordLength_);
    indexes_.back().Build(committed_);
  }
  return Status::Ok();
}

size_t LogStore::TakeCommits(std::string_view bytes) {
  size_t taken = 0;
  size_t size = 0;
  std::string_view records;
  while (logformat::DecodeCommit(bytes.substr(taken), recordLength_, &size, &records)) {
    records_.append(records);
    taken += size;
  }
  return taken;
}

Status LogStore::Refresh() {
  if (locked_) return Status::Ok();  // no one else writes while the lock is held
  uint64_t size = 0;
  Status s = file_->Size(&size);
  if (!s.ok()) return s;
  if (size <= end_) {
    sizeSeen_ = size;
    tailHead_.clear();
    return Status::Ok();
  }
  if (size == sizeSeen_) {
    if (tailHead_.empty()) return Status::Ok();
    // Past the last commit lies one not (yet) whole. A writer that cuts it off
    // and commits may leave the file as long as it was: the commit's first bytes
    // (mark, count, checksum) tell.
    std::string head;
    s = file_->ReadAt(end_, logformat::kCommitHeaderSize, &head);
    if (!s.ok() || head == tailHead_) return s;
  }
  std::string bytes;
  s = file_->ReadAt(end_, static_cast<size_t>(size - end_), &bytes);
  if (!s.ok()) return s;
  // Noted even when no commit was whole yet, so the next call compares tailHead_ instead of
  // reading the whole tail again.
  sizeSeen_ = size;
  const int64_t before = RecordCount();
  const size_t taken = TakeCommits(bytes);
  end_ += taken;
  tailHead_ = bytes.substr(taken, logformat::kCommitHeaderSize);
  committed_ = RecordCount();
  // No record is pending here, as the lock is not held, so the new ones are numbered on from
  // before: with 10 known and 2 read, 11 and 12 go into every index.
  for (int64_t id = before + 1; id <= committed_; ++id) {
    for (RecordIndex& index : indexes_) index.Add(id);
  }
  return Status::Ok();
}

Status LogStore::LockForWrite() {
  if (!writable_) return Status::IoError(path_ + " is open for reading only");
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    bool locked = false;
    Status s = file_->TryLock(&locked);
    if (!s.ok()) return s;
    if (locked) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      return Status::TimedOut(path_ + " is being written by another writer");
    }
    std::this_thread::sleep_for(kLockRetry);
  }
  // Runs while locked_ is still false; otherwise Refresh would return at once, and the Truncate
  // below would cut off commits made by others.
  Status s = Refresh();
  uint64_t size = 0;
  if (s.ok()) s = file_->Size(&size);
  // What lies past the last whole commit is a commit its writer never finished.
  if (s.ok() && size > end_) s = file_->Truncate(end_);
  if (!s.ok()) {
    file_->Unlock().IgnoreError();
    return s;
  }
  sizeSeen_ = end_;
  tailHead_.clear();
  locked_ = true;
  return Status::Ok();
}

void LogStore::Unlock() {
  locked_ = false;
  file_->Unlock().IgnoreError();  // closing the file lets it go too
}

Status LogStore::WritePending() {
  const int64_t count = RecordCount();
  // An empty transaction writes nothing: a commit must hold at least one record, or DecodeCommit
  // refuses it.
  if (count == committed_) return Status::Ok();
  // The slice holds only pending records: with committed_ 10, 12 records in all and 100 bytes
  // each, it is bytes 1000 to 1199.
  const std::string commit = logformat::EncodeCommit(
      std::string_view(records_).substr(static_cast<size_t>(committed_) * recordLength_), recordLength_);
  Status s = file_->WriteAt(end_, commit);
  if (s.ok()) s = file_->Sync();
  // end_ and committed_ move only after the sync, so on failure the records still count as pending
  // and the caller drops them.
  if (!s.ok()) {
    file_->Truncate(end_).IgnoreError();  // the failure is the answer
    return s;
  }
  end_ += commit.size();
  sizeSeen_ = end_;
  committed_ = count;
  return Status::Ok();
}

void LogStore::DropPending() {
  // The indexes go first, while records_ still holds the bytes they refer to.
  for (RecordIndex& index : indexes_) index.DropFrom(committed_ + 1);
  records_.resize(static_cast<size_t>(committed_) * recordLength_);
}

Status LogStore::Insert(std::string_view record) {
  // Keeps insertion numbers, and with them a commit's record count, within 32 bits: the last
  // number given is 4294967294.
  if (RecordCount() >= 0xFFFFFFFELL) return Status::IoError(path_ + " is full");
  const bool single = !inTransaction_;
  if (single) {
    Status s = LockForWrite();
    if (!s.ok()) return s;
  }
  // Checked under the lock, so no other writer can add the same key between the check and the
  // append.
  Status s = CheckUnique(record);
  if (s.ok()) {
    records_.append(record);
    const int64_t id = RecordCount();
    for (RecordIndex& index : indexes_) index.Add(id);
    if (single) s = WritePending();
  }
  if (single) {
    if (!s.ok()) DropPending();
    Unlock();
  }
  return s;
}

Status LogStore::Begin() {
  if (inTransaction_) return Status::IoError(path_ + ": cannot start a transaction within a transaction");
  Status s = LockForWrite();
  if (!s.ok()) return s;
  inTransaction_ = true;
  return Status::Ok();
}

Status LogStore::Commit() {
  if (!inTransaction_) return Status::IoError(path_ + ": cannot commit - no transaction is active");
  Status s = WritePending();
  // A failed commit ends the transaction too: its records are dropped and the lock is released, so
  // no Rollback is due.
  if (!s.ok()) DropPending();
  inTransaction_ = false;
  Unlock();
  return s;
}

Status LogStore::Rollback() {
  if (!inTransaction_) return Status::IoError(path_ + ": cannot rollback - no transaction is active");
  DropPending();
  inTransaction_ = false;
  Unlock();
  return Status::Ok();
}

RecordIndex* LogStore::IndexOf(const KeyDef& key) {
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i].number == key.number) return &indexes_[i];
  }
  return nullptr;
}

std::string_view LogStore::RecordAt(int64_t id) const {
  // Insertion numbers start at 1: number 3 of 100-byte records is bytes 200 to 299. The caller
  // must pass a number from 1 to RecordCount().
  return std::string_view(records_).substr(static_cast<size_t>(id - 1) * recordLength_, recordLength_);
}

Status LogStore::Seek(Find how, const KeyDef& key, const std::string& sortKey, KeyedFile::Position* pos,
                      std::string* record) {
  Status s = Refresh();
  if (!s.ok()) return s;
  RecordIndex* index = IndexOf(key);
  if (!index) return Status::InvalidArgument("no key " + std::to_string(key.number));
  int64_t id = 0;
  bool found = false;
  switch (how) {
    case Find::kEqual: {
      // Number 0 comes before every real insertion number, so the search lands on the first record
      // with this key, or on a greater one when there is none; hence the comparison.
      found = index->Seek(sortKey, 0, &id);
      if (found) {
        std::string k;
        index->KeyOf(id, &k);
        found = k == sortKey;
      }
      break;
    }
    case Find::kGreater:
      // INT64_MAX lies past every insertion number, so all records with this very key are skipped.
      found = index->Seek(sortKey, INT64_MAX, &id);
      break;
    case Find::kFirst:
      found = index->Seek({}, 0, &id);
      break;
    case Find::kLast:
      found = index->Last(&id);
      break;
  }
  if (!found) return Status::NotFound("no such record");
  record->assign(RecordAt(id));
  pos->keyNumber = key.number;
  pos->recordId = id;
  return Status::Ok();
}

Status LogStore::Next(const KeyDef& key, KeyedFile::Position* pos, std::string* record) {
  Status s = Refresh();
  if (!s.ok()) return s;
  RecordIndex* index = IndexOf(key);
  if (!index) return Status::InvalidArgument("no key " + std::to_string(key.number));
  // A position on a pending record can outlive a rollback, and its number is then beyond the
  // count.
  if (pos->recordId < 1 || pos->recordId > RecordCount()) return Status::Unavailable("the current record is gone");
  std::string current;
  index->KeyOf(pos->recordId, &current);
  int64_t id = 0;
  // Moves on within equal keys first: if numbers 3 and 7 share a key, the search from 4 finds 7,
  // and the one from 8 finds the next greater key.
  if (!index->Seek(current, pos->recordId + 1, &id)) return Status::NotFound("no such record");
  record->assign(RecordAt(id));
  pos->keyNumber = key.number;
  pos->recordId = id;
  return Status::Ok();
}

Status LogStore::Count(int64_t* out) {
  // Within a transaction the count includes the pending records.
  Status s = Refresh();
  if (!s.ok()) return s;
  *out = RecordCount();
  return Status::Ok();
}

Status LogStore::ExplainLookups(const KeyDef&, std::vector<std::string>* plans) {
  plans->clear();
  return Status::Unavailable(path_ + ": the file store has no query plans; its lookups search ordered indexes");
}

}  // namespace orv::recordmgr
