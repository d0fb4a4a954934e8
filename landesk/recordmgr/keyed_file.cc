/*
 * Puts one interface over two kinds of store: it checks arguments, picks the store, and hands the
 * work to the KeyedStore it owns. Create picks the store from its argument or the build, Open from
 * the file's first bytes. Lookups first resolve a key number to its KeyDef; those that take a key
 * buffer also turn it into the sort form, so that the store is given only sort keys. The caller's
 * Position carries the state of a walk from a lookup to GetNext.
 */
#include "landesk/recordmgr/keyed_file.h"

#include <utility>

#include "landesk/recordmgr/keyed_store.h"
#include "landesk/recordmgr/log_format.h"
#include "landesk/recordmgr/log_store.h"
#include "platform/env.h"
#include "platform/shared_file.h"

namespace orv::recordmgr {

namespace {

// The first bytes of an SQLite 3 database.
constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};

}  // namespace

// ORV_RECORDMGR_STORE_IS_LOG: the store of new files, chosen by the build
// (landesk/recordmgr/CMakeLists.txt): 1 for the file store, 0 for SQLite.
KeyedFile::Store KeyedFile::BuildStore() { return ORV_RECORDMGR_STORE_IS_LOG ? Store::kLog : Store::kSqlite; }

// The file store is in every build; only SQLite depends on what was built in.
bool KeyedFile::HasStore(Store store) { return store == Store::kLog || HasSqliteStore(); }

KeyedFile::KeyedFile(std::string path, Store kind, std::unique_ptr<KeyedStore> store)
    : path_(std::move(path)), storeKind_(kind), store_(std::move(store)) {}

// Defined here because the header only forward-declares KeyedStore, and unique_ptr needs the
// complete type to delete it.
KeyedFile::~KeyedFile() = default;

uint32_t KeyedFile::record_length() const { return store_->record_length(); }
const std::vector<KeyDef>& KeyedFile::keys() const { return store_->keys(); }
const KeyDef* KeyedFile::key(int number) const { return store_->key(number); }

Status KeyedFile::Create(const std::string& path, uint32_t recordLength, std::vector<KeyDef> keys,
                         std::unique_ptr<KeyedFile>* out) {
  return Create(path, recordLength, std::move(keys), BuildStore(), out);
}

// All checks of the definition come before a store is called, so a malformed one is refused with
// no file made. `out` is replaced only on success; after a failure it still holds what it held.
Status KeyedFile::Create(const std::string& path, uint32_t recordLength, std::vector<KeyDef> keys, Store store,
                         std::unique_ptr<KeyedFile>* out) {
  if (recordLength == 0) return Status::InvalidArgument("record length 0");
  if (keys.empty()) return Status::InvalidArgument("a keyed file needs a key");
  if (recordLength > 65535) return Status::InvalidArgument("record length over 65535");
  for (size_t i = 0; i < keys.size(); ++i) {
    Status s = keys[i].Validate(recordLength);
    if (!s.ok()) return s;
    // Compares each key with the earlier ones only, which covers each pair once. Numbers may have
    // gaps and come in any order.
    for (size_t j = 0; j < i; ++j) {
      if (keys[j].number == keys[i].number) return Status::InvalidArgument("key number defined twice");
    }
  }
  if (platform::Env::Current()->FileExists(path)) return Status::InvalidArgument(path + " exists");
  std::unique_ptr<KeyedStore> s;
  Status status = store == Store::kLog ? LogStore::Create(path, recordLength, keys, &s)
                                       : CreateSqliteStore(path, recordLength, keys, &s);
  if (!status.ok()) return status;
  out->reset(new KeyedFile(path, store, std::move(s)));
  return Status::Ok();
}

