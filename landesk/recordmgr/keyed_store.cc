/*
 * Gives the stores their shared rules: finding a key by number, checking a definition, and
 * refusing duplicate keys through the derived store's own Seek.
 */
#include "landesk/recordmgr/keyed_store.h"

namespace orv::recordmgr {

const KeyDef* KeyedStore::key(int number) const {
  for (const KeyDef& k : keys_) {
    if (k.number == number) return &k;
  }
  return nullptr;
}

Status KeyedStore::ValidateDefinition(uint32_t recordLength, const std::vector<KeyDef>& keys) {
  if (recordLength == 0 || recordLength > 65535) return Status::InvalidArgument("record length out of range");
  if (keys.empty()) return Status::InvalidArgument("a keyed file needs a key");
  for (size_t i = 0; i < keys.size(); ++i) {
    Status s = keys[i].Validate(recordLength);
    if (!s.ok()) return s;
    // Compares with the earlier keys only, so each pair is checked once.
    for (size_t j = 0; j < i; ++j) {
      if (keys[j].number == keys[i].number) return Status::InvalidArgument("key number defined twice");
    }
  }
  return Status::Ok();
}

// Keys that allow duplicates are skipped; the first clash found decides the key number reported.
Status KeyedStore::CheckUnique(std::string_view record) {
  std::string sortKey;
  for (const KeyDef& k : keys_) {
    if (k.duplicates) continue;
    k.EncodeFromRecord(record, &sortKey);
    KeyedFile::Position pos;
    std::string existing;
    Status s = Seek(Find::kEqual, k, sortKey, &pos, &existing);
    if (s.ok()) return Status::InvalidArgument("duplicate key " + std::to_string(k.number));
    // NotFound is the good answer here; any other failure ends the check, since uniqueness is then
    // unproven.
    if (s.code() != Status::kNotFound) return s;
  }
  return Status::Ok();
}

}  // namespace orv::recordmgr