Status KeyedFile::Open(const std::string& path, std::unique_ptr<KeyedFile>* out) {
  // The file's first bytes tell its store.
  std::string first;
  {
    // The inner scope closes this handle before the store opens the path for itself.
    std::unique_ptr<platform::SharedFile> file;
    Status s = platform::SharedFile::Open(path, platform::SharedFile::Mode::kReadOnly, &file);
    if (!s.ok()) return s;
    // Sixteen bytes cover the SQLite magic with its closing NUL. The comparison below includes the
    // length, so a shorter result cannot match it.
    s = file->ReadAt(0, kSqliteMagic.size(), &first);
    if (!s.ok()) return s;
  }
  std::unique_ptr<KeyedStore> store;
  Store kind;
  Status s;
  if (logformat::HasMagic(first)) {
    kind = Store::kLog;
    s = LogStore::Open(path, &store);
  } else if (first == kSqliteMagic) {
    kind = Store::kSqlite;
    s = OpenSqliteStore(path, &store);
  } else {
    return Status::InvalidArgument(path + " is not a keyed file");
  }
  if (!s.ok()) return s;
  out->reset(new KeyedFile(path, kind, std::move(store)));
  return Status::Ok();
}

// The exact length matters because KeyDef reads fields at fixed offsets and does not look at the
// record's size.
Status KeyedFile::Insert(std::string_view record) {
  if (record.size() != record_length()) {
    return Status::InvalidArgument("record of " + std::to_string(record.size()) + " bytes, the file's are " +
                                   std::to_string(record_length()));
  }
  return store_->Insert(record);
}

Status KeyedFile::Begin() { return store_->Begin(); }
Status KeyedFile::Commit() { return store_->Commit(); }
Status KeyedFile::Rollback() { return store_->Rollback(); }

Status KeyedFile::GetEqual(int keyNumber, const uint8_t* keyBuffer, size_t size, Position* pos,
                           std::string* record) {
  return Seek(true, keyNumber, keyBuffer, size, pos, record);
}

Status KeyedFile::GetGreater(int keyNumber, const uint8_t* keyBuffer, size_t size, Position* pos,
                             std::string* record) {
  return Seek(false, keyNumber, keyBuffer, size, pos, record);
}

// Shared by GetEqual and GetGreater, which differ only in the find mode. The key must be resolved
// first, since its segments say how to read the buffer.
Status KeyedFile::Seek(bool equal, int keyNumber, const uint8_t* keyBuffer, size_t size, Position* pos,
                       std::string* record) {
  const KeyDef* k = key(keyNumber);
  if (!k) return Status::InvalidArgument("no key " + std::to_string(keyNumber));
  std::string sortKey;
  // A null buffer is reported like a short one, and is tested first so that it never reaches the
  // encoder.
  if (!keyBuffer || !k->EncodeFromBuffer(keyBuffer, size, &sortKey)) return Status::InvalidArgument("key buffer too short");
  return store_->Seek(equal ? KeyedStore::Find::kEqual : KeyedStore::Find::kGreater, *k, sortKey, pos, record);
}

Status KeyedFile::GetFirst(int keyNumber, Position* pos, std::string* record) {
  const KeyDef* k = key(keyNumber);
  if (!k) return Status::InvalidArgument("no key " + std::to_string(keyNumber));
  // There is no key to compare with, so the sort key is empty and the find mode alone names the
  // end of the order to start from.
  return store_->Seek(KeyedStore::Find::kFirst, *k, {}, pos, record);
}

Status KeyedFile::GetLast(int keyNumber, Position* pos, std::string* record) {
  const KeyDef* k = key(keyNumber);
  if (!k) return Status::InvalidArgument("no key " + std::to_string(keyNumber));
  return store_->Seek(KeyedStore::Find::kLast, *k, {}, pos, record);
}

Status KeyedFile::GetNext(Position* pos, std::string* record) {
  // A fresh Position has record 0 and stops here without a key lookup. A Position whose key number
  // is not defined in this file also ends as Unavailable, not as the InvalidArgument the other
  // lookups give.
  const KeyDef* k = pos->recordId == 0 ? nullptr : key(pos->keyNumber);
  if (!k) return Status::Unavailable("no current record");
  return store_->Next(*k, pos, record);
}

Status KeyedFile::Count(int64_t* out) { return store_->Count(out); }

Status KeyedFile::ExplainLookups(int keyNumber, std::vector<std::string>* plans) {
  const KeyDef* k = key(keyNumber);
  if (!k) return Status::InvalidArgument("no key " + std::to_string(keyNumber));
  return store_->ExplainLookups(*k, plans);
}

}  // namespace orv::recordmgr
